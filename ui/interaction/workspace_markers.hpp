#pragma once

#include <vector>

#include "io/workspace_data.hpp"

namespace quorvel {

class Axes;
class DataMarkerManager;
class Figure;
class Series;

// Data markers between a window and a workspace file. `figures` are the live figures in the
// order of the file's figure records (null where a record has none).

// Appends the window's markers to `out`, each with the place of its series. Markers whose
// series is gone, or whose axes is not a 2D axes of one of `figures`, are left out.
void capture_markers(const DataMarkerManager& markers, const std::vector<Figure*>& figures,
                     std::vector<WorkspaceData::MarkerData>& out);

// Where a file's marker goes back: the series its place names, when that series has the
// marker's label; else the first series of that label in the same figure. A marker from an
// older file, without a place, goes on the first series of its label in any of `figures`.
// Both null when there is no such series.
struct MarkerTarget {
    Figure* figure = nullptr;
    const Axes* axes = nullptr;
    const Series* series = nullptr;
};
MarkerTarget find_marker_target(const WorkspaceData::MarkerData& marker,
                                const std::vector<Figure*>& figures);

}  // namespace quorvel
