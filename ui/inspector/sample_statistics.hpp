#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvel::ui {

// Summary of one coordinate array as the inspector shows it. NaN and infinite samples are
// left out of everything but `count`: one gap in a flight log must not blank every figure.
struct SampleStatistics {
    std::size_t count = 0;   // every sample
    std::size_t finite = 0;  // the samples the rest is taken over
    double min = 0.0;
    double max = 0.0;
    double mean = 0.0;       // sum in double precision over `finite`
    double std_dev = 0.0;    // population standard deviation
    std::vector<double> sorted;  // the finite samples, ascending (filled when asked for)
};

// min, max and mean; with `with_spread` also the sorted copy and the standard deviation.
SampleStatistics sample_statistics(std::span<const double> values, bool with_spread);

// The value at fraction f of an ascending array, interpolated linearly between neighbours
// (position f * (n - 1)); 0 for an empty array.
double percentile_of_sorted(std::span<const double> sorted, double fraction);

// What the inspector's statistics show of a series' x and y arrays, kept between frames.
struct PointSummary {
    SampleStatistics x;  // without the sorted copy
    SampleStatistics y;  // without the sorted copy
    double median = 0.0;
    std::array<double, 5> percentiles{};  // 5, 25, 50, 75 and 95
};
PointSummary summarize_points(std::span<const double> x, std::span<const double> y);

// A 64-bit hash of the arrays' bytes and lengths: tells a summary still fits its data.
std::uint64_t points_fingerprint(std::span<const double> x, std::span<const double> y);

// The values a preview curve draws: all of them up to `max_samples`, else `max_samples`
// evenly spaced ones, sample k being values[k * n / max_samples].
std::vector<float> preview_samples(std::span<const double> values, std::size_t max_samples = 200);

}  // namespace quorvel::ui
