#include "render/line_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorvel {
namespace {

// Lowest and highest of y[begin, end), and whether every value is finite.
struct RunExtent {
    double low;
    double high;
    bool finite;
};

// Two doubles in one SSE register (GCC and Clang vector extension): the data-dependent
// choices of the scan become compares and blends.
typedef double Double2 __attribute__((vector_size(16)));
typedef long long Mask2 __attribute__((vector_size(16)));

Double2 load2(const double* p) {
    Double2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

RunExtent extent_of(const double* y, std::size_t begin, std::size_t end) {
    constexpr double largest = std::numeric_limits<double>::max();
    // v * 0 is 0 for finite v and NaN otherwise: summed, it tells whether all were finite.
    constexpr std::size_t lanes = 4;  // registers of two
    Double2 low[lanes], high[lanes], probe[lanes];
    for (std::size_t k = 0; k < lanes; ++k) {
        low[k] = Double2{largest, largest};
        high[k] = -low[k];
        probe[k] = Double2{};
    }
    std::size_t i = begin;
    for (; i + 2 * lanes <= end; i += 2 * lanes) {
        for (std::size_t k = 0; k < lanes; ++k) {
            const Double2 a = load2(y + i + 2 * k);
            low[k] = a < low[k] ? a : low[k];
            high[k] = a > high[k] ? a : high[k];
            probe[k] += a * 0.0;
        }
    }
    RunExtent extent{largest, -largest, true};
    for (std::size_t k = 0; k < lanes; ++k) {
        for (int l = 0; l < 2; ++l) {
            extent.low = std::min(extent.low, low[k][l]);
            extent.high = std::max(extent.high, high[k][l]);
            extent.finite = extent.finite && probe[k][l] == 0.0;
        }
    }
    for (; i < end; ++i) {
        const double v = y[i];
        extent.low = v < extent.low ? v : extent.low;
        extent.high = v > extent.high ? v : extent.high;
        extent.finite = extent.finite && std::abs(v) <= largest;
    }
    return extent;
}

std::size_t first_equal(const double* y, std::size_t begin, std::size_t end, double value) {
    const Double2 wanted = {value, value};
    for (; begin + 2 <= end; begin += 2) {
        const Mask2 hit = load2(y + begin) == wanted;
        if ((hit[0] | hit[1]) != 0) break;
    }
    while (begin < end && y[begin] != value) ++begin;
    return begin;
}

void keep(std::size_t index, std::vector<std::size_t>& kept) {
    if (kept.empty() || kept.back() == kept_break || kept.back() < index) kept.push_back(index);
}

// Keeps first, lowest, highest and last of the finite run [begin, end), each once, in order.
void keep_run(const double* y, std::size_t begin, std::size_t end, const RunExtent& extent,
              std::vector<std::size_t>& kept) {
    if (begin >= end) return;
    const std::size_t low = first_equal(y, begin, end, extent.low);
    const std::size_t high = first_equal(y, begin, end, extent.high);
    keep(begin, kept);
    keep(std::min(low, high), kept);
    keep(std::max(low, high), kept);
    keep(end - 1, kept);
}

void keep_run(const double* y, std::size_t begin, std::size_t end, std::vector<std::size_t>& kept) {
    if (begin < end) keep_run(y, begin, end, extent_of(y, begin, end), kept);
}

// The first index in [begin, end) whose x is at least `boundary`, else `end`. Walks forward
// a cache line at a time (x is sorted, so a line whose last value is below the boundary is
// below it whole): memory is read in order, which the prefetcher follows, where a binary
// search over a large array would miss the cache at almost every step.
std::size_t first_at_or_past(const double* x, std::size_t begin, std::size_t end,
                             double boundary) {
    constexpr std::size_t stride = 8;
    while (begin + stride <= end && x[begin + stride - 1] < boundary) {
        begin += stride;
    }
    while (begin < end && x[begin] < boundary) ++begin;
    return begin;
}

bool finite(double v) { return std::abs(v) <= std::numeric_limits<double>::max(); }

}  // namespace

PixelColumns pixel_columns(double x_lo, double x_hi, double viewport_x, double viewport_width,
                           double per_pixel) {
    const double x_per_pixel = (x_hi - x_lo) / viewport_width;
    const double left_pixel = std::floor(viewport_x);
    return {x_lo - (viewport_x - left_pixel) * x_per_pixel, x_per_pixel / per_pixel};
}

void reduce_line_m4(const double* x, const double* y, std::size_t first, std::size_t count,
                    const PixelColumns& columns, std::vector<std::size_t>& kept) {
    const std::size_t end = first + count;
    std::size_t i = first;
    while (i < end) {
        // The column of sample i, and the first sample past it (at least one step, whatever
        // the rounding of the boundary says).
        const double column = std::floor((x[i] - columns.x_min) /
                                         columns.x_per_column);
        const double boundary = columns.x_min + (column + 1.0) * columns.x_per_column;
        const std::size_t column_end = first_at_or_past(x, i + 1, end, boundary);
        const RunExtent extent = extent_of(y, i, column_end);
        if (extent.finite) {
            keep_run(y, i, column_end, extent, kept);
            i = column_end;
            continue;
        }
        std::size_t run = i;
        for (std::size_t k = i; k < column_end; ++k) {
            if (finite(y[k])) continue;
            keep_run(y, run, k, kept);
            kept.push_back(k);
            run = k + 1;
        }
        keep_run(y, run, column_end, kept);
        i = column_end;
    }
}

std::size_t reduce_line_runs(const double* x, const double* y, const std::vector<SortedRun>& runs,
                             double x_lo, double x_hi, const PixelColumns& columns,
                             std::vector<std::size_t>& kept) {
    const auto add_break = [&] {
        if (!kept.empty() && kept.back() != kept_break) kept.push_back(kept_break);
    };
    std::size_t reduced = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const SortedRun& run = runs[r];
        if (run.count == 0) continue;
        // Joined to its neighbours by a segment, or broken from them by samples without x.
        const bool joined_before = r > 0 && runs[r - 1].end() == run.first;
        const bool joined_after = r + 1 < runs.size() && runs[r + 1].first == run.end();
        if (!joined_before) add_break();
        const double* begin = x + run.first;
        const double* end = x + run.end();
        const std::size_t lo = static_cast<std::size_t>(std::lower_bound(begin, end, x_lo) - x);
        const std::size_t hi = static_cast<std::size_t>(std::upper_bound(begin, end, x_hi) - x);
        // The samples over the range and one on each side: at least one sample of the run.
        const std::size_t first = lo > run.first ? lo - 1 : run.first;
        const std::size_t last = std::max(first + 1, std::min(run.end(), hi + 1));
        if (joined_before && first > run.first) {
            kept.push_back(run.first);
            if (first > run.first + 1) kept.push_back(kept_break);
        }
        reduce_line_m4(x, y, first, last - first, columns, kept);
        reduced += last - first;
        if (joined_after && last < run.end()) {
            if (last + 1 < run.end()) kept.push_back(kept_break);
            kept.push_back(run.end() - 1);
        }
    }
    return reduced;
}

}  // namespace quorvel
