#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/figure_registry.hpp"
#include "core/lifetime.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/standard/workspace_edits.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel {

class Series;
class WindowManager;
struct WindowUIContext;

// A data marker a load pinned: on its series while that lives, else on the line that shows the
// same data now (a viewer's line drawn afresh), at the same point.
struct LoadedMarker {
    Checked<const Series> series;
    std::string source;  // the series' data source; empty: only the series itself
    std::size_t point_index = 0;
    // At the last redo the user had pinned a marker on this point since: it is the user's, and
    // the next undo leaves it.
    bool pinned_by_user = false;
    // False for one put back where it was pinned, at (x, y), on no point (see
    // `WorkspaceData::MarkerData::on_point`).
    bool on_point = true;
    double x = 0.0;
    double y = 0.0;
};

// What a workspace load changed that its undo takes back.
struct LoadChanges {
    ViewSnapshot view_before;  // of the figure current at the load
    ViewSnapshot view_after;
    std::function<EditsSwapped(bool undoing)> edits;  // empty: no series' edits changed
    std::vector<LoadedMarker> markers;                // those the load added
};

// The load's undo step, "Load workspace". Its undo takes off the markers the load added, gives
// each series the edits it had, and gives the figure its view; its redo puts the view, the
// loaded edits and the markers back. Each finds its target by identity (the series a viewer
// drew again by its data), among the figures of `registry` and the markers of the windows
// `manager` lists with `ui` (the window that loaded, which keeps the step). Each says, through
// `ui`'s undo manager, what it did ("gave back the view; took off 1 data marker"), and when it
// could not do all of it, what it skipped and why.
UndoAction workspace_load_step(LoadChanges changes, WindowUIContext& ui, WindowManager* manager,
                               FigureRegistry& registry);

}  // namespace quorvel
