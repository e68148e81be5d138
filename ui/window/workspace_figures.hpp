#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/figure_registry.hpp"
#include "io/workspace_data.hpp"

namespace quorvel {

class WindowManager;
struct WindowUIContext;

// One OS window as a workspace numbers it, with its registered figures in tab order.
struct WorkspaceWindow {
    WindowUIContext* ui = nullptr;
    std::uint32_t id = 0;  // the window manager's id; 0 without one
    std::vector<FigureId> figures;
};

// The windows whose figures a workspace keeps, in the order the file numbers them: the main
// window first (with figures or not), then every other window that shows figures, in the
// order they opened. Panel and preview windows, and windows closing, hold none. Without a
// window manager, or when `own` (the window running the command) is not among them, `own`
// alone.
std::vector<WorkspaceWindow> workspace_windows(WindowManager* manager, FigureRegistry& registry,
                                               WindowUIContext& own);

// The live figure that takes each of the file's figure records (INVALID_FIGURE_ID: none),
// record by record. A record goes first to a figure whose tab has the record's tab title, so
// a figure keeps its own view however the tabs were moved since the save; the rest pair up
// window by window (the file's window k with windows[k]) by tab position, and what is left
// on both sides then pairs up in order. Each live figure takes one record at most.
std::vector<FigureId> match_workspace_figures(const WorkspaceData& data,
                                              const std::vector<WorkspaceWindow>& windows);

// The position in `windows` of the window showing `figure`; windows.size() when none does.
std::size_t window_showing(const std::vector<WorkspaceWindow>& windows, FigureId figure);

}  // namespace quorvel
