#pragma once

#include <string>
#include <vector>

#include "io/workspace_data.hpp"
#include "ui/dialogs/point_edit_step.hpp"

namespace quorvel {

class Figure;
class UndoManager;

// What a load did to the edits of the series, for the status bar: series names joined by ", ",
// and one line per series whose saved edits could not be put back.
struct RestoredEdits {
    std::string put_back;                  // now hold the edits saved for them
    std::string taken_off;                 // the file says they had none
    std::vector<std::string> not_put_back;  // "voltage (V): why"
};

// Gives each series that takes a record of the file (`by_record`: the live figures in the order
// of the file's figure records, null where none) the edits its record keeps, when its own differ
// from them, and shows its points with them: a line whose data refresh applies them again, and
// undo can take them off. A record goes to the series that takes it (see
// `Workspace::series_taking`), as its visibility does. A series whose edits already are the
// saved ones keeps them (their ids and undo steps stay); a record without an edit list (a file
// written before edits were kept) changes nothing. A formula's series are found by their data
// source among `reach`'s figures, or, without one, by their place as markers are. A series
// whose saved edits cannot all be applied (a transform this run does not know, a named series
// not found, a formula that does not read) keeps its own, and the result says why.
//
// The changes are one undo action named "Load workspace" (the load's group joins it to the
// view's); undo gives each series back the edits it had, wherever its line went among `reach`'s
// figures, and says what it could not reach.
RestoredEdits restore_workspace_edits(const WorkspaceData& data,
                                      const std::vector<Figure*>& by_record,
                                      ReachableFigures reach, UndoManager& undo);

}  // namespace quorvel
