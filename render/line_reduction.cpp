#include "render/line_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {
namespace {

// Keeps first, lowest, highest and last of the finite run [begin, end), each once, in order.
void keep_run(const float* y, std::size_t begin, std::size_t end, std::vector<std::size_t>& kept) {
    if (begin >= end) return;
    std::size_t low = begin, high = begin;
    float low_y = y[begin], high_y = y[begin];
    for (std::size_t i = begin + 1; i < end; ++i) {
        const float v = y[i];
        if (v < low_y) {
            low_y = v;
            low = i;
        }
        if (v > high_y) {
            high_y = v;
            high = i;
        }
    }
    std::size_t picks[4] = {begin, std::min(low, high), std::max(low, high), end - 1};
    for (const std::size_t index : picks) {
        if (kept.empty() || kept.back() < index) kept.push_back(index);
    }
}

bool finite(float v) { return std::abs(v) <= std::numeric_limits<float>::max(); }

}  // namespace

PixelColumns pixel_columns(double x_lo, double x_hi, double viewport_x, double viewport_width,
                           double per_pixel) {
    const double x_per_pixel = (x_hi - x_lo) / viewport_width;
    const double left_pixel = std::floor(viewport_x);
    return {x_lo - (viewport_x - left_pixel) * x_per_pixel, x_per_pixel / per_pixel};
}

void reduce_line_m4(const float* x, const float* y, std::size_t first, std::size_t count,
                    const PixelColumns& columns, std::vector<std::size_t>& kept) {
    const std::size_t end = first + count;
    const float* x_end = x + end;
    std::size_t i = first;
    while (i < end) {
        // The column of sample i, and the first sample past it (at least one step, whatever
        // the rounding of the boundary says).
        const double column = std::floor((static_cast<double>(x[i]) - columns.x_min) /
                                         columns.x_per_column);
        const double boundary = columns.x_min + (column + 1.0) * columns.x_per_column;
        const float* past = std::lower_bound(x + i + 1, x_end, boundary, [](float v, double b) {
            return static_cast<double>(v) < b;
        });
        const std::size_t column_end = static_cast<std::size_t>(past - x);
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

}  // namespace quorvel
