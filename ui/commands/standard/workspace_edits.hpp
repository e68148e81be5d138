#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/lifetime.hpp"
#include "core/point_edit.hpp"
#include "io/workspace_data.hpp"
#include "ui/dialogs/point_edit_step.hpp"

namespace quorvel {

class Figure;
class Series;

// A series as a load found it: its edits, its kept source, what its formulas read and its
// points.
struct SeriesBeforeLoad {
    Checked<Series> series;
    std::vector<PointEdit> edits;
    SharedPoints source;
    std::vector<FormulaReadings> formula_readings;
    std::vector<double> x;
    std::vector<double> y;
};

// What swapping the edits of the series a load changed did: the series changed and those found
// nowhere, by name joined by ", ".
struct EditsSwapped {
    std::string changed;
    std::string missing;
    std::size_t missing_count = 0;
};

// What a load did to the edits of the series: for the status bar, series names joined by ", ",
// and one line per series whose saved edits could not be put back; what the load's undo step
// runs; and the series it changed as they were, for a load that fails after.
struct RestoredEdits {
    std::string put_back;                  // now hold the edits saved for them
    std::string taken_off;                 // the file says they had none
    std::vector<std::string> not_put_back;  // "voltage (V): why"
    // Gives each series it changed the edits it had before the load (`undoing`) or the load's
    // again, wherever its line went; empty when no series changed.
    std::function<EditsSwapped(bool undoing)> swap;
    std::vector<SeriesBeforeLoad> before;

    // Gives every series the load changed its edits, source and points exactly as they were
    // (those gone since are passed over).
    void take_back() const;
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
// A saved formula whose named series' slot is not one its text reads as s<k> is an edit that
// cannot be put back, said as such.
//
// The changes make `swap`, for the load's undo step: undoing gives each series back the edits
// it had, with what their formulas read (a formula whose named series went before the load
// shows again what it showed), wherever its line went among `reach`'s figures, and names what
// it could not reach. Nothing is recorded here. All or nothing: when an edit throws as it is
// applied, every series changed so far is given back what it had before the exception goes on.
RestoredEdits restore_workspace_edits(const WorkspaceData& data,
                                      const std::vector<Figure*>& by_record,
                                      ReachableFigures reach);

}  // namespace quorvel
