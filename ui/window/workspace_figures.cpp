/*
 * Lists the windows a workspace covers, each with its registered figures in tab order, and pairs a
 * saved file's figure records with live figures. `workspace_windows` builds the list that
 * `match_workspace_figures` and `window_showing` both index, so the file's window k is entry k of
 * that list. Matching runs three passes over one shared `taken` list, so no figure takes two
 * records.
 */
#include "ui/window/workspace_figures.hpp"

#include <algorithm>
#include <string>

#include "render/window_context.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// Figures the registry no longer holds are skipped, so tab positions count only live figures; a
// window without a figure manager lists none.
WorkspaceWindow listed(WindowUIContext& ui, std::uint32_t id, FigureRegistry& registry) {
    WorkspaceWindow window{&ui, id, {}};
    if (ui.fig_manager == nullptr) return window;
    for (const FigureId figure : ui.fig_manager->ordered_ids)
        if (registry.get(figure) != nullptr) window.figures.push_back(figure);
    return window;
}

bool shows_figures(const WindowContext& window) {
    return !window.should_close && !window.is_preview && !window.is_panel && window.ui_ctx &&
           window.ui_ctx->fig_manager != nullptr;
}

}  // namespace

std::vector<WorkspaceWindow> workspace_windows(WindowManager* manager, FigureRegistry& registry,
                                               WindowUIContext& own) {
    std::vector<WorkspaceWindow> windows;
    if (manager != nullptr) {
        // The main window goes in first even when it has no figures, keeping it at index 0; other
        // windows with no figures are dropped below.
        if (WindowContext* main = manager->find_window(manager->main_window_id());
            main != nullptr && shows_figures(*main))
            windows.push_back(listed(*main->ui_ctx, main->id, registry));
        for (const auto& window : manager->windows()) {
            if (!shows_figures(*window) || window->id == manager->main_window_id()) continue;
            WorkspaceWindow entry = listed(*window->ui_ctx, window->id, registry);
            if (!entry.figures.empty()) windows.push_back(std::move(entry));
        }
    }
    const bool has_own = std::any_of(windows.begin(), windows.end(),
                                     [&](const WorkspaceWindow& w) { return w.ui == &own; });
    // When the calling window is missing from the list (no manager, or it is closing, a panel or a
    // preview), every other window is discarded and `own` alone is listed, with id 0.
    if (!has_own) windows = {listed(own, 0, registry)};
    return windows;
}

std::size_t window_showing(const std::vector<WorkspaceWindow>& windows, FigureId figure) {
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto& figures = windows[i].figures;
        if (std::find(figures.begin(), figures.end(), figure) != figures.end()) return i;
    }
    return windows.size();
}

std::vector<FigureId> match_workspace_figures(const WorkspaceData& data,
                                              const std::vector<WorkspaceWindow>& windows) {
    const std::size_t records = data.figures.size();
    std::vector<FigureId> match(records, INVALID_FIGURE_ID);
    std::vector<FigureId> taken;
    auto is_taken = [&](FigureId id) {
        return std::find(taken.begin(), taken.end(), id) != taken.end();
    };
    auto pair = [&](std::size_t record, FigureId figure) {
        match[record] = figure;
        taken.push_back(figure);
    };

    // The same tab title: the figure the record was taken from, or its namesake.
    for (std::size_t r = 0; r < records; ++r) {
        const std::string& title = data.figures[r].custom_tab_title;
        if (title.empty()) continue;
        for (const WorkspaceWindow& window : windows) {
            // Once record r is paired, later windows are not searched; records with an empty title
            // never pair by title.
            if (match[r] != INVALID_FIGURE_ID) break;
            const FigureManager* figures = window.ui->fig_manager;
            if (figures == nullptr) continue;
            for (const FigureId id : window.figures) {
                if (is_taken(id) || figures->get_title(id) != title) continue;
                pair(r, id);
                break;
            }
        }
    }

    // The same window and tab position.
    std::vector<std::size_t> seen(windows.size(), 0);
    for (std::size_t r = 0; r < records; ++r) {
        const std::size_t k = data.figures[r].window;
        if (k >= windows.size()) continue;
        // `seen[k]` counts every record of window k, paired or not, so each record keeps its saved
        // position: if window 0's records are A (paired by title) and B, B still looks at tab 1.
        const std::size_t at = seen[k]++;
        if (match[r] != INVALID_FIGURE_ID || at >= windows[k].figures.size()) continue;
        const FigureId id = windows[k].figures[at];
        // A figure already taken leaves the record for the last pass.
        if (!is_taken(id)) pair(r, id);
    }

    // What is left, in order.
    std::vector<FigureId> left;
    for (const WorkspaceWindow& window : windows)
        for (const FigureId id : window.figures)
            if (!is_taken(id)) left.push_back(id);
    std::size_t next = 0;
    // Leftover figures go, in window then tab order, to unpaired records in record order until
    // either side runs out; records left over stay INVALID_FIGURE_ID.
    for (std::size_t r = 0; r < records && next < left.size(); ++r)
        if (match[r] == INVALID_FIGURE_ID) pair(r, left[next++]);
    return match;
}

}  // namespace quorvel
