// The series selection and the series clipboard.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "core/series.hpp"
#include "data/series_clipboard.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/commands/standard/named_series_gone.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// A pasted series joins an axes only while it holds fewer than this.
constexpr std::size_t paste_series_limit = 200;

// Null when the window has no integration or it is not initialized yet. The commands then return
// an empty result without acting.
ImGuiIntegration* ready_integration(const CommandScope& scope) {
    ImGuiIntegration* imgui = scope.ui().imgui.get();
    return imgui != nullptr && imgui->is_initialized() ? imgui : nullptr;
}

// The figure manager's active figure, else the current-figure slot.
Figure* target_figure(const CommandScope& scope) {
    // Falls back to the current-figure slot when there is no figure manager or it has no active
    // figure.
    if (scope.figures != nullptr) {
        if (Figure* figure = scope.figures->active_figure()) return figure;
    }
    return scope.current_figure();
}

// A series action that does nothing says so where the user looks, in the status bar, and
// to whoever ran it: it never passes for done.
CommandResult refused(ImGuiIntegration& imgui, std::string reason) {
    imgui.show_status_note(reason, false);
    return CommandResult::failed(std::move(reason));
}

AxesBase* entry_axes(const ui::SelectedSeries& entry) {
    // When both pointers are set, the typed axes wins over axes_base.
    return entry.axes != nullptr ? static_cast<AxesBase*>(entry.axes) : entry.axes_base;
}

// The selected series of the figure the window shows. A series picked on a figure shown
// before stays selected there, but a key pressed over another figure never acts on it unseen.
std::vector<ui::SelectedSeries> shown_selection(const CommandScope& scope,
                                                const ui::SelectionContext& selection) {
    Figure* figure = target_figure(scope);
    // An Axes selection, or no figure, gives an empty list.
    if (figure == nullptr || selection.kind != ui::SelectionKind::Series) return {};
    return selection.on_figure(*figure);
}

// Copies or cuts `entries` to the clipboard: one series, or several in selection order.
void store_selection(const std::vector<ui::SelectedSeries>& entries, SeriesClipboard& clipboard,
                     bool cut) {
    // A single entry goes through copy or cut. Two or more go through the multi variants in
    // selection order.
    if (entries.size() == 1) {
        if (cut) {
            clipboard.cut(*entries.front().series);
        } else {
            clipboard.copy(*entries.front().series);
        }
        return;
    }
    std::vector<const Series*> series;
    for (const ui::SelectedSeries& entry : entries) series.push_back(entry.series);
    if (cut) {
        clipboard.cut_multi(series);
    } else {
        clipboard.copy_multi(series);
    }
}

// Where a paste goes: the selected axes of this figure, else its first 3D axes, else its
// first 2D axes.
AxesBase* paste_target(const ui::SelectionContext& selection, Figure& figure) {
    // A series selection counts too, so a paste lands in the axes of the selected series, but only
    // when the selection is on this figure.
    const bool axes_selected =
        selection.kind == ui::SelectionKind::Axes || selection.kind == ui::SelectionKind::Series;
    if (axes_selected && selection.figure == &figure) {
        // axes_base is tried before axes here, the reverse of entry_axes.
        if (selection.axes_base != nullptr) return selection.axes_base;
        if (selection.axes != nullptr) return selection.axes;
    }
    // Without a usable selection: the front of all_axes, else the front of axes, else null when
    // the figure has neither.
    if (!figure.all_axes.empty()) return figure.all_axes.front().get();
    if (!figure.axes.empty()) return figure.axes.front().get();
    return nullptr;
}

}  // namespace

CommandBody series_cycle_selection_command(const CommandScope& scope) {
    // The scope is captured by value, so each run looks up the figure and integration afresh.
    return [scope]() -> CommandResult {
        Figure* figure = target_figure(scope);
        if (figure == nullptr) return no_current_figure();
        ImGuiIntegration* imgui = ready_integration(scope);
        if (imgui == nullptr) return {};
        // The first axes holding any series takes the selection. Later axes are never reached.
        for (std::size_t i = 0; i < figure->axes.size(); ++i) {
            Axes* axes = figure->axes[i].get();
            if (axes == nullptr || axes->series().empty()) continue;
            const ui::SelectionContext& selection = imgui->selection;
            std::size_t next = 0;
            if (selection.kind == ui::SelectionKind::Series && selection.axes == axes &&
                selection.series_index >= 0) {
                // The selection moves to the next series and wraps: with 3 series and index 2
                // selected, next is (2 + 1) % 3 = 0. A selection in another axes starts at index
                // 0.
                next = (static_cast<std::size_t>(selection.series_index) + 1) % axes->series().size();
            }
            imgui->select_series(figure, axes, static_cast<int>(i), axes->series()[next].get(),
                                 static_cast<int>(next));
            imgui->inspector_section = 1;
            return {};
        }
        // Reached only when every axes is null or empty.
        return CommandResult::failed("Nothing to select: the figure has no series");
    };
}

CommandBody series_copy_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        ImGuiIntegration* imgui = ready_integration(scope);
        if (imgui == nullptr) return {};
        const std::vector<ui::SelectedSeries> entries = shown_selection(scope, imgui->selection);
        // An empty selection or a missing clipboard is refused, in the status bar and to the
        // caller.
        if (entries.empty() || imgui->series_clipboard == nullptr) {
            QUORVEL_LOG_DEBUG("clipboard", "series.copy: no series selected or no clipboard");
            return refused(*imgui, "Nothing copied: no series is selected");
        }
        QUORVEL_LOG_INFO("clipboard", "series.copy: copying {} series", entries.size());
        store_selection(entries, *imgui->series_clipboard, false);
        return {};
    };
}

CommandBody series_cut_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        ImGuiIntegration* imgui = ready_integration(scope);
        if (imgui == nullptr) return {};
        const std::vector<ui::SelectedSeries> entries = shown_selection(scope, imgui->selection);
        if (imgui->series_clipboard == nullptr || entries.empty())
            return refused(*imgui, "Nothing cut: no series is selected");
        // The clipboard is filled before the removals are queued.
        store_selection(entries, *imgui->series_clipboard, true);
        std::vector<const Series*> leaving;
        for (const ui::SelectedSeries& entry : entries) {
            AxesBase* axes = entry_axes(entry);
            // Entries without a series or axes are neither removed nor told about.
            if (entry.series == nullptr || axes == nullptr) continue;
            leaving.push_back(entry.series);
            // Removal is only queued here, so the series are still alive when tell_formulas_losing
            // reads them, as it requires.
            imgui->pending_series_removals.emplace_back(axes, entry.series);
        }
        tell_formulas_losing(leaving, [imgui] { return imgui->reachable_figures(); }, imgui);
        // Cleared so the selection does not point at series that are queued to go.
        imgui->selection.clear();
        return {};
    };
}

CommandBody series_paste_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        ImGuiIntegration* imgui = ready_integration(scope);
        if (imgui == nullptr) return {};
        SeriesClipboard* clipboard = imgui->series_clipboard;
        if (clipboard == nullptr || !clipboard->has_data()) {
            QUORVEL_LOG_DEBUG("clipboard", "series.paste: no clipboard or no data");
            return refused(*imgui, "Nothing to paste: copy or cut a series first");
        }
        Figure* figure = target_figure(scope);
        if (figure == nullptr) {
            QUORVEL_LOG_DEBUG("clipboard", "series.paste: no active figure");
            return refused(*imgui, "Nothing pasted: no figure is shown");
        }
        AxesBase* target = paste_target(imgui->selection, *figure);
        if (target == nullptr) {
            QUORVEL_LOG_DEBUG("clipboard", "series.paste: the figure has no axes");
            return refused(*imgui, "Nothing pasted: the figure has no plot");
        }
        // The check is on the count before the paste: at 199 series a paste goes ahead whatever it
        // holds, and at 200 it is refused.
        if (target->series().size() >= paste_series_limit) {
            QUORVEL_LOG_WARN("clipboard", "series.paste: axes already has {} series (max {})",
                             target->series().size(), paste_series_limit);
            return refused(*imgui, "Nothing pasted: the plot already has " +
                                       std::to_string(target->series().size()) +
                                       " series (at most " + std::to_string(paste_series_limit) +
                                       ")");
        }
        const std::vector<Series*> pasted = clipboard->paste_all(*target);
        std::vector<DeletedSeries> record;
        // Each pasted series is recorded with its figure and axes, so the whole paste is one undo
        // step.
        for (Series* series : pasted) record.push_back(DeletedSeries::of(figure, *target, *series));
        push_paste_series(scope.undo(), imgui, std::move(record));
        QUORVEL_LOG_INFO("clipboard", "series.paste: pasted {} series", pasted.size());
        return {};
    };
}

CommandBody series_delete_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        ImGuiIntegration* imgui = ready_integration(scope);
        if (imgui == nullptr) return {};
        const std::vector<ui::SelectedSeries> entries = shown_selection(scope, imgui->selection);
        // Refused without a status note, unlike copy, cut and paste.
        if (entries.empty()) return CommandResult::failed("Nothing deleted: no series is selected");
        // Not null here, because shown_selection returns nothing without a figure.
        Figure* figure = target_figure(scope);
        std::vector<DeletedSeries> deleted;
        for (const ui::SelectedSeries& entry : entries) {
            AxesBase* axes = entry_axes(entry);
            if (entry.series == nullptr || axes == nullptr) continue;
            deleted.push_back(DeletedSeries::of(figure, *axes, *entry.series));
        }
        // Cleared before the delete, so the selection never names a removed series.
        imgui->selection.clear();
        delete_series(&scope.undo(), imgui, std::move(deleted));
        return {};
    };
}

CommandBody series_deselect_command(const CommandScope& scope) {
    return [scope] {
        if (ImGuiIntegration* imgui = ready_integration(scope)) imgui->deselect_series();
    };
}

}  // namespace quorvel
