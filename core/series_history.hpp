#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/kept_points.hpp"
#include "core/point_edit.hpp"

namespace quorvel {

// A series' history taken out of it (see `Series::point_edits`): its edits, the points before
// them, and what its formulas read of the series they name.
struct SeriesHistory {
    std::vector<PointEdit> point_edits;
    SharedPoints source;
    std::vector<FormulaReadings> formula_readings;
};

// Where a destroyed series' history is kept until a series drawn afresh for the same data
// takes it up. Empty while the series lives: the series holds its history itself.
using KeptHistory = std::optional<SeriesHistory>;

// Where a series hands its history over when it is destroyed whole with its axes or figure
// (a view's figure closed): a view that draws the series from a source points it at the place
// it keeps for that source, so that the series it draws afresh has the same history, what its
// formulas read included, and the history is never in two places. A copy of the series is a
// series of its own: it hands over nothing.
class HistoryHandoff {
public:
    HistoryHandoff() = default;
    HistoryHandoff(const HistoryHandoff&) {}
    HistoryHandoff& operator=(const HistoryHandoff&) { return *this; }

    void hand_to(const std::shared_ptr<KeptHistory>& place) { place_ = place; }
    void cancel() { place_.reset(); }
    // The place while whoever keeps it still wants it; null otherwise.
    std::shared_ptr<KeptHistory> place() const { return place_.lock(); }

private:
    std::weak_ptr<KeptHistory> place_;
};

}  // namespace quorvel
