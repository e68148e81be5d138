// Series selection operations of ImGuiIntegration: clicks on the plot, rectangle selection,
// the context menu and the standard commands all select through these, so the selection
// stays consistent (kind Series with a primary among its entries, or cleared).
#include <algorithm>
#include <string>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/logger.hpp"
#include "core/series.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {
namespace {

// The static empty string keeps the returned reference valid for a null series.
const std::string& label_of(const Series* series) {
    static const std::string none;
    return series != nullptr ? series->label_text : none;
}

// Makes `series` the one selected series, its primary.
void select_only(ui::SelectionContext& selection, Figure* figure, Axes* axes, int axes_index,
                 Series* series, int series_index) {
    // The list is emptied first, so this entry ends up the only one as well as the primary.
    selection.selected_series.clear();
    selection.kind = ui::SelectionKind::Series;
    selection.figure = figure;
    // The same pointer fills both the axes-base and 2D-axes fields of the entry.
    const ui::SelectedSeries entry{series, axes, axes, axes_index, series_index};
    selection.make_primary(entry);
    selection.selected_series.push_back(entry);
}

}  // namespace

void ImGuiIntegration::add_series_to_selection(Figure* figure, Axes* axes, AxesBase* axes_base,
                                               int axes_index, Series* series,
                                               int series_index) {
    if (series == nullptr) return;
    // A series already in a series selection leaves both the list and the primary as they are.
    if (selection.kind == ui::SelectionKind::Series && selection.contains(series)) return;
    // Coming from another selection kind, the old primary fields and list are reset before the
    // first series goes in.
    if (selection.kind != ui::SelectionKind::Series) {
        selection.axes = nullptr;
        selection.axes_base = nullptr;
        selection.series = nullptr;
        selection.axes_index = -1;
        selection.series_index = -1;
        selection.selected_series.clear();
        selection.kind = ui::SelectionKind::Series;
        selection.figure = figure;
    }
    const ui::SelectedSeries entry{series, axes_base, axes, axes_index, series_index};
    selection.selected_series.push_back(entry);
    // Each add overwrites the figure, so when entries come from several figures the last one added
    // wins.
    selection.figure = figure;
    // Each added entry becomes the primary, so after adding A and then B, B is primary.
    selection.make_primary(entry);
}

void ImGuiIntegration::select_series(Figure* figure, Axes* axes, int axes_index, Series* series,
                                     int series_index) {
    // A series selection always names its series: the inspector's series page reads it.
    if (series == nullptr) return;
    // Shift only counts while this integration's own ImGui context is current; otherwise the click
    // selects plainly.
    if (initialized_ && ImGui::GetCurrentContext() == imgui_context_ &&
        imgui_context_ != nullptr && ImGui::GetIO().KeyShift) {
        toggle_series_in_selection(figure, axes, axes, axes_index, series, series_index);
        return;
    }
    // Clicking the series held as `selection.series` clears the whole selection, other entries
    // included.
    if (selection.kind == ui::SelectionKind::Series && selection.series == series) {
        selection.clear();
        QUORVEL_LOG_INFO("ui", "Series deselected");
        return;
    }
    select_only(selection, figure, axes, axes_index, series, series_index);
    inspector_section = 1;
    QUORVEL_LOG_INFO("ui", "Series selected from canvas: {}", label_of(series));
}

void ImGuiIntegration::toggle_series_in_selection(Figure* figure, Axes* axes,
                                                  AxesBase* axes_base, int axes_index,
                                                  Series* series, int series_index) {
    if (series != nullptr) {
        auto& list = selection.selected_series;
        const auto found = std::find_if(list.begin(), list.end(), [&](const ui::SelectedSeries& e) {
            return e.series == series;
        });
        // The lookup runs even when the kind is not Series; the add then resets that stale list.
        if (selection.kind != ui::SelectionKind::Series || found == list.end()) {
            add_series_to_selection(figure, axes, axes_base, axes_index, series, series_index);
        } else {
            // After removal, the last remaining entry becomes primary. For example, with A, B, C
            // selected, toggling C off makes B primary.
            list.erase(found);
            if (list.empty())
                selection.clear();
            else
                selection.make_primary(list.back());
        }
    }
    if (selection.kind == ui::SelectionKind::Series) inspector_section = 1;
    if (series != nullptr)
        QUORVEL_LOG_INFO("ui", "Series toggled in multi-selection: {} (count={})",
                         label_of(series), selection.selected_series.size());
}

void ImGuiIntegration::select_series_no_toggle(Figure* figure, Axes* axes, int axes_index,
                                               Series* series, int series_index) {
    if (series == nullptr) return;
    // Lets a press on one of several selected series keep the whole multi-selection.
    if (selection.kind == ui::SelectionKind::Series &&
        selection.contains(series))
        return;
    select_only(selection, figure, axes, axes_index, series, series_index);
    inspector_section = 1;
    QUORVEL_LOG_INFO("ui", "Series selected (no-toggle): {}", label_of(series));
}

void ImGuiIntegration::deselect_series() {
    // Selections of any other kind are left untouched.
    if (selection.kind != ui::SelectionKind::Series) return;
    selection.clear();
    QUORVEL_LOG_INFO("ui", "Series deselected");
}

void ImGuiIntegration::select_series_in_rect(
    const std::vector<DataInteraction::RectSelectedEntry>& entries) {
    // An empty rectangle clears only a series selection.
    if (entries.empty()) {
        deselect_series();
        return;
    }
    // A rectangle replaces the selection rather than extending it, and Shift is not consulted.
    // Duplicate entries are skipped, and the last entry added ends up primary.
    selection.clear();
    for (const DataInteraction::RectSelectedEntry& e : entries)
        add_series_to_selection(e.figure, e.axes, e.axes, e.axes_index, e.series, e.series_index);
    inspector_section = 1;
    QUORVEL_LOG_INFO("ui", "Rectangle selected {} series", entries.size());
}

}  // namespace quorvel
