#include "render/line_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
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

// A run of consecutive finite samples [first, last] within one column; low and high hold its
// lowest and highest y.
struct ColumnRun {
    std::size_t first, last, low, high;
    std::int64_t column;
};

// Runs beyond the band, on each side, lie in no pixel column of the view. They pair with the
// columns of the view (the stretches that reach the next column over lie beside them), but a
// stretch that goes back and forth from one side to the other has nothing beside it: its
// segments cross the view and are kept.
constexpr std::int64_t beyond_left = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t beyond_right = beyond_left + 1;
bool beyond(std::int64_t column) { return column <= beyond_right; }

// Groups the column runs of a walk into stretches between two places and keeps what each
// draws. The two places of a stretch are columns, or cells of a few columns when they lie far
// apart: segments that long are told apart by their ends no better than that, and a stretch
// per cell keeps far fewer of them.
class PairCollapser {
public:
    PairCollapser(const double* y, std::int64_t left_edge, std::int64_t right_edge, bool collapse,
                  std::vector<std::size_t>& kept)
        : y_(y), left_edge_(left_edge), right_edge_(right_edge), collapse_(collapse),
          kept_(kept) {}

    void add(const ColumnRun& run) {
        if (pending_.empty() && !collapsed_) {
            pending_.push_back(run);
            paired_ = false;
            return;
        }
        if (!paired_) pair_with(pending_.front().column, run.column);
        const std::int64_t at = cell(run.column);
        const int side = at == cells_[0] ? 0 : at == cells_[1] ? 1 : -1;
        if (side < 0) {
            // The line leaves the pair: a collapsed stretch ends here; of a short one every
            // run but the last is kept, and the last pairs with the new place.
            if (collapsed_) {
                finish_collapsed();
                pending_.push_back(run);
                paired_ = false;
                return;
            }
            for (std::size_t k = 0; k + 1 < pending_.size(); ++k) keep_run(pending_[k]);
            pending_.erase(pending_.begin(), pending_.end() - 1);
            paired_ = false;
            add(run);
            return;
        }
        if (side != last_side_) ++crossings_;
        last_side_ = side;
        if (collapsed_) {
            fold(run, side);
            return;
        }
        pending_.push_back(run);
        if (crossings_ < pair_collapse_crossings || !collapse_) return;
        if (!beyond(cells_[0]) || !beyond(cells_[1])) {
            collapse();
            return;
        }
        for (std::size_t k = 0; k + 1 < pending_.size(); ++k) keep_run(pending_[k]);
        pending_.erase(pending_.begin(), pending_.end() - 1);
        crossings_ = 0;
    }

    // Everything gathered is kept: the line breaks or ends.
    void flush() {
        if (collapsed_) {
            finish_collapsed();
        } else {
            for (const ColumnRun& run : pending_) keep_run(run);
            pending_.clear();
        }
        paired_ = false;
    }

private:
    // Where a column lies, in columns: what lies beyond the band stands at its edge.
    std::int64_t place(std::int64_t column) const {
        return column == beyond_left ? left_edge_ : column == beyond_right ? right_edge_ : column;
    }
    std::int64_t cell(std::int64_t column) const {
        if (beyond(column)) return column;
        const std::int64_t q = column / cell_size_;
        return q * cell_size_ > column ? q - 1 : q;  // rounded down
    }

    void pair_with(std::int64_t a, std::int64_t b) {
        // Columns up to 64 apart pair by column; farther ones by cells of up to 16 columns.
        const std::int64_t distance = std::abs(place(a) - place(b));
        cell_size_ = std::clamp<std::int64_t>(distance / 64, 1, 16);
        cells_[0] = cell(a);
        cells_[1] = cell(b);
        crossings_ = 0;
        last_side_ = 0;
        paired_ = true;
    }

    void keep_run(const ColumnRun& run) {
        keep(run.first, kept_);
        if (!beyond(run.column)) {
            keep(std::min(run.low, run.high), kept_);
            keep(std::max(run.low, run.high), kept_);
        }
        keep(run.last, kept_);
    }

    // The extremes of each place of the pair, and the stretch's ends.
    void collapse() {
        collapsed_ = true;
        start_ = pending_.front().first;
        side_[0] = side_[1] = Extremes{};
        for (const ColumnRun& run : pending_) fold(run, cell(run.column) == cells_[0] ? 0 : 1);
        pending_.clear();
    }

    void fold(const ColumnRun& run, int which) {
        Extremes& side = side_[which];
        if (!side.any || y_[run.low] < y_[side.low]) side.low = run.low;
        if (!side.any || y_[run.high] > y_[side.high]) side.high = run.high;
        side.any = true;
        end_ = run.last;
    }

    // The stretch's first and last samples, and each extreme with the segments on either side
    // of it, which are the line's own: pieces apart from each other are broken apart, so
    // that nothing is drawn where the whole line draws nothing.
    void finish_collapsed() {
        std::size_t picks[4] = {side_[0].low, side_[0].high, side_[1].low, side_[1].high};
        std::sort(std::begin(picks), std::end(picks));
        std::size_t last = start_;
        keep(start_, kept_);
        const auto add_index = [&](std::size_t i) {
            if (i <= last) return;
            if (i > last + 1) kept_.push_back(kept_break);
            kept_.push_back(i);
            last = i;
        };
        for (const std::size_t k : picks) {
            add_index(std::max(k, start_ + 1) - 1);
            add_index(k);
            add_index(std::min(k + 1, end_));
        }
        add_index(end_);
        collapsed_ = false;
    }

    struct Extremes {
        std::size_t low = 0, high = 0;
        bool any = false;
    };

    const double* y_;
    std::int64_t left_edge_, right_edge_;
    bool collapse_;
    std::vector<std::size_t>& kept_;
    std::vector<ColumnRun> pending_;
    bool paired_ = false;
    std::int64_t cell_size_ = 1;
    std::int64_t cells_[2] = {0, 0};
    std::size_t crossings_ = 0;
    int last_side_ = 0;
    bool collapsed_ = false;
    std::size_t start_ = 0, end_ = 0;
    Extremes side_[2];
};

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

void reduce_line_any_order(const double* x, const double* y, std::size_t n, double x_lo,
                           double x_hi, const PixelColumns& columns, bool collapse_pairs,
                           std::vector<std::size_t>& kept) {
    const double per_column = columns.x_per_column;
    const auto column_at = [&](double at) {
        const double c = std::floor((at - columns.x_min) / per_column);
        return static_cast<std::int64_t>(std::clamp(c, -4.0e15, 4.0e15));
    };
    PairCollapser pairs(y, column_at(x_lo), column_at(x_hi), collapse_pairs, kept);
    const double past_band = std::nextafter(x_hi, std::numeric_limits<double>::infinity());
    const auto finite_at = [&](std::size_t i) { return finite(x[i]) && finite(y[i]); };
    std::size_t i = 0;
    while (i < n) {
        if (!finite_at(i)) {
            pairs.flush();
            if (!kept.empty() && kept.back() != kept_break) kept.push_back(kept_break);
            ++i;
            continue;
        }
        // The column of sample i and its bounds in data x.
        std::int64_t column;
        double left, right;
        if (x[i] < x_lo) {
            column = beyond_left;
            left = -std::numeric_limits<double>::infinity();
            right = x_lo;
        } else if (x[i] > x_hi) {
            column = beyond_right;
            left = past_band;
            right = std::numeric_limits<double>::infinity();
        } else {
            const double c = std::floor((x[i] - columns.x_min) / per_column);
            column = static_cast<std::int64_t>(c);
            left = std::max(x_lo, columns.x_min + c * per_column);
            right = std::min(past_band, columns.x_min + (c + 1.0) * per_column);
        }
        ColumnRun run{i, i, i, i, column};
        std::size_t j = i + 1;
        for (; j < n && x[j] >= left && x[j] < right && finite(y[j]); ++j) {
            if (y[j] < y[run.low]) run.low = j;
            if (y[j] > y[run.high]) run.high = j;
        }
        run.last = j - 1;
        pairs.add(run);
        i = j;
    }
    pairs.flush();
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
