/*
 * Implements the ROI tool's life cycle and drawing. `begin`, `update_drag` and `finish` turn
 * screen positions into data-space corners, so the rectangle follows later pans and zooms. On
 * `finish`, `collect_points` gathers the visible line and scatter samples inside it, and
 * `compute_statistics` fills the pooled `stats` and one `series_stats` entry per series. `draw`
 * must run every frame: it eases `opacity` and paints the dashed rectangle. Once the drag has
 * ended, it opens the statistics panel as its own ImGui window, which can call `dismiss`.
 */
#include "ui/interaction/region_select.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/line_series.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "data/number_text.hpp"
#include "ui/interaction/data_markers.hpp"

namespace quorvel {
namespace {

// Layout of the panel in pixels. One block is three text lines, and `block_gap` separates the
// blocks of two series.
constexpr float line_height = 16.0f;
constexpr float padding = 10.0f;
// A block: the series' name with its count, mean with deviation, and the bounds.
constexpr float block_height = 3.0f * line_height;
constexpr float swatch = 12.0f;   // the series' colour dot before its name
constexpr float text_gap = 12.0f;  // between two texts on one line
constexpr float block_gap = 8.0f;
constexpr float button_gap = 4.0f;

// One edge as 6-pixel dashes every 10 pixels.
void dashed_edge(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 color) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Too short to give any direction, so the edge is skipped rather than divided by a near-zero
    // length.
    if (length < 1e-3f) return;
    const float ux = dx / length, uy = dy / length;
    // A 25-pixel edge gets dashes over 0–6, 10–16 and 20–25; the last one is cut to the edge's
    // length.
    for (float s = 0.0f; s < length; s += 10.0f) {
        const float e = std::min(s + 6.0f, length);
        dl->AddLine(ImVec2(a.x + ux * s, a.y + uy * s), ImVec2(a.x + ux * e, a.y + uy * e), color,
                    1.5f);
    }
}

// Count, bounds, mean and sample deviation of y over the points `take` accepts, and the
// smallest non-zero distances between neighbouring samples of one series, which the texts
// resolve.
template <typename Take>
RegionStatistics statistics_of(const std::vector<SelectedPoint>& points, Take take) {
    // The steps are taken only between consecutive accepted points of the same series.
    // `collect_points` stores each series' points together in index order, so these are
    // neighbouring samples.
    RegionStatistics stats;
    const auto closer = [](double& step, double a, double b) {
        const double d = std::fabs(a - b);
        if (d > 0.0 && std::isfinite(d) && (step == 0.0 || d < step)) step = d;
    };
    double sum = 0.0;
    const SelectedPoint* previous = nullptr;
    for (const SelectedPoint& p : points) {
        if (!take(p)) continue;
        // The first accepted point seeds all four bounds, so an empty set leaves them at 0 and not
        // at infinities.
        if (stats.count == 0) {
            stats.x_min = stats.x_max = p.x;
            stats.y_min = stats.y_max = p.y;
        }
        ++stats.count;
        if (p.x < stats.x_min) stats.x_min = p.x;
        if (p.x > stats.x_max) stats.x_max = p.x;
        if (p.y < stats.y_min) stats.y_min = p.y;
        if (p.y > stats.y_max) stats.y_max = p.y;
        sum += p.y;
        if (previous != nullptr && previous->series == p.series) {
            closer(stats.x_step, p.x, previous->x);
            closer(stats.y_step, p.y, previous->y);
        }
        previous = &p;
    }
    // With no points, the mean and deviation stay 0. With one point, the deviation stays 0, since
    // n − 1 would divide by zero.
    if (stats.count == 0) return stats;
    stats.y_mean = sum / static_cast<double>(stats.count);
    if (stats.count < 2) return stats;
    double squares = 0.0;
    for (const SelectedPoint& p : points) {
        if (!take(p)) continue;
        const double d = p.y - stats.y_mean;
        squares += d * d;
    }
    // Divides by n − 1: the ys 1, 2, 3 give a mean of 2, squares of 2, and a deviation of 1.
    stats.y_std = std::sqrt(squares / static_cast<double>(stats.count - 1));
    return stats;
}

}  // namespace

void RegionSelect::data_to_screen(double x, double y, const Rect& v, double xmin,
                                  double xmax, double ymin, double ymax, float& sx, float& sy) {
    DataMarkerManager::data_to_screen(x, y, v, xmin, xmax, ymin, ymax, sx, sy);
}

void RegionSelect::screen_to_data(double sx, double sy, const Rect& v, double xmin,
                                  double xmax, double ymin, double ymax, double& x, double& y) {
    // Inverse of the linear mapping. The y term is flipped because screen y grows downward: `sy` =
    // `v.y` maps to `ymax`, and `sy` = `v.y` + `v.h` maps to `ymin`.
    x = xmin + ((sx - v.x) / v.w) * (xmax - xmin);
    y = ymin + (1.0 - (sy - v.y) / v.h) * (ymax - ymin);
}

void RegionSelect::begin(double sx, double sy, const Rect& v, double xmin, double xmax,
                         double ymin, double ymax) {
    // Starting a drag drops any earlier selection and its statistics. Both corners start at the
    // press point.
    dragging = true;
    has_selection = false;
    stats = {};
    series_stats.clear();
    points.clear();
    press_x = current_x = sx;
    press_y = current_y = sy;
    screen_to_data(sx, sy, v, xmin, xmax, ymin, ymax, start_x, start_y);
    end_x = start_x;
    end_y = start_y;
    // Opacity restarts at 0, so `draw` fades the new rectangle in.
    opacity = 0.0f;
}

void RegionSelect::update_drag(double sx, double sy, const Rect& v, double xmin, double xmax,
                               double ymin, double ymax) {
    // Moves before `begin`, or after `finish`, are ignored.
    if (!dragging) return;
    current_x = sx;
    current_y = sy;
    screen_to_data(sx, sy, v, xmin, xmax, ymin, ymax, end_x, end_y);
}

void RegionSelect::finish(const Axes* axes) {
    if (!dragging) return;
    dragging = false;
    // A press released in place, within 1e-10 data units on both axes, is a click and leaves no
    // selection.
    if (std::fabs(end_x - start_x) < 1e-10 && std::fabs(end_y - start_y) < 1e-10) {
        has_selection = false;
        points.clear();
        opacity = 0.0f;
        stats = {};
        series_stats.clear();
        return;
    }
    has_selection = true;
    // With a null axes, the selection is kept but has no points, so the panel is not shown.
    if (axes != nullptr) {
        collect_points(axes);
        compute_statistics();
    }
}

void RegionSelect::dismiss() {
    dragging = false;
    has_selection = false;
    points.clear();
    stats = {};
    series_stats.clear();
    opacity = 0.0f;
}

void RegionSelect::collect_points(const Axes* axes) {
    points.clear();
    series_stats.clear();
    if (axes == nullptr) return;
    // The corners are ordered, so a drag in any direction gives the same region.
    const double xlo = std::min(start_x, end_x), xhi = std::max(start_x, end_x);
    const double ylo = std::min(start_y, end_y), yhi = std::max(start_y, end_y);
    const auto& all = axes->series();
    for (std::size_t slot = 0; slot < all.size(); ++slot) {
        const Series* s = all[slot].get();
        if (s == nullptr || !s->visible) continue;
        const std::vector<double>* xs = nullptr;
        const std::vector<double>* ys = nullptr;
        if (!point_arrays(s, xs, ys)) continue;
        const std::size_t before = points.size();
        const std::size_t n = std::min(xs->size(), ys->size());
        for (std::size_t i = 0; i < n; ++i) {
            const double x = (*xs)[i], y = (*ys)[i];
            // The bounds are inclusive. A NaN coordinate fails every comparison, so such a sample
            // is never collected.
            if (x >= xlo && x <= xhi && y >= ylo && y <= yhi) points.push_back({s, i, x, y});
        }
        // Series with no points inside get no entry, so `series_stats` holds only series that
        // contribute, in slot order.
        if (points.size() == before) continue;
        // The fallback name counts slots from 1 and includes hidden or empty slots, so it matches
        // the series' place in the axes.
        std::string name = s->label_text.empty() ? "Series " + std::to_string(slot + 1) : s->label_text;
        series_stats.push_back({s, std::move(name), s->color, {}});
    }
}

void RegionSelect::compute_statistics() {
    stats = statistics_of(points, [](const SelectedPoint&) { return true; });
    for (SeriesRegionStatistics& entry : series_stats)
        entry.stats = statistics_of(points, [&](const SelectedPoint& p) { return p.series == entry.series; });
    // After `forget_series`, a series may have no points left; its entry is removed so the panel
    // shows no empty block.
    std::erase_if(series_stats, [](const SeriesRegionStatistics& e) { return e.stats.count == 0; });
}

RegionStatisticsText region_statistics_text(const RegionStatistics& stats) {
    RegionStatisticsText text;
    text.count = std::to_string(stats.count) + " points";
    // The mean and the bounds are printed to the smallest neighbour steps. A step of 0 (fewer than
    // two points from one series) goes to `format_readout` as it is.
    text.mean = "Mean: " + format_readout(stats.y_mean, stats.y_step);
    text.deviation = "Std: " + format_general(stats.y_std, 4);
    text.bounds = "X: [" + format_readout(stats.x_min, stats.x_step) + ", " +
                  format_readout(stats.x_max, stats.x_step) + "]  Y: [" +
                  format_readout(stats.y_min, stats.y_step) + ", " +
                  format_readout(stats.y_max, stats.y_step) + "]";
    return text;
}

void RegionSelect::forget_series(const Series* series) {
    const std::size_t before = points.size();
    std::erase_if(points, [series](const SelectedPoint& p) { return p.series == series; });
    // Statistics are recomputed only if the gone series had points here.
    if (points.size() != before) compute_statistics();
}

Rect RegionSelect::panel_rect(float w, float left, float top, float right, float bottom,
                              const Rect& area, float panel_height) {
    const float area_left = area.x + 4.0f, area_right = area.x + area.w - 4.0f;
    const float area_top = area.y + 4.0f, area_bottom = area.y + area.h - 4.0f;
    // The panel is centred on the region and then pushed back inside the area, which has a 4-pixel
    // inset, on whichever side it overflows.
    float x = (left + right) * 0.5f - w * 0.5f;
    if (x < area_left) x = area_left;
    if (x + w > area_right) x = area_right - w;
    // The panel goes 8 pixels below the region. In an area ending at 596 with a region bottom of
    // 500 and a panel 150 high, 508 + 150 overflows, so it moves to top − 158, then no higher than
    // the area's top.
    float y = bottom + 8.0f;
    if (y + panel_height > area_bottom) y = top - panel_height - 8.0f;
    if (y < area_top) y = area_top;
    return {x, y, w, panel_height};
}

void RegionSelect::draw(ImDrawList* dl, const Rect& v, double xmin, double xmax, double ymin,
                        double ymax, const Rect& area) {
    const float target = dragging || has_selection ? 1.0f : 0.0f;
    const float dt = ImGui::GetIO().DeltaTime;
    // Exponential easing at a rate of 12 per second. At 60 frames per second, each frame closes a
    // fifth of the remaining gap, and the factor is capped at 1 after a long frame.
    opacity += (target - opacity) * std::min(dt * 12.0f, 1.0f);
    // Snapping ends the easing, which would otherwise approach the target without reaching it.
    if (std::fabs(opacity - target) < 0.01f) opacity = target;
    if (opacity < 0.01f) return;

    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    data_to_screen(start_x, start_y, v, xmin, xmax, ymin, ymax, x0, y0);
    data_to_screen(end_x, end_y, v, xmin, xmax, ymin, ymax, x1, y1);
    // A corner off every scale (limits out of range) has no place on the screen.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // Corners are clamped to the viewport, so a region partly panned off-screen is drawn only over
    // the plot.
    float left = std::clamp(std::min(x0, x1), v.x, v.x + v.w);
    float right = std::clamp(std::max(x0, x1), v.x, v.x + v.w);
    float top = std::clamp(std::min(y0, y1), v.y, v.y + v.h);
    float bottom = std::clamp(std::max(y0, y1), v.y, v.y + v.h);

    const ui::ThemeColors& tc = ui::ThemeManager::instance().colors();
    const ImVec2 tl(left, top), tr(right, top), br(right, bottom), bl(left, bottom);
    dl->AddRectFilled(tl, br, ui::pack(tc.roi_fill, fill_alpha * opacity));
    const ImU32 border = ui::pack(tc.roi_border, tc.roi_border.a * opacity);
    dashed_edge(dl, tl, tr, border);
    dashed_edge(dl, tr, br, border);
    dashed_edge(dl, br, bl, border);
    dashed_edge(dl, bl, tl, border);
    if (tc.glow_intensity > 0.01f)
        dl->AddRect(ImVec2(left - 1.0f, top - 1.0f), ImVec2(right + 1.0f, bottom + 1.0f),
                    ui::pack(tc.accent_glow, tc.accent_glow.a * opacity * 0.25f), 0.0f, 0, 2.0f);
    // Square 8-pixel handles at the four corners, in the border colour.
    for (const ImVec2& c : {tl, tr, br, bl})
        dl->AddRectFilled(ImVec2(c.x - 4.0f, c.y - 4.0f), ImVec2(c.x + 4.0f, c.y + 4.0f), border,
                          1.0f);

    // The panel appears only after the drag ends, and only when the region holds at least one
    // point.
    if (has_selection && !dragging && stats.count > 0)
        draw_mini_toolbar(left, top, right, bottom, area);
}

void RegionSelect::draw_mini_toolbar(float left, float top, float right, float bottom,
                                     const Rect& area) {
    if (series_stats.empty()) return;
    std::vector<RegionStatisticsText> texts;
    for (const SeriesRegionStatistics& entry : series_stats)
        texts.push_back(region_statistics_text(entry.stats));
    ImFont* font = ImGui::GetFont();
    const float fs = ImGui::GetFontSize() * 0.85f;
    const auto width = [&](const char* t) { return font->CalcTextSizeA(fs, 400.0f, 0.0f, t).x; };
    float widest = 0.0f;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const RegionStatisticsText& t = texts[i];
        // The widest of each block's three lines sets the panel width. Line one is the swatch,
        // name and count; line two is the mean and deviation; line three is the bounds.
        widest = std::max({widest, swatch + width(series_stats[i].name.c_str()) + text_gap + width(t.count.c_str()),
                           width(t.mean.c_str()) + text_gap + width(t.deviation.c_str()), width(t.bounds.c_str())});
    }
    const float w = std::max(widest, 120.0f) + 2.0f * padding;
    const float button = ImGui::GetFontSize() + 4.0f;  // the Dismiss button, padding 2
    // Three series give 3 × (48 + 8) − 8 = 160 pixels of blocks.
    const float blocks = static_cast<float>(texts.size()) * (block_height + block_gap) - block_gap;
    // Many series scroll inside a panel that keeps to the pane.
    const float chrome = 2.0f * padding + button_gap + button;
    // The visible height is capped by what the area leaves after the chrome and 8 pixels of inset,
    // but it never drops below one block. When it is cut, the child scrolls.
    const float shown = std::min(blocks, std::max(area.h - 8.0f - chrome, block_height));
    // A scrolling child needs room for its scrollbar, so the panel widens by the style's scrollbar
    // width.
    const Rect r = panel_rect(w + (shown < blocks ? ImGui::GetStyle().ScrollbarSize : 0.0f), left,
                              top, right, bottom, area, shown + chrome);

    const ui::ThemeColors& tc = ui::ThemeManager::instance().colors();
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
    ImGui::SetNextWindowSize(ImVec2(r.w, r.h));
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, opacity);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, padding));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(tc.bg_elevated, 0.95f));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(tc.border_default));
    // The panel was asked for: it comes forward like a dialog, over the legends and the
    // figure's overlays (link badges), which stay behind every window that does.
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoFocusOnAppearing;
    // `End` is called below whatever `Begin` returns, as ImGui requires. The style pushes before
    // `Begin` are popped after it.
    if (ImGui::Begin("##region_stats", nullptr, flags)) {
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
        ImGui::BeginChild("##region_series", ImVec2(0.0f, shown), false,
                          shown < blocks ? ImGuiWindowFlags_None : ImGuiWindowFlags_NoScrollbar);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Texts go straight onto the draw list, which moves no cursor. Each `Dummy` reserves
            // the space the block took, so the next block and the child's scrolling see it.
            if (i > 0) ImGui::Dummy(ImVec2(1.0f, block_gap));
            const SeriesRegionStatistics& entry = series_stats[i];
            const ImVec2 p = ImGui::GetCursorScreenPos();
            dl->AddCircleFilled(ImVec2(p.x + 4.0f, p.y + line_height * 0.5f), 4.0f,
                                ui::pack(entry.color, 1.0f));
            const char* name = entry.name.c_str();
            dl->AddText(font, fs, ImVec2(p.x + swatch, p.y), ui::pack(tc.text_primary), name);
            const RegionStatisticsText& t = texts[i];
            dl->AddText(font, fs, ImVec2(p.x + swatch + width(name) + text_gap, p.y),
                        ui::pack(tc.accent), t.count.c_str());
            const float second = p.y + line_height, third = p.y + 2.0f * line_height;
            dl->AddText(font, fs, ImVec2(p.x, second), ui::pack(tc.text_primary), t.mean.c_str());
            dl->AddText(font, fs, ImVec2(p.x + width(t.mean.c_str()) + text_gap, second),
                        ui::pack(tc.text_primary), t.deviation.c_str());
            dl->AddText(font, fs, ImVec2(p.x, third), ui::pack(tc.text_secondary), t.bounds.c_str());
            ImGui::Dummy(ImVec2(widest, block_height));
        }
        ImGui::EndChild();
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
        // Adds the gap between the scrolled series blocks and the Dismiss button.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + button_gap);
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::to_vec4(tc.accent_subtle));
        ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(tc.text_secondary));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 2.0f));
        const bool dismissed = ImGui::Button("Dismiss");
        // Pops exactly the two vars and three colours pushed for the button.
        ImGui::PopStyleVar(2);
        ImGui::PopStyleColor(3);
        // The dismissal takes effect after this frame's panel is drawn. Next frame, `draw` fades
        // the panel out and no longer calls this method.
        if (dismissed) dismiss();
    }
    ImGui::End();
    // Matches the two colours and four vars pushed before `Begin`.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(4);
}

}  // namespace quorvel
