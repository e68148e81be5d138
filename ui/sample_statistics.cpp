/*
 * Summarises a span of floats: count, finite count, min, max, mean and, on request, population
 * standard deviation plus a sorted copy that percentile_of_sorted reads by linear interpolation.
 */
#include "ui/sample_statistics.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::ui {

SampleStatistics sample_statistics(std::span<const float> values, bool with_spread) {
    SampleStatistics s;
    s.count = values.size();
    double sum = 0.0;
    bool first = true;
    for (const float v : values) {
        // NaN and infinities count in count but in no statistic.
        if (!std::isfinite(v)) continue;
        ++s.finite;
        sum += v;
        if (first || v < s.min) s.min = v;
        if (first || v > s.max) s.max = v;
        first = false;
        if (with_spread) s.sorted.push_back(v);
    }
    if (s.finite == 0) return s;
    const double n = static_cast<double>(s.finite);
    s.mean = sum / n;
    if (with_spread) {
        double squares = 0.0;
        for (const float v : s.sorted) squares += (v - s.mean) * (v - s.mean);
        // Divides by n, not n - 1.
        s.std_dev = std::sqrt(squares / n);
        std::sort(s.sorted.begin(), s.sorted.end());
    }
    return s;
}

double percentile_of_sorted(std::span<const float> sorted, double fraction) {
    if (sorted.empty()) return 0.0;
    const std::size_t n = sorted.size();
    // With 5 values, fraction 0.3 gives pos 1.2, so 0.8 × sorted[1] + 0.2 × sorted[2]; fraction 1
    // or more returns the last value.
    const double pos = fraction * static_cast<double>(n - 1);
    const std::size_t i = static_cast<std::size_t>(std::floor(pos));
    if (i + 1 >= n) return sorted[n - 1];
    const double t = pos - static_cast<double>(i);
    return sorted[i] * (1.0 - t) + sorted[i + 1] * t;
}

}  // namespace quorvel::ui
