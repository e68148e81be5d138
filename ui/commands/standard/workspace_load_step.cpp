#include "ui/commands/standard/workspace_load_step.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/series.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/window_ui_context.hpp"
#include "ui/window/workspace_figures.hpp"

namespace quorvel {
namespace {

constexpr const char* kStep = "Load workspace";

// What one undo or redo of the load did, and what it skipped with why.
struct Outcome {
    std::vector<std::string> done;     // "gave back the view"
    std::vector<std::string> skipped;  // "the view: its plots no longer exist"
};

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Says what the step did, and what it skipped with why. What a load changed may lie out of
// sight (the edits of lines in other windows, markers), so a step that skipped nothing says
// what it did too.
void report(UndoManager& undo, const std::vector<Outcome>& parts, const char* verb) {
    Outcome outcome;
    for (const Outcome& part : parts) {
        outcome.done.insert(outcome.done.end(), part.done.begin(), part.done.end());
        outcome.skipped.insert(outcome.skipped.end(), part.skipped.begin(), part.skipped.end());
    }
    std::string text = "\"" + std::string(kStep) + "\"";
    if (outcome.done.empty()) {
        // Nothing done: said as every other step says it.
        if (!outcome.skipped.empty()) return undo.report_skipped(text + " skipped: its target no longer exists");
        return undo.report_done(text + " " + verb + ": nothing of it was left to change");
    }
    for (std::size_t k = 0; k < outcome.done.size(); ++k) text += (k == 0 ? " " : "; ") + outcome.done[k];
    if (outcome.skipped.empty()) return undo.report_done(text);
    for (const std::string& skipped : outcome.skipped) text += "; skipped " + skipped;
    undo.report_skipped(text);
}

void show(const ViewSnapshot& view, const char* verb, Outcome& outcome) {
    const std::size_t all = view.axes2d.size() + view.axes3d.size();
    if (all == 0) return;
    const std::size_t missing = restore_view(view);
    if (missing < all) outcome.done.push_back(std::string(verb) + " the view");
    if (missing == all)
        outcome.skipped.push_back("the view: its plots no longer exist");
    else if (missing != 0)
        outcome.skipped.push_back("the view of " + std::to_string(missing) + " of " +
                                  std::to_string(all) + " plots: they no longer exist");
}

void swap(const LoadChanges& changes, bool undoing, Outcome& outcome) {
    if (!changes.edits) return;
    const EditsSwapped swapped = changes.edits(undoing);
    if (!swapped.changed.empty())
        outcome.done.push_back(std::string(undoing ? "gave back" : "put back") + " the edits of " +
                               swapped.changed);
    if (!swapped.missing.empty())
        outcome.skipped.push_back("the edits of " + swapped.missing +
                                  (swapped.missing_count == 1 ? ": its line no longer exists"
                                                              : ": their lines no longer exist"));
}

// Whether `marker` is the one the load pinned: on its series, or, once that went, on the line
// showing its data now.
bool is_loaded(const DataMarker& marker, const LoadedMarker& loaded) {
    if (marker.point_index != loaded.point_index) return false;
    if (loaded.series != nullptr) return marker.series.is(loaded.series.get());
    const Series* series = marker.series;
    return series != nullptr && !loaded.source.empty() && series->data_source == loaded.source;
}

// The windows' markers managers, the loading window's among them.
std::vector<DataInteraction*> interactions(WindowUIContext& ui, WindowManager* manager,
                                           FigureRegistry& registry) {
    std::vector<DataInteraction*> out;
    for (const WorkspaceWindow& window : workspace_windows(manager, registry, ui))
        if (window.ui != nullptr && window.ui->data_interaction) out.push_back(window.ui->data_interaction.get());
    return out;
}

void take_markers_off(const std::vector<LoadedMarker>& markers, WindowUIContext& ui,
                      WindowManager* manager, FigureRegistry& registry, Outcome& outcome) {
    if (markers.empty()) return;
    std::size_t taken = 0;
    for (DataInteraction* interaction : interactions(ui, manager, registry)) {
        for (const LoadedMarker& loaded : markers) {
            if (loaded.pinned_by_user) continue;
            const auto& list = interaction->markers.markers();
            for (std::size_t k = 0; k < list.size(); ++k) {
                if (!is_loaded(list[k], loaded)) continue;
                interaction->markers.remove(k);
                ++taken;
                break;
            }
        }
    }
    // A marker already gone (with its line) is off as the undo wants it: nothing to say.
    if (taken != 0) outcome.done.push_back("took off " + counted(taken, "data marker", "data markers"));
}

// The series `loaded` goes on now, with its axes and figure; null when none shows its data.
struct Target {
    const Series* series = nullptr;
    const Axes* axes = nullptr;
    Figure* figure = nullptr;
};

Target target_of(const LoadedMarker& loaded, FigureRegistry& registry) {
    Target by_source;
    for (Figure* figure : registry.all_figures()) {
        if (figure == nullptr) continue;
        for (const auto& axes : figure->axes) {
            if (!axes) continue;
            for (const auto& series : axes->series()) {
                if (!series) continue;
                if (loaded.series.is(series.get())) return {series.get(), axes.get(), figure};
                if (by_source.series == nullptr && !loaded.source.empty() &&
                    series->data_source == loaded.source)
                    by_source = {series.get(), axes.get(), figure};
            }
        }
    }
    // The series itself, out of every figure (deleted), is not shown by another line.
    if (loaded.series != nullptr) return {};
    return by_source;
}

void put_markers_back(std::vector<LoadedMarker>& markers, WindowUIContext& ui,
                      WindowManager* manager, FigureRegistry& registry, Outcome& outcome) {
    if (markers.empty()) return;
    const std::vector<WorkspaceWindow> windows = workspace_windows(manager, registry, ui);
    std::size_t put = 0;
    std::size_t missed = 0;
    for (LoadedMarker& loaded : markers) {
        const Target target = target_of(loaded, registry);
        const std::size_t k =
            target.figure != nullptr ? window_showing(windows, registry.find_id(target.figure)) : windows.size();
        DataInteraction* interaction = k < windows.size() ? windows[k].ui->data_interaction.get() : nullptr;
        loaded.pinned_by_user = interaction != nullptr && target.series != nullptr && loaded.on_point &&
                                interaction->markers.find_duplicate(target.series, loaded.point_index) >= 0;
        if (loaded.pinned_by_user) continue;
        if (interaction == nullptr || !interaction->put_back_marker(target.series, loaded.point_index, target.axes,
                                                                    loaded.on_point, loaded.x, loaded.y)) {
            ++missed;
            continue;
        }
        loaded.series = target.series;
        ++put;
    }
    if (put != 0) outcome.done.push_back("put back " + counted(put, "data marker", "data markers"));
    if (missed != 0)
        outcome.skipped.push_back(counted(missed, "data marker", "data markers") +
                                  (missed == 1 ? ": its point no longer exists" : ": their points no longer exist"));
}

}  // namespace

UndoAction workspace_load_step(LoadChanges changes, WindowUIContext& ui, WindowManager* manager,
                               FigureRegistry& registry) {
    auto held = std::make_shared<LoadChanges>(std::move(changes));
    WindowUIContext* window = &ui;
    FigureRegistry* figures = &registry;
    return {kStep,
            [held, window, manager, figures] {
                // Taken back in the reverse order of the load, told in the load's order.
                Outcome view, edits, markers;
                take_markers_off(held->markers, *window, manager, *figures, markers);
                swap(*held, true, edits);
                show(held->view_before, "gave back", view);
                report(window->undo_mgr, {view, edits, markers}, "undone");
            },
            [held, window, manager, figures] {
                Outcome view, edits, markers;
                show(held->view_after, "put back", view);
                swap(*held, false, edits);
                put_markers_back(held->markers, *window, manager, *figures, markers);
                report(window->undo_mgr, {view, edits, markers}, "redone");
            }};
}

}  // namespace quorvel
