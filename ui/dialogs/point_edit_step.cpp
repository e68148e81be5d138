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

// A series the edit changed: the series itself while it lives, else what it showed.
struct Target {
    Checked<Series> series;
    std::string source;
};

void add_once(std::vector<Series*>& list, Series* series) {
    if (series != nullptr && std::find(list.begin(), list.end(), series) == list.end())
        list.push_back(series);
}

void skipped(UndoManager* undo, const std::string& what) {
    const std::string why = "\"" + what + "\" skipped: its target no longer exists";
    if (undo != nullptr)
        undo->report_skipped(why);
    else
        QUORVEL_LOG_WARN("app", "Undo record {}", why);
}

// Adds the edit to each series and then shows them, so that a formula reads every series it
// names as it was before this application.
std::size_t add_to(const std::vector<Series*>& series, const PointEdit& edit,
                   const NamedSeriesLookup& lookup) {
    std::vector<Series*> added;
    for (Series* one : series) {
        if (!source_points(*one) || holds_point_edit(one->point_edits, edit.id)) continue;
        keep_source(*one);
        one->point_edits.push_back(edit);
        added.push_back(one);
    }
    std::size_t changed = 0;
    for (Series* one : added) {
        std::string why;
        if (show_edits(*one, lookup, &why)) {
            ++changed;
            continue;
        }
        // Not applied: it does not stay as if it were.
        remove_point_edit(one->point_edits, edit.id);
        show_edits(*one, lookup);
        QUORVEL_LOG_WARN("transform", "'{}' not applied to {}: {}", edit.description,
                         one->label_text, why);
    }
    return changed;
}

}  // namespace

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

std::size_t apply_point_edit(const std::vector<Series*>& targets, const PointEdit& edit,
                             ReachableFigures reach, UndoManager* undo) {
    const NamedSeriesLookup lookup = lookup_in_figures(reach);
    auto changed = std::make_shared<std::vector<Target>>();
    std::vector<Series*> points;
    for (Series* series : targets)
        if (series != nullptr && source_points(*series)) points.push_back(series);
    const std::size_t count = add_to(points, edit, lookup);
    for (Series* series : points)
        if (holds_point_edit(series->point_edits, edit.id))
            changed->push_back({series, series->data_source});
    if (undo == nullptr || changed->empty()) return count;

    const std::string what = "Apply " + edit.description;
    undo->push({what,
                [changed, reach, lookup, undo, what, id = edit.id] {
                    std::vector<Series*> holders;
                    for (const Target& target : *changed)
                        if (Series* series = target.series;
                            series != nullptr && holds_point_edit(series->point_edits, id))
                            add_once(holders, series);
                    for (Series* series : reachable_series_where(reach, [id](const Series& s) {
                             return holds_point_edit(s.point_edits, id);
                         }))
                        add_once(holders, series);
                    if (holders.empty()) return skipped(undo, what);
                    for (Series* series : holders) {
                        remove_point_edit(series->point_edits, id);
                        show_edits(*series, lookup);
                    }
                },
                [changed, reach, lookup, undo, what, edit] {
                    std::vector<Series*> again;
                    for (const Target& target : *changed) {
                        if (Series* series = target.series) {
                            add_once(again, series);
                        } else if (!target.source.empty()) {
                            for (Series* series : reachable_series_where(reach, [&](const Series& s) {
                                     return s.data_source == target.source;
                                 }))
                                add_once(again, series);
                        }
                    }
                    if (add_to(again, edit, lookup) == 0) skipped(undo, what);
                }});
    return count;
}

std::size_t apply_point_edit_and_fit(const std::vector<Series*>& targets, const PointEdit& edit,
                                     ReachableFigures reach, UndoManager* undo,
                                     const std::vector<Axes*>& fitted) {
    if (undo != nullptr) undo->begin_group("Apply " + edit.description);
    const std::size_t changed = apply_point_edit(targets, edit, std::move(reach), undo);
    if (changed != 0) {
        // The stored limits are the view: none stored is a view fitted to the data.
        struct Before {
            Checked<Axes> axes;
            std::optional<AxisLimits> x, y;
        };
        std::vector<Before> before;
        for (Axes* axes : fitted) {
            if (axes == nullptr) continue;
            before.push_back({axes, axes->stored_xlim, axes->stored_ylim});
            axes->auto_fit();
        }
        if (undo != nullptr) {
            // An axes gone since has no view to give back: the edit's own step says what it
            // could not reach.
            undo->push({"Apply " + edit.description,
                         [before] {
                             for (const Before& view : before) {
                                 if (Axes* axes = view.axes) {
                                     axes->stored_xlim = view.x;
                                     axes->stored_ylim = view.y;
                                 }
                             }
                         },
                         [before] {
                             for (const Before& view : before)
                                 if (Axes* axes = view.axes) axes->auto_fit();
                         }});
        }
    }
    if (undo != nullptr) undo->end_group();
    return changed;
}

}  // namespace quorvel
