#include "adapters/px4/px4_canvas_sync.hpp"

#include <algorithm>
#include <optional>

#include "adapters/px4/auto_plot_presets.hpp"
#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/point_edit.hpp"

namespace quorvel::adapters::px4 {
namespace {

constexpr const char* kTimeLabel = "time (s)";

// A clean column: rows x 1 grid, one axes in each slot and no more.
bool is_clean_column(const Figure& figure) {
    return figure.grid_cols == 1 && figure.grid_rows >= 1 &&
           figure.axes.size() <= static_cast<std::size_t>(figure.grid_rows) &&
           std::all_of(figure.axes.begin(), figure.axes.end(),
                       [](const auto& axes) { return axes != nullptr; });
}

// Sets the line to the source's points with the transforms the user applied to the line
// applied again, so that a refresh does not undo them.
void set_source_points(LineSeries& line, const std::vector<double>& x, const std::vector<double>& y) {
    if (line.point_edits.empty()) {
        line.set_x(x).set_y(y);
        return;
    }
    std::vector<double> edited_x = x;
    std::vector<double> edited_y = y;
    apply_point_edits(line.point_edits, edited_x, edited_y);
    line.set_x(edited_x).set_y(edited_y);
}

template <typename Entry>
std::vector<const Entry*> pointers_to(const std::vector<Entry>& entries) {
    std::vector<const Entry*> pointers;
    pointers.reserve(entries.size());
    for (const Entry& entry : entries) {
        pointers.push_back(&entry);
    }
    return pointers;
}

// Takes `series` out of `axes`, through the axes so that its holders are told.
void remove_from(Axes& axes, const Series* series) {
    auto& list = axes.series();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == series) {
            axes.remove_series(i);
            return;
        }
    }
}

}  // namespace

Px4CanvasSync::Px4CanvasSync(ULogReader& reader, const Px4Bridge& bridge,
                             Px4PlotManager& plot_manager)
    : reader_(reader), bridge_(bridge), plot_manager_(plot_manager) {}

bool Px4CanvasSync::open_ulog(const std::string& path) {
    if (path.empty()) {
        status_message = "No ULog file was selected.";
        return false;
    }
    // Read into a reader of its own: a file that cannot be opened leaves the log on show,
    // its panel and its plots as they were.
    ULogReader candidate;
    if (!candidate.open(path, cancelled)) {
        status_message = candidate.last_error();
        return false;
    }
    plot_manager_.clear();  // nothing may keep pointing into the log being replaced
    reader_ = std::move(candidate);
    plot_manager_.load_ulog(reader_);
    status_message.clear();
    auto_plot_ulog();
    return true;
}

void Px4CanvasSync::auto_plot_ulog() {
    if (!reader_.is_open()) {
        return;
    }
    auto_plot_groups.clear();
    plot_manager_.clear();
    plot_manager_.load_ulog(reader_);
    auto_plot_groups = build_auto_plot_groups(reader_, plot_manager_, cancelled);
    if (cancelled && cancelled()) {
        return;  // the figure is left as it was
    }
    auto_plot_mode = !auto_plot_groups.empty();
    sync_canvas_figure(true);
}

void Px4CanvasSync::close_all_plots() {
    auto_plot_groups.clear();
    auto_plot_mode = false;
    plot_manager_.clear();
    if (reader_.is_open()) {
        plot_manager_.load_ulog(reader_);
    }
    if (canvas_figure != nullptr) {
        sync_manual_plot_figure(true);
    }
}

void Px4CanvasSync::plot_field(const std::string& topic, const std::string& field,
                               std::int32_t array_index) {
    plot_manager_.add_field(topic, field, array_index, 0);
    sync_canvas_figure(false);
    if (Figure* figure = canvas_figure; auto_plot_mode && figure != nullptr) {
        // The fields' row is the last of a column that may scroll: show it. An offset past
        // the end, which the runtime's layout brings back to the bottom row.
        figure->scroll_y = figure->content_height +
                           figure->min_row_height * static_cast<float>(figure->grid_rows);
    }
}

void Px4CanvasSync::poll() {
    if (bridge_.state() == BridgeState::Receiving) {
        hold_live_fields_while_paused();
        plot_manager_.poll();
    }
    sync_canvas_figure(false);
}

void Px4CanvasSync::hold_live_fields_while_paused() {
    bool paused = false;
    const auto live = std::find(field_rows_.begin(), field_rows_.end(), FieldsKind::Live);
    if (live != field_rows_.end()) {
        const std::size_t first = auto_plot_mode ? auto_plot_groups.size() : 0;
        const std::size_t row = first + static_cast<std::size_t>(live - field_rows_.begin());
        if (row < drawn_.size() && drawn_[row].live_window) {
            if (const Axes* axes = drawn_[row].axes) {
                paused = axes->presented_buffer_width.has_value() && !axes->follow;
            }
        }
    }
    plot_manager_.hold_live = paused;
}

void Px4CanvasSync::sync_canvas_figure(bool force) {
    if (canvas_figure == nullptr) {
        return;
    }
    if (auto_plot_mode) {
        sync_auto_plot_figure(force);
    } else {
        sync_manual_plot_figure(force);
    }
}

void Px4CanvasSync::rebuild_figure_axes(int rows) {
    Figure& figure = *canvas_figure;
    // Newest first, each through the figure so that everyone holding one is told.
    while (figure.pop_axes()) {
    }
    if (rows >= 1) {
        figure.grid_rows = rows;
    }
    figure.grid_cols = 1;
    synced_revision = -1;
    synced_list_revision_ = -1;
    drawn_.clear();
    field_rows_.clear();
}

void Px4CanvasSync::shape_column(int rows) {
    Figure& figure = *canvas_figure;
    if (!is_clean_column(figure) || rows < 1) {
        rebuild_figure_axes(rows);
        return;
    }
    while (figure.axes.size() > static_cast<std::size_t>(rows)) {
        figure.pop_axes();
    }
    figure.grid_rows = rows;  // the next subplot calls fill the rows still missing
    if (drawn_.size() > static_cast<std::size_t>(rows)) {
        drawn_.resize(static_cast<std::size_t>(rows));
    }
}

Axes* Px4CanvasSync::drawn_axes(std::size_t row) const {
    Figure* figure = canvas_figure;
    if (figure == nullptr || row >= drawn_.size() || row >= figure->axes.size()) {
        return nullptr;
    }
    Axes* axes = figure->axes[row].get();
    return drawn_[row].axes.is(axes) ? axes : nullptr;
}

std::vector<std::size_t> Px4CanvasSync::take_removed_lines(std::size_t row) {
    std::vector<std::size_t> removed;
    // Only lines of the canvas as it is now: axes that went, or a figure that is no longer
    // the canvas, say nothing about what the user removed.
    if (drawn_axes(row) == nullptr) {
        return removed;
    }
    DrawnRow& drawn = drawn_[row];
    for (std::size_t i = drawn.lines.size(); i-- > 0;) {
        if (drawn.lines[i] == nullptr) {
            removed.push_back(i);
            drawn.lines.erase(drawn.lines.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return removed;
}

bool Px4CanvasSync::adopt_row(std::size_t row, Axes& axes) {
    if (drawn_.size() <= row) {
        drawn_.resize(row + 1);
    }
    DrawnRow& drawn = drawn_[row];
    if (drawn.axes.is(&axes)) {
        return false;
    }
    drawn.axes = &axes;
    drawn.lines.clear();
    // Its first look only: from here on grid and border are the user's (G toggles them, a
    // workspace restores them).
    axes.grid(true);
    axes.show_border(true);
    return true;
}

template <typename Entry, typename Style>
bool Px4CanvasSync::draw_row(std::size_t row, Axes& axes, const std::vector<const Entry*>& entries,
                             Style style, bool refresh) {
    adopt_row(row, axes);
    DrawnRow& drawn = drawn_[row];
    bool changed = false;
    if (drawn.lines.size() > entries.size()) {
        // Entries went (the fields were cleared): their lines go, and the pairing of the rest
        // is set again.
        for (std::size_t i = entries.size(); i < drawn.lines.size(); ++i) {
            remove_from(axes, drawn.lines[i]);
        }
        drawn.lines.resize(entries.size());
        changed = true;
    }
    for (std::size_t i = 0; i < drawn.lines.size(); ++i) {
        auto* line = dynamic_cast<LineSeries*>(drawn.lines[i].get());
        if (line == nullptr) {
            continue;  // removed since the last look; taken up on the next sync
        }
        if (refresh || changed) {
            set_source_points(*line, entries[i]->times, entries[i]->values);
            style(*line, *entries[i], false);
        }
    }
    for (std::size_t i = drawn.lines.size(); i < entries.size(); ++i) {
        LineSeries& line = axes.line(entries[i]->times, entries[i]->values);
        line.point_edits = entries[i]->point_edits;
        if (!line.point_edits.empty()) {
            set_source_points(line, entries[i]->times, entries[i]->values);
        }
        style(line, *entries[i], true);
        drawn.lines.emplace_back(&line);
        changed = true;
    }
    return changed || (refresh && !entries.empty());
}

std::vector<const PlotField*> Px4CanvasSync::fields_of(FieldsKind kind) const {
    std::vector<const PlotField*> chosen;
    for (const PlotField& field : plot_manager_.fields()) {
        if (field.live == (kind == FieldsKind::Live)) {
            chosen.push_back(&field);
        }
    }
    return chosen;
}

std::size_t Px4CanvasSync::field_index(FieldsKind kind, std::size_t nth) const {
    const std::vector<PlotField>& fields = plot_manager_.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].live == (kind == FieldsKind::Live) && nth-- == 0) {
            return i;
        }
    }
    return fields.size();
}

std::vector<Px4CanvasSync::FieldsKind> Px4CanvasSync::wanted_field_rows(std::size_t first_row) const {
    std::vector<FieldsKind> rows;
    for (const FieldsKind kind : {FieldsKind::Log, FieldsKind::Live}) {
        bool wanted = !fields_of(kind).empty();
        const auto shown = std::find(field_rows_.begin(), field_rows_.end(), kind);
        if (!wanted && shown != field_rows_.end()) {
            // Kept while it holds a series the sync did not draw.
            const std::size_t row = first_row + static_cast<std::size_t>(shown - field_rows_.begin());
            if (const Axes* axes = drawn_axes(row)) {
                const auto drawn_lines = static_cast<std::size_t>(std::count_if(
                    drawn_[row].lines.begin(), drawn_[row].lines.end(),
                    [](const Checked<Series>& line) { return line != nullptr; }));
                wanted = axes->series().size() > drawn_lines;
            }
        }
        if (wanted) {
            rows.push_back(kind);
        }
    }
    return rows;
}

void Px4CanvasSync::drop_drawn_lines(std::size_t row) {
    // Only lines of the canvas as it is now: axes of another figure are not the sync's to edit.
    Axes* axes = drawn_axes(row);
    if (axes == nullptr) {
        return;
    }
    DrawnRow& drawn = drawn_[row];
    for (const Checked<Series>& line : drawn.lines) {
        remove_from(*axes, line);
    }
    drawn.lines.clear();
}

void Px4CanvasSync::take_user_edits_of_fields(std::size_t first_row) {
    for (std::size_t k = 0; k < field_rows_.size(); ++k) {
        const std::size_t row = first_row + k;
        const FieldsKind kind = field_rows_[k];
        for (const std::size_t nth : take_removed_lines(row)) {
            plot_manager_.remove_field(field_index(kind, nth));
        }
        if (drawn_axes(row) == nullptr) {
            continue;
        }
        const DrawnRow& drawn = drawn_[row];
        for (std::size_t i = 0; i < drawn.lines.size(); ++i) {
            if (const Series* line = drawn.lines[i].get()) {
                const std::size_t index = field_index(kind, i);
                plot_manager_.set_field_visible(index, line->visible);
                plot_manager_.set_field_point_edits(index, line->point_edits);
            }
        }
    }
}

bool Px4CanvasSync::draw_fields_row(int rows, int row, FieldsKind kind, bool refresh) {
    Axes& axes = canvas_figure->subplot(rows, 1, row + 1);
    const bool created = adopt_row(static_cast<std::size_t>(row), axes);
    axes.xlabel(kTimeLabel);
    const std::vector<const PlotField*> fields = fields_of(kind);
    axes.ylabel(fields.size() == 1 ? fields.front()->label : std::string("value"));
    axes.title(fields_title(kind));
    // Whether a line shows is the user's (legend, inspector); a line drawn afresh takes what
    // the user last chose for its field.
    const auto style = [](LineSeries& line, const PlotField& field, bool new_line) {
        line.label(field.label);
        if (new_line) {
            line.visible = field.visible;
        }
    };
    const bool changed = draw_row(static_cast<std::size_t>(row), axes, fields, style, refresh);
    const bool live = kind == FieldsKind::Live && !fields.empty();
    if (!show_live_window(static_cast<std::size_t>(row), axes, live) && changed && !fields.empty()) {
        axes.auto_fit();
    }
    return created;
}

bool Px4CanvasSync::show_live_window(std::size_t row, Axes& axes, bool live_fields) {
    DrawnRow& drawn = drawn_[row];
    const std::optional<double> end = plot_manager_.live_window_end();
    const bool live = live_fields && end.has_value();
    if (!live) {
        if (drawn.live_window) {
            axes.presented_buffer(0.0f);  // off: the row fits its data again
            drawn.live_window = false;
        }
        return false;
    }
    if (!drawn.live_window) {
        // Once: from here the window's width and whether it follows are the user's (the
        // wheel, the pause button).
        axes.presented_buffer(static_cast<float>(plot_manager_.live_window_s));
        axes.clear_ylim();
        drawn.live_window = true;
    }
    axes.set_presented_buffer_right_edge(*end);
    return true;
}

void Px4CanvasSync::sync_manual_plot_figure(bool force) {
    if (canvas_figure == nullptr) {
        return;
    }
    if (force) {
        rebuild_figure_axes(1);
    }
    take_user_edits_of_fields(0);
    const auto revision = static_cast<std::int64_t>(plot_manager_.revision());
    const auto list_revision = static_cast<std::int64_t>(plot_manager_.list_revision());
    Figure& figure = *canvas_figure;
    std::vector<FieldsKind> rows = wanted_field_rows(0);
    if (rows.empty()) {
        rows.push_back(FieldsKind::Log);  // the empty view: one plot, titled for what is open
    }
    const auto count = static_cast<int>(rows.size());
    if (revision == synced_revision && rows == field_rows_ && is_clean_column(figure) &&
        figure.grid_rows == count && figure.axes.size() == rows.size()) {
        // The titles follow the link even when no field changed (a disconnect, say).
        for (std::size_t k = 0; k < rows.size(); ++k) {
            figure.axes[k]->title(fields_title(rows[k]));
        }
        return;
    }
    const bool list_changed = list_revision != synced_list_revision_;
    shape_column(count);
    bool created = false;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k < field_rows_.size() && field_rows_[k] != rows[k]) {
            drop_drawn_lines(k);  // the row shows the other kind now
        }
    }
    field_rows_ = rows;
    for (int k = 0; k < count; ++k) {
        const FieldsKind kind = rows[static_cast<std::size_t>(k)];
        const bool refresh = kind == FieldsKind::Live ? revision != synced_revision : list_changed;
        created = draw_fields_row(count, k, kind, refresh) || created;
    }
    // The legend comes with the first field and goes with the last; in between it is the
    // user's (L toggles it).
    const bool has_fields = !plot_manager_.fields().empty();
    if (created || has_fields != had_fields_) {
        figure.legend_visible = std::any_of(figure.axes.begin(), figure.axes.end(),
                                            [](const auto& axes) { return !axes->series().empty(); });
    }
    had_fields_ = has_fields;
    synced_revision = revision;
    synced_list_revision_ = list_revision;
}

const char* Px4CanvasSync::manual_title() const {
    if (bridge_.state() == BridgeState::Receiving) {
        return "PX4 Live Telemetry";
    }
    return reader_.is_open() ? "PX4 ULog Fields" : "PX4";
}

std::string Px4CanvasSync::fields_title(FieldsKind kind) const {
    if (plot_manager_.fields().empty()) {
        return manual_title();
    }
    if (kind == FieldsKind::Log) {
        return "PX4 ULog Fields";
    }
    switch (bridge_.state()) {
        case BridgeState::Connecting:
        case BridgeState::Connected:
        case BridgeState::Receiving: return "PX4 Live Telemetry";
        default: return "PX4 Live Telemetry (not connected)";
    }
}

void Px4CanvasSync::sync_auto_plot_figure(bool force) {
    if (canvas_figure == nullptr) {
        return;
    }
    const std::size_t groups = auto_plot_groups.size();
    if (force) {
        rebuild_figure_axes(static_cast<int>(groups));
    }
    for (std::size_t i = 0; i < groups; ++i) {
        auto& lines = auto_plot_groups[i].series;
        for (const std::size_t index : take_removed_lines(i)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
        }
        // The transforms applied to a preset line, for a line drawn for it afresh.
        if (drawn_axes(i) != nullptr) {
            for (std::size_t k = 0; k < drawn_[i].lines.size() && k < lines.size(); ++k) {
                const Series* line = drawn_[i].lines[k].get();
                if (line != nullptr && !same_point_edits(lines[k].point_edits, line->point_edits)) {
                    lines[k].point_edits = line->point_edits;
                }
            }
        }
    }
    take_user_edits_of_fields(groups);

    const auto revision = static_cast<std::int64_t>(plot_manager_.revision());
    const auto list_revision = static_cast<std::int64_t>(plot_manager_.list_revision());
    // Live refills redraw only the live row: the presets and the log fields keep the view
    // the user set while data stream in.
    const bool refresh_live = revision != synced_revision;
    const bool refresh_log = list_revision != synced_list_revision_;
    // The hand-picked fields get rows of their own below the presets, the log's first, each
    // kept while it holds anything (a series pasted there outlives the fields).
    const std::vector<FieldsKind> field_rows = wanted_field_rows(groups);
    const int rows = static_cast<int>(groups + field_rows.size());
    shape_column(rows);
    for (std::size_t k = 0; k < field_rows.size(); ++k) {
        if (k < field_rows_.size() && field_rows_[k] != field_rows[k]) {
            drop_drawn_lines(groups + k);  // the row shows the other kind now
        }
    }
    field_rows_ = field_rows;
    Figure& figure = *canvas_figure;
    const auto style = [](LineSeries& line, const AutoPlotSeries& series, bool) {
        line.label(series.label);
    };
    bool created = false;
    for (int i = 0; i < static_cast<int>(groups); ++i) {
        const AutoPlotGroup& group = auto_plot_groups[static_cast<std::size_t>(i)];
        Axes& axes = figure.subplot(rows, 1, i + 1);
        created = adopt_row(static_cast<std::size_t>(i), axes) || created;
        axes.title(group.title);
        axes.xlabel(kTimeLabel);
        axes.ylabel(group.unit);
        if (draw_row(static_cast<std::size_t>(i), axes, pointers_to(group.series), style, refresh_log) &&
            !group.series.empty()) {
            axes.auto_fit();
        }
    }
    for (std::size_t k = 0; k < field_rows.size(); ++k) {
        const FieldsKind kind = field_rows[k];
        draw_fields_row(rows, static_cast<int>(groups + k), kind,
                        kind == FieldsKind::Live ? refresh_live : refresh_log);
    }
    if (created) {
        figure.legend_visible = true;  // a new column shows its legend; later it is the user's
    }
    synced_revision = revision;
    synced_list_revision_ = list_revision;
}

}  // namespace quorvel::adapters::px4
