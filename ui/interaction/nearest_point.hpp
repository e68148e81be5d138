#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "core/sorted_runs.hpp"
#include "core/types.hpp"
#include "ui/interaction/readout_text.hpp"

namespace quorvel {

class Axes;
class Figure;
class Series;
struct CursorReadout;

// The data point nearest to the cursor.
struct NearestPointResult {
    bool found = false;
    const Series* series = nullptr;
    std::size_t point_index = 0;
    double data_x = 0.0;  // as the series holds it
    double data_y = 0.0;
    float screen_x = 0.0f;  // window pixels
    float screen_y = 0.0f;
    float distance = std::numeric_limits<float>::max();  // pixels from the cursor
    double slope = 0.0;  // local dy/dx at the point
    bool has_slope = false;
    ReadoutSteps steps;  // what a readout of the point resolves
};

// Finds the line or scatter point nearest to the cursor over the visible series of the axes
// under it. The result is the one a plain scan gives (the first of equally near points wins:
// earlier axes, earlier series, lower index); for a series whose x values are sorted it is
// found by a binary search and a walk over blocks of points bounded in y, so a hover over a
// million-point flight log costs microseconds. A series whose x goes back now and then (a
// value typed out of order) is searched so in each of its sorted runs; one whose x goes back
// often (a formula on x, a log with many time jumps) through the order of its x, kept beside it
// once the series is seen unchanged by a second search (until then it is scanned).
//
// The per-series block index is trusted only while the series is clean and carries the upload
// stamp it was built under (Series::mark_uploaded); a dirty series is scanned plainly.
class NearestPointSearch {
public:
    NearestPointResult find(const CursorReadout& cursor, const Figure& figure) const;
    // The same, with the limits of one axes already known (limits derived from the data cost
    // a pass over it on every query).
    struct KnownLimits {
        const Axes* axes = nullptr;
        AxisLimits x, y;
    };
    NearestPointResult find(const CursorReadout& cursor, const Figure& figure,
                            const KnownLimits& known) const;
    // Drops what is kept for a series that goes.
    void forget(const Series* series) const { index_.erase(series); }
    void clear() const { index_.clear(); }
    std::size_t indexed_series() const { return index_.size(); }
    // The points whose distance to the cursor the last search worked out (tests).
    std::size_t points_read() const { return points_read_; }

    // The data bounds of a block of consecutive samples: of its finite values, min > max when
    // it has none.
    struct Bounds {
        double x_min, x_max, y_min, y_max;
    };
    // The bounds of the blocks of `line_block_size` + 1 consecutive samples from 0, each
    // sharing its last sample with the next, so that every segment between two samples lies
    // in the bounds of one block; null for a series that may still change (dirty, or never
    // uploaded), which is read plainly.
    static constexpr std::size_t line_block_size = 64;
    const std::vector<Bounds>* line_blocks(const Series& series, const std::vector<double>& x,
                                           const std::vector<double>& y, std::size_t n) const;

    // The local slope at point i by the forward, central or backward difference; false when
    // the x step is too small or the series has fewer than two points.
    static bool slope_at(const std::vector<double>& x, const std::vector<double>& y,
                         std::size_t i, double& slope);

    struct SeriesIndex {
        const double* x = nullptr;
        const double* y = nullptr;
        std::size_t n = 0;
        std::uint64_t stamp = 0;
        std::uint64_t last_used = 0;
        // The sorted runs of x (core/sorted_runs.hpp); empty when there are too many to gain
        // from. Samples without a finite x, in no run, are never the nearest.
        std::vector<SortedRun> runs;
        std::vector<std::size_t> run_blocks;  // the first block of each run
        // Without runs: the samples with a finite x, in the order of their x (equal x by y);
        // the blocks are those of this order.
        std::vector<std::uint32_t> order;
        bool order_due = false;  // built at the next search that finds the data unchanged
        std::vector<double> block_ymin;  // NaN-free y range of each block; empty: min > max
        std::vector<double> block_ymax;
        std::vector<Bounds> line_blocks;  // built on first use
    };

private:
    SeriesIndex* index_for(const Series& series, const std::vector<double>& x,
                                 const std::vector<double>& y, std::size_t n) const;
    void build_order(SeriesIndex& idx) const;

    mutable std::unordered_map<const Series*, SeriesIndex> index_;
    mutable std::uint64_t calls_ = 0;
    mutable std::size_t points_read_ = 0;
};

}  // namespace quorvel
