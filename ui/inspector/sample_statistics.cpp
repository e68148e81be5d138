/*
 * Reduces a series' coordinate arrays to the figures the inspector's data section shows, and
 * supplies the hash and thinned samples that section and the preview use. summarize_points takes x
 * without a sorted copy and y with one. It reads five interpolated percentiles off y's sorted
 * finite values, then drops that copy so the summary cached between frames holds no array.
 * points_fingerprint is the cache key the inspector compares each frame to decide whether the
 * summary must be recomputed. preview_samples caps the preview curve at a fixed number of evenly
 * spaced values.
 */
#include "ui/inspector/sample_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvel::ui {

SampleStatistics sample_statistics(std::span<const double> values, bool with_spread) {
    SampleStatistics s;
    s.count = values.size();
    double sum = 0.0;
    bool first = true;
    for (const double v : values) {
        if (!std::isfinite(v)) continue;
        ++s.finite;
        sum += v;
        // The first finite value seeds min and max, so their 0.0 defaults never win over real
        // data.
        if (first || v < s.min) s.min = v;
        if (first || v > s.max) s.max = v;
        first = false;
        if (with_spread) s.sorted.push_back(v);
    }
    // With no finite samples, everything but count stays zero and no mean is divided out.
    if (s.finite == 0) return s;
    const double n = static_cast<double>(s.finite);
    s.mean = sum / n;
    if (with_spread) {
        double squares = 0.0;
        // This pass runs before the sort because order does not matter to the sum. It divides by
        // n, not n - 1: for {1, 3}, the mean is 2, the squares add to 2, and the deviation is 1.
        for (const double v : s.sorted) squares += (v - s.mean) * (v - s.mean);
        s.std_dev = std::sqrt(squares / n);
        std::sort(s.sorted.begin(), s.sorted.end());
    }
    return s;
}

double percentile_of_sorted(std::span<const double> sorted, double fraction) {
    if (sorted.empty()) return 0.0;
    const std::size_t n = sorted.size();
    // For n = 4 and fraction 0.25, pos is 0.75, so the result is 0.25 * sorted[0] + 0.75 *
    // sorted[1]. A fraction of 1 lands on the last element through the check below.
    const double pos = fraction * static_cast<double>(n - 1);
    const std::size_t i = static_cast<std::size_t>(std::floor(pos));
    if (i + 1 >= n) return sorted[n - 1];
    const double t = pos - static_cast<double>(i);
    return sorted[i] * (1.0 - t) + sorted[i + 1] * t;
}

PointSummary summarize_points(std::span<const double> x, std::span<const double> y) {
    PointSummary summary;
    summary.x = sample_statistics(x, false);
    summary.y = sample_statistics(y, true);
    static constexpr double fractions[] = {0.05, 0.25, 0.5, 0.75, 0.95};
    for (std::size_t i = 0; i < summary.percentiles.size(); ++i)
        summary.percentiles[i] = percentile_of_sorted(summary.y.sorted, fractions[i]);
    summary.median = summary.percentiles[2];
    summary.y.sorted = {};
    return summary;
}

namespace {

// Word-wise multiply-xor mixing; fast enough to run over a million points every frame.
std::uint64_t mix_array(std::uint64_t h, std::span<const double> values) {
    constexpr std::uint64_t prime = 0x100000001B3ull;
    // The length is mixed in first, so the same bytes split differently between x and y give a
    // different hash.
    h = (h ^ values.size()) * prime;
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    const std::size_t n = values.size_bytes();
    std::size_t i = 0;
    // memcpy reads each 8-byte word without needing aligned access. The shift after each multiply
    // folds high bits back into the low ones.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * prime;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ bytes[i]) * prime;
    return h;
}

}  // namespace

std::uint64_t points_fingerprint(std::span<const double> x, std::span<const double> y) {
    // x is mixed before y, so swapping the two arrays changes the fingerprint.
    return mix_array(mix_array(0xCBF29CE484222325ull, x), y);
}

std::vector<float> preview_samples(std::span<const double> values, std::size_t max_samples) {
    const std::size_t n = values.size();
    if (n <= max_samples) return {values.begin(), values.end()};
    std::vector<float> samples;
    samples.reserve(max_samples);
    for (std::size_t k = 0; k < max_samples; ++k) {
        // For n = 1000 and 200 samples, the indices are 0, 5, ..., 995. Since k < max_samples, the
        // index always stays below n.
        samples.push_back(static_cast<float>(values[k * n / max_samples]));
    }
    return samples;
}

}  // namespace quorvel::ui
