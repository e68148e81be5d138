#include "adapters/px4/px4_canvas_sync.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/fit_selection.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "core/point_edit.hpp"
#include "data/edited_series.hpp"

namespace quorvel::adapters::px4 {
namespace {

constexpr const char* kTimeLabel = "time (s)";

// The row waiting under `key` among rows set aside (kept or arriving), else null.
template <class Rows>
auto* waiting_row(Rows& rows, const std::string& key) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& k) { return k.row.key == key; });
    return found != rows.end() ? &*found : nullptr;
}

// A clean column: rows x 1 grid, one axes in each slot and no more.
bool is_clean_column(const Figure& figure) {
    return figure.grid_cols == 1 && figure.grid_rows >= 1 &&
           figure.axes.size() <= static_cast<std::size_t>(figure.grid_rows) &&
           std::all_of(figure.axes.begin(), figure.axes.end(),
                       [](const auto& axes) { return axes != nullptr; });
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

// Takes `axes` out of the figure's column, through the figure; the rows below move up.
void remove_axes_of(Figure& figure, const Axes* axes) {
    for (std::size_t slot = 0; slot < figure.axes.size(); ++slot) {
        if (figure.axes[slot].get() == axes) {
            figure.remove_axes(slot);
            return;
        }
    }
}

std::string preset_key(const AutoPlotGroup& group) { return "preset " + group.title; }

bool holds_series(const Axes& axes, const Series* series) {
    return std::any_of(axes.series().begin(), axes.series().end(),
                       [&](const auto& slot) { return slot.get() == series; });
}

// What a line's edits made of its x (see `x_quantity_edit`): the frequency of a spectrum, in
// Hz when the FFT took the time in seconds, or the value of a formula written to x, by its text.
std::string x_quantity_name(const std::vector<PointEdit>& edits) {
    const PointEdit* edit = x_quantity_edit(edits);
    if (edit == nullptr) return kTimeLabel;
    if (edit->kind == PointEdit::Kind::Formula) return edit->formula;
    return std::count_if(edits.begin(), edits.end(), changes_x_quantity) == 1 ? "frequency (Hz)" : "frequency";
}

// The row's x label: time while a line a fit takes shows it, else what the edits made of x,
// each quantity named once.
std::string x_label_of(const Axes& axes) {
    if (axes.shows_source_x()) return kTimeLabel;
    const FitSelection fitted(axes);
    std::string label;
    std::vector<std::string> named;
    for (const auto& series : axes.series()) {
        if (!fitted.takes(series.get())) continue;
        std::string name = x_quantity_name(series->point_edits);
        if (std::find(named.begin(), named.end(), name) != named.end()) continue;
        label += (label.empty() ? "" : ", ") + name;
        named.push_back(std::move(name));
    }
    return label;
}

std::vector<std::uint64_t> edit_ids_of(const Series& series) {
    std::vector<std::uint64_t> ids;
    ids.reserve(series.point_edits.size());
    for (const PointEdit& edit : series.point_edits) ids.push_back(edit.id);
    return ids;
}

}  // namespace

Px4CanvasSync::Px4CanvasSync(ULogReader& reader, const Px4Bridge& bridge,
                             Px4PlotManager& plot_manager)
    : reader_(reader), bridge_(bridge), plot_manager_(plot_manager) {
    lookup_ = [this](const NamedSeries& named) { return find_named(named); };
}

Px4CanvasSync::~Px4CanvasSync() {
    if (Figure* figure = homed_) figure->series_home = {};
}

void Px4CanvasSync::close_all_plots() {
    const ShownWork before = shown_work();
    auto_plot_groups.clear();
    auto_plot_mode = false;
    plot_manager_.clear();
    forget_deleted(true);
    end_held_views("the plots were closed since");
    if (reader_.is_open()) {
        plot_manager_.load_ulog(reader_);
    }
    sync_canvas_figure(true);
    tell_work_gone("Closed all plots", before);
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
        // The fields of deleted live lines keep up too, so that an undo gives a line back whole.
        std::vector<PlotField*> set_aside;
        for (auto& [source, deleted] : deleted_)
            if (deleted.field && deleted.field->live) set_aside.push_back(&*deleted.field);
        plot_manager_.poll(set_aside);
    }
    sync_canvas_figure(false);
}

bool Px4CanvasSync::paused(const DrawnRow& row, const Axes& axes) {
    return row.live_window && axes.stream_paused();
}

std::shared_ptr<const void> Px4CanvasSync::keep_paused_samples() {
    auto kept = std::make_shared<KeptPause>();
    for (const PlotField& field : plot_manager_.fields()) {
        if (!field.live || field.times().empty()) continue;
        // The hold itself, shared: nothing is copied.
        kept->fields.push_back({field_source(field), field.data, field.live_origin});
        kept->points += field.times().size();
    }
    if (kept->fields.empty()) return nullptr;
    // The resets' kept samples that are still held, counted as the gone ones are dropped.
    std::size_t points = kept->points;
    std::erase_if(kept_pauses_, [&points](const std::weak_ptr<KeptPause>& weak) {
        const std::shared_ptr<KeptPause> older = weak.lock();
        if (older) points += older->points;
        return !older;
    });
    for (auto older = kept_pauses_.begin(); older != kept_pauses_.end() && points > kept_pause_points;) {
        if (const std::shared_ptr<KeptPause> let_go = older->lock()) {
            points -= let_go->points;
            *let_go = {{}, 0, "the samples it showed were let go to keep memory bounded"};
        }
        older = kept_pauses_.erase(older);
    }
    kept_pauses_.push_back(kept);
    return kept;
}

std::string Px4CanvasSync::show_paused_samples(Axes& axes, const KeptPause& kept) {
    if (!kept.gone.empty()) return kept.gone;
    // A plot the viewer no longer fills (gone to another window) keeps what it has.
    DrawnRow* live = drawn_row(kLiveRow);
    if (live == nullptr || !live->axes.is(&axes) || canvas_axes(*live) == nullptr) return {};
    for (const KeptPause::Field& held : kept.fields)
        if (plot_manager_.give_back_held(plot_manager_.find_field(held.source), held.data, held.origin))
            live->show_held = true;
    return {};
}

void Px4CanvasSync::hold_live_fields_while_paused() {
    const DrawnRow* live = drawn_row(kLiveRow);
    const Axes* axes = live != nullptr ? canvas_axes(*live) : nullptr;
    if (axes == nullptr) {
        // Emptied by deletes, the live row waits as it was, paused or not, for its lines.
        if (const KeptRow* kept = waiting_row(kept_rows_, kLiveRow)) {
            live = &kept->row;
            axes = kept->axes.get();
        }
    }
    plot_manager_.hold_live = axes != nullptr && paused(*live, *axes);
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
}

const Px4CanvasSync::DrawnRow* Px4CanvasSync::drawn_row(const std::string& key) const {
    const auto found = std::find_if(drawn_.begin(), drawn_.end(),
                                    [&](const DrawnRow& row) { return row.key == key; });
    return found != drawn_.end() ? &*found : nullptr;
}

Px4CanvasSync::DrawnRow* Px4CanvasSync::drawn_row(const std::string& key) {
    return const_cast<DrawnRow*>(std::as_const(*this).drawn_row(key));
}

Axes* Px4CanvasSync::canvas_axes(const DrawnRow& row) const {
    const Figure* figure = canvas_figure;
    Axes* axes = row.axes;
    if (figure == nullptr || axes == nullptr) return nullptr;
    const bool in_canvas = std::any_of(figure->axes.begin(), figure->axes.end(),
                                       [&](const auto& slot) { return slot.get() == axes; });
    return in_canvas ? axes : nullptr;
}

std::vector<Px4CanvasSync::LineEntry> Px4CanvasSync::field_entries(bool live) const {
    std::vector<LineEntry> entries;
    for (const PlotField& field : plot_manager_.fields()) {
        if (field.live != live) continue;
        entries.push_back({field_source(field), field.data, field.line_history, field.label, field.visible});
    }
    return entries;
}

bool Px4CanvasSync::holds_foreign_series(const std::string& key) const {
    const DrawnRow* row = drawn_row(key);
    const Axes* axes = row != nullptr ? canvas_axes(*row) : nullptr;
    if (row == nullptr) {
        // A row of a view shown again, placed by this sync.
        const KeptRow* arriving = waiting_row(arriving_rows_, key);
        if (arriving == nullptr) return false;
        row = &arriving->row;
        axes = arriving->axes.get();
    }
    if (axes == nullptr) return false;
    const auto drawn_lines = static_cast<std::size_t>(std::count_if(
        row->lines.begin(), row->lines.end(), [](const DrawnLine& line) { return line.line != nullptr; }));
    return axes->series().size() > drawn_lines;
}

std::vector<Px4CanvasSync::RowPlan> Px4CanvasSync::plan_rows() const {
    const auto revision = static_cast<std::int64_t>(plot_manager_.revision());
    const auto list_revision = static_cast<std::int64_t>(plot_manager_.list_revision());
    // Live refills redraw only the live row: the presets and the log fields keep the view
    // the user set while data stream in.
    const bool refresh_log = list_revision != synced_list_revision_;
    const bool refresh_live = revision != synced_revision;

    std::vector<RowPlan> plans;
    if (auto_plot_mode) {
        for (const AutoPlotGroup& group : auto_plot_groups) {
            RowPlan plan{preset_key(group), group.title, group.unit, {}, refresh_log, false};
            for (const AutoPlotSeries& series : group.series) {
                plan.entries.push_back(
                    {preset_source(group, series), series.data, series.line_history, series.label, true});
            }
            plans.push_back(std::move(plan));
        }
    }
    // The hand-picked fields get rows of their own below the presets, the log's first, each
    // kept while it holds anything (a series pasted there outlives the fields).
    for (const bool live : {false, true}) {
        std::vector<LineEntry> entries = field_entries(live);
        const char* key = live ? kLiveRow : kLogRow;
        if (entries.empty() && !holds_foreign_series(key)) continue;
        RowPlan plan{key, fields_title(live), "value", std::move(entries),
                     live ? refresh_live : refresh_log, live};
        if (plan.entries.size() == 1) plan.ylabel = plan.entries.front().label;
        plans.push_back(std::move(plan));
    }
    if (plans.empty()) {
        // The empty view: one plot, titled for what is open.
        plans.push_back({kLogRow, fields_title(false), "value", {}, refresh_log, false});
    }
    return plans;
}

void Px4CanvasSync::drop_log_rows() {
    Figure* figure = canvas_figure;
    for (auto row = drawn_.begin(); row != drawn_.end();) {
        if (row->key == kLiveRow) {
            ++row;
            continue;
        }
        if (const Axes* axes = canvas_axes(*row)) remove_axes_of(*figure, axes);
        row = drawn_.erase(row);
    }
    synced_list_revision_ = -1;
}

AutoPlotGroup* Px4CanvasSync::group_of(const std::string& row_key) {
    for (AutoPlotGroup& group : auto_plot_groups)
        if (preset_key(group) == row_key) return &group;
    return nullptr;
}

void Px4CanvasSync::take_user_edits() {
    std::vector<std::string> gone;
    for (DrawnRow& row : drawn_) {
        // Only lines of the canvas as it is now: axes that went, or a figure that is no
        // longer the canvas, say nothing about what the user removed.
        const Axes* axes = canvas_axes(row);
        if (axes == nullptr) continue;
        AutoPlotGroup* group = group_of(row.key);
        for (auto line = row.lines.begin(); line != row.lines.end();) {
            Series* series = line->line;
            // A line taken out whole (a delete that can be undone) lives on outside the axes.
            const bool removed = series == nullptr || !holds_series(*axes, series);
            if (removed) {
                gone.push_back(line->source);
                note_edit_success(line->source);  // what it said of its own edits goes with it
                if (series != nullptr) {
                    // Held by the delete's undo step, whole: its history is its own again.
                    series->history_handoff.cancel();
                    keep_deleted(row.key, line->source);
                } else if (group != nullptr) {
                    std::erase_if(group->series, [&](const AutoPlotSeries& s) {
                        return preset_source(*group, s) == line->source;
                    });
                } else {
                    plot_manager_.remove_field(plot_manager_.find_field(line->source));
                }
                line = row.lines.erase(line);
                continue;
            }
            if (group == nullptr)
                plot_manager_.set_field_visible(plot_manager_.find_field(line->source), series->visible);
            // Edits put on or taken off since (an undo, a workspace): whether they follow their
            // data is told anew.
            if (!std::ranges::equal(line->edit_ids, series->point_edits, {}, {}, &PointEdit::id)) {
                line->edit_ids = edit_ids_of(*series);
                if (unfollowed_.contains(line->source))
                    tell_outcome(line->source, series->label_text, show_edits(*series, lookup_));
            }
            ++line;
        }
    }
    show_readers_of(gone);
}

void Px4CanvasSync::take_histories_of_lines_elsewhere() {
    for (const DrawnRow& row : drawn_) {
        if (canvas_axes(row) != nullptr) continue;
        for (const DrawnLine& drawn : row.lines) {
            Series* line = drawn.line;
            if (line == nullptr) continue;
            const std::shared_ptr<KeptHistory> place = line->history_handoff.place();
            if (place && !*place && place == history_place(drawn.source))
                *place = SeriesHistory{line->point_edits, line->source, line->formula_readings};
            line->history_handoff.cancel();
        }
    }
}

std::shared_ptr<KeptHistory> Px4CanvasSync::history_place(const std::string& source) const {
    const std::size_t index = plot_manager_.find_field(source);
    if (index < plot_manager_.fields().size()) return plot_manager_.fields()[index].line_history;
    for (const AutoPlotGroup& group : auto_plot_groups)
        for (const AutoPlotSeries& series : group.series)
            if (preset_source(group, series) == source) return series.line_history;
    return nullptr;
}

void Px4CanvasSync::show_readers_of(const std::vector<std::string>& sources) {
    if (sources.empty()) return;
    show_readers_where([&](const DrawnRow&, const NamedSeries& named) {
        return std::find(sources.begin(), sources.end(), named.source) != sources.end();
    });
}

void Px4CanvasSync::show_readers_in(const std::vector<std::string>& row_keys) {
    if (row_keys.empty()) return;
    show_readers_where([&](const DrawnRow& row, const NamedSeries&) {
        return std::find(row_keys.begin(), row_keys.end(), row.key) != row_keys.end();
    });
}

void Px4CanvasSync::show_readers_where(
    const std::function<bool(const DrawnRow&, const NamedSeries&)>& picked) {
    for (const DrawnRow& row : drawn_) {
        if (canvas_axes(row) == nullptr) continue;
        const auto reads = [&](const Series& line) {
            return std::any_of(line.point_edits.begin(), line.point_edits.end(), [&](const PointEdit& edit) {
                return edit.kind == PointEdit::Kind::Formula &&
                       std::any_of(edit.named.begin(), edit.named.end(),
                                   [&](const NamedSeries& named) { return picked(row, named); });
            });
        };
        for (const DrawnLine& drawn : row.lines) {
            Series* line = drawn.line;
            if (line == nullptr || !reads(*line)) continue;
            tell_outcome(drawn.source, line->label_text, show_edits(*line, lookup_));
        }
    }
}

void Px4CanvasSync::keep_deleted(const std::string& row_key, const std::string& source) {
    if (AutoPlotGroup* group = group_of(row_key)) {
        auto& lines = group->series;
        const auto entry = std::find_if(lines.begin(), lines.end(), [&](const AutoPlotSeries& s) {
            return preset_source(*group, s) == source;
        });
        if (entry == lines.end()) return;
        deleted_[source] = {row_key, static_cast<std::size_t>(entry - lines.begin()), std::nullopt,
                            std::move(*entry)};
        lines.erase(entry);
        return;
    }
    const std::size_t index = plot_manager_.find_field(source);
    if (index >= plot_manager_.fields().size()) return;
    deleted_[source] = {row_key, index, plot_manager_.fields()[index], std::nullopt};
    plot_manager_.remove_field(index);
}

std::optional<std::string> Px4CanvasSync::plotted_label(const std::string& source) const {
    const std::size_t index = plot_manager_.find_field(source);
    if (index < plot_manager_.fields().size()) return plot_manager_.fields()[index].label;
    for (const AutoPlotGroup& group : auto_plot_groups)
        for (const AutoPlotSeries& series : group.series)
            if (preset_source(group, series) == source) return series.label;
    return std::nullopt;
}

Figure::SeriesReturn Px4CanvasSync::take_back_line(std::unique_ptr<Series>& line, std::size_t position) {
    using Answer = Figure::SeriesReturn::Answer;
    // Given back before a sync saw it leave: its entry is still plotted for it, in its axes.
    for (const DrawnRow& row : drawn_)
        for (const DrawnLine& drawn : row.lines)
            if (drawn.line.is(line.get())) return {};
    // Plotted again since its delete, by a line of its own: the line deleted stays out, whatever
    // delete of that line undo kept last.
    if (const std::optional<std::string> label = plotted_label(line->data_source))
        return {Answer::Refused, *label + " is plotted again"};
    const auto found = deleted_.find(line->data_source);
    if (found == deleted_.end()) return {};
    DeletedLine& deleted = found->second;
    if (deleted.field) {
        plot_manager_.restore_field(*deleted.field, deleted.position);  // not plotted: see above
    } else {
        AutoPlotGroup* group = group_of(deleted.row_key);
        if (group == nullptr) return {};
        auto& lines = group->series;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(deleted.position, lines.size())),
                     std::move(*deleted.preset));
    }
    line->history_handoff.hand_to(history_place(found->first));
    returning_.push_back({found->first, std::move(line), position});
    deleted_.erase(found);
    return {Answer::Taken, {}};
}

std::unique_ptr<Series> Px4CanvasSync::give_up_line(const Series* line) {
    const auto found = std::find_if(returning_.begin(), returning_.end(),
                                    [&](const ReturningLine& r) { return r.line.get() == line; });
    if (found == returning_.end()) return nullptr;
    std::unique_ptr<Series> given = std::move(found->line);
    given->history_handoff.cancel();
    const std::string source = found->source;
    returning_.erase(found);
    // Its entry leaves again, kept for the next undo.
    for (const AutoPlotGroup& group : auto_plot_groups)
        for (const AutoPlotSeries& s : group.series)
            if (preset_source(group, s) == source) {
                keep_deleted(preset_key(group), source);
                return given;
            }
    const std::size_t index = plot_manager_.find_field(source);
    if (index < plot_manager_.fields().size())
        keep_deleted(plot_manager_.fields()[index].live ? kLiveRow : kLogRow, source);
    return given;
}

void Px4CanvasSync::forget_deleted(bool everything) {
    std::erase_if(deleted_, [&](const auto& entry) {
        return everything || !entry.second.field || !entry.second.field->live;
    });
    std::erase_if(kept_rows_, [&](const KeptRow& kept) { return everything || kept.row.key != kLiveRow; });
    // Lines given back for entries that are no longer plotted have nowhere to go.
    std::erase_if(returning_, [&](const ReturningLine& r) {
        return plot_manager_.find_field(r.source) == plot_manager_.fields().size();
    });
}

std::vector<bool> Px4CanvasSync::arrange_rows(const std::vector<RowPlan>& plans) {
    Figure& figure = *canvas_figure;
    if (!is_clean_column(figure)) {
        rebuild_figure_axes(static_cast<int>(plans.size()));
    }
    // Rows the sync drew whose axes went (closed, or of a figure no longer the canvas) are
    // forgotten; rows no longer wanted go with their axes.
    std::erase_if(drawn_, [&](const DrawnRow& row) { return canvas_axes(row) == nullptr; });
    const auto wanted = [&](const std::string& key) {
        return std::any_of(plans.begin(), plans.end(), [&](const RowPlan& plan) { return plan.key == key; });
    };
    for (auto row = drawn_.begin(); row != drawn_.end();) {
        if (wanted(row->key)) {
            ++row;
            continue;
        }
        // Emptied by deletes that undo may take back: the row waits for its lines, axes and all.
        const bool may_come_back = std::any_of(deleted_.begin(), deleted_.end(), [&](const auto& entry) {
            return entry.second.row_key == row->key;
        });
        const auto slot = std::find_if(figure.axes.begin(), figure.axes.end(),
                                       [&](const auto& axes) { return row->axes.is(axes.get()); });
        if (may_come_back && slot != figure.axes.end() && (*slot)->series().empty()) {
            std::unique_ptr<Axes> axes = figure.take_axes(static_cast<std::size_t>(slot - figure.axes.begin()));
            row->lines.clear();
            kept_rows_.push_back({std::move(*row), std::move(axes)});
        } else {
            remove_axes_of(figure, row->axes);
        }
        row = drawn_.erase(row);
    }

    // Each planned row takes its own axes, moved to its place; a new row takes an axes the
    // sync never drew (a new canvas comes with one), else an empty slot that `subplot` fills.
    std::vector<const Axes*> known;
    for (const DrawnRow& row : drawn_) known.push_back(row.axes);
    std::vector<std::unique_ptr<Axes>> taken = std::move(figure.axes);
    figure.axes.clear();
    const auto take = [&](const Axes* axes) {
        for (auto& slot : taken)
            if (slot && slot.get() == axes) return std::move(slot);
        return std::unique_ptr<Axes>();
    };
    const auto take_unknown = [&] {
        for (auto& slot : taken)
            if (slot && std::find(known.begin(), known.end(), slot.get()) == known.end())
                return std::move(slot);
        return std::unique_ptr<Axes>();
    };
    std::vector<DrawnRow> arranged;
    for (const RowPlan& plan : plans) {
        DrawnRow* row = drawn_row(plan.key);
        if (row == nullptr) {
            // A row shown again by a view, else one emptied by deletes and given back.
            std::vector<KeptRow>* from = &arriving_rows_;
            KeptRow* waiting = waiting_row(arriving_rows_, plan.key);
            if (waiting == nullptr) {
                from = &kept_rows_;
                waiting = waiting_row(kept_rows_, plan.key);
            }
            if (waiting != nullptr) {
                figure.axes.push_back(std::move(waiting->axes));
                arranged.push_back(std::move(waiting->row));
                from->erase(from->begin() + (waiting - from->data()));
                continue;
            }
        }
        std::unique_ptr<Axes> axes = row != nullptr ? take(row->axes) : take_unknown();
        figure.axes.push_back(std::move(axes));
        arranged.push_back(row != nullptr ? std::move(*row) : DrawnRow{plan.key, {}, {}, false, {}, {}});
    }
    drawn_ = std::move(arranged);
    // What is left is axes the sync never drew and has no row for: they go, through the figure.
    for (auto& slot : taken) {
        if (!slot) continue;
        figure.axes.push_back(std::move(slot));
        figure.pop_axes();
    }
    figure.grid_rows = static_cast<int>(plans.size());
    figure.grid_cols = 1;

    std::vector<bool> created(plans.size(), false);
    for (std::size_t k = 0; k < plans.size(); ++k) {
        Axes& axes = figure.subplot(static_cast<int>(plans.size()), 1, static_cast<int>(k) + 1);
        DrawnRow& row = drawn_[k];
        if (row.axes.is(&axes)) continue;
        row.axes = &axes;
        row.lines.clear();
        row.live_window = false;
        row.filled_for.reset();
        row.followed_on_time.reset();
        // Its first look only: from here on grid and border are the user's (G toggles them, a
        // workspace restores them).
        axes.grid(true);
        axes.show_border(true);
        created[k] = true;
    }
    return created;
}

void Px4CanvasSync::sync_canvas_figure(bool force) {
    if (canvas_figure == nullptr) {
        return;
    }
    Figure& figure = *canvas_figure;
    if (!homed_.is(&figure)) {
        if (Figure* before = homed_) before->series_home = {};
        // Owned by this sync, not the figure: a line deleted here comes back through it also
        // once the plots are drawn in another figure.
        figure.series_home = {
            [this](std::unique_ptr<Series>& line, std::size_t position) {
                return take_back_line(line, position);
            },
            [this](const Series* line) { return give_up_line(line); }, lifetime_.watch()};
        homed_ = &figure;
    }
    take_histories_of_lines_elsewhere();
    if (force) {
        if (is_clean_column(figure)) {
            drop_log_rows();
        } else {
            rebuild_figure_axes(1);
        }
    }
    take_user_edits();
    const std::vector<RowPlan> plans = plan_rows();
    const auto revision = static_cast<std::int64_t>(plot_manager_.revision());
    const auto list_revision = static_cast<std::int64_t>(plot_manager_.list_revision());

    // Nothing moved: only the titles follow the link (a disconnect, say), and a paused live
    // plot whose view the user moved is filled for it.
    bool same_rows = is_clean_column(figure) && figure.axes.size() == plans.size() &&
                     drawn_.size() == plans.size();
    for (std::size_t k = 0; same_rows && k < plans.size(); ++k)
        same_rows = plans[k].key == drawn_[k].key && drawn_[k].axes.is(figure.axes[k].get());
    bool view_moved = false;
    for (const DrawnRow& row : drawn_) {
        const Axes* axes = canvas_axes(row);
        if (axes != nullptr && paused(row, *axes) && row.filled_for != axes->x_limits()) view_moved = true;
    }
    if (same_rows && revision == synced_revision && list_revision == synced_list_revision_ &&
        !view_moved && returning_.empty()) {
        for (std::size_t k = 0; k < plans.size(); ++k) {
            figure.axes[k]->title(plans[k].title);
            show_x_quantity(drawn_[k], *figure.axes[k]);
        }
        return;
    }

    const std::vector<bool> created = arrange_rows(plans);
    std::vector<std::string> returned;
    std::vector<std::string> restored_keys;
    for (std::size_t k = 0; k < plans.size(); ++k) {
        const RowPlan& plan = plans[k];
        DrawnRow& row = drawn_[k];
        Axes& axes = *figure.axes[k];
        axes.title(plan.title);
        axes.ylabel(plan.ylabel);
        // A paused live row is filled again only when its view moved: new samples are held
        // in the fields meanwhile, and the plot keeps what it showed.
        // A row shown again as it was keeps its points: they are of the same log.
        const bool restored = std::erase(restored_rows_, plan.key) > 0;
        if (restored) restored_keys.push_back(plan.key);
        bool refill = plan.refresh && !restored;
        if (!paused(row, axes)) {
            row.filled_for.reset();
        } else if (!row.filled_for) {
            row.filled_for = axes.x_limits();  // just paused: what it shows is what it keeps
            refill = false;
        } else {
            refill = row.filled_for != axes.x_limits();
            row.filled_for = axes.x_limits();
        }
        if (row.show_held) {
            // Given back what a paused view showed: its lines show it again, and keep it.
            row.show_held = false;
            refill = true;
            if (paused(row, axes)) row.filled_for = axes.x_limits();
        }
        const bool changed = draw_lines(row, axes, plan, refill, returned);
        show_x_quantity(row, axes);
        const bool live = plan.live && !plan.entries.empty();
        if (!show_live_window(row, axes, live) && changed && !plan.entries.empty()) {
            axes.auto_fit();
        }
    }
    // The legend: a new column shows it; in the manual view it comes with the first field and
    // goes with the last; in between it is the user's (L toggles it).
    const bool has_fields = !plot_manager_.fields().empty();
    const auto any_created = [&](bool presets_only) {
        for (std::size_t k = 0; k < plans.size(); ++k)
            if (created[k] && (!presets_only || plans[k].key.starts_with("preset "))) return true;
        return false;
    };
    if (auto_plot_mode) {
        if (any_created(true)) figure.legend_visible = true;
    } else if (any_created(false) || has_fields != had_fields_) {
        figure.legend_visible = std::any_of(figure.axes.begin(), figure.axes.end(),
                                            [](const auto& axes) { return !axes->series().empty(); });
    }
    had_fields_ = has_fields;
    // A line given back is followed again at once by the formulas naming it, also on a row
    // that is not refilled.
    show_readers_of(returned);
    // So are those of a row shown again, whose notices went when it was taken away.
    show_readers_in(restored_keys);
    // Rows closed or built anew (Close All Plots, another log) take their lines' notices along.
    forget_notices_of_lines_gone();
    synced_revision = revision;
    synced_list_revision_ = list_revision;
}

bool Px4CanvasSync::draw_lines(DrawnRow& row, Axes& axes, const RowPlan& plan, bool refill,
                               std::vector<std::string>& returned) {
    bool changed = false;
    // Lines whose entry went (the fields were cleared, the groups built anew) go with it.
    for (auto line = row.lines.begin(); line != row.lines.end();) {
        const bool listed = std::any_of(plan.entries.begin(), plan.entries.end(),
                                        [&](const LineEntry& entry) { return entry.source == line->source; });
        if (listed) {
            ++line;
            continue;
        }
        remove_from(axes, line->line);
        note_edit_success(line->source);
        line = row.lines.erase(line);
        changed = true;
    }
    for (const LineEntry& entry : plan.entries) {
        const auto drawn = std::find_if(row.lines.begin(), row.lines.end(),
                                        [&](const DrawnLine& line) { return line.source == entry.source; });
        if (drawn != row.lines.end()) {
            Series* line = drawn->line;
            if (line == nullptr) continue;  // removed since the last look; taken up next sync
            if (refill) {
                fill_line(*line, entry);
                changed = true;
            }
            line->label(entry.label);
            continue;
        }
        // A deleted line given back by undo takes its place again, itself: its id, points,
        // edits and what hangs on them.
        const auto returning = std::find_if(returning_.begin(), returning_.end(),
                                            [&](const ReturningLine& r) { return r.source == entry.source; });
        if (returning != returning_.end()) {
            Series& back = axes.insert_series(returning->position, std::move(returning->line));
            returning_.erase(returning);
            // Its row drawn again meanwhile (its figure closed or moved away), a line drawn then
            // may show its colour: it takes one that no other line of the row shows.
            if (std::any_of(axes.series().begin(), axes.series().end(), [&](const auto& other) {
                    return other.get() != &back && other->color == back.color;
                }))
                back.color = axes.unused_series_color();
            returned.push_back(entry.source);
            back.streams = plan.live;
            back.label(entry.label);
            fill_line(back, entry);
            row.lines.push_back({entry.source, &back, edit_ids_of(back)});
            continue;  // the view stays as the delete left it
        }
        LineSeries& line = axes.line();
        line.data_source = entry.source;
        line.streams = plan.live;
        // The line before it went with its figure: this one has its history, what its
        // formulas read included (a series they name may be gone since).
        if (entry.history) {
            if (*entry.history) {
                line.point_edits = std::move((*entry.history)->point_edits);
                line.formula_readings = std::move((*entry.history)->formula_readings);
                entry.history->reset();
            }
            line.history_handoff.hand_to(entry.history);
        }
        line.label(entry.label);
        line.visible = entry.visible;  // whether a line shows is the user's, kept by its entry
        fill_line(line, entry);
        row.lines.push_back({entry.source, &line, edit_ids_of(line)});
        changed = true;
    }
    return changed;
}

void Px4CanvasSync::fill_line(Series& line, const LineEntry& entry) {
    tell_outcome(entry.source, entry.label, show_source(line, entry.data, lookup_));
}

std::optional<SourcePoints> Px4CanvasSync::find_named(const NamedSeries& named) const {
    if (!named.source.empty()) {
        for (const PlotField& field : plot_manager_.fields())
            if (field_source(field) == named.source)
                return SourcePoints{field.times(), field.values(), field.data};
        for (const AutoPlotGroup& group : auto_plot_groups)
            for (const AutoPlotSeries& series : group.series)
                if (preset_source(group, series) == named.source)
                    return SourcePoints{series.times(), series.values(), series.data};
    }
    // A series of the user's in the canvas (a paste), or one shown from a source the viewer
    // does not fill.
    Figure* canvas = canvas_figure;
    return lookup_in_figures([canvas] { return std::vector<Figure*>{canvas}; })(named);
}

void Px4CanvasSync::tell_outcome(const std::string& source, const std::string& label,
                                 const EditsOutcome& outcome) {
    if (outcome.followed()) {
        note_edit_success(source);
    } else {
        note_edit_failure(source, label, outcome.why());
    }
}

void Px4CanvasSync::forget_notices_of_lines_gone() {
    for (auto told = unfollowed_.begin(); told != unfollowed_.end();) {
        const bool drawn = std::any_of(drawn_.begin(), drawn_.end(), [&](const DrawnRow& row) {
            return std::any_of(row.lines.begin(), row.lines.end(),
                               [&](const DrawnLine& line) { return line.source == told->first; });
        });
        told = drawn ? std::next(told) : unfollowed_.erase(told);
    }
    if (unfollowed_.empty()) {
        edit_notice_.clear();
    } else {
        tell_unfollowed(unfollowed_.begin()->second);
    }
}

void Px4CanvasSync::note_edit_failure(const std::string& source, const std::string& label,
                                      const std::string& why) {
    std::string text = label + ": " + why + "; it goes on with the values it last read";
    auto& told = unfollowed_[source];
    if (told == text) return;
    told = text;
    QUORVEL_LOG_WARN("px4", "{}", text);
    tell_unfollowed(text);
}

void Px4CanvasSync::note_edit_success(const std::string& source) {
    if (unfollowed_.erase(source) == 0) return;
    if (unfollowed_.empty()) {
        edit_notice_.clear();
        return;
    }
    tell_unfollowed(unfollowed_.begin()->second);
}

void Px4CanvasSync::tell_unfollowed(const std::string& first) {
    edit_notice_ = first;
    if (unfollowed_.size() > 1) edit_notice_ += " (and " + std::to_string(unfollowed_.size() - 1) + " more)";
}

void Px4CanvasSync::show_x_quantity(DrawnRow& row, Axes& axes) {
    axes.xlabel(x_label_of(axes));
    if (!axes.shows_source_x()) {
        if (!row.followed_on_time) row.followed_on_time = axes.follows_stream();
        return;
    }
    // Paused in the other quantity (a zoom into the spectrum holds it), it was held on a range
    // of that quantity, which means nothing on the clock.
    if (row.followed_on_time.value_or(false) && row.live_window && axes.stream_paused()) axes.resume_follow();
    row.followed_on_time.reset();
}

bool Px4CanvasSync::show_live_window(DrawnRow& row, Axes& axes, bool live_fields) {
    const std::optional<double> end = plot_manager_.live_window_end();
    const bool live = live_fields && end.has_value();
    if (!live) {
        if (row.live_window) {
            axes.presented_buffer(0.0f);  // off: the row fits its data again
            axes.paused_samples = {};
            row.live_window = false;
        }
        return false;
    }
    if (!row.live_window) {
        // Once: from here the window's width and whether it follows are the user's (the
        // wheel, the pause button).
        axes.presented_buffer(static_cast<float>(plot_manager_.live_window_s));
        axes.clear_ylim();
        row.live_window = true;
        const Checked<Px4CanvasSync> self = this;
        axes.paused_samples = {
            [self]() -> std::shared_ptr<const void> {
                Px4CanvasSync* sync = self;
                return sync != nullptr ? sync->keep_paused_samples() : nullptr;
            },
            [self](Axes& shown, const std::shared_ptr<const void>& kept) -> std::string {
                Px4CanvasSync* sync = self;
                if (sync == nullptr || !kept) return {};
                return sync->show_paused_samples(shown, *static_cast<const KeptPause*>(kept.get()));
            }};
    }
    axes.set_presented_buffer_right_edge(*end);
    return true;
}

const char* Px4CanvasSync::manual_title() const {
    if (bridge_.state() == BridgeState::Receiving) {
        return "PX4 Live Telemetry";
    }
    return reader_.is_open() ? "PX4 ULog Fields" : "PX4";
}

std::string Px4CanvasSync::fields_title(bool live) const {
    if (plot_manager_.fields().empty()) {
        return manual_title();
    }
    if (!live) {
        return "PX4 ULog Fields";
    }
    switch (bridge_.state()) {
        case BridgeState::Connecting:
        case BridgeState::Connected:
        case BridgeState::Receiving: return "PX4 Live Telemetry";
        default: return "PX4 Live Telemetry (not connected)";
    }
}

}  // namespace quorvel::adapters::px4
