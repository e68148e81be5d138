#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sorted_runs.hpp"

namespace quorvel {

// The columns a 2D axes is cut into: column k holds the data x in
// [x_min + k * x_per_column, x_min + (k + 1) * x_per_column).
struct PixelColumns {
    double x_min = 0.0;         // data x of the left edge of column 0
    double x_per_column = 0.0;  // data x covered by one column, > 0
};

// The columns of a viewport starting at screen x `viewport_x` and `viewport_width` pixels
// wide that shows data x in [x_lo, x_hi]: `per_pixel` equal columns in every device pixel,
// column 0 starting at the left edge of the device pixel that holds the viewport's edge.
PixelColumns pixel_columns(double x_lo, double x_hi, double viewport_x, double viewport_width,
                           double per_pixel = 1.0);

// The M4 reduction of a line whose x values are sorted and finite: within each pixel
// column, of every run of finite samples only the first, the last, the lowest and the
// highest are kept (in their order), which draw the same pixels as the whole run. Samples
// with a non-finite y break the line and are kept, as are the neighbours that end and start
// each run. Appends the kept indices of [first, first + count) to `kept`, in order.
void reduce_line_m4(const double* x, const double* y, std::size_t first, std::size_t count,
                    const PixelColumns& columns, std::vector<std::size_t>& kept);

// In a list of kept indices: the line is not drawn from the index before to the one after.
inline constexpr std::size_t kept_break = SIZE_MAX;

// The reduction of a line made of sorted runs (core/sorted_runs.hpp), seen over data x in
// [x_lo, x_hi]. Of each run, the samples over that range and one on each side are reduced as
// reduce_line_m4 does; what lies farther out is left out with a `kept_break`, but where a run
// follows the one before it without a break its first sample is kept, and so is the last of a
// run followed that way, so that the segment joining the two is drawn as in the whole line
// (across the view, if x went back far). Appends to `kept` in the line's order and returns
// the number of samples that were reduced.
std::size_t reduce_line_runs(const double* x, const double* y, const std::vector<SortedRun>& runs,
                             double x_lo, double x_hi, const PixelColumns& columns,
                             std::vector<std::size_t>& kept);

// Stretches of a line that go back and forth between the same two pixel columns this many
// times in a row are kept as their outline (reduce_line_any_order).
inline constexpr std::size_t pair_collapse_crossings = 8;

// The reduction of a line whose x may go back anywhere, walked in its order, seen over data x
// in [x_lo, x_hi] (the columns' band: what lies beyond it draws nothing there):
// - of each run of consecutive finite samples within one pixel column, the first, the lowest,
//   the highest and the last are kept, as reduce_line_m4 keeps them;
// - of each run beyond the band on one side, only the first and the last (the segments
//   between its samples lie beyond the band; those that leave it start at its ends);
// - where the line goes back and forth between the same two columns at least
//   `pair_collapse_crossings` times in a row (a formula on x that goes back at every other
//   sample) and `collapse_pairs` is set, the segments between them are collapsed per column
//   pair (columns far apart pair by cells of up to 16 columns): the stretch keeps its first
//   and last sample, and the lowest and the highest sample of each of its two columns
//   with the segments on either side of each (broken from the rest: every kept segment is one
//   of the line's own). Its segments fill the band between those; the kept ones outline it,
//   and the stretches beside it (the next pair of columns over) fill it again, so the line
//   costs what its pixels cost, not a long segment per sample. A stretch between the two sides
//   beyond the band is kept whole: nothing lies beside it.
// The caller sets `collapse_pairs` only for a line dense enough for the stretches beside each
// to fill it: in a sparser one the outlines would leave holes, and its segments cost little.
// A sample with a non-finite x or y breaks the line (`kept_break`). Appends to `kept` in the
// line's order.
void reduce_line_any_order(const double* x, const double* y, std::size_t n, double x_lo,
                           double x_hi, const PixelColumns& columns, bool collapse_pairs,
                           std::vector<std::size_t>& kept);

}  // namespace quorvel
