#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/lifetime.hpp"
#include "core/types.hpp"
#include "ui/interaction/data_markers.hpp"
#include "ui/interaction/hover_overlays.hpp"
#include "ui/interaction/legend_interaction.hpp"
#include "ui/interaction/nearest_point.hpp"
#include "ui/interaction/region_select.hpp"
#include "ui/window/cursor_readout.hpp"

struct ImDrawList;
struct ImFont;

namespace quorvel {

class Axes;
class AxisLinkManager;
class AxesBase;
class Figure;
class Series;
class TransitionEngine;

// The per-window layer between the pointer and the data: the nearest point under the cursor
// (feeding the crosshair and the tooltip), data markers, the region selection, the legends,
// the shared cursor of linked axes, and series selection by click or rectangle. Main thread
// only.
//
// It keeps pointers to a figure, its axes and series between frames. The figure and axes
// pointers are checked at each read; the rest must be told before they go: forget_figure
// when a figure closes (the window manager's figure-closed notice), forget_axes and
// forget_series from the figure's and axes' removal notices (the window listens to both).
class DataInteraction {
public:
    struct RectSelectedEntry {
        Figure* figure = nullptr;
        Axes* axes = nullptr;
        std::int32_t axes_index = 0;
        Series* series = nullptr;
        std::int32_t series_index = 0;
    };

    using SeriesSelected = std::function<void(Figure*, Axes*, std::int32_t, const Series*,
                                              std::int32_t)>;
    using PointSelected = std::function<void(Figure*, Axes*, std::int32_t, const Series*,
                                             std::int32_t, std::size_t)>;

    DataInteraction() = default;
    ~DataInteraction();
    DataInteraction(const DataInteraction&) = delete;
    DataInteraction& operator=(const DataInteraction&) = delete;

    void set_fonts(ImFont* f1, ImFont* f2, ImFont* f3);
    void set_snap_radius(float pixels) { tooltip.snap_radius = pixels; }
    void set_transition_engine(TransitionEngine* engine);
    void set_axis_link_manager(AxisLinkManager* links) { axis_link_manager = links; }

    void update(const CursorReadout& readout, Figure& figure);
    // The hovered axes and the nearest point for `readout`, as update finds them (without
    // stepping the legends): a click that comes before the next frame is judged where it is.
    void point_at(const CursorReadout& readout, Figure& figure);
    NearestPointResult find_nearest(const CursorReadout& readout, Figure& figure) const;
    // Need a current ImGui frame. The figure's legends (windows of their own), data markers,
    // region and its statistics panel, crosshair and tooltip stay inside `pane`, the
    // rectangle the figure is shown in (the whole display when not given); with an empty one
    // nothing is drawn. All but the legends and the panel go on `list`.
    void draw_overlays(ImDrawList* list, float display_width, float display_height, Figure* figure);
    void draw_overlays(ImDrawList* list, Figure* figure, const Rect& pane);
    // The same with the region selection inside `region_pane`: the pane that shows
    // region_plot(), which in a split window need not be the one that shows `figure`.
    void draw_overlays(ImDrawList* list, Figure* figure, const Rect& pane, const Rect& region_pane);
    void draw_legend_for_figure(Figure& figure, const Rect& pane);
    // The markers on the figure's plots, on `list`, cut to `pane`: every pane of a split
    // shows those of its own figure, whichever figure is active.
    void draw_markers_for_figure(ImDrawList* list, Figure& figure, const Rect& pane);
    // The plot the region selection lies on: the one it was dragged on, else the hovered one.
    Axes* region_plot() const {
        return region_axes != nullptr ? region_axes.get() : hovered_axes.get();
    }

    bool on_mouse_click_datatip_only(std::int32_t button, double x, double y);
    bool on_mouse_click_series_only(double x, double y);
    bool on_mouse_click(std::int32_t button, double x, double y);
    bool dispatch_series_selection_from_nearest();
    bool select_point(const Series* series, std::size_t index);
    // Takes each visible line or scatter series of which a point, or a segment between two
    // consecutive points, lies in the rectangle. A long series that is not being changed is
    // tested by blocks of consecutive points: only those whose bounds meet the rectangle are
    // read point by point.
    void select_series_in_rect(const BoxZoomRect& rect, Figure& figure);
    // The points the last select_series_in_rect read one by one (tests).
    std::size_t rect_points_read() const { return rect_points_read_; }

    // A marker on point `index` of `series`, shown in `axes`, as a click on the point places
    // it; one already there stays the only one. False when the series has no such point (or
    // is not a line or scatter series).
    bool pin_marker(const Series* series, std::size_t index, const Axes* axes);
    // A file's marker put back: on point `index` of `series` (see pin_marker), or, for one kept
    // while its sample was gone (`on_point` false), at (x, y), where it was pinned, on no
    // sample. False where it cannot go (a place that is not a number).
    bool put_back_marker(const Series* series, std::size_t index, const Axes* axes, bool on_point,
                         double x, double y);
    void add_marker(double x, double y, const Series* series, std::size_t index) {
        markers.add(x, y, series, index, nullptr, 0.0, false);
    }
    void remove_marker(std::size_t position) { markers.remove(position); }
    void clear_markers() { markers.clear(); }

    void begin_region_select(double x, double y);
    void update_region_drag(double x, double y);
    void finish_region_select();
    void dismiss_region_select();

    // Lifetimes. forget_figure drops the figure's markers (and any left without series and
    // axes) and the hover, region, legend and search state that points into the figure; the
    // markers of other figures stay. forget_series drops what refers to one series.
    void forget_figure(const Figure& figure);
    void forget_series(const Series* series);
    // An axes about to leave its figure: its markers, hover and region go (its series were
    // forgotten one by one before). The address is compared, never read.
    void forget_axes(const AxesBase* axes);

    // Whether the nearest point is close enough for a click to act on it.
    bool snapped() const { return nearest.found && nearest.distance <= click_snap_pixels; }

    static constexpr float click_snap_pixels = 30.0f;
    static constexpr float marker_hit_pixels = 10.0f;

    NearestPointResult nearest;
    Tooltip tooltip;
    Crosshair crosshair;
    DataMarkerManager markers;
    RegionSelect region;
    TransitionEngine* transition_engine = nullptr;
    LegendInteraction legend;
    AxisLinkManager* axis_link_manager = nullptr;
    SeriesSelected on_series_selected;
    SeriesSelected on_series_selected_no_toggle;  // connected by the window set-up; not called here
    std::function<void()> on_deselect;
    PointSelected on_point_selected;
    std::function<void(const std::vector<RectSelectedEntry>&)> on_rect_selected;
    CursorReadout cursor;
    Checked<Figure> figure;
    Checked<Axes> hovered_axes;
    Rect hovered_viewport;
    double hovered_xmin = 0.0, hovered_xmax = 1.0, hovered_ymin = 0.0, hovered_ymax = 1.0;
    Checked<Axes> region_axes;

private:
    bool hit_marker_remove(double x, double y);
    void toggle_marker_at_nearest();

    NearestPointSearch search_;
    std::size_t rect_points_read_ = 0;
};

}  // namespace quorvel
