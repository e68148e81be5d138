#pragma once

#include <cstdint>

namespace quorvel {

// The kinds of transform, and their parameters: plain values, so that an edit of a series can
// keep what the user chose as data.

// The kinds of transform. The numbers are stored by workspace files.
enum class TransformType : std::uint32_t {
    Identity = 0,
    Log10 = 1,
    Ln = 2,
    Abs = 3,
    Negate = 4,
    Normalize = 5,
    Standardize = 6,
    Derivative = 7,
    CumulativeSum = 8,
    Diff = 9,
    Scale = 10,
    Offset = 11,
    Clamp = 12,
    FFT = 13,
    Custom = 14,
};

// Doubles, as the data they act on: a scale of 0.1 is 0.1, an offset can be an epoch time.
struct TransformParams {
    double scale = 1.0;
    double offset = 0.0;
    double clamp_min = 0.0;
    double clamp_max = 1.0;
    double spare_value = 10.0;  // carried with the parameters; nothing reads it
    bool spare_flag = true;     // carried with the parameters; nothing reads it
    bool fft_db = false;        // FFT magnitudes in decibels
    double sample_rate = 0.0;   // FFT rate in Hz; 0 or less derives it from the x spacing

    bool operator==(const TransformParams&) const = default;
};

}  // namespace quorvel
