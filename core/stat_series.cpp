/*
 * Computes box-plot statistics and Gaussian-kernel violin shapes and tessellates them into outline
 * polylines split by break markers, fill vertices carrying x, y and an alpha, and, for box plots,
 * outlier points. Both series rebuild all their geometry at once from their stored data, and each
 * add call stores its data and then rebuilds immediately. quantile_sorted and the push helpers are
 * shared by both, so a violin's inner box uses the same quartile rule as a box plot.
 */
#include "core/stat_series.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/outline_geometry.hpp"

namespace quorvel {
namespace {

using outline::kGradientAlpha;
using outline::push_break;
using outline::push_point;
using outline::push_vertex;

// Linear interpolation between the order statistics around (n - 1) * q of a sorted,
// non-empty sample (numpy's default quantile).
float quantile_sorted(const std::vector<float>& v, float q) {
    // Precondition: v is non-empty, since n - 1 would wrap for n = 0; both callers skip empty
    // samples. Example: v = {1, 2, 3, 4} with q = 0.25 gives p = 0.75, lo 0, hi 1 and 1.75; q =
    // 0.5 gives 2.5.
    const std::size_t n = v.size();
    if (n == 1) {
        return v[0];
    }
    const float p = static_cast<float>(n - 1) * q;
    const std::size_t lo = static_cast<std::size_t>(std::floor(p));
    const std::size_t hi = std::min(static_cast<std::size_t>(std::ceil(p)), n - 1);
    // Reached when p is a whole number, e.g. n = 5 and q = 0.5 give p = 2, so that sample is the
    // answer.
    if (lo >= hi) {
        return v[std::min(lo, n - 1)];
    }
    const float frac = p - static_cast<float>(lo);
    return v[lo] * (1.0f - frac) + frac * v[hi];
}

struct Quartiles {
    float q1;
    float median;
    float q3;
};

Quartiles quartiles_sorted(const std::vector<float>& v) {
    return {quantile_sorted(v, 0.25f), quantile_sorted(v, 0.5f), quantile_sorted(v, 0.75f)};
}

// Two triangles covering [left, right] x [bottom, top]; the right-hand vertices carry
// `right_alpha`.
void push_quad(std::vector<float>& fill, float left, float right, float bottom, float top,
               float right_alpha) {
    // With a gradient the left edge stays opaque and the right edge fades to right_alpha.
    push_vertex(fill, left, bottom, 1.0f);
    push_vertex(fill, right, bottom, right_alpha);
    push_vertex(fill, left, top, 1.0f);
    push_vertex(fill, left, top, 1.0f);
    push_vertex(fill, right, bottom, right_alpha);
    push_vertex(fill, right, top, right_alpha);
}

void push_segment(std::vector<float>& xs, std::vector<float>& ys, float x1, float y1, float x2,
                  float y2) {
    push_point(xs, ys, x1, y1);
    push_point(xs, ys, x2, y2);
    // The break keeps separate segments from being joined into one polyline.
    push_break(xs, ys);
}

// Closed rectangle outline followed by a break.
void push_box_outline(std::vector<float>& xs, std::vector<float>& ys, float left, float right,
                      float bottom, float top) {
    push_point(xs, ys, left, bottom);
    push_point(xs, ys, left, top);
    push_point(xs, ys, right, top);
    push_point(xs, ys, right, bottom);
    push_point(xs, ys, left, bottom);
    push_break(xs, ys);
}

}  // namespace

// NaN values are dropped but infinities are kept; an empty or all-NaN input yields a default
// BoxStats.
BoxStats BoxPlotSeries::compute_stats(std::span<const float> values) {
    std::vector<float> v;
    v.reserve(values.size());
    for (const float value : values) {
        if (!std::isnan(value)) {
            v.push_back(value);
        }
    }
    BoxStats stats;
    if (v.empty()) {
        return stats;
    }
    std::sort(v.begin(), v.end());
    const Quartiles q = quartiles_sorted(v);
    stats.median = q.median;
    stats.q1 = q.q1;
    stats.q3 = q.q3;

    // Fences at 1.5 IQR beyond the quartiles. Example: {1, 2, 3, 4, 100} gives q1 2, median 3, q3
    // 4, fences -1 and 7, whiskers 1 and 4, and 100 as the only outlier.
    const float iqr = stats.q3 - stats.q1;
    const float lower_fence = stats.q1 - 1.5f * iqr;
    const float upper_fence = stats.q3 + 1.5f * iqr;

    // Whiskers are the most extreme samples still inside the fences; v.front() and v.back() are
    // only fallbacks for when no sample qualifies.
    stats.whisker_low = v.front();
    for (const float value : v) {
        if (value >= lower_fence) {
            stats.whisker_low = value;
            break;
        }
    }
    stats.whisker_high = v.back();
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        if (*it <= upper_fence) {
            stats.whisker_high = *it;
            break;
        }
    }
    // Outliers are collected in ascending order.
    for (const float value : v) {
        if (value < lower_fence || value > upper_fence) {
            stats.outliers.push_back(value);
        }
    }
    return stats;
}

// Each add re-tessellates every box, not just the new one.
BoxPlotSeries& BoxPlotSeries::add_box(float x, std::span<const float> values) {
    positions.push_back(x);
    boxes.push_back(compute_stats(values));
    dirty = true;
    rebuild_geometry();
    return *this;
}

BoxPlotSeries& BoxPlotSeries::add_box(float x, float median, float q1, float q3,
                                      float whisker_low, float whisker_high,
                                      std::span<const float> outliers) {
    // The given statistics are stored as they are, without checking their order.
    positions.push_back(x);
    boxes.push_back(BoxStats{median, q1, q3, whisker_low, whisker_high,
                             std::vector<float>(outliers.begin(), outliers.end())});
    dirty = true;
    rebuild_geometry();
    return *this;
}

void BoxPlotSeries::rebuild_geometry() {
    outline_x.clear();
    outline_y.clear();
    fill_vertices.clear();
    outlier_x.clear();
    outlier_y.clear();

    const float half = box_width * 0.5f;
    // Whisker caps span half the box width.
    const float cap = box_width * 0.25f;
    const float alpha = gradient ? kGradientAlpha : 1.0f;
    // A position without matching stats, or stats without a position, is not drawn.
    const std::size_t count = std::min(positions.size(), boxes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const float x = positions[i];
        const BoxStats& s = boxes[i];
        const float left = x - half;
        const float right = x + half;

        // Per box: the q1 to q3 fill, its outline, the median line, then each whisker as a stem
        // from the box edge plus a cap, every piece ending in a break.
        push_quad(fill_vertices, left, right, s.q1, s.q3, alpha);

        push_box_outline(outline_x, outline_y, left, right, s.q1, s.q3);
        push_segment(outline_x, outline_y, left, s.median, right, s.median);
        push_segment(outline_x, outline_y, x, s.q1, x, s.whisker_low);
        push_segment(outline_x, outline_y, x - cap, s.whisker_low, x + cap, s.whisker_low);
        push_segment(outline_x, outline_y, x, s.q3, x, s.whisker_high);
        push_segment(outline_x, outline_y, x - cap, s.whisker_high, x + cap, s.whisker_high);

        if (show_outliers) {
            for (const float o : s.outliers) {
                // Outliers sit on the box's centre line.
                outlier_x.push_back(x);
                outlier_y.push_back(o);
            }
        }
    }
}

void BoxPlotSeries::record_commands(Renderer&) {}

// Only finite values are kept, unlike compute_stats which keeps infinities; a violin left empty is
// stored but draws nothing.
ViolinSeries& ViolinSeries::add_violin(float x, std::span<const float> values) {
    ViolinData violin;
    violin.x = x;
    violin.values.reserve(values.size());
    for (const float value : values) {
        if (std::isfinite(value)) {
            violin.values.push_back(value);
        }
    }
    violins.push_back(std::move(violin));
    dirty = true;
    rebuild_geometry();
    return *this;
}

void ViolinSeries::rebuild_geometry() {
    outline_x.clear();
    outline_y.clear();
    fill_vertices.clear();

    const float alpha = gradient ? kGradientAlpha : 1.0f;
    std::vector<float> sorted;
    std::vector<float> ys;
    std::vector<float> widths;
    for (const ViolinData& violin : violins) {
        if (violin.values.empty()) {
            continue;
        }
        sorted.assign(violin.values.begin(), violin.values.end());
        std::sort(sorted.begin(), sorted.end());
        const float x = violin.x;

        // Below 2 rows there is no body, only the optional inner box.
        if (resolution >= 2) {
            const std::size_t rows = static_cast<std::size_t>(resolution);
            const double n = static_cast<double>(sorted.size());
            const double lo = sorted.front();
            const double hi = sorted.back();
            double sum = 0.0;
            for (const float v : sorted) {
                sum += v;
            }
            const double mean = sum / n;
            double squares = 0.0;
            for (const float v : sorted) {
                squares += (v - mean) * (v - mean);
            }
            // Population standard deviation (divided by n); a constant sample falls back to sigma
            // 1 so the bandwidth stays positive.
            const double sigma = std::sqrt(squares / n);
            // Normal-reference bandwidth.
            const double bandwidth = std::pow(n, -0.2) * 1.06 * (sigma == 0.0 ? 1.0 : sigma);
            // The density is sampled only from the smallest to the largest value, so the tails end
            // at the data. A constant sample uses range 1: the single value 5 with resolution 3
            // samples y = 5, 5.5 and 6.
            const double range = hi == lo ? 1.0 : hi - lo;
            // Any constant factor here cancels once widths are divided by the largest density.
            const double norm = 0.3989423 / (bandwidth * n);

            ys.resize(rows);
            widths.resize(rows);
            double largest = 0.0;
            std::vector<double> density(rows);
            for (std::size_t k = 0; k < rows; ++k) {
                const double y = lo + (static_cast<double>(k) / static_cast<double>(rows - 1)) * range;
                double d = 0.0;
                for (const float v : sorted) {
                    const double u = (y - v) / bandwidth;
                    d += std::exp(-0.5 * u * u);
                }
                d *= norm;
                density[k] = d;
                largest = std::max(largest, d);
                ys[k] = static_cast<float>(y);
            }
            for (std::size_t k = 0; k < rows; ++k) {
                // The densest row gets half of violin_width on each side, so the violin is
                // violin_width wide at its peak.
                const double d = largest > 0.0 ? density[k] / largest : density[k];
                widths[k] = static_cast<float>(d) * violin_width * 0.5f;
            }

            const auto edge_alpha = [&](std::size_t k) { return widths[k] > 0.0f ? alpha : 1.0f; };
            // Each pair of rows becomes a strip split at the centre line x: two triangles out to
            // the right edge and two to the left, with only right-hand outer vertices of positive
            // width taking the gradient alpha.
            for (std::size_t k = 0; k + 1 < rows; ++k) {
                const float y0 = ys[k];
                const float y1 = ys[k + 1];
                const float r0 = x + widths[k];
                const float r1 = x + widths[k + 1];
                const float l0 = x - widths[k];
                const float l1 = x - widths[k + 1];
                push_vertex(fill_vertices, x, y0, 1.0f);
                push_vertex(fill_vertices, r0, y0, edge_alpha(k));
                push_vertex(fill_vertices, r1, y1, edge_alpha(k + 1));
                push_vertex(fill_vertices, x, y0, 1.0f);
                push_vertex(fill_vertices, r1, y1, edge_alpha(k + 1));
                push_vertex(fill_vertices, x, y1, 1.0f);
                push_vertex(fill_vertices, x, y0, 1.0f);
                push_vertex(fill_vertices, l0, y0, 1.0f);
                push_vertex(fill_vertices, l1, y1, 1.0f);
                push_vertex(fill_vertices, x, y0, 1.0f);
                push_vertex(fill_vertices, l1, y1, 1.0f);
                push_vertex(fill_vertices, x, y1, 1.0f);
            }
            // One closed outline: up the right edge, down the left, and back to the first point.
            for (std::size_t k = 0; k < rows; ++k) {
                push_point(outline_x, outline_y, x + widths[k], ys[k]);
            }
            for (std::size_t k = rows; k-- > 0;) {
                push_point(outline_x, outline_y, x - widths[k], ys[k]);
            }
            push_point(outline_x, outline_y, x + widths[0], ys[0]);
            push_break(outline_x, outline_y);
        }

        if (show_box) {
            const Quartiles q = quartiles_sorted(sorted);
            // The inner box extends 15% of the half-width each side: violin_width 1 gives a box
            // from x - 0.075 to x + 0.075.
            const float e = violin_width * 0.5f * 0.15f;
            push_quad(fill_vertices, x - e, x + e, q.q1, q.q3, alpha);
            push_box_outline(outline_x, outline_y, x - e, x + e, q.q1, q.q3);
            push_segment(outline_x, outline_y, x - e, q.median, x + e, q.median);
        }
    }
}

void ViolinSeries::record_commands(Renderer&) {}

}  // namespace quorvel
