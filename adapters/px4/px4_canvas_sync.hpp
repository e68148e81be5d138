#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/lifetime.hpp"
#include "adapters/px4/auto_plot_group.hpp"

namespace quorvel {
class Axes;
class Figure;
class Series;
}

namespace quorvel::adapters::px4 {

class ULogReader;
class Px4Bridge;
class Px4PlotManager;
struct PlotField;

// Keeps the viewer's canvas figure in step with what should be plotted, in one of two
// modes: manual (a line per plot-manager field) or auto-plot (one axes per preset group,
// stacked in a column, and below them the plot-manager fields when there are any). Log
// fields and live fields count time on two unrelated clocks (since the log's start, since
// the connection's first message), so they never share an axes: the log fields get a plot
// of their own, the live fields the live plot below it. Also opens logs, auto-plots and
// closes all plots, which change what the figure shows. The application shell owns one and calls it from its menus, panels and the
// figure's per-frame callback; it needs no window.
//
// The figure is the user's as well: a series pasted into one of its axes stays there, a line
// of the sync's that the user deletes leaves what is plotted (its field, or its line of the
// preset group), and a line the user hid stays hidden until the user shows it. Only opening
// a log, Auto Plot and Close All Plots start the figure afresh.
//
// The reader, bridge and plot manager are the shell's and outlive this object. Whoever
// removes the canvas figure need not tell it: `canvas_figure` reads null then. Main thread
// only.
class Px4CanvasSync {
public:
    Px4CanvasSync(ULogReader& reader, const Px4Bridge& bridge, Px4PlotManager& plot_manager);

    // Opens a log and auto-plots it. On failure the reason goes to `status_message` and
    // everything else stays as it was: the open log, its fields and the figure.
    bool open_ulog(const std::string& path);
    // Rebuilds the auto-plot groups from the open log (dropping every hand-picked field)
    // and redraws; without a group the figure falls back to the empty manual view.
    void auto_plot_ulog();
    // Leaves auto-plot mode and removes every field; the open log stays the topic source.
    void close_all_plots();
    // The ULog panel's plot request: adds the field (instance 0, or the instance of a
    // series key) and draws it at once; in auto-plot mode under the presets.
    void plot_field(const std::string& topic, const std::string& field, std::int32_t array_index);

    // Once per frame: refreshes live fields while the bridge receives, then syncs. While
    // the live plot is paused (not following its window) its fields are held, so that it
    // keeps what it showed.
    void poll();
    // Syncs the figure with the current mode; `force` starts it afresh (new axes, nothing
    // the user added kept).
    void sync_canvas_figure(bool force);
    void sync_auto_plot_figure(bool force = false);
    void sync_manual_plot_figure(bool force);
    // Removes every 2D axes of the canvas figure and sets a rows x 1 grid.
    void rebuild_figure_axes(int rows);

    // Asked during long work (reading a log, building the auto-plot); true abandons it, as
    // when the program is asked to quit. Empty: never.
    std::function<bool()> cancelled;
    Checked<Figure> canvas_figure;  // not owned; null once the figure is closed
    std::int64_t synced_revision = -1;  // plot-manager revision last drawn; -1 forces a rebuild
    std::vector<AutoPlotGroup> auto_plot_groups;
    bool auto_plot_mode = false;  // the figure shows `auto_plot_groups`
    std::string status_message;   // the last open error, for the status bar

private:
    // What a row of plot-manager fields holds: the log's fields or the live fields.
    enum class FieldsKind : std::uint8_t { Log, Live };

    // The lines the sync drew into one axes of the column; line i shows entry i of what that
    // axes is for (a preset group's lines, or the plot manager's fields of one kind).
    struct DrawnRow {
        Checked<Axes> axes;
        std::vector<Checked<Series>> lines;
        bool live_window = false;  // the sync made the axes stream the live window
    };

    // The canvas's axes at row `row` while it is the one the sync drew that row into; null
    // when the row was never drawn, or its axes went or belong to a figure that is no longer
    // the canvas.
    Axes* drawn_axes(std::size_t row) const;
    // Entries whose line in row `row` of the canvas was removed by someone else (a delete,
    // a cut), last first; they are forgotten here and the caller drops them from the plot.
    std::vector<std::size_t> take_removed_lines(std::size_t row);
    // Keeps the axes of a clean column and adds or takes rows at the bottom; any other
    // layout is replaced.
    void shape_column(int rows);
    // Pairs row `row` with `axes`; true when the axes is new to the row, which then gets
    // the sync's look (grid and border on) once.
    bool adopt_row(std::size_t row, Axes& axes);
    // Brings row `row`, shown by `axes`, to one line per entry, leaving every series it did
    // not draw alone. Lines are re-set when `refresh`, with the transforms the user applied
    // to each line applied again; `style(line, entry, new_line)` labels each line it sets.
    // True when any line changed.
    template <typename Entry, typename Style>
    bool draw_row(std::size_t row, Axes& axes, const std::vector<const Entry*>& entries,
                  Style style, bool refresh);
    // The axes of the plot-manager fields of `kind`, row `row` of a column of `rows`; true
    // when the axes was created for it.
    bool draw_fields_row(int rows, int row, FieldsKind kind, bool refresh);
    // The fields of `kind`, in the plot manager's order.
    std::vector<const PlotField*> fields_of(FieldsKind kind) const;
    // The plot manager's index of the `nth` field of `kind`.
    std::size_t field_index(FieldsKind kind, std::size_t nth) const;
    // The fields rows wanted below row `first_row`: one per kind that has fields, or whose
    // row holds anything else (a series pasted there outlives the fields); log first.
    std::vector<FieldsKind> wanted_field_rows(std::size_t first_row) const;
    // Takes the lines the sync drew out of row `row`, so that the row is drawn afresh.
    void drop_drawn_lines(std::size_t row);
    // What the user did to the fields' lines in the rows from `first_row` on since the last
    // sync: a removed line drops its field; a shown or hidden one, and the transforms applied
    // to it, are noted in its field (so that the line drawn for it afresh is the same).
    void take_user_edits_of_fields(std::size_t first_row);
    // A row of live fields (`live_fields`) shows the last `live_window_s` seconds up to the
    // newest message of any channel; any other row fits its data again. True while live.
    bool show_live_window(std::size_t row, Axes& axes, bool live_fields);
    // Holds the live fields while the live row does not follow its window (paused by its
    // pill, or panned or zoomed away).
    void hold_live_fields_while_paused();

    // For a column without fields: "PX4 Live Telemetry" while the bridge receives, else
    // "PX4 ULog Fields" with a log open, else "PX4".
    const char* manual_title() const;
    // For a fields row: "PX4 ULog Fields", or "PX4 Live Telemetry", "(not connected)" added
    // once the link is down; the empty column's title when there are no fields.
    std::string fields_title(FieldsKind kind) const;

    ULogReader& reader_;
    const Px4Bridge& bridge_;
    Px4PlotManager& plot_manager_;
    std::vector<DrawnRow> drawn_;
    std::vector<FieldsKind> field_rows_;  // the fields rows at the last sync, below the groups
    std::int64_t synced_list_revision_ = -1;  // plot-manager list revision last drawn
    bool had_fields_ = false;  // the manual view had fields at its last sync
};

}  // namespace quorvel::adapters::px4
