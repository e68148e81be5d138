// The log's part of the viewer's canvas, rebuilt from the file (opening a log, Auto Plot, a
// reopen of the log on show) and given back by undo.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "adapters/px4/auto_plot_presets.hpp"
#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "core/series.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel::adapters::px4 {
namespace {

constexpr std::size_t kNamedInNote = 3;

std::optional<std::size_t> index_in(const Axes& axes, const Series* series) {
    const auto& list = axes.series();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (series != nullptr && list[i].get() == series) return i;
    return std::nullopt;
}

std::string file_name(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

std::string label_of(const Series& series) {
    return series.label_text.empty() ? "an unnamed series" : series.label_text;
}

// "2 lines", "1 edited line".
std::string counted(std::size_t count, const std::string& what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// "(a, b and 2 more)": the first few named, the rest counted.
std::string named(const std::vector<std::string>& labels) {
    std::string text = "(";
    for (std::size_t i = 0; i < labels.size() && i < kNamedInNote; ++i) text += (i > 0 ? ", " : "") + labels[i];
    if (labels.size() > kNamedInNote) text += " and " + std::to_string(labels.size() - kNamedInNote) + " more";
    return text + ")";
}

// The preset line of `groups` showing `source`, else null.
AutoPlotSeries* preset_line(std::vector<AutoPlotGroup>& groups, const std::string& source) {
    for (AutoPlotGroup& group : groups)
        for (AutoPlotSeries& series : group.series)
            if (preset_source(group, series) == source) return &series;
    return nullptr;
}

constexpr std::size_t kAtTheEnd = static_cast<std::size_t>(-1);

// A series taken from one axes for another: all are taken out before any is put in, so
// that each comes back where it sat (`Axes::insert_series` puts one past the end last).
struct Move {
    Axes* from = nullptr;
    std::size_t index = 0;
    Axes* to = nullptr;
    std::size_t position = kAtTheEnd;
};

void carry_out(std::vector<Move> moves) {
    std::sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.index > b.index; });
    std::vector<std::pair<Move, std::unique_ptr<Series>>> taken;
    for (const Move& move : moves) taken.emplace_back(move, move.from->take_series(move.index));
    std::stable_sort(taken.begin(), taken.end(),
                     [](const auto& a, const auto& b) { return a.first.position < b.first.position; });
    for (auto& [move, series] : taken)
        if (series) move.to->insert_series(move.position, std::move(series));
}

}  // namespace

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
    status_message.clear();
    // The same bytes again, whatever the path: a refresh, which keeps what the user did.
    if (reader_.same_content(candidate)) {
        rebuild_log_view("Reopen " + file_name(path), &candidate);
        return true;
    }
    const ShownWork before = shown_work();
    const std::string replaced = reader_.is_open() ? " of " + file_name(reader_.metadata().path) : std::string();
    // Nothing may keep pointing into the log being replaced; the live fields are not its.
    plot_manager_.clear_log();
    forget_deleted(false);
    end_held_views("another log was opened since");
    reader_ = std::move(candidate);
    plot_manager_.load_ulog(reader_);
    auto_plot_groups = build_auto_plot_groups(reader_, plot_manager_, cancelled);
    if (cancelled && cancelled()) {
        auto_plot_groups.clear();
        return true;  // the figure is left as it was
    }
    auto_plot_mode = !auto_plot_groups.empty();
    sync_canvas_figure(true);
    tell_work_gone("Opening " + file_name(path) + " replaced the plots" + replaced, before);
    return true;
}

void Px4CanvasSync::auto_plot_ulog() {
    if (reader_.is_open()) rebuild_log_view("Auto Plot", nullptr);
}

void Px4CanvasSync::rebuild_log_view(const std::string& what, ULogReader* read_again) {
    LogView replaced = take_log_view();
    if (read_again != nullptr) reader_ = std::move(*read_again);
    plot_manager_.load_ulog(reader_);
    LogView fresh;
    fresh.groups = build_auto_plot_groups(reader_, plot_manager_, cancelled);
    if (cancelled && cancelled()) {
        std::vector<DataMarker> markers = std::move(replaced.markers);
        show_log_view(std::move(replaced));  // the figure is left as it was
        hand_over_markers(std::move(markers), nullptr);
        return;
    }
    fresh.auto_plot_mode = !fresh.groups.empty();
    // A preset line drawn again goes to its new row itself, with its edits, and its old
    // entry gives up its points, which the new one holds.
    const auto fresh_position = [&](const std::string& source) -> std::optional<std::size_t> {
        for (const AutoPlotGroup& group : fresh.groups)
            for (std::size_t i = 0; i < group.series.size(); ++i)
                if (preset_source(group, group.series[i]) == source) return i;
        return std::nullopt;
    };
    for (KeptRow& row : replaced.rows) {
        struct Lent {
            std::size_t index = 0;  // in the row's axes now
            std::string source;
            std::size_t position = 0;  // in the new row
        };
        std::vector<Lent> lent;
        for (const DrawnLine& drawn : row.row.lines) {
            const std::optional<std::size_t> index = index_in(*row.axes, drawn.line);
            const std::optional<std::size_t> position = fresh_position(drawn.source);
            if (!index || !position) continue;
            replaced.lent.push_back({drawn.source, *index});
            lent.push_back({*index, drawn.source, *position});
        }
        // The back first, so that the indices noted stay right.
        std::sort(lent.begin(), lent.end(), [](const Lent& a, const Lent& b) { return a.index > b.index; });
        for (Lent& taken : lent)
            returning_.push_back({std::move(taken.source), row.axes->take_series(taken.index), taken.position});
    }
    // Its history waits in one place for both entries, whichever view draws it afresh.
    for (AutoPlotGroup& group : replaced.groups)
        for (AutoPlotSeries& series : group.series)
            if (AutoPlotSeries* again = preset_line(fresh.groups, preset_source(group, series))) {
                series.data.reset();
                again->line_history = series.line_history;
            }
    show_log_view(std::move(fresh));
    // The markers on the lines drawn again go with them; the others wait for the undo.
    hand_over_markers(std::exchange(replaced.markers, {}), &replaced);
    record_rebuild(what, std::move(replaced));
}

Px4CanvasSync::LogView Px4CanvasSync::take_log_view() {
    sync_canvas_figure(false);  // what the user did since the last frame is in the view
    LogView view;
    view.auto_plot_mode = auto_plot_mode;
    view.groups = std::move(auto_plot_groups);
    auto_plot_groups.clear();
    auto_plot_mode = false;
    for (const PlotField& field : plot_manager_.fields())
        if (!field.live) view.fields.push_back(field);
    plot_manager_.clear_log();
    Figure* figure = canvas_figure;
    if (figure != nullptr) view.legend_visible = figure->legend_visible;
    // Out before their rows leave the figure, which the window hears as a removal.
    if (data_markers != nullptr) {
        std::vector<const Axes*> plots;
        for (const DrawnRow& row : drawn_) {
            const Axes* axes = canvas_axes(row);
            if (axes != nullptr && row.key != kLiveRow) plots.push_back(axes);
        }
        view.markers = data_markers->take_plots(plots);
    }
    for (auto row = drawn_.begin(); row != drawn_.end();) {
        if (row->key == kLiveRow) {
            ++row;
            continue;
        }
        if (const Axes* axes = canvas_axes(*row)) {
            const auto slot = std::find_if(figure->axes.begin(), figure->axes.end(),
                                           [&](const auto& held) { return held.get() == axes; });
            std::unique_ptr<Axes> taken = figure->take_axes(static_cast<std::size_t>(slot - figure->axes.begin()));
            view.rows.push_back({std::move(*row), std::move(taken)});
        }
        row = drawn_.erase(row);
    }
    for (auto entry = deleted_.begin(); entry != deleted_.end();) {
        const bool live = entry->second.field && entry->second.field->live;
        if (live) {
            ++entry;
        } else {
            view.deleted.insert(deleted_.extract(entry++));
        }
    }
    for (auto kept = kept_rows_.begin(); kept != kept_rows_.end();) {
        if (kept->row.key == kLiveRow) {
            ++kept;
            continue;
        }
        view.emptied.push_back(std::move(*kept));
        kept = kept_rows_.erase(kept);
    }
    synced_list_revision_ = -1;
    return view;
}

void Px4CanvasSync::show_log_view(LogView view) {
    auto_plot_mode = view.auto_plot_mode;
    auto_plot_groups = std::move(view.groups);
    if (reader_.is_open()) plot_manager_.load_ulog(reader_);
    for (PlotField& field : view.fields) plot_manager_.restore_field(std::move(field), static_cast<std::size_t>(-1));
    for (auto& [source, line] : view.deleted) deleted_.insert_or_assign(source, std::move(line));
    for (KeptRow& row : view.emptied) kept_rows_.push_back(std::move(row));
    for (KeptRow& row : view.rows) {
        restored_rows_.push_back(row.row.key);
        arriving_rows_.push_back(std::move(row));
    }
    synced_list_revision_ = -1;
    sync_canvas_figure(false);
    // Rows no longer planned (nothing of theirs is plotted now) go.
    arriving_rows_.clear();
    restored_rows_.clear();
    if (Figure* figure = canvas_figure; figure != nullptr && view.legend_visible)
        figure->legend_visible = *view.legend_visible;
    arrival_ = arrival_now();
}

void Px4CanvasSync::swap_held_view(HeldView& held) {
    if (held.generation != views_generation_) return;  // ended while the swap waited
    LogView shown = take_log_view();
    // Lines go from one view to the other below: their markers are sorted out once shown.
    std::vector<DataMarker> markers = std::exchange(held.view.markers, {});
    for (DataMarker& marker : shown.markers) markers.push_back(std::move(marker));
    shown.markers.clear();
    take_back_lent(held.view, shown);
    take_preset_points(held.view, shown);
    carry_newcomers(shown, held.view);
    show_log_view(std::move(held.view));
    hand_over_markers(std::move(markers), &shown);
    held.view = std::move(shown);
}

void Px4CanvasSync::hand_over_markers(std::vector<DataMarker> markers, LogView* held) {
    const auto holder = [](const std::vector<const Axes*>& plots, const Series* series) -> const Axes* {
        for (const Axes* axes : plots)
            if (index_in(*axes, series)) return axes;
        return nullptr;
    };
    std::vector<const Axes*> shown;
    if (const Figure* figure = canvas_figure)
        for (const auto& axes : figure->axes)
            if (axes) shown.push_back(axes.get());
    std::vector<const Axes*> waiting;
    if (held != nullptr)
        for (const KeptRow& row : held->rows) waiting.push_back(row.axes.get());
    const auto among = [](const std::vector<const Axes*>& plots, const Axes* axes) {
        return axes != nullptr && std::find(plots.begin(), plots.end(), axes) != plots.end();
    };
    std::vector<DataMarker> back;
    for (DataMarker& marker : markers) {
        const Series* series = marker.series;
        if (series != nullptr) {
            if (const Axes* now = holder(shown, series)) {
                if (marker.axes != nullptr) marker.axes = now;  // shown where its line is
                back.push_back(std::move(marker));
            } else if (held != nullptr && holder(waiting, series) != nullptr) {
                held->markers.push_back(std::move(marker));
            }
        } else if (among(shown, marker.axes)) {
            back.push_back(std::move(marker));
        } else if (held != nullptr && among(waiting, marker.axes)) {
            held->markers.push_back(std::move(marker));
        }
    }
    if (data_markers != nullptr) data_markers->adopt(std::move(back));
}

void Px4CanvasSync::take_back_lent(LogView& view, LogView& from) {
    std::vector<Move> moves;
    for (KeptRow& row : view.rows) {
        auto& lines = row.row.lines;
        for (auto drawn = lines.begin(); drawn != lines.end();) {
            if (index_in(*row.axes, drawn->line)) {
                ++drawn;
                continue;
            }
            // The line `from` draws for its entry: the one lent, or the one drawn there afresh
            // since (its figure closed), which took its history.
            bool back = false;
            for (KeptRow& other : from.rows) {
                const auto there = std::find_if(other.row.lines.begin(), other.row.lines.end(),
                                                [&](const DrawnLine& l) { return l.source == drawn->source; });
                if (there == other.row.lines.end()) continue;
                const std::optional<std::size_t> index = index_in(*other.axes, there->line);
                if (!index) continue;
                const auto lent = std::find_if(view.lent.begin(), view.lent.end(),
                                               [&](const LentLine& l) { return l.source == drawn->source; });
                from.lent.push_back({drawn->source, *index});
                moves.push_back({other.axes.get(), *index, row.axes.get(),
                                 lent != view.lent.end() ? lent->position : kAtTheEnd});
                if (!drawn->line.is(there->line)) *drawn = *there;
                back = true;
                break;
            }
            // A line neither view holds (deleted for good) is drawn afresh for its entry, which
            // keeps its edits.
            drawn = back ? std::next(drawn) : lines.erase(drawn);
        }
    }
    carry_out(std::move(moves));
    view.lent.clear();
}

void Px4CanvasSync::take_preset_points(LogView& view, LogView& from) {
    std::vector<AutoPlotSeries*> missing;
    for (AutoPlotGroup& group : view.groups) {
        for (AutoPlotSeries& series : group.series) {
            if (!series.times().empty()) continue;
            AutoPlotSeries* kept = preset_line(from.groups, preset_source(group, series));
            if (kept == nullptr || kept->times().empty()) {
                missing.push_back(&series);
                continue;
            }
            series.data = std::exchange(kept->data, nullptr);
        }
    }
    if (missing.empty()) return;
    // Their points went with the view that held them: the log gives them again.
    plot_manager_.load_ulog(reader_);
    std::vector<AutoPlotGroup> read = build_auto_plot_groups(reader_, plot_manager_);
    for (AutoPlotGroup& group : view.groups) {
        for (AutoPlotSeries& series : group.series) {
            if (std::find(missing.begin(), missing.end(), &series) == missing.end()) continue;
            if (AutoPlotSeries* again = preset_line(read, preset_source(group, series))) {
                series.data = std::move(again->data);
            }
        }
    }
}

void Px4CanvasSync::carry_newcomers(LogView& from, LogView& view) {
    // Fields picked since, with their lines.
    for (auto field = from.fields.begin(); field != from.fields.end();) {
        const std::string source = field_source(*field);
        const bool came_with = std::find(arrival_.fields.begin(), arrival_.fields.end(), source) !=
                               arrival_.fields.end();
        const bool shown_there = std::any_of(view.fields.begin(), view.fields.end(),
                                             [&](const PlotField& f) { return field_source(f) == source; });
        if (came_with || shown_there) {
            ++field;
            continue;
        }
        for (KeptRow& row : from.rows) {
            auto& lines = row.row.lines;
            const auto drawn = std::find_if(lines.begin(), lines.end(),
                                            [&](const DrawnLine& line) { return line.source == source; });
            if (drawn == lines.end()) continue;
            if (const std::optional<std::size_t> index = index_in(*row.axes, drawn->line))
                returning_.push_back({source, row.axes->take_series(*index), kAtTheEnd});
            lines.erase(drawn);
            break;
        }
        view.fields.push_back(std::move(*field));
        field = from.fields.erase(field);
    }
    // Series of the user's put in since (a CSV import), to the row of the same name.
    for (KeptRow& row : from.rows) {
        const auto same = std::find_if(view.rows.begin(), view.rows.end(),
                                       [&](const KeptRow& k) { return k.row.key == row.row.key; });
        KeptRow* to = same != view.rows.end() ? &*same : view.rows.empty() ? nullptr : &view.rows.front();
        if (to == nullptr) continue;  // they stay with `from`, and come back with it
        const auto newcomer = [&](const Series* series) {
            if (series == nullptr) return false;
            const bool drawn = std::any_of(row.row.lines.begin(), row.row.lines.end(),
                                           [&](const DrawnLine& line) { return line.line.is(series); });
            const bool came_with = std::any_of(arrival_.foreign.begin(), arrival_.foreign.end(),
                                               [&](const Checked<Series>& s) { return s.is(series); });
            return !drawn && !came_with;
        };
        std::vector<Move> moves;
        for (std::size_t i = 0; i < row.axes->series().size(); ++i)
            if (newcomer(row.axes->series()[i].get()))
                moves.push_back({row.axes.get(), i, to->axes.get(), to->axes->series().size() + moves.size()});
        carry_out(std::move(moves));
    }
}

Px4CanvasSync::Arrival Px4CanvasSync::arrival_now() const {
    Arrival arrival;
    for (const PlotField& field : plot_manager_.fields())
        if (!field.live) arrival.fields.push_back(field_source(field));
    for (const DrawnRow& row : drawn_) {
        const Axes* axes = canvas_axes(row);
        if (row.key == kLiveRow || axes == nullptr) continue;
        for (const auto& series : axes->series()) {
            const bool drawn = std::any_of(row.lines.begin(), row.lines.end(),
                                           [&](const DrawnLine& line) { return line.line.is(series.get()); });
            if (series && !drawn) arrival.foreign.push_back(series.get());
        }
    }
    return arrival;
}

void Px4CanvasSync::record_rebuild(const std::string& what, LogView replaced) {
    std::vector<std::string> taken;
    for (const KeptRow& row : replaced.rows)
        for (const auto& series : row.axes->series())
            if (series) taken.push_back(label_of(*series));
    const std::size_t markers = replaced.markers.size();
    std::string gone;
    if (!taken.empty()) gone = counted(taken.size(), "line") + " " + named(taken);
    if (markers > 0) gone += (gone.empty() ? "" : " and ") + counted(markers, "data marker");
    std::string note;
    if (!gone.empty()) note = what + " took away " + gone;
    if (undo_manager != nullptr) {
        auto held = std::make_shared<HeldView>(HeldView{std::move(replaced), views_generation_});
        std::erase_if(held_views_, [](const std::weak_ptr<HeldView>& view) { return view.expired(); });
        held_views_.push_back(held);
        const Checked<Px4CanvasSync> self = this;
        UndoManager* undo = undo_manager;
        // The undo and the redo alike: the view held is shown, the one shown held.
        const auto swap = [self, held, undo, what] {
            Px4CanvasSync* sync = self;
            if (sync == nullptr) return undo->report_skipped("\"" + what + "\" skipped: its target no longer exists");
            if (held->generation != sync->views_generation_) {
                held->view = {};
                return undo->report_skipped("\"" + what + "\" skipped: " + sync->generation_ends_.at(held->generation));
            }
            auto run = [self, held] {
                if (Px4CanvasSync* alive = self) alive->swap_held_view(*held);
            };
            if (sync->between_frames) {
                sync->between_frames(std::move(run));
            } else {
                run();
            }
        };
        undo->push({what, swap, swap});
        if (!note.empty())
            note += taken.size() + markers == 1 ? "; Undo brings it back" : "; Undo brings them back";
    }
    if (note.empty()) return;
    QUORVEL_LOG_INFO("px4", "{}", note);
    if (tell_user) tell_user(note);
}

void Px4CanvasSync::end_held_views(const std::string& why) {
    generation_ends_.push_back(why);
    ++views_generation_;
    // What they hold is of a log no longer on show: it goes now, not when their steps do.
    for (const std::weak_ptr<HeldView>& weak : held_views_)
        if (const std::shared_ptr<HeldView> held = weak.lock()) held->view = {};
    held_views_.clear();
}

Px4CanvasSync::ShownWork Px4CanvasSync::shown_work() const {
    ShownWork work;
    if (const Figure* figure = canvas_figure) {
        for (const auto& axes : figure->axes) {
            if (!axes) continue;
            for (const auto& series : axes->series())
                if (series && !series->point_edits.empty()) work.edited.emplace_back(series.get(), label_of(*series));
        }
    }
    if (data_markers != nullptr) {
        for (const DataMarker& marker : data_markers->markers()) {
            if (const Series* line = marker.series) {
                work.marked_lines.push_back(line);
            } else if (const Axes* plot = marker.axes) {
                work.marked_plots.push_back(plot);
            }
        }
    }
    return work;
}

void Px4CanvasSync::tell_work_gone(const std::string& what, const ShownWork& before) {
    // Gone is destroyed: a line or plot that lives on (the live plot another log leaves) is not.
    std::vector<std::string> edited;
    for (const auto& [line, label] : before.edited)
        if (line.get() == nullptr) edited.push_back(label);
    const auto gone = [](const auto& watched) { return watched.get() == nullptr; };
    const auto markers = static_cast<std::size_t>(std::count_if(before.marked_lines.begin(), before.marked_lines.end(), gone) +
                                                  std::count_if(before.marked_plots.begin(), before.marked_plots.end(), gone));
    if (edited.empty() && markers == 0) return;
    std::string went;
    if (!edited.empty()) went = counted(edited.size(), "edited line");
    if (markers > 0) went += (went.empty() ? "" : " and ") + counted(markers, "data marker");
    std::string note = what + "; " + went + " went with them";
    if (!edited.empty()) note += " " + named(edited);
    QUORVEL_LOG_WARN("px4", "{}", note);
    if (tell_user) tell_user(note);
}

}  // namespace quorvel::adapters::px4
