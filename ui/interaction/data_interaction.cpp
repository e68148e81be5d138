/*
 * Connects the pointer to the figure's data. point_at finds the axes whose viewport holds the
 * cursor and caches that viewport and its limits in the hovered_* fields. It also publishes a
 * shared cursor in data units to the axis link manager and stores the nearest point from the
 * search. The click handlers then work from that cached state, so a click is judged against the
 * last point_at: they remove a marker hit within marker_hit_pixels, toggle one at a snapped
 * nearest point, and pass the series and point to the selection callbacks. Rectangle selection
 * maps each series into window pixels through BoxTest and skips blocks whose bounds miss the box,
 * and the forget_* methods drop kept pointers into a leaving figure, axes or series.
 */
#include "ui/interaction/data_interaction.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "ui/window/axis_link_manager.hpp"

namespace quorvel {
namespace {

// Closed test: a point on any edge counts as inside, so where two viewports share an edge,
// point_at takes the first axes in figure order.
bool contains(const Rect& v, float x, float y) {
    return v.x <= x && x <= v.x + v.w && v.y <= y && y <= v.y + v.h;
}

// Cohen-Sutherland: whether the segment crosses the closed rectangle. Outcodes left 1,
// right 2, top 4, bottom 8; the outside end is clipped bottom, top, right, left first.
bool segment_crosses(double x0, double y0, double x1, double y1, double minx, double miny,
                     double maxx, double maxy) {
    // The x and y bits are set independently, so a corner region carries two bits; for example
    // (minx - 1, maxy + 1) gives 1 | 8 = 9.
    auto code = [&](double x, double y) {
        int c = 0;
        if (x < minx) c |= 1;
        else if (x > maxx) c |= 2;
        if (y < miny) c |= 4;
        else if (y > maxy) c |= 8;
        return c;
    };
    int c0 = code(x0, y0);
    int c1 = code(x1, y1);
    for (int round = 0;; ++round) {
        // Both ends are inside the box, so the segment, clipped or not, lies in it.
        if ((c0 | c1) == 0) return true;
        // Both ends are beyond the same side, so the whole segment is beyond it.
        if ((c0 & c1) != 0) return false;
        // Caps the clipping rounds: if neither trivial case is reached by round 20, the segment
        // counts as not crossing.
        if (round == 20) return false;
        // The first end is clipped while it is outside; only then the second.
        const int out = c0 != 0 ? c0 : c1;
        double x = 0.0, y = 0.0;
        // The divisor is never zero: the other end is not past the same side (that case returned
        // above), so its y differs. For example, segment (0,0)-(10,20) in box 0..10 gives x = 0 +
        // 10 * (10 - 0) / 20 = 5, y = 10, which then codes 0.
        if (out & 8) {
            x = x0 + (x1 - x0) * (maxy - y0) / (y1 - y0);
            y = maxy;
        } else if (out & 4) {
            x = x0 + (x1 - x0) * (miny - y0) / (y1 - y0);
            y = miny;
        } else if (out & 2) {
            y = y0 + (y1 - y0) * (maxx - x0) / (x1 - x0);
            x = maxx;
        } else {
            y = y0 + (y1 - y0) * (minx - x0) / (x1 - x0);
            x = minx;
        }
        // The outcode is recomputed because the intersection can still lie outside on the other
        // axis.
        if (out == c0) {
            x0 = x;
            y0 = y;
            c0 = code(x0, y0);
        } else {
            x1 = x;
            y1 = y;
            c1 = code(x1, y1);
        }
    }
}

// The closed box of a rectangle selection, in window pixels, and the axes' mapping into it.
struct BoxTest {
    // minx..maxy are the box edges in window pixels; xmin, xspan, ymin and yspan are the axes'
    // data limits, with a zero span already replaced by 1 by the caller.
    double minx, miny, maxx, maxy;
    double xmin, xspan, ymin, yspan;
    Rect v;

    // Maps xmin to v.x and xmin + xspan to v.x + v.w; for example, xmin 0, xspan 10, v.x 100 and
    // v.w 200 map x 5 to 200.
    double sx(double x) const { return v.x + ((x - xmin) / xspan) * v.w; }
    // Flipped because window y grows downward: ymin maps to the bottom edge v.y + v.h and ymin +
    // yspan to v.y.
    double sy(double y) const { return v.y + (1.0 - (y - ymin) / yspan) * v.h; }

    bool holds(double px, double py) const {
        return px >= minx && px <= maxx && py >= miny && py <= maxy;
    }

    // Whether a point of [first, last], or a segment between two of them, lies in the box.
    bool touched(const double* x, const double* y, std::size_t first, std::size_t last,
                 std::size_t& read) const {
        // Adds every sample of the range to the caller's tally before scanning, even when a hit
        // ends the scan early; first 0 and last 64 add 65.
        read += last + 1 - first;
        // Points first: one sample inside is enough, and this pass alone decides a range of a
        // single sample.
        for (std::size_t i = first; i <= last; ++i)
            if (holds(sx(x[i]), sy(y[i]))) return true;
        // Then segments, which catch a line that passes through the box between two samples both
        // lying outside it.
        for (std::size_t i = first; i < last; ++i) {
            const double x0 = sx(x[i]), y0 = sy(y[i]);
            const double x1 = sx(x[i + 1]), y1 = sy(y[i + 1]);
            // A non-finite sample breaks the line: no segment touches it.
            if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
                !std::isfinite(y1))
                continue;
            if (segment_crosses(x0, y0, x1, y1, minx, miny, maxx, maxy)) return true;
        }
        return false;
    }

    // Whether the box meets the screen rectangle of a block's data bounds. Each mapping is
    // monotone, so the mapped bounds hold every mapped point of the block.
    bool meets(const NearestPointSearch::Bounds& b) const {
        if (!(b.x_min <= b.x_max && b.y_min <= b.y_max)) return false;  // nothing finite
        const double x0 = sx(b.x_min), x1 = sx(b.x_max);
        const double y0 = sy(b.y_min), y1 = sy(b.y_max);
        // Each axis is compared through the min and max of its mapped ends because the y mapping
        // reverses order: b.y_min maps below b.y_max.
        return std::max(x0, x1) >= minx && std::min(x0, x1) <= maxx &&
               std::max(y0, y1) >= miny && std::min(y0, y1) <= maxy;
    }
};

}  // namespace

DataInteraction::~DataInteraction() = default;

// The tooltip and the region share the first two fonts; the legend takes the first and the third.
void DataInteraction::set_fonts(ImFont* f1, ImFont* f2, ImFont* f3) {
    tooltip.set_fonts(f1, f2);
    region.set_fonts(f1, f2);
    legend.set_fonts(f1, f3);
}

// Kept here and also passed on to the legend.
void DataInteraction::set_transition_engine(TransitionEngine* engine) {
    transition_engine = engine;
    legend.set_transition_engine(engine);
}

void DataInteraction::update(const CursorReadout& readout, Figure& fig) {
    // Legends step by the frame's delta time, or by zero when there is no current ImGui context to
    // read it from; the hover state is then recomputed.
    legend.update(ImGui::GetCurrentContext() != nullptr ? ImGui::GetIO().DeltaTime : 0.0f, fig);
    point_at(readout, fig);
}

void DataInteraction::point_at(const CursorReadout& readout, Figure& fig) {
    // Stored first so the crosshair and tooltip draw from this readout. hovered_axes is reset so
    // that a cursor outside every viewport leaves none hovered, while hovered_viewport and the
    // cached limits keep their last values.
    cursor = readout;
    figure = &fig;
    hovered_axes = nullptr;
    // Stays empty unless an axes is hovered; when filled, it hands the search the limits already
    // read here.
    NearestPointSearch::KnownLimits known;
    if (readout.valid) {
        const float sx = static_cast<float>(readout.screen_x);
        const float sy = static_cast<float>(readout.screen_y);
        for (const auto& axes : fig.axes) {
            // The first non-null axes in figure order whose viewport holds the cursor wins.
            if (!axes || !contains(axes->viewport, sx, sy)) continue;
            hovered_axes = axes.get();
            hovered_viewport = axes->viewport;
            const AxisLimits xl = axes->x_limits();
            const AxisLimits yl = axes->y_limits();
            hovered_xmin = xl.min;
            hovered_xmax = xl.max;
            hovered_ymin = yl.min;
            hovered_ymax = yl.max;
            known = {axes.get(), xl, yl};
            break;
        }
    }

    if (axis_link_manager != nullptr) {
        if (hovered_axes != nullptr && readout.valid) {
            const Rect& v = hovered_viewport;
            const double sx = readout.screen_x;
            const double sy = readout.screen_y;
            SharedCursor shared;
            shared.valid = true;
            // Inverts the screen mapping: a cursor at v.x + v.w / 2 with x limits 0..10 gives
            // data_x 5; y is measured down from the top, so it starts from ymax.
            shared.data_x = hovered_xmin + ((sx - v.x) / v.w) * (hovered_xmax - hovered_xmin);
            shared.data_y = hovered_ymax - ((sy - v.y) / v.h) * (hovered_ymax - hovered_ymin);
            shared.screen_x = readout.screen_x;
            shared.screen_y = readout.screen_y;
            shared.source = hovered_axes;
            axis_link_manager->update_shared_cursor(shared);
        } else {
            // With no hovered axes or an invalid readout, the shared cursor is cleared, so linked
            // axes stop showing it.
            axis_link_manager->clear_shared_cursor();
        }
    }

    // Runs after the hover update so the search can reuse the limits in `known`.
    nearest = search_.find(readout, fig, known);
}

NearestPointResult DataInteraction::find_nearest(const CursorReadout& readout,
                                                 Figure& fig) const {
    // The same search without the known limits and without storing the result, so the hover state
    // and nearest are left untouched.
    return search_.find(readout, fig);
}

bool DataInteraction::hit_marker_remove(double x, double y) {
    // Uses the viewport and limits cached by the last point_at and tests only markers that pass
    // for hovered_axes. A hit is within marker_hit_pixels of a marker's dot or on its callout box.
    const std::int32_t hit = markers.hit_test(
        static_cast<float>(x), static_cast<float>(y), hovered_viewport, hovered_xmin,
        hovered_xmax, hovered_ymin, hovered_ymax, marker_hit_pixels, hovered_axes);
    // A negative index means no marker was hit.
    if (hit < 0) return false;
    markers.remove(static_cast<std::size_t>(hit));
    return true;
}

void DataInteraction::toggle_marker_at_nearest() {
    // Pins the nearest point with the slope the search computed, or removes the marker already on
    // that point, so a second click undoes the first.
    markers.toggle_or_add(nearest.data_x, nearest.data_y, nearest.series, nearest.point_index,
                          hovered_axes, nearest.slope, nearest.has_slope);
}

bool DataInteraction::on_mouse_click_datatip_only(std::int32_t button, double x, double y) {
    if (hovered_axes == nullptr || figure == nullptr) return false;
    // Button 1 only removes a marker; buttons other than 0 and 1 are ignored.
    if (button == 1) return hit_marker_remove(x, y);
    if (button != 0) return false;
    // A hit on an existing marker comes before pinning a new one.
    if (hit_marker_remove(x, y)) return true;
    // Nothing is pinned beyond click_snap_pixels from the nearest point.
    if (!snapped()) return false;
    toggle_marker_at_nearest();
    return true;
}

bool DataInteraction::on_mouse_click_series_only(double, double) {
    if (hovered_axes == nullptr || figure == nullptr) return false;
    // Off any point the click deselects, and it reports unhandled when no deselect callback is
    // set.
    if (snapped()) return dispatch_series_selection_from_nearest();
    if (!on_deselect) return false;
    on_deselect();
    return true;
}

bool DataInteraction::on_mouse_click(std::int32_t button, double x, double y) {
    if (hovered_axes == nullptr || figure == nullptr) return false;
    if (button == 1) return hit_marker_remove(x, y);
    if (button != 0) return false;
    if (hit_marker_remove(x, y)) return true;
    // A snapped click both toggles the marker and selects the series and point.
    if (snapped()) {
        toggle_marker_at_nearest();
        dispatch_series_selection_from_nearest();
        return true;
    }
    if (!on_deselect) return false;
    on_deselect();
    return true;
}

bool DataInteraction::dispatch_series_selection_from_nearest() {
    // nearest holds only the series pointer, so its axes and series indices are found by address
    // across the figure.
    if (!nearest.found || nearest.series == nullptr || figure == nullptr) return false;
    for (std::size_t ai = 0; ai < figure->axes.size(); ++ai) {
        Axes* axes = figure->axes[ai].get();
        if (axes == nullptr) continue;
        const auto& list = axes->series();
        for (std::size_t si = 0; si < list.size(); ++si) {
            if (list[si].get() != nearest.series) continue;
            const auto a = static_cast<std::int32_t>(ai);
            const auto s = static_cast<std::int32_t>(si);
            // Both callbacks fire for the first match, and the search stops there.
            if (on_series_selected) on_series_selected(figure, axes, a, nearest.series, s);
            if (on_point_selected)
                on_point_selected(figure, axes, a, nearest.series, s, nearest.point_index);
            return true;
        }
    }
    // When the series is in no axes of the figure, only the point callback runs: on the hovered
    // axes, with both indices 0.
    if (on_point_selected && hovered_axes != nullptr) {
        on_point_selected(figure, hovered_axes, 0, nearest.series, 0, nearest.point_index);
        return true;
    }
    return false;
}

bool DataInteraction::pin_marker(const Series* series, std::size_t index, const Axes* axes) {
    const std::vector<double>* xs = nullptr;
    const std::vector<double>* ys = nullptr;
    if (series == nullptr || !point_arrays(series, xs, ys)) return false;
    // The index must lie within both arrays; with 10 x values and 9 y values, index 9 is refused.
    if (std::min(xs->size(), ys->size()) <= index) return false;
    // A gap is no place to pin on: a marker there would have nowhere to show.
    if (!std::isfinite((*xs)[index]) || !std::isfinite((*ys)[index])) return false;
    // A marker already on this point counts as success, without adding a second one.
    if (markers.find_duplicate(series, index) >= 0) return true;
    double slope = 0.0;
    // The flag travels with the marker, so the callout shows dy/dx only where slope_at could
    // compute one.
    const bool has_slope = NearestPointSearch::slope_at(*xs, *ys, index, slope);
    markers.add((*xs)[index], (*ys)[index], series, index, axes, slope, has_slope);
    return true;
}

bool DataInteraction::put_back_marker(const Series* series, std::size_t index, const Axes* axes,
                                      bool on_point, double x, double y) {
    // A marker on a point goes through pin_marker, with its range, finiteness and duplicate
    // checks.
    if (on_point) return pin_marker(series, index, axes);
    if (series == nullptr || !std::isfinite(x) || !std::isfinite(y)) return false;
    // A fixed marker carries no sample and no slope.
    markers.add_fixed(x, y, series, index, axes);
    return true;
}

bool DataInteraction::select_point(const Series* series, std::size_t index) {
    const std::vector<double>* xs = nullptr;
    const std::vector<double>* ys = nullptr;
    if (series == nullptr || !point_arrays(series, xs, ys)) return false;
    if (std::min(xs->size(), ys->size()) <= index) return false;
    // The owner is the first axes that holds the series; it stays null when no figure is known.
    const Axes* owner = nullptr;
    if (figure != nullptr)
        for (const auto& axes : figure->axes) {
            if (!axes) continue;
            for (const auto& s : axes->series())
                if (s.get() == series) owner = axes.get();
            if (owner != nullptr) break;
        }
    // Every marker is cleared, so the selected point is the only one pinned.
    markers.clear();
    pin_marker(series, index, owner);
    // nearest is set directly so the tooltip and later clicks refer to this point until the next
    // point_at; its distance is left as it was.
    nearest.found = true;
    nearest.series = series;
    nearest.point_index = index;
    nearest.data_x = (*xs)[index];
    nearest.data_y = (*ys)[index];
    return true;
}

void DataInteraction::select_series_in_rect(const BoxZoomRect& rect, Figure& fig) {
    // Normalised, so the drag may run in any direction.
    const double minx = std::min(rect.x0, rect.x1), maxx = std::max(rect.x0, rect.x1);
    const double miny = std::min(rect.y0, rect.y1), maxy = std::max(rect.y0, rect.y1);
    std::vector<RectSelectedEntry> taken;
    // Reset on each call, so rect_points_read reports this selection only.
    rect_points_read_ = 0;
    for (std::size_t ai = 0; ai < fig.axes.size(); ++ai) {
        Axes* axes = fig.axes[ai].get();
        if (axes == nullptr) continue;
        const AxisLimits xl = axes->x_limits();
        const AxisLimits yl = axes->y_limits();
        // A zero span becomes 1 to avoid dividing by zero in BoxTest; limits 5..5 then map x 5 to
        // the viewport's left edge.
        const double xspan = xl.max - xl.min != 0.0 ? xl.max - xl.min : 1.0;
        const double yspan = yl.max - yl.min != 0.0 ? yl.max - yl.min : 1.0;
        const BoxTest box{minx, miny, maxx, maxy, xl.min, xspan, yl.min, yspan, axes->viewport};
        const auto& list = axes->series();
        for (std::size_t si = 0; si < list.size(); ++si) {
            Series* s = list[si].get();
            const std::vector<double>* xs = nullptr;
            const std::vector<double>* ys = nullptr;
            // Hidden series, and those without arrays from point_arrays, are not candidates.
            if (s == nullptr || !s->visible || !point_arrays(s, xs, ys)) continue;
            // Only samples present in both arrays count.
            const std::size_t n = std::min(xs->size(), ys->size());
            if (n == 0) continue;
            // By blocks of consecutive samples where their bounds are kept: only the blocks
            // whose bounds meet the box are read point by point.
            bool hit = false;
            // When line_blocks gives null, the whole series is scanned at once.
            if (const auto* blocks = search_.line_blocks(*s, *xs, *ys, n)) {
                constexpr std::size_t size = NearestPointSearch::line_block_size;
                for (std::size_t k = 0; k < blocks->size() && !hit; ++k) {
                    if (!box.meets((*blocks)[k])) continue;
                    // Block k starts at sample k * size and is tested up to first + size, one
                    // sample into the next block, so the segment joining two blocks is tested too.
                    // With size 64, block 0 tests samples 0..64, and the last block stops at n -
                    // 1.
                    const std::size_t first = k * size;
                    hit = box.touched(xs->data(), ys->data(), first,
                                      std::min(n - 1, first + size), rect_points_read_);
                }
            } else {
                hit = box.touched(xs->data(), ys->data(), 0, n - 1, rect_points_read_);
            }
            if (hit)
                taken.push_back({&fig, axes, static_cast<std::int32_t>(ai), s,
                                 static_cast<std::int32_t>(si)});
        }
    }
    // Called even with an empty list, so a rectangle that catches nothing reports an empty
    // selection.
    if (on_rect_selected) on_rect_selected(taken);
}

void DataInteraction::begin_region_select(double x, double y) {
    // With no hovered axes no region starts, and update_region_drag then ignores the drag.
    if (hovered_axes == nullptr) return;
    // The drag stays on the axes it began on, even if the cursor moves over another.
    region_axes = hovered_axes;
    const AxisLimits xl = hovered_axes->x_limits();
    const AxisLimits yl = hovered_axes->y_limits();
    region.begin(x, y, hovered_axes->viewport, xl.min, xl.max, yl.min, yl.max);
}

void DataInteraction::update_region_drag(double x, double y) {
    if (region_axes == nullptr) return;
    const AxisLimits xl = region_axes->x_limits();
    const AxisLimits yl = region_axes->y_limits();
    // Limits are read on each update, so a pan or zoom during the drag is followed.
    region.update_drag(x, y, region_axes->viewport, xl.min, xl.max, yl.min, yl.max);
}

void DataInteraction::finish_region_select() {
    // Falls back to the hovered axes when no drag began on one.
    region.finish(region_axes != nullptr ? region_axes : hovered_axes);
}

void DataInteraction::dismiss_region_select() {
    region.dismiss();
    // With region_axes cleared, region_plot falls back to the hovered axes.
    region_axes = nullptr;
}

void DataInteraction::forget_series(const Series* series) {
    if (series == nullptr) return;
    markers.remove_for_series(series);
    legend.forget_series(series);
    region.forget_series(series);
    search_.forget(series);
    tooltip.forget_series(series);
    // nearest is cleared so the tooltip and a click cannot refer to the removed series.
    if (nearest.series == series) nearest = NearestPointResult{};
}

void DataInteraction::forget_figure(const Figure& fig) {
    // The figure's markers come back from take_figure and are discarded here.
    markers.take_figure(fig);
    legend.forget_figure(fig);
    for (const auto& axes : fig.axes) {
        if (!axes) continue;
        for (const auto& s : axes->series()) {
            if (!s) continue;
            region.forget_series(s.get());
            search_.forget(s.get());
            tooltip.forget_series(s.get());
            if (nearest.series == s.get()) nearest = NearestPointResult{};
        }
        if (hovered_axes == axes.get()) hovered_axes = nullptr;
        // Goes through dismiss_region_select, which also clears the region selection itself.
        if (region_axes == axes.get()) dismiss_region_select();
    }
    // The figure pointer is cleared only when it is this figure; another current figure stays.
    if (figure == &fig) {
        figure = nullptr;
        hovered_axes = nullptr;
    }
}

void DataInteraction::forget_axes(const AxesBase* axes) {
    if (axes == nullptr) return;
    // Only markers whose axes is this one go; markers with no axes stay.
    markers.remove_for_axes(axes);
    if (hovered_axes.get() == axes) hovered_axes.reset();
    if (region_axes.get() == axes) dismiss_region_select();
}

}  // namespace quorvel
