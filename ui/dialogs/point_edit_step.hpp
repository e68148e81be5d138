#pragma once

#include <cstddef>
#include <vector>

#include "core/point_edit.hpp"

namespace quorvel {

class Series;
class UndoManager;

// Applies `edit` to the points of every line or scatter series in `targets` and keeps it in
// each one's `point_edits`, so that a view refilling the points from their source applies it
// again. With an undo manager the whole application is one step: undo puts the points back
// and takes the edit off, redo applies it again to the points the series then holds.
// Other kinds are skipped; returns how many series changed.
std::size_t apply_point_edit(const std::vector<Series*>& targets, const PointEdit& edit,
                             UndoManager* undo);

}  // namespace quorvel
