#pragma once

#include <cstddef>
#include <vector>

namespace quorvel {

// A piece of a line over which x is finite and never decreases: samples
// [first, first + count).
struct SortedRun {
    std::size_t first = 0;
    std::size_t count = 0;

    std::size_t end() const { return first + count; }
    bool operator==(const SortedRun&) const = default;
};

// The maximal sorted runs of x[0, n), in order of their samples. A sample whose x is not
// finite belongs to no run: the line is broken there, between the runs around it. A line whose
// x goes back once (a value typed out of order) is two or three runs, not a line to be read
// whole. Stops and returns false once more than `most` runs are found (`runs` then holds
// them): a line that goes back and forth that often gains nothing from being read by runs.
bool sorted_runs(const double* x, std::size_t n, std::size_t most, std::vector<SortedRun>& runs);

}  // namespace quorvel
