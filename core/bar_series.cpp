/*
 * Builds the drawable geometry of histograms and bar charts. Each `set_data` copies its input,
 * marks the series dirty and calls `rebuild_geometry`, which refills `fill_vertices` with two
 * triangles per bar, each vertex carrying an alpha for the gradient, and `outline_x`/`outline_y`
 * with an outline. A histogram first sorts its finite samples into `bin_edges` and `counts`.
 * Changing a setting field takes effect only at the next `rebuild_geometry`.
 */
#include "core/bar_series.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/outline_geometry.hpp"

namespace quorvel {
namespace {

using outline::kGradientAlpha;
using outline::push_break;
using outline::push_point;
using outline::push_vertex;

void copy_finite(std::span<const float> sample, std::vector<float>& out) {
    out.clear();
    for (const float v : sample) {
        if (std::isfinite(v)) {
            out.push_back(v);
        }
    }
}

}  // namespace

HistogramSeries::HistogramSeries(std::span<const float> sample, int bin_count) {
    set_data(sample, bin_count);
}

void HistogramSeries::set_data(std::span<const float> sample, int bin_count) {
    copy_finite(sample, values);
    bins = bin_count;
    dirty = true;
    rebuild_geometry();
}

void HistogramSeries::rebuild_geometry() {
    outline_x.clear();
    outline_y.clear();
    fill_vertices.clear();
    bin_edges.clear();
    counts.clear();
    // With no finite samples or no positive bin count every output stays empty, so nothing below
    // indexes an empty vector.
    if (values.empty() || bins <= 0) {
        return;
    }

    const auto [min_it, max_it] = std::minmax_element(values.begin(), values.end());
    const float lo = *min_it;
    const float hi = *max_it;
    const float bin_count = static_cast<float>(bins);
    // The span is taken in double so that finite extremes cannot overflow it.
    const double exact_width =
        hi == lo ? 1.0 / bins : (static_cast<double>(hi) - static_cast<double>(lo)) / bins;
    // Only a single bin over a range wider than the largest float has a width beyond it;
    // its edges are then placed in double, since the float width would be infinite.
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    const bool width_fits = exact_width <= kFloatMax;
    // Equal samples get a unit range split into `bins` parts from their value: samples all 2 with
    // 4 bins give edges 2, 2.25, 2.5, 2.75, 3, and every sample falls in bin 0.
    const float width =
        hi == lo ? 1.0f / bin_count : static_cast<float>(std::min(exact_width, kFloatMax));

    const std::size_t n_bins = static_cast<std::size_t>(bins);
    bin_edges.resize(n_bins + 1);
    for (std::size_t i = 0; i <= n_bins; ++i) {
        bin_edges[i] = width_fits ? std::fma(static_cast<float>(i), width, lo)
                                  : static_cast<float>(lo + static_cast<double>(i) * exact_width);
    }

    counts.assign(n_bins, 0.0f);
    for (const float v : values) {
        // The bin is chosen in floating point and clamped before any integer conversion, so
        // rounding at the top edge and extreme ranges stay in range.
        const float position = (v - lo) / width;
        std::size_t index = 0;
        // Example: samples 0, 1, 2, 3 with 3 bins give width 1; the top sample has position 3,
        // equal to the bin count, and joins the last bin, so counts are 1, 1, 2.
        if (position >= bin_count) {
            index = n_bins - 1;
        } else if (position > 0.0f) {
            index = static_cast<std::size_t>(position);
        }
        counts[index] += 1.0f;
    }

    // Running sums: counts 1, 1, 2 become 1, 2, 4, leaving the sample size in the last bin.
    if (cumulative && bins > 1) {
        for (std::size_t i = 1; i < n_bins; ++i) {
            counts[i] += counts[i - 1];
        }
    }
    if (density) {
        // Bar areas then sum to 1: counts 1, 1, 2 with width 1 and 4 samples become 0.25, 0.25,
        // 0.5. After a running sum the last bin ends at 1 / width.
        const float scale = width * static_cast<float>(values.size());
        for (float& c : counts) {
            c /= scale;
        }
    }

    const float alpha = gradient ? kGradientAlpha : 1.0f;
    for (std::size_t i = 0; i < n_bins; ++i) {
        const float c = counts[i];
        // Empty bins get no triangles; the outline still drops to zero across them.
        if (!(c > 0.0f)) {
            continue;
        }
        const float left = bin_edges[i];
        const float right = bin_edges[i + 1];
        // The right-edge vertices carry `alpha`, so with `gradient` each bin fades from left to
        // right.
        push_vertex(fill_vertices, left, 0.0f, 1.0f);
        push_vertex(fill_vertices, right, 0.0f, alpha);
        push_vertex(fill_vertices, left, c, 1.0f);
        push_vertex(fill_vertices, left, c, 1.0f);
        push_vertex(fill_vertices, right, 0.0f, alpha);
        push_vertex(fill_vertices, right, c, alpha);
    }

    // The outline starts and ends on the zero line and steps over each bin top, giving 2 * bins +
    // 2 points with no breaks.
    push_point(outline_x, outline_y, bin_edges[0], 0.0f);
    for (std::size_t i = 0; i < n_bins; ++i) {
        push_point(outline_x, outline_y, bin_edges[i], counts[i]);
        push_point(outline_x, outline_y, bin_edges[i + 1], counts[i]);
    }
    push_point(outline_x, outline_y, bin_edges[n_bins], 0.0f);
}

void HistogramSeries::record_commands(Renderer&) {}

BarSeries::BarSeries(std::span<const float> bar_positions, std::span<const float> bar_heights) {
    set_data(bar_positions, bar_heights);
}

void BarSeries::set_data(std::span<const float> bar_positions,
                         std::span<const float> bar_heights) {
    positions.assign(bar_positions.begin(), bar_positions.end());
    heights.assign(bar_heights.begin(), bar_heights.end());
    dirty = true;
    rebuild_geometry();
}

void BarSeries::rebuild_geometry() {
    outline_x.clear();
    outline_y.clear();
    fill_vertices.clear();

    const std::size_t n = std::min(positions.size(), heights.size());
    const float alpha = gradient ? kGradientAlpha : 1.0f;
    const bool horizontal = orientation != BarOrientation::Vertical;
    // Bars are built along (category, value) and mapped to (x, y) by the orientation; the
    // vertices at the value end (horizontal) or the right side (vertical) carry the gradient.
    const auto vertex = [&](float category, float value, float a) {
        if (horizontal) {
            push_vertex(fill_vertices, value, category, a);
        } else {
            push_vertex(fill_vertices, category, value, a);
        }
    };
    const auto point = [&](float category, float value) {
        if (horizontal) {
            push_point(outline_x, outline_y, value, category);
        } else {
            push_point(outline_x, outline_y, category, value);
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        const float p = positions[i];
        const float v = heights[i];
        const float b = baseline;
        // A bar is centred on its position: position 2 with width 0.8 spans 1.6 to 2.4; a height
        // below `baseline` gives a bar hanging below it.
        const float lo = p - bar_width / 2.0f;
        const float hi = p + bar_width / 2.0f;
        if (horizontal) {
            vertex(lo, b, 1.0f);
            vertex(lo, v, alpha);
            vertex(hi, b, 1.0f);
            vertex(hi, b, 1.0f);
            vertex(lo, v, alpha);
            vertex(hi, v, alpha);
        } else {
            vertex(lo, b, 1.0f);
            vertex(hi, b, alpha);
            vertex(lo, v, 1.0f);
            vertex(lo, v, 1.0f);
            vertex(hi, b, alpha);
            vertex(hi, v, alpha);
        }
        // A closed five-point rectangle, then a break so that one bar's outline does not join the
        // next.
        point(lo, b);
        point(lo, v);
        point(hi, v);
        point(hi, b);
        point(lo, b);
        push_break(outline_x, outline_y);
    }
}

void BarSeries::record_commands(Renderer&) {}

}  // namespace quorvel
