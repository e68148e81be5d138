#include "ui/dialogs/point_edit_step.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/lifetime.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "data/edited_series.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel {
namespace {

// A series and the place of the edit in its history.
struct Placed {
    TracedSeries line;
    std::size_t position = 0;  // past the end: the newest step
};

constexpr std::size_t newest = static_cast<std::size_t>(-1);

// One edit's step: what it was applied to, what its last undo took it off, and the lines
// holding it that its last undo left alone because they are kept out of view.
struct EditStep {
    PointEdit edit;
    std::string what;  // the step's name
    std::vector<TracedSeries> changed;
    std::vector<Placed> taken_off;
    std::vector<Checked<Series>> out_of_view;
    bool undo_skipped = false;
};

// What a step could not do, through the undo manager (which logs it), else to the log.
void report(UndoManager* undo, const std::string& why) {
    if (undo != nullptr)
        undo->report_skipped(why);
    else
        QUORVEL_LOG_WARN("app", "Undo record {}", why);
}

void skipped(UndoManager* undo, const std::string& what, const std::string& reason) {
    report(undo, "\"" + what + "\" skipped: " + reason);
}

// What a step did that would pass unseen, through the undo manager (which logs it), else to
// the log.
void tell_done(UndoManager* undo, const std::string& text) {
    if (undo != nullptr)
        undo->report_done(text);
    else
        QUORVEL_LOG_INFO("app", "{}", text);
}

std::size_t position_of(const Series& series, std::uint64_t edit_id) {
    const auto found = std::ranges::find(series.point_edits, edit_id, &PointEdit::id);
    return static_cast<std::size_t>(found - series.point_edits.begin());
}

std::string shown_name(const Series& series) {
    return series.label_text.empty() ? std::string("an unnamed series") : series.label_text;
}

struct Added {
    std::vector<Series*> changed;
    std::string refusal;  // why the first series that did not take it did not
};

// Adds the edit to each series at its place and then shows them, so that a formula reads
// every series it names as it was before this application.
Added add_to(const std::vector<Placed>& targets, const PointEdit& edit,
             const NamedSeriesLookup& lookup) {
    std::vector<Series*> added;
    for (const Placed& target : targets) {
        Series* one = target.line.series;
        if (one == nullptr || !source_points(*one) || holds_point_edit(one->point_edits, edit.id))
            continue;
        keep_source(*one);
        auto& history = one->point_edits;
        history.insert(history.begin() + static_cast<std::ptrdiff_t>(
                                             std::min(target.position, history.size())),
                       edit);
        added.push_back(one);
    }
    Added result;
    for (Series* one : added) {
        const EditsOutcome outcome = show_edits(*one, lookup);
        if (outcome.followed(edit.id)) {
            result.changed.push_back(one);
            if (!outcome.followed())
                QUORVEL_LOG_WARN("transform", "'{}' applied to {} on top of an older edit that no longer follows its data: {}",
                                 edit.description, one->label_text, outcome.why());
            continue;
        }
        // It cannot apply itself: it does not stay as if it did.
        const auto own = std::ranges::find(outcome.unfollowed, edit.id,
                                           &EditsOutcome::Unfollowed::edit_id);
        const std::string refusal =
            "'" + edit.description + "' cannot apply to " + shown_name(*one) + ": " + own->reason;
        take_off_edit(*one, edit.id, lookup);
        QUORVEL_LOG_WARN("transform", "{}", refusal);
        if (result.refusal.empty()) result.refusal = refusal;
    }
    return result;
}

// The series of `list` still kept out of view with the edit, by name; empty when none is.
std::string names_out_of_view(const std::vector<Checked<Series>>& list, std::uint64_t edit_id,
                              std::size_t& count) {
    std::string names;
    count = 0;
    for (const Series* series : list) {
        if (series == nullptr || !series->kept_out || !holds_point_edit(series->point_edits, edit_id))
            continue;
        names += (names.empty() ? "" : ", ") + shown_name(*series);
        ++count;
    }
    return names;
}

// Tells what a step did when it left lines out of view alone: all of it skipped, or done on
// `done` (names) and skipped on the others. False when it left no such line.
bool report_out_of_view(UndoManager* undo, const EditStep& step, const char* verb,
                        const std::string& done) {
    std::size_t count = 0;
    const std::string out = names_out_of_view(step.out_of_view, step.edit.id, count);
    if (out.empty()) return false;
    if (done.empty())
        skipped(undo, step.what, out + (count == 1 ? " stays deleted" : " stay deleted"));
    else
        report(undo, "\"" + step.what + "\" " + verb + " on " + done + "; skipped " + out +
                         (count == 1 ? ": it stays deleted" : ": they stay deleted"));
    return true;
}

std::string names_of(const std::vector<Series*>& list) {
    return shown_names(std::vector<const Series*>(list.begin(), list.end()), list.size());
}

// Takes the edit off every series holding it, wherever its line went among `reach`'s figures.
// A line kept out of view (deleted, and kept by a delete whose undo did not give it back) is
// left as it is: taking its edit off would be a change nobody sees. The step says what it
// skipped.
void undo_edit(EditStep& step, const ReachableFigures& reach, const NamedSeriesLookup& lookup,
               UndoManager* undo) {
    const std::uint64_t id = step.edit.id;
    std::vector<Series*> holders = reachable_series_where(
        reach, [id](const Series& s) { return holds_point_edit(s.point_edits, id); });
    step.out_of_view.clear();
    for (const TracedSeries& traced : step.changed) {
        Series* series = traced.series;
        if (series == nullptr || !holds_point_edit(series->point_edits, id) ||
            std::ranges::find(holders, series) != holders.end())
            continue;
        if (series->kept_out)
            step.out_of_view.push_back(series);
        else
            holders.push_back(series);
    }
    step.taken_off.clear();
    step.undo_skipped = holders.empty();
    if (holders.empty() && step.out_of_view.empty())
        return skipped(undo, step.what, "its target no longer exists");
    // The lines the step changed that went with their figure since are reached where they
    // were drawn afresh, which the user is told.
    std::vector<const Series*> afresh;
    for (const Series* series : holders)
        if (std::ranges::any_of(step.changed, [&](const TracedSeries& t) { return t.drawn_afresh_as(*series); }))
            afresh.push_back(series);
    for (Series* series : holders) {
        step.taken_off.push_back({TracedSeries(series), position_of(*series, id)});
        take_off_edit(*series, id, lookup);
    }
    report_out_of_view(undo, step, "undone", names_of(holders));
    if (!afresh.empty())
        tell_done(undo, "\"" + step.what + "\" undone on " + shown_names(afresh) + ", drawn afresh since the step");
}

void redo_edit(EditStep& step, const ReachableFigures& reach, const NamedSeriesLookup& lookup,
               UndoManager* undo) {
    if (step.undo_skipped) {
        if (!report_out_of_view(undo, step, "redone", {}))
            skipped(undo, step.what, "its undo found nothing to take it off");
        return;
    }
    // A line the undo reached that went with its figure since is the one drawn afresh with its
    // history, as the undo would find it.
    std::vector<Placed> targets = step.taken_off;
    std::vector<const Series*> afresh;
    for (Placed& target : targets) {
        if (target.line.series != nullptr) continue;
        if (Series* now = find_drawn_afresh(target.line, reach).series) {
            target.line = TracedSeries(now);
            afresh.push_back(now);
        }
    }
    const Added added = add_to(targets, step.edit, lookup);
    if (added.changed.empty())
        return skipped(undo, step.what,
                       added.refusal.empty() ? "its target no longer exists" : added.refusal);
    step.changed.clear();
    for (Series* series : added.changed) step.changed.emplace_back(series);
    for (const Checked<Series>& series : step.out_of_view) step.changed.emplace_back(series.get());
    report_out_of_view(undo, step, "redone", names_of(added.changed));
    std::erase_if(afresh, [&](const Series* s) { return std::ranges::find(added.changed, s) == added.changed.end(); });
    if (!afresh.empty())
        tell_done(undo, "\"" + step.what + "\" redone on " + shown_names(afresh) + ", drawn afresh since its undo");
}

}  // namespace

TracedSeries::TracedSeries(Series* traced) : series(traced) {
    if (traced != nullptr) history = traced->history_handoff.place();
}

bool TracedSeries::drawn_afresh_as(const Series& other) const {
    if (series != nullptr) return false;  // it lives: it is itself
    const std::shared_ptr<KeptHistory> place = history.lock();
    return place != nullptr && !other.kept_out && other.history_handoff.place() == place;
}

SeriesPlace find_drawn_afresh(const TracedSeries& traced, const ReachableFigures& reach) {
    if (traced.series != nullptr || traced.history.expired() || !reach) return {};
    for (Figure* figure : reach()) {
        if (figure == nullptr) continue;
        for (const auto& axes : figure->axes) {
            if (!axes) continue;
            for (const auto& series : axes->series())
                if (series && traced.drawn_afresh_as(*series)) return {figure, axes.get(), series.get()};
        }
    }
    return {};
}

std::string shown_names(const std::vector<const Series*>& list, std::size_t most) {
    std::string names;
    for (std::size_t k = 0; k < list.size() && k < most; ++k) names += (k == 0 ? "" : ", ") + shown_name(*list[k]);
    if (list.size() > most) names += " and " + std::to_string(list.size() - most) + " more";
    return names;
}

ReachableFigures figure_alone(Figure& figure) {
    return [own = Checked<Figure>(&figure)] { return std::vector<Figure*>{own.get()}; };
}

std::vector<Series*> reachable_series_where(const ReachableFigures& reach,
                                            const std::function<bool(const Series&)>& keep) {
    std::vector<Series*> found;
    if (!reach) return found;
    for (Figure* figure : reach()) {
        if (figure == nullptr) continue;
        for (const auto& axes : figure->axes) {
            if (!axes) continue;
            for (const auto& series : axes->series())
                if (series && keep(*series)) found.push_back(series.get());
        }
    }
    return found;
}

std::string point_edit_step_name(const PointEdit& edit) {
    if (edit.kind == PointEdit::Kind::Value) return edit.description;
    return "Apply " + edit.description;
}

EditApplied apply_point_edit(const std::vector<Series*>& targets, const PointEdit& edit,
                             ReachableFigures reach, UndoManager* undo) {
    const NamedSeriesLookup lookup = lookup_in_figures(reach);
    std::vector<Placed> points;
    for (Series* series : targets)
        if (series != nullptr && source_points(*series)) points.push_back({TracedSeries(series), newest});
    if (points.empty()) return {0, "the chosen series hold no line or scatter points"};
    const Added added = add_to(points, edit, lookup);
    if (added.changed.empty()) return {0, added.refusal};
    if (undo == nullptr) return {added.changed.size(), {}};

    auto step = std::make_shared<EditStep>();
    step->edit = edit;
    step->what = point_edit_step_name(edit);
    for (Series* series : added.changed) step->changed.emplace_back(series);
    undo->push({step->what, [step, reach, lookup, undo] { undo_edit(*step, reach, lookup, undo); },
                [step, reach, lookup, undo] { redo_edit(*step, reach, lookup, undo); }});
    return {added.changed.size(), {}};
}

namespace {

// What an axes shows: stored limits (none stored is a view fitted to the data) and whether a
// streaming window follows.
struct AxesView {
    std::optional<AxisLimits> x;
    std::optional<AxisLimits> y;
    bool follow = false;

    static AxesView of(const Axes& axes) { return {axes.stored_xlim, axes.stored_ylim, axes.follow}; }
    bool operator==(const AxesView&) const = default;
};

struct FittedAxes {
    Checked<Axes> axes;
    AxesView before;
    AxesView after;
};

}  // namespace

EditApplied apply_point_edit_and_fit(const std::vector<Series*>& targets, const PointEdit& edit,
                                     ReachableFigures reach, UndoManager* undo,
                                     const std::vector<Axes*>& fitted) {
    const std::string what = point_edit_step_name(edit);
    if (undo != nullptr) undo->begin_group(what);
    const EditApplied applied = apply_point_edit(targets, edit, std::move(reach), undo);
    if (applied.changed != 0) {
        auto views = std::make_shared<std::vector<FittedAxes>>();
        for (Axes* axes : fitted) {
            if (axes == nullptr) continue;
            const AxesView before = AxesView::of(*axes);
            axes->auto_fit();
            views->push_back({axes, before, AxesView::of(*axes)});
        }
        if (undo != nullptr) {
            // A view the user set since (a zoom, a pause) is the user's: the step leaves it.
            // An axes gone since has no view to give back: the edit's own step says what it
            // could not reach.
            undo->push({what,
                        [views] {
                            for (FittedAxes& view : *views) {
                                Axes* axes = view.axes;
                                if (axes == nullptr || AxesView::of(*axes) != view.after) continue;
                                axes->stored_xlim = view.before.x;
                                axes->stored_ylim = view.before.y;
                            }
                        },
                        [views] {
                            for (FittedAxes& view : *views) {
                                Axes* axes = view.axes;
                                if (axes == nullptr || AxesView::of(*axes) != view.before) continue;
                                axes->auto_fit();
                                view.after = AxesView::of(*axes);
                            }
                        }});
        }
    }
    if (undo != nullptr) undo->end_group();
    return applied;
}

}  // namespace quorvel
