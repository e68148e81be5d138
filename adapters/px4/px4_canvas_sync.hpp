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
#include "ui/interaction/data_markers.hpp"

namespace quorvel {
class Axes;
class Series;
class UndoManager;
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
// its entry again (the field; a live one with every point a paused plot held, else filled
// over the window again), in its row, made anew if it went;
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
// the whole figure afresh, and says so when edited lines or data markers go with it.
//
// Auto Plot and a reopen of the log on show (the same bytes, by whatever path) rebuild the
// log's rows from the file without losing what the user did: a preset line drawn again is
// the same series, in its new row, with its edits applied to the points read again and its
// data markers (`data_markers`) on it. What the rebuild takes away (hand-picked fields,
// pastes, the rows as they were with their views, the markers on them) is kept whole for one
// undo step, whose undo shows it again and whose redo the rebuild's rows; `tell_user` says
// what went. Opening another log replaces the log's rows, and says so when lines the user
// edited or data markers go with them; the steps of the log it replaced then say that they
// can no longer act.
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
    // Leaves auto-plot mode and removes every field; the open log stays the topic source. No
    // undo brings them back: the user asked to start afresh.
    void close_all_plots();
    // The ULog panel's plot request: adds the field (instance 0, or the instance of a
    // series key) and draws it at once; in auto-plot mode under the presets.
    void plot_field(const std::string& topic, const std::string& field, std::int32_t array_index);

    // Once per frame: refreshes live fields while the bridge receives, then syncs. While
    // the live plot is paused (not following its window) its fields are held, so that it
    // keeps what it showed, and its lines are filled again only when its view moves; so are
    // the fields of its deleted lines, which an undo gives back with every point held.
    void poll();
    // Syncs the figure; `force` starts the log's rows afresh (new axes, nothing the user
    // added to them kept), leaving the live plot as it is.
    void sync_canvas_figure(bool force);
    // Removes every 2D axes of the canvas figure and sets a rows x 1 grid.
    void rebuild_figure_axes(int rows);

    // For the status bar: the lines whose formula can no longer follow its data; empty when
    // every kept edit applies.
    const std::string& edit_notice() const { return edit_notice_; }
    const Lifetime& lifetime() const { return lifetime_; }

    // Asked during long work (reading a log, building the auto-plot); true abandons it, as
    // when the program is asked to quit. Empty: never.
    std::function<bool()> cancelled;
    Checked<Figure> canvas_figure;  // not owned; null once the figure is closed
    std::int64_t synced_revision = -1;  // plot-manager revision last drawn; -1 forces a rebuild
    std::vector<AutoPlotGroup> auto_plot_groups;
    bool auto_plot_mode = false;  // the figure shows `auto_plot_groups`
    std::string status_message;   // the last open error, for the status bar
    // Where Auto Plot and a reopen record their step; none: they record nothing.
    UndoManager* undo_manager = nullptr;
    // The data markers of the window that shows the canvas figure. A rebuild of the log's rows
    // keeps those on the lines it draws again, and holds those on what it takes away for its
    // undo; none: they go with the rows, as the window hears them leave.
    DataMarkerManager* data_markers = nullptr;
    // Given a passing note for the status bar (what a rebuild of the log's rows took away,
    // what opening another log or Close All Plots took with them); it is logged too.
    std::function<void(const std::string&)> tell_user;
    // Runs the undo or redo of a rebuild, which changes the figure's axes and may be asked for
    // while the interface is drawn (a menu): at once when it is not, else after its frame.
    // Empty: at once.
    std::function<void(std::function<void()>)> between_frames;
    // A reset of the paused live plot to the live view keeps the samples its live fields held
    // for the reset's undo, which shows them again with the paused view once they have left
    // the channels (see `Axes::PausedSamples`). All resets' kept samples together stay within
    // this many points, the newest reset's whole whatever their count: past it the oldest are
    // let go, and their undo follows the stream instead, saying why.
    static constexpr std::size_t kept_pause_points = Px4PlotManager::kMaxHeldLiveSamples;

private:
    // The keys of the hand-picked fields' rows; a log view never touches the live one.
    static constexpr const char* kLogRow = "log";
    static constexpr const char* kLiveRow = "live";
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
        // Its fields were given back what a paused view showed: its lines take them at the
        // next sync.
        bool show_held = false;
    };
    // What the live fields held when a reset made the paused live plot follow, for its undo.
    struct KeptPause {
        struct Field {
            std::string source;
            SharedPoints data;
            std::uint64_t origin = 0;  // the live clock they count from
        };
        std::vector<Field> fields;
        std::size_t points = 0;
        std::string gone;  // why they were let go; empty while kept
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

    // A line of a view that another view draws now (that of the entry showing `source`), and
    // where it sat in its row's axes.
    struct LentLine {
        std::string source;
        std::size_t position = 0;
    };
    // The log's part of the canvas, whole: what it plots and the rows that drew it, with
    // their axes. One is shown; those an Auto Plot or a reopen replaced wait in their undo
    // steps. A preset line both show is one series, in the rows of the view shown, and its
    // points are kept once, by the view shown.
    struct LogView {
        bool auto_plot_mode = false;
        std::vector<AutoPlotGroup> groups;
        std::vector<PlotField> fields;  // the log's hand-picked fields
        std::vector<KeptRow> rows;
        std::map<std::string, DeletedLine> deleted;  // deletes of its lines that undo may give back
        std::vector<KeptRow> emptied;                // its rows those deletes emptied
        std::optional<bool> legend_visible;          // unset: as a new column shows it
        std::vector<LentLine> lent;
        std::vector<DataMarker> markers;  // on its rows and lines, while it is not shown
    };
    // A view replaced, for its undo step; `generation` is `views_generation_` when replaced.
    struct HeldView {
        LogView view;
        std::uint64_t generation = 0;
    };
    // What the view shown had when it came: what came later by other means than its undo
    // steps (a field picked from the tree, a CSV import) stays when it goes.
    struct Arrival {
        std::vector<std::string> fields;
        std::vector<Checked<Series>> foreign;
    };

    // Reads the log on show again into rows of the presets (Auto Plot; a reopen hands the
    // reader of the same bytes in `read_again`); the step it records is called `what`.
    void rebuild_log_view(const std::string& what, ULogReader* read_again);
    // Takes the log's part of the canvas out whole (after a sync, so that what the user did
    // is in it), with the data markers on it; the live row stays.
    LogView take_log_view();
    // Shows `view` as the log's part of the canvas: its rows come back as they were.
    void show_log_view(LogView view);
    // The undo and the redo of a rebuild: shows the view it holds, and holds the one shown.
    void swap_held_view(HeldView& held);
    // Once a view is shown: markers whose line or plot the canvas shows go back to the window,
    // shown where their line is now; those on `held`'s rows wait with it; the rest go.
    void hand_over_markers(std::vector<DataMarker> markers, LogView* held);
    // Lines of `view` that `from`'s rows draw now go back to `view`'s rows, where they sat; so
    // does the line `from` drew afresh for the entry of one that went with its figure.
    void take_back_lent(LogView& view, LogView& from);
    // Gives `view`'s preset lines whose points `from` keeps those points, and reads the
    // others again from the log.
    void take_preset_points(LogView& view, LogView& from);
    // What came after `from` arrived (fields and their lines, series of the user's) goes on
    // to `view`.
    void carry_newcomers(LogView& from, LogView& view);
    // Records the undo step of a rebuild holding `replaced`, and says what it took away.
    void record_rebuild(const std::string& what, LogView replaced);
    // Ends the views replaced so far: their steps say `why` and do nothing.
    void end_held_views(const std::string& why);
    // What the canvas shows of the user's work, watched, so that what a change takes away for
    // good (another log, Close All Plots) can be told: its edited lines (with their labels)
    // and what its data markers sit on (their line, else their plot).
    struct ShownWork {
        std::vector<std::pair<Checked<const Series>, std::string>> edited;
        std::vector<Checked<const Series>> marked_lines;
        std::vector<Checked<const Axes>> marked_plots;
    };
    ShownWork shown_work() const;
    // Says, in the status bar and the log, that `what` happened and which of `before` went
    // with the plots ("2 edited lines and 1 data marker went with them (a, b)"); nothing when
    // nothing went.
    void tell_work_gone(const std::string& what, const ShownWork& before);
    Arrival arrival_now() const;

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
    // The live row's `Axes::PausedSamples`: what its held fields hold now, kept within
    // `kept_pause_points`; and those given back to its fields, which its lines show again.
    std::shared_ptr<const void> keep_paused_samples();
    std::string show_paused_samples(Axes& axes, const KeptPause& kept);
    // Holds the live fields while the live row (shown, or emptied by deletes and kept) does not
    // follow its window.
    void hold_live_fields_while_paused();
    // Finds a series a formula names among the viewer's entries (at their source values),
    // else among the canvas figure's series.
    std::optional<SourcePoints> find_named(const NamedSeries& named) const;
    // Shows again, from their history, the drawn lines whose formula names one of `sources` (a
    // line deleted or given back), so that whether they can follow their data is told at once,
    // also on a row that is not refilled (a paused live plot). Their points stay what their
    // history gives.
    void show_readers_of(const std::vector<std::string>& sources);
    // The same for the drawn lines of the rows of `row_keys` whose formula names any series.
    void show_readers_in(const std::vector<std::string>& row_keys);
    void show_readers_where(const std::function<bool(const DrawnRow&, const NamedSeries&)>& picked);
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
    // Rows of a view shown again, placed by the next sync as they are (points, view).
    std::vector<KeptRow> arriving_rows_;
    std::vector<std::string> restored_rows_;  // their keys, until that sync
    Arrival arrival_;
    // Counts the logs replaced and the closes of all plots: a view replaced before either
    // cannot come back. `generation_ends_[g]` says what ended generation g.
    std::uint64_t views_generation_ = 0;
    std::vector<std::string> generation_ends_;
    std::vector<std::weak_ptr<HeldView>> held_views_;  // those of the generation now, to free at its end
    std::vector<std::weak_ptr<KeptPause>> kept_pauses_;  // those resets' steps keep, oldest first
    Lifetime lifetime_;  // the owner of the homes it gives its figures; its undo steps check it
};

}  // namespace quorvel::adapters::px4
