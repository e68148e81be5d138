#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/transform_kind.hpp"

namespace quorvel {

// The state of the running program as the workspace file keeps it. Plain values; the
// defaults are what a missing or unreadable key reads as.
struct WorkspaceData {
    struct AxisData {
        double x_min = 0.0;  // double: a view of a latitude or of epoch times must not move
        double x_max = 1.0;
        double y_min = 0.0;
        double y_max = 1.0;
        bool auto_fit = true;
        bool grid_visible = true;
        std::string x_label;
        std::string y_label;
        std::string title;
        bool is_3d = false;
        // Position of the axes in the figure's list of its kind (the 3D list when `is_3d`,
        // else the 2D list), so apply finds the same axes again.
        std::size_t axes_index = 0;

        bool operator==(const AxisData&) const = default;
    };

    struct Axes3DData {
        std::size_t axes_index = 0;  // position in the figure's 3D axes list
        float z_min = 0.0f;
        float z_max = 1.0f;
        std::string z_label;
        std::string camera_state;  // Camera::serialize text
        std::int32_t grid_planes = 1;
        bool show_bounding_box = true;
        bool lighting_enabled = true;
        float light_dir_x = 1.0f;
        float light_dir_y = 1.0f;
        float light_dir_z = 1.0f;

        bool operator==(const Axes3DData&) const = default;
    };

    // Where a series is in the file: its figure's position in `figures`, its axes' position
    // in that figure's 2D axes list and its position among that axes' series.
    struct SeriesPlace {
        std::size_t figure = 0;
        std::size_t axes = 0;
        std::size_t series = 0;

        bool operator==(const SeriesPlace&) const = default;
    };

    // A series a formula names as s<slot> (see `NamedSeries`): by its data source when it has
    // one, else by its place, which goes with its label.
    struct NamedSeriesData {
        std::size_t slot = 0;
        std::string source;
        std::string label;
        // Only for a series without a source; absent when it was in none of the figures saved.
        std::optional<SeriesPlace> place;

        bool operator==(const NamedSeriesData&) const = default;
    };

    // A transform or formula the user applied to a series' points, as chosen (see
    // `PointEdit`): a load applies it again to the series' points as they come.
    struct EditData {
        std::string kind = "transform";  // or "formula" or "value"; another kind is not applied
        std::string description;
        std::int32_t transform_type = 14;  // TransformType number; 14 looks up `transform_name`
        std::string transform_name;
        TransformParams params;
        std::string formula;
        bool to_x = false;
        std::vector<NamedSeriesData> named;
        // A value typed in: the point's index among the points the edits before it give, and
        // the value, a gap or an infinity as well.
        std::uint64_t point_index = 0;
        double point_value = 0.0;
        // Why the file's record is no edit this run can take (an index not written as a whole
        // number, a missing `to_x`, say); empty when it reads. Never written.
        std::string unreadable;

        bool operator==(const EditData&) const = default;
    };

    struct SeriesData {
        std::string name;
        std::string type;  // "line", "scatter", "line3d", "scatter3d", "surface", "mesh" or empty
        float color_r = 1.0f;
        float color_g = 1.0f;
        float color_b = 1.0f;
        float color_a = 1.0f;
        float line_width = 2.0f;
        float marker_size = 6.0f;
        bool visible = true;
        std::size_t point_count = 0;
        float opacity = 1.0f;
        std::int32_t line_style = 1;    // LineStyle numbering
        std::int32_t marker_style = 0;  // MarkerStyle numbering
        std::vector<float> dash_pattern;
        std::int32_t colormap_type = 0;
        float ambient = 0.0f;
        float specular = 0.0f;
        float shininess = 0.0f;
        // Oldest first. Absent in files written before edits were kept: a load then leaves
        // the series' edits as they are.
        std::optional<std::vector<EditData>> edits;

        bool operator==(const SeriesData&) const = default;
    };

    struct FigureData {
        std::string title;
        std::uint32_t width = 1280;
        std::uint32_t height = 720;
        std::int32_t grid_rows = 1;
        std::int32_t grid_cols = 1;
        bool is_modified = false;
        std::string custom_tab_title;
        bool legend_visible = true;  // the user's L stands across a save and load
        // The OS window that showed the figure: 0 the main window, then the other windows
        // holding figures in the order they opened. Files written before other windows'
        // figures were kept have only 0.
        std::size_t window = 0;
        std::vector<AxisData> axes;
        std::vector<SeriesData> series;
        std::vector<Axes3DData> axes_3d;

        bool operator==(const FigureData&) const = default;
    };

    // The series a data marker is on.
    using MarkerPlace = SeriesPlace;

    struct MarkerData {
        double data_x = 0.0;
        double data_y = 0.0;
        std::string series_label;
        std::size_t point_index = 0;
        // Absent in files written before markers were put back on load; such a marker is
        // looked for by its series label.
        std::optional<MarkerPlace> place;
        // False for a marker whose sample was gone (or a gap) when it was saved: it goes back
        // at (data_x, data_y), where it was pinned, on no point. Written only when false.
        bool on_point = true;

        bool operator==(const MarkerData&) const = default;
    };

    struct TransformStepData {
        std::int32_t type = 0;  // TransformType number
        double param = 0.0;     // files written when it was a float read as written
        bool enabled = true;

        bool operator==(const TransformStepData&) const = default;
    };

    // Per-axes transform steps. Nothing in the program fills or applies them (a series' own
    // edits travel in `SeriesData::edits`); they are read and written as they are.
    struct TransformData {
        std::size_t figure_index = 0;
        std::size_t axes_index = 0;
        std::vector<TransformStepData> steps;

        bool operator==(const TransformData&) const = default;
    };

    struct ShortcutOverrideData {
        std::string command;
        std::string shortcut;
        bool removed = false;

        bool operator==(const ShortcutOverrideData&) const = default;
    };

    struct TimelineData {
        float playhead = 0.0f;
        float duration = 10.0f;
        float fps = 30.0f;
        std::int32_t loop_mode = 0;  // 0 none, 1 loop, 2 ping-pong
        float loop_start = 0.0f;
        float loop_end = 0.0f;
        bool playing = false;

        bool operator==(const TimelineData&) const = default;
    };

    // One pane of the saving window's split view. A leaf lists figures by their position in
    // `figures` and shows one of them; an inner node divides its area between its two
    // children, side by side or stacked, the first taking `ratio` of it.
    struct PaneData {
        std::vector<std::size_t> figures;
        std::size_t shown = 0;  // a position in `figures` above
        bool stacked = false;
        float ratio = 0.5f;
        std::vector<PaneData> children;  // none for a leaf, two for an inner node

        bool is_leaf() const { return children.empty(); }
        bool operator==(const PaneData&) const = default;
    };

    struct SplitLayoutData {
        PaneData root;
        std::size_t active_pane = 0;  // leaves counted depth first, first child first

        bool operator==(const SplitLayoutData&) const = default;
    };

    std::uint32_t version = 4;
    std::string theme_name = "night";
    std::size_t active_figure_index = 0;
    bool inspector_visible = true;
    float inspector_width = 320.0f;
    bool nav_rail_expanded = false;
    bool crosshair_enabled = false;
    bool tooltip_enabled = true;
    std::vector<MarkerData> markers;
    // The markers whose record gives no point (an index not written as a whole number), left
    // out of `markers`: each "<series label>: why". Never written.
    std::vector<std::string> unreadable_markers;
    std::vector<FigureData> figures;
    std::size_t undo_count = 0;
    std::size_t redo_count = 0;
    std::string dock_state;  // not in the file: a window's panes travel in `split_layout`
    std::string axis_link_state;
    std::vector<TransformData> transforms;
    std::vector<ShortcutOverrideData> shortcut_overrides;
    TimelineData timeline;
    std::string plugin_state;
    std::string data_palette_name;
    std::string mode_transition_state;
    // The window's panes; absent in files written before split views were kept.
    std::optional<SplitLayoutData> split_layout;

    bool operator==(const WorkspaceData&) const = default;
};

}  // namespace quorvel
