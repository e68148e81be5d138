#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "core/point_edit.hpp"

namespace quorvel {

class Axes;
class Figure;
class Series;
class UndoManager;

// The figures an edit's undo and redo may reach: every figure a window shows, so that a line
// drawn afresh for the same data (a figure closed and drawn again, a row that moved) is found.
using ReachableFigures = std::function<std::vector<Figure*>()>;

// `figure` alone, while it lives: for an edit applied where no other figure is known.
ReachableFigures figure_alone(Figure& figure);

// The series of `reach`'s figures (2D axes) for which `keep` is true, in figure, axes and
// series order.
std::vector<Series*> reachable_series_where(const ReachableFigures& reach,
                                            const std::function<bool(const Series&)>& keep);

// Applies `edit` to the points of every line or scatter series in `targets` and keeps it in
// each one's `point_edits` (with the points before it as the series' source), so that a view
// refilling the points applies it again. A formula's named series are read at their source
// values as they are before this application, whichever of them it changes.
//
// With an undo manager the whole application is one step. Undo takes the edit off every
// series holding it among `reach`'s figures, wherever its line went, and shows each one's
// source with its other edits; redo applies it again to the series it changed, or to those
// showing the same data now. A step that finds nothing says so through the undo manager.
// Other kinds are skipped; returns how many series changed. `reach` also lists the figures of
// the series a formula names.
std::size_t apply_point_edit(const std::vector<Series*>& targets, const PointEdit& edit,
                             ReachableFigures reach, UndoManager* undo);

// `apply_point_edit`, then, when a series changed, fits `fitted` to the edited points. With an
// undo manager both are one step: its undo takes the edit off and gives each axes the view it
// had, so the points show again as they were.
std::size_t apply_point_edit_and_fit(const std::vector<Series*>& targets, const PointEdit& edit,
                                     ReachableFigures reach, UndoManager* undo,
                                     const std::vector<Axes*>& fitted);

}  // namespace quorvel
