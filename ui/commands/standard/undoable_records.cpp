// Undo records of the series, panel, crosshair and theme commands.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/standard/named_series_gone.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// One series a delete or paste step moves out of its figure and back: kept whole while out.
struct MovedSeries {
    DeletedSeries where;
    std::unique_ptr<Series> held;  // while out, unless its figure's home took it back
    // Why its figure's home did not take it back at the last undo (what it showed is shown
    // again by another series); it stays out, and the redo has nothing to take.
    std::string refused;
    // The series as the last put-back left it: once it went with its figure, the one drawn
    // afresh with its history is the one to take out again.
    TracedSeries back;
};

using MovedList = std::vector<MovedSeries>;

// The entry keeps the series while it is out of its figure, marked as such.
void hold(MovedSeries& entry, std::unique_ptr<Series> series) {
    entry.held = std::move(series);
    if (entry.held) entry.held->kept_out = true;
}

// Where a series of the step comes back through: its figure's home while the figure has one,
// else the home it left by while that home's owner lives (its figure gone, or no longer the
// owner's). Null: back to its axes.
const Figure::SeriesHome* home_of(const MovedSeries& entry) {
    const Figure* figure = entry.where.figure;
    if (figure != nullptr && figure->series_home.take_back) return &figure->series_home;
    const Figure::SeriesHome& left_by = entry.where.home;
    if (left_by.take_back && !left_by.owner.expired()) return &left_by;
    return nullptr;
}

// Where the series sits now among the figure's axes (a view may have moved its line to a
// new row): its axes first.
bool find_series(const MovedSeries& entry, AxesBase*& axes, std::size_t& index) {
    const Series* series = entry.where.series;
    const auto in = [&](AxesBase* candidate) {
        if (candidate == nullptr) return false;
        const auto& list = candidate->series();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() != series) continue;
            axes = candidate;
            index = i;
            return true;
        }
        return false;
    };
    if (in(entry.where.axes)) return true;
    Figure* figure = entry.where.figure;
    if (figure == nullptr) return false;
    for (const auto& slot : figure->axes)
        if (in(slot.get())) return true;
    for (const auto& slot : figure->all_axes)
        if (in(slot.get())) return true;
    return false;
}

// A series put back that went with its figure since is the one drawn afresh with its history
// among `reach`'s figures: its entry takes that one, where it sits. Returns those so found.
std::vector<const Series*> reach_drawn_afresh(MovedList& moved, const ReachableFigures& reach) {
    std::vector<const Series*> afresh;
    for (MovedSeries& entry : moved) {
        if (entry.held || entry.where.series != nullptr) continue;
        if (const SeriesPlace now = find_drawn_afresh(entry.back, reach); now.series != nullptr) {
            entry.where = DeletedSeries::of(now.figure, *now.axes, *now.series);
            entry.back = TracedSeries(now.series);
            afresh.push_back(now.series);
        }
    }
    return afresh;
}

// Takes each series out, kept in its entry (through the removal queue with an interface, as
// it may be drawn this frame); returns how many it found. Places are noted before any leaves.
std::size_t take_out(const std::shared_ptr<MovedList>& moved, ImGuiIntegration* imgui) {
    std::size_t found = 0;
    std::vector<std::size_t> present;
    for (std::size_t k = 0; k < moved->size(); ++k) {
        MovedSeries& entry = (*moved)[k];
        if (entry.held || entry.where.series == nullptr) continue;
        AxesBase* axes = nullptr;
        std::size_t index = 0;
        if (find_series(entry, axes, index)) {
            entry.where.axes = axes;
            entry.where.position = index;
            present.push_back(k);
            continue;
        }
        // Given to its home and not placed yet.
        if (const Figure::SeriesHome* home = home_of(entry); home != nullptr && home->give_up) {
            if (std::unique_ptr<Series> back = home->give_up(entry.where.series)) {
                hold(entry, std::move(back));
                ++found;
            }
        }
    }
    // The back of each axes first, so that the places noted stay right.
    std::ranges::sort(present, std::greater<>(), [&](std::size_t k) { return (*moved)[k].where.position; });
    for (const std::size_t k : present) {
        MovedSeries& entry = (*moved)[k];
        ++found;
        if (imgui == nullptr) {
            hold(entry, entry.where.axes->take_series(entry.where.position));
            continue;
        }
        imgui->pending_series_removals.push_back(
            {entry.where.axes, entry.where.series,
             [moved, k](std::unique_ptr<Series> series) { hold((*moved)[k], std::move(series)); }});
    }
    return found;
}

// What putting the series back did: how many went back, and why its figure's home refused
// those it did not take.
struct PutBack {
    std::size_t found = 0;
    std::vector<std::string> refusals;
};

// Puts each series back in its place, front places first. Those its figure's home took once
// the figure had gone or was no longer the home's (the plots drawn afresh) are named in `afresh`.
PutBack put_back(MovedList& moved, ImGuiIntegration* imgui, std::vector<const Series*>* afresh = nullptr) {
    std::vector<MovedSeries*> order;
    for (MovedSeries& entry : moved) order.push_back(&entry);
    std::ranges::stable_sort(order, {}, [](const MovedSeries* entry) { return entry->where.position; });
    PutBack done;
    for (MovedSeries* entry : order) {
        entry->refused.clear();
        if (!entry->held) {
            // Its removal still waits for the frame's end: it never left.
            if (imgui == nullptr || entry->where.series == nullptr) continue;
            done.found += std::erase_if(imgui->pending_series_removals, [&](const auto& removal) {
                return removal.series.is(entry->where.series.get());
            }) > 0;
            continue;
        }
        entry->held->kept_out = false;
        if (const Figure::SeriesHome* home = home_of(*entry)) {
            using Answer = Figure::SeriesReturn::Answer;
            const Figure::SeriesReturn back = home->take_back(entry->held, entry->where.position);
            if (back.answer == Answer::Taken) {
                ++done.found;
                entry->back = TracedSeries(entry->where.series.get());
                if (afresh != nullptr && home == &entry->where.home) afresh->push_back(entry->where.series);
                continue;
            }
            if (back.answer == Answer::Refused) {
                // Beside the series that shows it again it would show one thing twice.
                entry->refused = back.refusal;
                done.refusals.push_back(back.refusal);
                entry->held->kept_out = true;
                continue;
            }
        }
        if (AxesBase* axes = entry->where.axes) {
            entry->back = TracedSeries(entry->held.get());
            axes->insert_series(entry->where.position, std::move(entry->held));
            ++done.found;
        } else {
            entry->held->kept_out = true;  // nowhere to go: still kept here
        }
    }
    return done;
}

std::vector<const Series*> series_of(const std::vector<DeletedSeries>& deleted) {
    std::vector<const Series*> series;
    for (const DeletedSeries& one : deleted)
        if (one.series != nullptr) series.push_back(one.series);
    return series;
}

// The series of the step that are not held out: in their figures, or given to their figure's
// home to be placed.
std::vector<const Series*> given_back(const MovedList& moved) {
    std::vector<const Series*> series;
    for (const MovedSeries& entry : moved)
        if (!entry.held && entry.where.series != nullptr) series.push_back(entry.where.series);
    return series;
}

// The figures whose formulas may name the series: the window's, else the series' own.
ReachableFigures reach_of(ImGuiIntegration* imgui, const std::vector<DeletedSeries>& deleted) {
    if (imgui != nullptr) return [imgui] { return imgui->reachable_figures(); };
    std::vector<Checked<Figure>> figures;
    for (const DeletedSeries& one : deleted)
        if (std::ranges::none_of(figures, [&](const Checked<Figure>& f) { return f.is(one.figure.get()); }))
            figures.push_back(one.figure);
    return [figures] {
        std::vector<Figure*> alive;
        for (const Checked<Figure>& figure : figures)
            if (Figure* f = figure) alive.push_back(f);
        return alive;
    };
}

std::shared_ptr<MovedList> moved_list(std::vector<DeletedSeries> series) {
    auto moved = std::make_shared<MovedList>();
    for (DeletedSeries& where : series) moved->push_back({std::move(where), nullptr, {}, {}});
    return moved;
}

void report_missing(UndoManager& undo, const char* what, std::size_t found, std::size_t all) {
    if (found == 0) {
        undo.report_skipped("\"" + std::string(what) + "\" skipped: its target no longer exists");
    } else if (found != all) {
        QUORVEL_LOG_WARN("app", "\"{}\": {} of {} series not found, their figure no longer holds them",
                         what, all - found, all);
    }
}

// A series refused is not put back, and the step says why, also when others went back.
void report_put_back(UndoManager& undo, const char* what, const PutBack& done, std::size_t all) {
    if (done.refusals.empty()) return report_missing(undo, what, done.found, all);
    std::string why;
    for (const std::string& refusal : done.refusals) why += (why.empty() ? "" : "; ") + refusal;
    const std::string step = "\"" + std::string(what) + "\"";
    undo.report_skipped(done.found == 0 ? step + " skipped: " + why
                                        : step + " gave back " + std::to_string(done.found) + " of " +
                                              std::to_string(all) + " series: " + why);
}

// Taking out again after a put-back that its figure's home refused: those series never came
// back, so there is nothing of them to take, and `nothing_back` says so when that is all.
void report_taken_out(UndoManager& undo, const char* what, const char* nothing_back, const MovedList& moved,
                      std::size_t found) {
    const auto still_out = static_cast<std::size_t>(
        std::ranges::count_if(moved, [](const MovedSeries& entry) { return !entry.refused.empty(); }));
    if (found == 0 && still_out != 0 && still_out == moved.size()) {
        undo.report_skipped("\"" + std::string(what) + "\" skipped: " + nothing_back);
        return;
    }
    report_missing(undo, what, found == 0 ? 0 : found + still_out, moved.size());
}

}  // namespace

DeletedSeries DeletedSeries::of(Figure* figure, AxesBase& axes, Series& series) {
    std::size_t position = 0;
    while (position < axes.series().size() && axes.series()[position].get() != &series) ++position;
    return {figure, &axes, &series, position, figure != nullptr ? figure->series_home : Figure::SeriesHome{}};
}

void delete_series(UndoManager* undo, ImGuiIntegration* imgui, std::vector<DeletedSeries> deleted) {
    if (deleted.empty()) return;
    const ReachableFigures reach = reach_of(imgui, deleted);
    // Told while the series still live, and before the frame's end takes them out: at once.
    FormulasTold told = tell_formulas_losing(series_of(deleted), reach, imgui);
    if (undo == nullptr) {
        for (const DeletedSeries& one : deleted) {
            AxesBase* axes = one.axes;
            if (axes == nullptr || one.series == nullptr) continue;
            if (imgui != nullptr) {
                imgui->pending_series_removals.push_back({axes, one.series, {}});
                continue;
            }
            MovedSeries entry{one, nullptr, {}, {}};
            std::size_t index = 0;
            if (find_series(entry, axes, index)) axes->remove_series(index);
        }
        return;
    }
    const std::shared_ptr<MovedList> moved = moved_list(std::move(deleted));
    take_out(moved, imgui);
    auto notice = std::make_shared<FormulasTold>(std::move(told));
    undo->push(UndoAction{
        "Delete series",
        [moved, imgui, undo, reach, notice] {
            std::vector<const Series*> afresh;
            const PutBack done = put_back(*moved, imgui, &afresh);
            report_put_back(*undo, "Delete series", done, moved->size());
            if (!afresh.empty())
                undo->report_done("\"Delete series\" undone: " + shown_names(afresh) +
                                  (afresh.size() == 1 ? " goes" : " go") +
                                  " back into the plots drawn afresh since the step");
            follow_formulas_again(given_back(*moved), reach, imgui, *notice);
        },
        [moved, imgui, undo, reach, notice] {
            // Found before the formulas naming them are told.
            const std::vector<const Series*> afresh = reach_drawn_afresh(*moved, reach);
            *notice = tell_formulas_losing(given_back(*moved), reach, imgui);
            report_taken_out(*undo, "Delete series", "its undo gave nothing back", *moved,
                             take_out(moved, imgui));
            if (!afresh.empty())
                undo->report_done("\"Delete series\" redone on " + shown_names(afresh) +
                                  ", drawn afresh since its undo");
        }});
}

void push_paste_series(UndoManager& undo, ImGuiIntegration* imgui, std::vector<DeletedSeries> pasted) {
    if (pasted.empty()) return;
    const std::shared_ptr<MovedList> moved = moved_list(std::move(pasted));
    undo.push(UndoAction{
        "Paste series",
        [moved, imgui, undo = &undo] { report_taken_out(*undo, "Paste series", "its redo put nothing back", *moved,
                                                take_out(moved, imgui)); },
        [moved, imgui, undo = &undo] { report_put_back(*undo, "Paste series", put_back(*moved, imgui), moved->size()); }});
}

void apply_layout_flags(WindowUIContext& ui, const LayoutFlags& flags) {
    if (ui.imgui == nullptr) return;
    LayoutManager& layout = ui.imgui->layout_manager();
    if (flags.inspector_visible) layout.set_inspector_visible(*flags.inspector_visible);
    if (flags.nav_rail_expanded) layout.set_nav_rail_expanded(*flags.nav_rail_expanded);
}

void push_layout_change(UndoManager& undo, WindowUIContext& ui, const std::string& description,
                        LayoutFlags before, LayoutFlags after) {
    undo.push(UndoAction{description, [ui = &ui, before] { apply_layout_flags(*ui, before); },
                         [ui = &ui, after] { apply_layout_flags(*ui, after); }});
}

void push_crosshair_change(UndoManager& undo, WindowUIContext& ui, bool before, bool after) {
    auto apply = [ui = &ui](bool enabled) {
        if (ui->data_interaction != nullptr) ui->data_interaction->crosshair.enabled = enabled;
    };
    undo.push(UndoAction{after ? "Show crosshair" : "Hide crosshair",
                         [apply, before] { apply(before); }, [apply, after] { apply(after); }});
}

void push_theme_change(UndoManager& undo, const std::string& description, std::string previous,
                       std::string target) {
    auto apply = [](const std::string& name) {
        ui::ThemeManager& themes = ui::ThemeManager::instance();
        themes.set_theme(name);
        themes.apply_to_imgui();
    };
    undo.push(UndoAction{description, [apply, previous = std::move(previous)] { apply(previous); },
                         [apply, target = std::move(target)] { apply(target); }});
}

}  // namespace quorvel
