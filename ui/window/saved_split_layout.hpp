#pragma once

#include <optional>
#include <vector>

#include "core/figure_registry.hpp"
#include "io/workspace_data.hpp"

namespace quorvel {

class DockSystem;
class SplitViewManager;

// A window's split view as a workspace file keeps it. Figures are named by their position
// in `figures`, the window's figures in tab order, as the file's figure records are.

// The panes of the view, each listing the window's figures it holds, with the pane of the
// active figure; an unsplit view is one pane of every figure. Figures no pane lists join
// the active pane. Nothing when the window has no figures or a pane holds none of them.
std::optional<WorkspaceData::SplitLayoutData> capture_split_layout(
    const SplitViewManager& view, const std::vector<FigureId>& figures);

// Lays the window's panes out as `layout` says, figure position p being figures[p], and
// makes the active pane's shown figure the window's active one; the window's figures it
// does not list join the active pane. False, with a log line and the panes left as they
// were, when the layout names a figure the window lacks or is otherwise unsound.
bool apply_split_layout(DockSystem& dock, const WorkspaceData::SplitLayoutData& layout,
                        const std::vector<FigureId>& figures);

}  // namespace quorvel
