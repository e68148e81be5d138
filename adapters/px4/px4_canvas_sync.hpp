#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/px4/auto_plot_group.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "core/figure.hpp"
#include "core/kept_points.hpp"
#include "core/lifetime.hpp"
#include "core/series_history.hpp"
#include "core/types.hpp"
#include "data/point_edit_apply.hpp"

namespace quorvel {
class Axes;
class Series;
}

namespace quorvel::adapters::px4 {

class ULogReader;
class Px4Bridge;

// Keeps the viewer's canvas figure in step with what should be plotted, in one of two
// modes: manual (a line per plot-manager field) or auto-plot (one axes per preset group,
// stacked in a column, and below them the plot-manager fields when there are any). Log
// fields and live fields count time on two unrelated clocks (since the log's start, since
// the connection's first message), so they never share an axes: the log fields get a plot
// of their own, the live fields the live plot below it. Also opens logs, auto-plots and
// closes all plots, which change what the figure shows. The application shell owns one and
// calls it from its menus, panels and the figure's per-frame callback; it needs no window.
//
// Rows are known by what they show (a preset group, the log's fields, the live fields) and
// lines by the entry they show (a field, a preset line), never by their place: a row that
// moves up when another empties keeps its axes, and a line keeps its series, with what hangs
// on them (the live plot's pause and zoom, data markers, the user's edits and their undo).
//
// The figure is the user's as well: a series pasted into one of its axes stays there, a line
// of the sync's that the user deletes leaves what is plotted (its field, or its line of the
// preset group), and a line the user hid stays hidden until the user shows it. A deleted line
// comes back when its delete is undone (through the figure's `series_home`): the line itself,
// its entry again (the field, live ones refilled again), in its row, made anew if it went;
// while its entry is plotted again by a line of its own, it stays out and the undo says so
// (one line shows one field), also once the plots are drawn in another figure. A transform or
// formula the user applied to a line is applied again to its refreshed points, and a line drawn
// afresh for its entry (its figure closed, or moved to another window) has the history of the
// line before it, what its formulas read included; a field's samples are held once, by the
// field, its line's source and every formula reading it. An edit that can no longer follow
// its data (a series it names went) leaves the line as it was and says so in `edit_notice`
// from the first sync after the delete, whether its row is refilled or not, until that series
// is back. An edit that makes x another quantity (an FFT's frequencies) takes its row along
// once no line of the row shows time: the live plot fits those lines instead of
// following the clock (see `Axes::shows_source_x`), the x axis names what x now is, and once
// a line shows time again the row follows the clock again if it did when they left it. A row
// whose lines show time and another quantity together stays on time. Opening a log and Auto
// Plot start the log's rows afresh and leave the live plot as it is; Close All Plots starts
// the whole figure afresh.
//
// The reader, bridge and plot manager are the shell's and outlive this object. Whoever
// removes the canvas figure need not tell it: `canvas_figure` reads null then. Main thread
// only.
class Px4CanvasSync {
public:
    Px4CanvasSync(ULogReader& reader, const Px4Bridge& bridge, Px4PlotManager& plot_manager);
    ~Px4CanvasSync();
    Px4CanvasSync(const Px4CanvasSync&) = delete;
    Px4CanvasSync& operator=(const Px4CanvasSync&) = delete;

    // Opens a log and auto-plots it. On failure the reason goes to `status_message` and
    // everything else stays as it was: the open log, its fields and the figure.
    bool open_ulog(const std::string& path);
    // Rebuilds the auto-plot groups from the open log (dropping every hand-picked log field)
    // and redraws; without a group the figure falls back to the manual view.
    void auto_plot_ulog();
    // Leaves auto-plot mode and removes every field; the open log stays the topic source.
    void close_all_plots();
    // The ULog panel's plot request: adds the field (instance 0, or the instance of a
    // series key) and draws it at once; in auto-plot mode under the presets.
    void plot_field(const std::string& topic, const std::string& field, std::int32_t array_index);

    // Once per frame: refreshes live fields while the bridge receives, then syncs. While
    // the live plot is paused (not following its window) its fields are held, so that it
    // keeps what it showed, and its lines are filled again only when its view moves.
    void poll();
    // Syncs the figure; `force` starts the log's rows afresh (new axes, nothing the user
    // added to them kept), leaving the live plot as it is.
    void sync_canvas_figure(bool force);
    // Removes every 2D axes of the canvas figure and sets a rows x 1 grid.
    void rebuild_figure_axes(int rows);

    // For the status bar: the lines whose formula can no longer follow its data; empty when
    // every kept edit applies.
    const std::string& edit_notice() const { return edit_notice_; }

    // Asked during long work (reading a log, building the auto-plot); true abandons it, as
    // when the program is asked to quit. Empty: never.
    std::function<bool()> cancelled;
    Checked<Figure> canvas_figure;  // not owned; null once the figure is closed
    std::int64_t synced_revision = -1;  // plot-manager revision last drawn; -1 forces a rebuild
    std::vector<AutoPlotGroup> auto_plot_groups;
    bool auto_plot_mode = false;  // the figure shows `auto_plot_groups`
    std::string status_message;   // the last open error, for the status bar

private:
    // One line a row shows: a field or a preset line, with what its series needs.
    struct LineEntry {
        std::string source;  // see `field_source`, `preset_source`
        SharedPoints data;   // its samples, shared with its line's source
        // Where its line's history waits for a line drawn for it afresh (`PlotField::line_history`).
        std::shared_ptr<KeptHistory> history;
        std::string label;
        bool visible = true;  // for a line drawn for it afresh
    };
    // A row the column should show, from the top.
    struct RowPlan {
        std::string key;  // what it shows: "preset <title>", "log" or "live"
        std::string title;
        std::string ylabel;
        std::vector<LineEntry> entries;
        bool refresh = false;  // its lines take their entries' points again
        bool live = false;     // a row of live fields
    };
    struct DrawnLine {
        std::string source;
        Checked<Series> line;
        // Its edits at the last look (their ids), to tell when the user put one on or took one off.
        std::vector<std::uint64_t> edit_ids;
    };
    // A row as the sync drew it.
    struct DrawnRow {
        std::string key;
        Checked<Axes> axes;
        std::vector<DrawnLine> lines;
        bool live_window = false;  // the sync made the axes stream the live window
        // While paused: the x range its lines were last filled for.
        std::optional<AxisLimits> filled_for;
        // While no line of it shows time: whether it followed its live window when they
        // stopped, so that it follows the clock again when they come back.
        std::optional<bool> followed_on_time;
    };

    // A line the user deleted: what brings its entry back when the delete is undone.
    struct DeletedLine {
        std::string row_key;
        std::size_t position = 0;  // among the fields, or the group's lines
        std::optional<PlotField> field;        // a hand-picked field, with its data
        std::optional<AutoPlotSeries> preset;  // else a preset line
    };
    // A row emptied by deletes that undo may take back: kept whole with its axes (its view,
    // grid and what undo steps find by its identity) until its line comes back.
    struct KeptRow {
        DrawnRow row;
        std::unique_ptr<Axes> axes;
    };
    // A deleted line given back, placed in its row at the next sync.
    struct ReturningLine {
        std::string source;
        std::unique_ptr<Series> line;
        std::size_t position = 0;  // its drawing position in the row
    };

    // The rows wanted now, in column order.
    std::vector<RowPlan> plan_rows() const;
    std::vector<LineEntry> field_entries(bool live) const;
    // Whether the row of `key` holds a series the sync did not draw (a paste), which keeps
    // the row after its last field went.
    bool holds_foreign_series(const std::string& key) const;
    const DrawnRow* drawn_row(const std::string& key) const;
    DrawnRow* drawn_row(const std::string& key);
    // The row's axes while it is one of the canvas figure's; null otherwise.
    Axes* canvas_axes(const DrawnRow& row) const;
    // Takes out the drawn rows of the log (presets and log fields) with their axes.
    void drop_log_rows();
    // What the user did to the lines since the last sync: a removed line drops its entry; a
    // shown or hidden one is noted in its entry (so that a line drawn for it afresh is the
    // same), and one whose edits changed says again whether they follow their data.
    void take_user_edits();
    // Lines drawn into a figure that is no longer the canvas (gone to another window) are that
    // figure's now, with their history: the line drawn afresh for their entry takes a copy of
    // it. (A line destroyed with its figure hands its history over itself.)
    void take_histories_of_lines_elsewhere();
    // The entry's line history place of the field or preset line showing `source`; null when none.
    std::shared_ptr<KeptHistory> history_place(const std::string& source) const;
    // The label of the field or preset line whose line shows `source` now; nothing when none does.
    std::optional<std::string> plotted_label(const std::string& source) const;
    // Takes the entry of a line the user deleted out of what is plotted, kept in `deleted_`.
    void keep_deleted(const std::string& row_key, const std::string& source);
    // The figure's `series_home`: a deleted line of ours comes back with its entry, unless
    // its entry is plotted again (then it is refused, saying so).
    Figure::SeriesReturn take_back_line(std::unique_ptr<Series>& line, std::size_t position);
    std::unique_ptr<Series> give_up_line(const Series* line);
    // Forgets deleted lines that can no longer come back: the log's when it is replaced, all
    // when `everything`.
    void forget_deleted(bool everything);
    AutoPlotGroup* group_of(const std::string& row_key);
    // Brings the column's axes to the planned rows, keeping the axes of every row that stays
    // (moved to its new place) and making room for new ones; per row, whether it got new axes.
    std::vector<bool> arrange_rows(const std::vector<RowPlan>& plans);
    // One line per entry in the row's axes, by source; lines whose entry went are removed.
    // True when a line was added, removed or refilled. The sources of lines given back are
    // added to `returned`.
    bool draw_lines(DrawnRow& row, Axes& axes, const RowPlan& plan, bool refill,
                    std::vector<std::string>& returned);
    // Sets a line's points from its entry with the user's edits applied again.
    void fill_line(Series& line, const LineEntry& entry);
    // A row of live fields shows the last `live_window_s` seconds up to the newest message
    // of any channel; any other row fits its data again. True while live.
    bool show_live_window(DrawnRow& row, Axes& axes, bool live_fields);
    // Names the row's x as its lines' edits left it, and brings a live row back to following
    // the clock when its lines come back to time (see `followed_on_time`).
    void show_x_quantity(DrawnRow& row, Axes& axes);
    // Whether the row is paused (its live window neither following nor gone).
    static bool paused(const DrawnRow& row, const Axes& axes);
    // Holds the live fields while the live row does not follow its window.
    void hold_live_fields_while_paused();
    // Finds a series a formula names among the viewer's entries (at their source values),
    // else among the canvas figure's series.
    std::optional<SourcePoints> find_named(const NamedSeries& named) const;
    // Shows again, from their history, the drawn lines whose formula names one of `sources` (a
    // line deleted or given back), so that whether they can follow their data is told at once,
    // also on a row that is not refilled (a paused live plot). Their points stay what their
    // history gives.
    void show_readers_of(const std::vector<std::string>& sources);
    // Notes whether the edits of the line showing `source` follow their data, for `edit_notice`.
    void tell_outcome(const std::string& source, const std::string& label, const EditsOutcome& outcome);
    // Drops what was told of lines no longer drawn.
    void forget_notices_of_lines_gone();
    void note_edit_failure(const std::string& source, const std::string& label,
                           const std::string& why);
    void note_edit_success(const std::string& source);
    // The notice: `first`, and how many more lines cannot follow their data.
    void tell_unfollowed(const std::string& first);

    // For a column without fields: "PX4 Live Telemetry" while the bridge receives, else
    // "PX4 ULog Fields" with a log open, else "PX4".
    const char* manual_title() const;
    // For a fields row: "PX4 ULog Fields", or "PX4 Live Telemetry", "(not connected)" added
    // once the link is down; the empty column's title when there are no fields.
    std::string fields_title(bool live) const;

    ULogReader& reader_;
    const Px4Bridge& bridge_;
    Px4PlotManager& plot_manager_;
    std::vector<DrawnRow> drawn_;  // in column order, as at the last sync
    std::int64_t synced_list_revision_ = -1;  // plot-manager list revision last drawn
    bool had_fields_ = false;  // the manual view had fields at its last sync
    NamedSeriesLookup lookup_;
    std::map<std::string, std::string> unfollowed_;  // line source -> why its edits stopped
    std::string edit_notice_;
    std::map<std::string, DeletedLine> deleted_;  // by line source
    std::vector<ReturningLine> returning_;
    std::vector<KeptRow> kept_rows_;
    Checked<Figure> homed_;  // the canvas figure whose `series_home` is this
    Lifetime lifetime_;      // the owner of the homes it gives its figures
};

}  // namespace quorvel::adapters::px4
