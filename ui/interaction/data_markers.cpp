/*
 * Keeps the pinned data markers and follows each one as its series changes. A marker records the
 * source sample behind its point. locate finds that sample again after the series' upload stamp
 * changes or while the series is dirty, caching the outcome in the marker's MarkerLookup.
 * on_point_now turns that outcome into the position, index and slope to show. follow reports
 * markers whose sample left, turned into a gap or vanished, and drops those with no place left;
 * draw and hit_test share data_to_screen and callout, so a click on a drawn callout box hits its
 * marker.
 */
#include "ui/interaction/data_markers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/series.hpp"
#include "data/edited_series.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/interaction/nearest_point.hpp"
#include "ui/interaction/readout_text.hpp"

namespace quorvel {
namespace {

// Callout text is drawn at this fraction of the current font size.
constexpr float font_scale = 0.78f;
constexpr float wrap_width = 300.0f;
constexpr float point_gap = 17.0f;  // from the point to the callout's near edge
constexpr float tip_gap = 10.0f;    // from the point to the pointer's tip

struct CalloutTexts {
    std::string coords;
    // Holds the formatted dy/dx line; it stays all zeros, an empty string, when the marker has no
    // slope.
    char slope[48];
};

CalloutTexts texts_of(const DataMarker& m, const Rect& v, const AxisLimits& x,
                      const AxisLimits& y) {
    CalloutTexts t{};
    t.coords = DataMarkerManager::coordinate_text(m, v, x, y);
    // %.4g keeps four significant digits, so a slope of 0.123456 reads "dy/dx: 0.1235".
    if (m.has_slope) std::snprintf(t.slope, sizeof t.slope, "dy/dx: %.4g", m.slope);
    return t;
}

bool finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// The source sample point `index` of the series shows; none where no one sample gives it.
std::optional<SourceSample> sample_at(const Series* series, std::size_t index) {
    if (series == nullptr) return std::nullopt;
    const std::optional<SourcePoints> source = source_points(*series);
    // None when the series has no source points or when PointTrail names no single sample for the
    // point.
    const std::optional<std::size_t> at = PointTrail(*series).sample_of(index);
    if (!source || !at) return std::nullopt;
    return SourceSample{*at, source->x[*at], source->y[*at]};
}

// The point that shows source sample `sample` of the series (see `MarkerLookup::Trail`).
std::optional<std::size_t> point_through_history(MarkerLookup& looked, const Series& series,
                                                 std::size_t sample, std::size_t points) {
    // Without point edits the trail is looked up directly, with no caching.
    if (series.point_edits.empty()) return PointTrail(series).point_of(sample);
    MarkerLookup::Trail& kept = looked.trail;
    // Same owner by owner_before in both directions, and either the current pointer is non-null or
    // the held one has expired, which lets two empty ones match.
    const auto same_points = [](const std::weak_ptr<const KeptPoints>& held, const SharedPoints& now) {
        return !held.owner_before(now) && !now.owner_before(held) && (now || held.expired());
    };
    // The cached point is reused only while the sample, the point count, the source, the edit ids
    // in order and every formula's named inputs all match what was kept.
    bool same_trail = looked.trail_valid && kept.sample == sample && kept.points == points &&
                      same_points(kept.source, series.source) && kept.edits.size() == series.point_edits.size();
    for (std::size_t k = 0; same_trail && k < kept.edits.size(); ++k) same_trail = kept.edits[k] == series.point_edits[k].id;
    std::size_t r = 0;
    // r walks kept.readings in the order they were stored; the count check after the loop rejects
    // a kept trail with extra readings.
    for (const FormulaReadings& read : series.formula_readings)
        for (const SharedPoints& named : read.named)
            same_trail = same_trail && r < kept.readings.size() && same_points(kept.readings[r++], named);
    if (same_trail && r == kept.readings.size()) return looked.trail_point;
    // Otherwise the current inputs replace the kept trail and the point is looked up again.
    kept = {series.source, sample, points, {}, {}};
    for (const PointEdit& edit : series.point_edits) kept.edits.push_back(edit.id);
    for (const FormulaReadings& read : series.formula_readings)
        for (const SharedPoints& named : read.named) kept.readings.emplace_back(named);
    looked.trail_point = PointTrail(series).point_of(sample);
    looked.trail_valid = true;
    return looked.trail_point;
}

// Where the marker's sample is now (see `MarkerLookup`); looked up again only once the series'
// points changed.
MarkerLookup::State locate(const DataMarker& m, std::size_t& point) {
    const Series* series = m.series;
    // A marker on no series stays where it was placed.
    if (series == nullptr) return MarkerLookup::State::Fixed;
    MarkerLookup& looked = m.looked;
    // Looked up again when no lookup is valid, the series is dirty, or its upload stamp has moved;
    // while the series is dirty, valid stays false, so every call repeats the lookup until it
    // settles.
    if (!looked.valid || series->dirty || looked.stamp != series->upload_stamp()) {
        // Fixed at point 0 is what remains when neither branch below places the marker, for
        // example when there are no point arrays.
        looked.state = MarkerLookup::State::Fixed;
        looked.point = 0;
        looked.stamp = series->upload_stamp();
        looked.valid = !series->dirty;
        const std::optional<SourcePoints> source = source_points(*series);
        const std::vector<double>* xs = nullptr;
        const std::vector<double>* ys = nullptr;
        if (!m.sample && point_arrays(series, xs, ys)) {
            // Naming no sample, it is on the point of its x (a spectrum's bin, a derivative's
            // midpoint) while that point is a number.
            const std::optional<std::size_t> at = find_sample(*xs, *ys, {m.point_index, m.data_x, m.data_y});
            if (at && finite((*xs)[*at], (*ys)[*at])) {
                looked.point = *at;
                looked.state = MarkerLookup::State::Shown;
            }
        } else if (source && point_arrays(series, xs, ys)) {
            // Left means the sample is no longer among the source points, Gone means no point
            // shows it, and Gap means the point showing it is not a number.
            const std::optional<std::size_t> sample = find_sample(source->x, source->y, *m.sample);
            const std::optional<std::size_t> at =
                sample ? point_through_history(looked, *series, *sample, std::min(xs->size(), ys->size()))
                       : std::nullopt;
            if (!sample) {
                looked.state = MarkerLookup::State::Left;
            } else if (!at) {
                looked.state = MarkerLookup::State::Gone;
            } else {
                looked.point = *at;
                looked.state = finite((*xs)[*at], (*ys)[*at]) ? MarkerLookup::State::Shown
                                                              : MarkerLookup::State::Gap;
            }
        }
    }
    point = looked.point;
    return looked.state;
}

std::string series_name(const DataMarker& m) {
    // Names the series in the messages that follow returns.
    return m.label.empty() ? std::string("an unnamed series") : m.label;
}

// A marker on a series the user hid goes with it (drawn and hit again once it is shown).
bool passes(const DataMarker& m, const Axes* axes) {
    const Series* series = m.series;
    if (series != nullptr && !series->visible) return false;
    // With no axes to filter by, every marker on a visible or absent series passes.
    return axes == nullptr || m.axes == axes;
}

// Whether the marker is shown in one of `plots` or sits on one of their series.
bool on_plots(const DataMarker& m, const std::vector<const Axes*>& plots) {
    const Axes* own_axes = m.axes;
    const Series* own_series = m.series;
    for (const Axes* axes : plots) {
        if (axes == own_axes) return true;
        for (const auto& s : axes->series())
            if (s.get() == own_series && own_series != nullptr) return true;
    }
    return false;
}

// A marker at (x, y) on point `index` of `series`, its sample not yet looked up.
DataMarker marker_at(double x, double y, const Series* series, std::size_t index,
                     const Axes* axes, double slope, bool has_slope) {
    DataMarker m;
    m.data_x = x;
    m.data_y = y;
    m.series = series;
    m.point_index = index;
    if (series != nullptr) {
        m.color = series->color;
        m.label = series->label_text;
    }
    m.axes = axes;
    m.slope = slope;
    m.has_slope = has_slope;
    return m;
}

}  // namespace

void DataMarkerManager::add(double x, double y, const Series* series, std::size_t index,
                            const Axes* axes, double slope, bool has_slope) {
    DataMarker m = marker_at(x, y, series, index, axes, slope, has_slope);
    // The source sample is looked up once here; locate follows it afterwards.
    m.sample = sample_at(series, index);
    markers_.push_back(std::move(m));
}

bool DataMarkerManager::add_fixed(double x, double y, const Series* series, std::size_t index,
                                  const Axes* axes) {
    for (const DataMarker& m : markers_)
        if (m.series == series && !m.sample && same_bits(m.data_x, x) && same_bits(m.data_y, y)) return false;
    markers_.push_back(marker_at(x, y, series, index, axes, 0.0, false));  // no sample to follow
    return true;
}

bool DataMarkerManager::toggle_or_add(double x, double y, const Series* series,
                                      std::size_t index, const Axes* axes, double slope,
                                      bool has_slope) {
    // Uses the marker's current point, as find_duplicate does, so a marker whose sample moved is
    // toggled at its new index.
    const std::int32_t found = find_duplicate(series, index);
    if (found >= 0) {
        remove(static_cast<std::size_t>(found));
        return false;
    }
    add(x, y, series, index, axes, slope, has_slope);
    return true;
}

std::int32_t DataMarkerManager::find_duplicate(const Series* series, std::size_t index) const {
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        if (markers_[i].series != series) continue;
        // A marker on no series is told by the place it was pinned at.
        const DataMarker m = on_point_now(markers_[i]);
        // On a series, only a marker that is on a point now can match; with a null series, the
        // stored point_index is compared.
        if ((m.on_point || series == nullptr) && m.point_index == index) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void DataMarkerManager::remove(std::size_t position) {
    // Positions out of range are ignored.
    if (position < markers_.size()) markers_.erase(markers_.begin() + position);
}

void DataMarkerManager::remove_for_series(const Series* series) {
    std::erase_if(markers_, [series](const DataMarker& m) { return m.series == series; });
}

void DataMarkerManager::remove_for_axes(const AxesBase* axes) {
    std::erase_if(markers_, [axes](const DataMarker& m) {
        const Axes* own = m.axes;
        // A null axes never matches, so markers without axes survive.
        return own != nullptr && own == axes;
    });
}

std::vector<DataMarker> DataMarkerManager::take_figure(const Figure& figure) {
    std::vector<const Axes*> plots;
    for (const auto& axes : figure.axes)
        if (axes) plots.push_back(axes.get());
    std::vector<DataMarker> taken;
    std::vector<DataMarker> kept;
    for (DataMarker& m : markers_) {
        if (on_plots(m, plots)) {
            taken.push_back(std::move(m));
        } else if (m.series != nullptr || m.axes != nullptr) {
            kept.push_back(std::move(m));
        }
    }
    markers_ = std::move(kept);
    return taken;
}

std::vector<DataMarker> DataMarkerManager::take_plots(const std::vector<const Axes*>& plots) {
    std::vector<DataMarker> taken;
    std::vector<DataMarker> kept;
    // Unlike take_figure, this keeps markers with neither series nor axes.
    for (DataMarker& m : markers_) (on_plots(m, plots) ? taken : kept).push_back(std::move(m));
    markers_ = std::move(kept);
    return taken;
}

void DataMarkerManager::adopt(std::vector<DataMarker> markers) {
    // Appended after the existing markers, with no duplicate check.
    for (DataMarker& m : markers) markers_.push_back(std::move(m));
}

std::vector<SvgMarker> DataMarkerManager::exported(const Figure& figure) const {
    std::vector<SvgMarker> out;
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        const AxisLimits x = axes->x_limits();
        const AxisLimits y = axes->y_limits();
        // Each axes lists its own markers with the same callout texts as on screen.
        for (const DataMarker& pinned : markers_) {
            if (!passes(pinned, axes.get())) continue;
            const DataMarker m = on_point_now(pinned);
            const CalloutTexts t = texts_of(m, axes->viewport, x, y);
            out.push_back({axes.get(), m.data_x, m.data_y, m.color, m.label, t.coords,
                           m.has_slope ? std::string(t.slope) : std::string()});
        }
    }
    return out;
}

DataMarker DataMarkerManager::on_point_now(const DataMarker& marker) {
    DataMarker now = marker;
    std::size_t point = 0;
    const MarkerLookup::State state = locate(marker, point);
    now.on_point = state == MarkerLookup::State::Shown;
    // When not shown, the copy keeps the place and slope it was pinned with.
    if (!now.on_point) return now;
    const std::vector<double>* xs = nullptr;
    const std::vector<double>* ys = nullptr;
    // locate sets Shown only after point_arrays succeeded for this series, so both arrays exist
    // here.
    point_arrays(marker.series.get(), xs, ys);
    const double x = (*xs)[point], y = (*ys)[point];
    now.point_index = point;
    // A sample that did not move keeps the slope it was pinned with.
    if (point == marker.point_index && same_bits(x, marker.data_x) && same_bits(y, marker.data_y)) return now;
    now.data_x = x;
    now.data_y = y;
    // A moved sample gets its slope recomputed at its new point.
    now.has_slope = NearestPointSearch::slope_at(*xs, *ys, point, now.slope);
    return now;
}

std::vector<std::string> DataMarkerManager::follow() {
    std::vector<std::string> told;
    for (auto m = markers_.begin(); m != markers_.end();) {
        std::size_t point = 0;
        const MarkerLookup::State state = locate(*m, point);
        // Shown and Fixed markers need no notice; their told flag resets, so a later loss is
        // reported again.
        if (state == MarkerLookup::State::Shown || state == MarkerLookup::State::Fixed) {
            m->told = false;
            ++m;
            continue;
        }
        const char* what = state == MarkerLookup::State::Gap ? "is a gap now" : "is gone";
        // On a streaming series, a sample that left the live window takes its marker with it.
        if (m->series != nullptr && m->series->streams && state == MarkerLookup::State::Left) {
            told.push_back(series_name(*m) + ": a data marker went with its sample, which left the live window");
            m = markers_.erase(m);
            continue;
        }
        // Where it was pinned is no place either (a gap pinned by an older file).
        if (!finite(m->data_x, m->data_y)) {
            told.push_back(series_name(*m) + ": a data marker went: its sample " + what +
                           " and the place it was pinned at is not a number");
            m = markers_.erase(m);
            continue;
        }
        // The notice goes out once per loss; told stays set while the marker stays off its sample.
        if (!m->told)
            told.push_back(series_name(*m) + ": a data marker's sample " + what +
                           "; the marker stays where it was pinned");
        m->told = true;
        ++m;
    }
    return told;
}

void DataMarkerManager::data_to_screen(double x, double y, const Rect& v, double xmin,
                                       double xmax, double ymin, double ymax, float& sx,
                                       float& sy) {
    double xspan = xmax - xmin;
    double yspan = ymax - ymin;
    // A zero span becomes 1, as in rectangle selection, to avoid dividing by zero.
    if (xspan == 0.0) xspan = 1.0;
    if (yspan == 0.0) yspan = 1.0;
    sx = v.x + static_cast<float>((x - xmin) / xspan) * v.w;
    // Flipped for window y: with limits 0..10, v.y 50 and v.h 100, y 10 lands at 50 (the top) and
    // y 0 at 150.
    sy = v.y + static_cast<float>(1.0 - (y - ymin) / yspan) * v.h;
}

std::string DataMarkerManager::coordinate_text(const DataMarker& m, const Rect& v,
                                               const AxisLimits& x, const AxisLimits& y) {
    // Digits of the neighbours of the point it shows; of no point where it is not on it
    // (those of the point now there would be another sample's).
    const ReadoutSteps steps = sample_steps(m.on_point ? m.series.get() : nullptr, m.point_index, x, y, v);
    const PointReadout r = point_readout(m.data_x, m.data_y, m.slope, steps);
    // Three spaces separate the X and Y parts.
    return "X: " + r.x + "   Y: " + r.y;
}

MarkerCallout DataMarkerManager::callout(const DataMarker& m, float sx, float sy,
                                         const Rect& v, const AxisLimits& x,
                                         const AxisLimits& y) {
    const CalloutTexts t = texts_of(m, v, x, y);
    ImFont* font = ImGui::GetFont();
    const float fs = ImGui::GetFontSize() * font_scale;
    MarkerCallout c;
    float width = 0.0f;
    if (!m.label.empty()) {
        const ImVec2 s = font->CalcTextSizeA(fs, wrap_width, 0.0f, m.label.c_str());
        c.name_height = s.y;
        width = std::max(width, s.x);
    }
    const ImVec2 cs = font->CalcTextSizeA(fs, wrap_width, 0.0f, t.coords.c_str());
    c.coord_height = cs.y;
    width = std::max(width, cs.x);
    if (m.has_slope) {
        const ImVec2 ss = font->CalcTextSizeA(fs, wrap_width, 0.0f, t.slope);
        c.slope_height = ss.y;
        width = std::max(width, ss.x);
    }
    // 8 px padding on each side; the height adds 10 px of padding and 3 px between lines.
    const float w = width + 16.0f;
    const float h = (m.label.empty() ? 0.0f : c.name_height + 3.0f) + c.coord_height +
                    (m.has_slope ? c.slope_height + 3.0f : 0.0f) + 10.0f;
    // Placed above the point when it fits below the viewport's top, else below. For example, sy
    // 60, v.y 0 and h 40 give 60 - 17 - 40 = 3 >= 0, so it goes above with top 3.
    c.above = sy - point_gap - h >= v.y;
    c.top = c.above ? sy - point_gap - h : sy + point_gap;
    c.bottom = c.top + h;
    float left = sx - w * 0.5f;
    // Kept 2 px inside the viewport; the right clamp runs last, so a callout wider than the
    // viewport sticks out on the left.
    if (left < v.x + 2.0f) left = v.x + 2.0f;
    if (left + w > v.x + v.w - 2.0f) left = v.x + v.w - 2.0f - w;
    c.left = left;
    c.right = left + w;
    return c;
}

std::int32_t DataMarkerManager::hit_test(float x, float y, const Rect& v, double xmin,
                                         double xmax, double ymin, double ymax, float radius,
                                         const Axes* axes) const {
    // Without an ImGui context, callouts cannot be measured, so only the dot radius counts.
    const bool measurable = ImGui::GetCurrentContext() != nullptr;
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        if (!passes(markers_[i], axes)) continue;
        const DataMarker m = on_point_now(markers_[i]);
        float sx = 0.0f, sy = 0.0f;
        data_to_screen(m.data_x, m.data_y, v, xmin, xmax, ymin, ymax, sx, sy);
        if (!finite(sx, sy)) continue;
        const float dx = x - sx, dy = y - sy;
        // Markers are tried in order, and the first hit wins.
        if (dx * dx + dy * dy <= radius * radius) return static_cast<std::int32_t>(i);
        if (!measurable) continue;
        const MarkerCallout c = callout(m, sx, sy, v, {xmin, xmax}, {ymin, ymax});
        // 2 px of slack around the callout box.
        if (x >= c.left - 2.0f && x <= c.right + 2.0f && y >= c.top - 2.0f &&
            y <= c.bottom + 2.0f)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void DataMarkerManager::draw(ImDrawList* dl, const Rect& v, double xmin, double xmax,
                             double ymin, double ymax, float op, const Axes* axes) const {
    if (markers_.empty()) return;
    const ui::ThemeColors& tc = ui::ThemeManager::instance().colors();
    ImFont* font = ImGui::GetFont();
    const float fs = ImGui::GetFontSize() * font_scale;
    for (const DataMarker& pinned : markers_) {
        if (!passes(pinned, axes)) continue;
        const DataMarker m = on_point_now(pinned);
        float sx = 0.0f, sy = 0.0f;
        data_to_screen(m.data_x, m.data_y, v, xmin, xmax, ymin, ymax, sx, sy);
        // Not a number (a gap pinned from a file, limits out of range) draws nothing.
        if (!finite(sx, sy) || !(sx >= v.x && sx <= v.x + v.w && sy >= v.y && sy <= v.y + v.h)) continue;
        const ImVec2 p(sx, sy);

        // A background-coloured disc of radius 6 under a 4.5 px series-coloured dot leaves a 1.5
        // px ring, outlined faintly.
        dl->AddCircleFilled(p, 6.0f, ui::pack(tc.bg_primary, op));
        dl->AddCircleFilled(p, 4.5f, ui::pack(m.color, op));
        dl->AddCircle(p, 6.0f, ui::pack(tc.border_default, op * 0.4f), 0,
                      1.0f);

        const MarkerCallout c = callout(m, sx, sy, v, {xmin, xmax}, {ymin, ymax});
        const ImVec2 tl(c.left, c.top), br(c.right, c.bottom);
        const ImU32 bg = ui::pack(tc.tooltip_bg, tc.tooltip_bg.a * op);
        // Shadow offset 1 px right and 2 px down, at 12% of the opacity.
        dl->AddRectFilled(ImVec2(tl.x + 1.0f, tl.y + 2.0f), ImVec2(br.x + 1.0f, br.y + 2.0f),
                          IM_COL32(0, 0, 0, static_cast<int>(op * 0.12f * 255.0f)), 8.0f);
        dl->AddRectFilled(tl, br, bg, 8.0f);
        // The pointer follows the point but stays 8 px inside the rounded corners; the max keeps
        // the clamp range valid for a callout narrower than 16 px.
        const float px = std::clamp(sx, c.left + 8.0f, std::max(c.left + 8.0f, c.right - 8.0f));
        // The triangle's base sits on the callout's near edge, point_gap from the point, and its
        // tip sits tip_gap from the point.
        if (c.above)
            dl->AddTriangleFilled(ImVec2(px - 7.0f, sy - point_gap), ImVec2(px + 7.0f, sy - point_gap),
                                  ImVec2(px, sy - tip_gap), bg);
        else
            dl->AddTriangleFilled(ImVec2(px + 7.0f, sy + point_gap), ImVec2(px - 7.0f, sy + point_gap),
                                  ImVec2(px, sy + tip_gap), bg);
        dl->AddRect(tl, br, ui::pack(tc.tooltip_border, tc.tooltip_border.a * op), 8.0f, 0, 0.5f);
        // An accent bar in the series colour runs down the left edge between the corner radii.
        dl->AddRectFilled(ImVec2(c.left, c.top + 8.0f), ImVec2(c.left + 2.5f, c.bottom - 8.0f),
                          ui::pack(m.color, op * 0.85f));

        const CalloutTexts t = texts_of(m, v, {xmin, xmax}, {ymin, ymax});
        // Text starts 5 px below the top, and its line steps match the heights callout() measured.
        float ty = c.top + 5.0f;
        const float tx = c.left + 8.0f;
        if (!m.label.empty()) {
            dl->AddText(font, fs, ImVec2(tx, ty), ui::pack(tc.text_primary, op),
                        m.label.c_str(), nullptr, wrap_width);
            ty += c.name_height + 3.0f;
        }
        const ImU32 secondary = ui::pack(tc.text_secondary, op);
        dl->AddText(font, fs, ImVec2(tx, ty), secondary, t.coords.c_str(), nullptr, wrap_width);
        if (m.has_slope) {
            ty += c.coord_height + 3.0f;
            dl->AddText(font, fs, ImVec2(tx, ty), secondary, t.slope, nullptr, wrap_width);
        }
    }
}

}  // namespace quorvel
