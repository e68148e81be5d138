#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/point_edit.hpp"

namespace quorvel {

// The points of a series that a formula names, as their source gives them: before any edit
// of the user's, so that applying a formula again gives what it gave on the same data,
// whatever was done to that series since.
struct SourcePoints {
    std::span<const double> x;
    std::span<const double> y;
};

// Finds the source points of a series a formula names; nothing when that series is gone.
using NamedSeriesLookup = std::function<std::optional<SourcePoints>(const NamedSeries&)>;

// Applies one kept edit to the points. False, with the points as they were and `why` (may be
// null) saying so, when it cannot be applied: a series it names is gone, its transform is
// not registered in this run, or its formula does not read.
bool apply_point_edit_to(const PointEdit& edit, std::vector<double>& x, std::vector<double>& y,
                         const NamedSeriesLookup& lookup, std::string* why = nullptr);

// Applies `edits` to the points, oldest first. False at the first that cannot be applied
// (see `apply_point_edit_to`), which `why` names; the points then hold what the edits before
// it gave.
bool apply_point_edits(const std::vector<PointEdit>& edits, std::vector<double>& x,
                       std::vector<double>& y, const NamedSeriesLookup& lookup,
                       std::string* why = nullptr);

}  // namespace quorvel
