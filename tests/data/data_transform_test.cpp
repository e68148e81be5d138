/*
 * Checks DataTransform, which maps an x/y series to a new one through apply_y by the kind in
 * TransformType and the values in TransformParams, and also offers apply_scalar, is_elementwise,
 * changes_length and description. Each test builds a transform, fills out_x and out_y through
 * apply_y, and compares element by element with expect_values so that NaN can match NaN. The cases
 * cover each fixed kind on small fixtures, NaN gaps in every kind, rounding-level spreads in
 * Standardize, empty and out-of-range input, double precision in sums and parameters, and the FFT
 * against a plain DFT with gap filling and sample rates. They also cover custom functions, and
 * names and descriptions under a decimal-comma locale.
 */
#include "data/data_transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "comma_locale.hpp"

namespace quorvel {
namespace {

// A float NaN widens to a double NaN when placed in a Values initializer list.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
using Values = std::vector<double>;

// Equal element by element, NaN matching NaN, within `tolerance`.
void expect_values(const Values& actual, const Values& expected, const std::string& what,
                   float tolerance = 1e-5f) {
    // An ASSERT in a void helper ends only this helper call, not the test that calls it.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // NaN never compares equal, so EXPECT_NEAR would always fail on it; a gap is checked with
        // isnan instead.
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(actual[i])) << what << " [" << i << "]";
        } else {
            EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
        }
    }
}

// Sets only scale, offset and both clamp bounds; FFT settings stay at their defaults.
TransformParams params_with(float scale, float offset, float lo, float hi) {
    TransformParams params;
    params.scale = scale;
    params.offset = offset;
    params.clamp_min = lo;
    params.clamp_max = hi;
    return params;
}

struct KindCase {
    const char* what;
    TransformType type;
    TransformParams params;
    Values x;
    Values y;
    Values expected_x;
    Values expected_y;
};

// Every fixed kind except FFT on small fixtures; several give x longer than y (or y longer
// than x) to show that only the common prefix is read.
TEST(DataTransformTest, EachKindOnSmallFixtures) {
    const TransformParams defaults;
    // For Log10, -1 and 0 are dropped with their x, while NaN stays at x = 4, giving {3, 4, 5} and
    // {1, NaN, 2}. For Derivative, the step (0, 0) to (1, 2) gives slope 2 at x = 0.5, the
    // zero-width step at x = 1 gives 0, and (1, 5) to (3, 9) gives 2 at x = 2. For Standardize, 1,
    // 2, 3 has mean 2 and population deviation sqrt(2/3), so the ends score about ±1.2247. For
    // Clamp with min 5 and max 1, 3 is below 5 and becomes 5, while 7 is not below 5 and becomes
    // 1.
    const KindCase cases[] = {
        {"identity, x longer", TransformType::Identity, defaults, {1, 2, 3, 4, 5}, {7, 8, 9},
         {1, 2, 3}, {7, 8, 9}},
        {"log10 drops y <= 0 and keeps a gap", TransformType::Log10, defaults, {1, 2, 3, 4, 5},
         {-1, 0, 10, kNaN, 100}, {3, 4, 5}, {1, kNaN, 2}},
        {"ln, y longer", TransformType::Ln, defaults, {1, 2}, {std::exp(1.0f), -3, 5}, {1},
         {1}},
        {"abs clears the sign of -0 and NaN stays", TransformType::Abs, defaults, {0, 1, 2, 3},
         {-2, -0.0f, kNaN, 3}, {0, 1, 2, 3}, {2, 0, kNaN, 3}},
        {"negate", TransformType::Negate, defaults, {0, 1, 2, 9}, {1, -2, kNaN}, {0, 1, 2},
         {-1, 2, kNaN}},
        {"normalize", TransformType::Normalize, defaults, {0, 1, 2, 3, 4}, {0, 5, 10},
         {0, 1, 2}, {0, 0.5f, 1}},
        {"normalize constant", TransformType::Normalize, defaults, {0, 1, 2}, {2, 2, 2},
         {0, 1, 2}, {0.5f, 0.5f, 0.5f}},
        {"normalize single", TransformType::Normalize, defaults, {4}, {-7}, {4}, {0.5f}},
        {"normalize: a later NaN never wins min or max", TransformType::Normalize, defaults,
         {0, 1, 2, 3}, {0, kNaN, -10, 10}, {0, 1, 2, 3}, {0.5f, kNaN, 0, 1}},
        {"standardize uses the population deviation", TransformType::Standardize, defaults,
         {0, 1, 2, 3}, {1, 2, 3}, {0, 1, 2}, {-1.2247449f, 0, 1.2247449f}},
        {"standardize single", TransformType::Standardize, defaults, {0}, {5}, {0}, {0}},
        {"derivative: midpoints, zero step gives 0", TransformType::Derivative, defaults,
         {0, 1, 1, 3, 99}, {0, 2, 5, 9}, {0.5f, 1, 2}, {2, 0, 2}},
        {"derivative of one point", TransformType::Derivative, defaults, {1, 2}, {1}, {}, {}},
        {"cumulative sum with negatives", TransformType::CumulativeSum, defaults,
         {0, 1, 2, 3, 4}, {1, -3, 2.5f, 0.5f}, {0, 1, 2, 3}, {1, -2, 0.5f, 1}},
        {"diff keeps the later x", TransformType::Diff, defaults, {10, 20, 30, 40},
         {1, 4, 9}, {20, 30}, {3, 5}},
        {"diff of one point", TransformType::Diff, defaults, {10}, {1, 2}, {}, {}},
        {"scale", TransformType::Scale, params_with(-2.5f, 0, 0, 1), {0, 1, 2}, {1, -2},
         {0, 1}, {-2.5f, 5}},
        {"offset", TransformType::Offset, params_with(1, 0.5f, 0, 1), {0, 1}, {1, kNaN},
         {0, 1}, {1.5f, kNaN}},
        {"clamp defaults pass NaN", TransformType::Clamp, defaults, {0, 1, 2, 3, 4},
         {-1, 0.5f, 2, kNaN}, {0, 1, 2, 3}, {0, 0.5f, 1, kNaN}},
        {"clamp with min above max tests the lower bound first", TransformType::Clamp,
         params_with(1, 0, 5, 1), {0, 1, 2}, {0, 3, 7}, {0, 1, 2}, {5, 5, 1}},
        {"custom without a function is identity", TransformType::Custom, defaults, {0, 1, 2},
         {4, 5}, {0, 1}, {4, 5}},
    };
    for (const KindCase& c : cases) {
        const DataTransform transform(c.type, c.params);
        // Outputs start with stale values of another length, so a result that appended instead of
        // replacing would fail the size check.
        Values out_x{42, 42, 42, 42, 42, 42};  // previous contents must go
        Values out_y{42};
        transform.apply_y(c.x, c.y, out_x, out_y);
        expect_values(out_x, c.expected_x, std::string(c.what) + " x");
        expect_values(out_y, c.expected_y, std::string(c.what) + " y");
    }
}

// A gap (NaN, as an empty CSV cell reads) stays a gap at its point through every fixed kind,
// and what a kind needs of the whole series is taken over the other points: gaps first, in
// the middle, last, only gaps, and in a flat series.
TEST(DataTransformTest, GapsStayGapsInEveryKind) {
    const double g = std::numeric_limits<double>::quiet_NaN();
    const TransformParams defaults;
    const Values x3{0, 1, 2};
    const Values x4{0, 1, 2, 3};
    const Values x5{0, 1, 2, 3, 4};
    // Mean 2 and population deviation sqrt(2/3) give (3 - 2) / sqrt(2/3) = sqrt(1.5).
    const double z = 1.224744871391589;  // the z-score of 1 and 3 among 1, 2, 3
    // Log10 and Ln drop values at or below zero but keep a NaN with its x, as in {1, -1, g}, which
    // gives x {0, 2} and y {0, g}. In a derivative, a step that touches a gap is a gap even when
    // dx is zero, yet x still takes the midpoint. In a cumulative sum, a gap's own output is NaN
    // while the running total skips it, so 1 then 2 gives 1 and 3. In a diff, both steps next to
    // the gap are gaps, and 9 to 16 gives 7.
    const KindCase cases[] = {
        {"identity", TransformType::Identity, defaults, x3, {g, 1, g}, x3, {g, 1, g}},
        {"log10", TransformType::Log10, defaults, x4, {g, 10, g, 100}, x4, {g, 1, g, 2}},
        {"ln, gap last", TransformType::Ln, defaults, x3, {1, -1, g}, {0, 2}, {0, g}},
        {"abs", TransformType::Abs, defaults, x3, {g, -2, g}, x3, {g, 2, g}},
        {"negate", TransformType::Negate, defaults, x3, {g, -2, g}, x3, {g, 2, g}},
        {"scale", TransformType::Scale, params_with(0, 0, 0, 1), x3, {g, 2, g}, x3, {g, 0, g}},
        {"offset", TransformType::Offset, params_with(1, 5, 0, 1), x3, {2, g, g}, x3, {7, g, g}},
        {"clamp", TransformType::Clamp, defaults, x4, {g, 2, -1, g}, x4, {g, 1, 0, g}},
        {"normalize, gap first", TransformType::Normalize, defaults, x4, {g, 0, 5, 10}, x4,
         {g, 0, 0.5, 1}},
        {"normalize, gap in the middle", TransformType::Normalize, defaults, x4, {10, g, 0, 5},
         x4, {1, g, 0, 0.5}},
        {"normalize, gap last", TransformType::Normalize, defaults, x4, {5, 0, 10, g}, x4,
         {0.5, 0, 1, g}},
        {"normalize, all gaps", TransformType::Normalize, defaults, x3, {g, g, g}, x3, {g, g, g}},
        {"normalize, flat with a gap", TransformType::Normalize, defaults, x3, {2, g, 2}, x3,
         {0.5, g, 0.5}},
        {"standardize, gap first", TransformType::Standardize, defaults, x4, {g, 1, 2, 3}, x4,
         {g, -z, 0, z}},
        {"standardize, gap in the middle", TransformType::Standardize, defaults, x4,
         {3, g, 1, 2}, x4, {z, g, -z, 0}},
        {"standardize, gap last", TransformType::Standardize, defaults, x4, {1, 2, 3, g}, x4,
         {-z, 0, z, g}},
        {"standardize, all gaps", TransformType::Standardize, defaults, x3, {g, g, g}, x3,
         {g, g, g}},
        {"standardize, flat with a gap", TransformType::Standardize, defaults, x3, {4, g, 4},
         x3, {0, g, 0}},
        {"derivative: a step with a gap at either end is a gap", TransformType::Derivative,
         defaults, x5, {g, 2, g, 8, 10}, {0.5, 1.5, 2.5, 3.5}, {g, g, g, 2}},
        {"derivative: a zero step to a gap is a gap", TransformType::Derivative, defaults,
         {0, 1, 1, 2}, {0, 2, g, 4}, {0.5, 1, 1.5}, {2, g, g}},
        {"derivative, gap last", TransformType::Derivative, defaults, x3, {1, 3, g},
         {0.5, 1.5}, {2, g}},
        {"cumulative sum: a gap adds nothing", TransformType::CumulativeSum, defaults, x5,
         {g, 1, g, 2, g}, x5, {g, 1, g, 3, g}},
        {"cumulative sum, all gaps", TransformType::CumulativeSum, defaults, x3, {g, g, g}, x3,
         {g, g, g}},
        {"diff", TransformType::Diff, defaults, {10, 20, 30, 40}, {1, g, 9, 16}, {20, 30, 40},
         {g, g, 7}},
        {"diff, flat with a gap", TransformType::Diff, defaults, x3, {4, 4, g}, {1, 2},
         {0, g}},
    };
    for (const KindCase& c : cases) {
        Values out_x;
        Values out_y;
        DataTransform(c.type, c.params).apply_y(c.x, c.y, out_x, out_y);
        expect_values(out_x, c.expected_x, std::string(c.what) + " x");
        expect_values(out_y, c.expected_y, std::string(c.what) + " y");
    }
}

// A flat series standardizes to zeros, gaps staying gaps: its summed mean may round a step
// away from its values (ten 0.1 sum to 0.9999999999999999), and a deviation within that
// rounding is none. Values one step apart count as flat too: their mean lies between two
// neighbouring doubles, so no double holds it, and z-scores would only show which way it
// rounded.
TEST(DataTransformTest, StandardizeOfAFlatSeriesGivesZeros) {
    const double g = std::numeric_limits<double>::quiet_NaN();
    const double pressure = 101324.9971;
    // The double just above pressure, one rounding step away.
    const double above = std::nextafter(pressure, 2 * pressure);
    Values tenths_with_a_gap(10, 0.1);
    // The gap goes at index 4, so the flat values lie on both sides of it.
    tenths_with_a_gap.insert(tenths_with_a_gap.begin() + 4, g);
    const struct {
        const char* what;
        Values y;
    } cases[] = {
        {"ten 0.1", Values(10, 0.1)},
        {"a constant pressure logged 1000 times", Values(1000, pressure)},
        {"ten 0.1 and a gap", tenths_with_a_gap},
        {"a single point", {pressure}},
        {"values one step apart", {pressure, above, above, pressure, above}},
        {"0.1 and the double below it", {0.1, std::nextafter(0.1, 0.0), 0.1}},
    };
    for (const auto& c : cases) {
        Values out_x;
        Values out_y;
        // x is all zeros of y's length; only y matters to Standardize here.
        DataTransform(TransformType::Standardize).apply_y(Values(c.y.size()), c.y, out_x, out_y);
        ASSERT_EQ(out_y.size(), c.y.size()) << c.what;
        for (std::size_t i = 0; i < c.y.size(); ++i) {
            // Flat values must come out as exactly 0.0, not merely near it, and each gap stays NaN
            // at its own index.
            if (std::isnan(c.y[i]))
                EXPECT_TRUE(std::isnan(out_y[i])) << c.what << " [" << i << "]";
            else
                EXPECT_EQ(out_y[i], 0.0) << c.what << " [" << i << "]";
        }
    }
}

// A spread that is small beside the values but far above their rounding is data: it
// standardizes to mean 0 and deviation 1.
TEST(DataTransformTest, StandardizeKeepsASmallRealSpread) {
    const double g = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double level;
        double step;
    } cases[] = {
        {"a pressure moving by 0.1 mPa", 101324.9971, 1e-4},
        {"0.1 moving by 1e-12", 0.1, 1e-12},
    };
    for (const auto& c : cases) {
        Values y;
        // The offsets -3 to 3 sum to 0, so the mean is the level. Their squares sum to 28 over 8
        // points, which puts the population deviation at step * sqrt(3.5), far above the rounding
        // of the level.
        for (const int k : {0, 1, -1, 2, -2, 3, 0, -3})
            y.push_back(c.level + k * c.step);
        // A trailing gap must stay NaN and is left out of the mean and deviation checks below.
        y.push_back(g);
        Values out_x;
        Values out_y;
        DataTransform(TransformType::Standardize).apply_y(Values(y.size()), y, out_x, out_y);
        ASSERT_EQ(out_y.size(), y.size()) << c.what;
        EXPECT_TRUE(std::isnan(out_y.back())) << c.what;
        double sum = 0.0;
        double squares = 0.0;
        for (std::size_t i = 0; i + 1 < out_y.size(); ++i) {
            sum += out_y[i];
            squares += out_y[i] * out_y[i];
        }
        const double count = static_cast<double>(out_y.size() - 1);
        EXPECT_NEAR(sum / count, 0.0, 1e-6) << c.what;
        EXPECT_NEAR(std::sqrt(squares / count), 1.0, 1e-6) << c.what;
    }
}

TEST(DataTransformTest, EmptyInputsGiveEmptyOutputsForEveryFixedKind) {
    // Numbers 0 to 13 are Identity to FFT in enum order. FFT (13) gets a non-empty x with an empty
    // y, showing that its length follows y alone, and Custom (14) is left out.
    for (std::uint32_t number = 0; number <= 13; ++number) {
        const DataTransform transform(static_cast<TransformType>(number));
        Values out_x{1, 2};
        Values out_y{3};
        const Values x_only{1, 2, 3};
        transform.apply_y(number == 13 ? x_only : Values{}, Values{}, out_x, out_y);
        EXPECT_TRUE(out_x.empty()) << transform.name;
        EXPECT_TRUE(out_y.empty()) << transform.name;
    }
}

TEST(DataTransformTest, UnknownTypeLeavesOutputsAndIsNamedUnknown) {
    // 99 lies outside the enum. apply_y then leaves both outputs as they were, and apply_scalar
    // gives NaN.
    const DataTransform transform(static_cast<TransformType>(99));
    Values out_x{1, 2};
    Values out_y{3};
    transform.apply_y(Values{5}, Values{6}, out_x, out_y);
    EXPECT_EQ(out_x, (Values{1, 2}));
    EXPECT_EQ(out_y, (Values{3}));
    EXPECT_EQ(transform.name, "Unknown");
    EXPECT_EQ(transform.description(), "Unknown");
    EXPECT_FALSE(transform.is_elementwise());
    EXPECT_FALSE(transform.changes_length());
    EXPECT_TRUE(std::isnan(transform.apply_scalar(1.0f)));
}

// The running sum is carried in double: a float sum stalls at 2^24, where adding 1 no
// longer changes it.
TEST(DataTransformTest, CumulativeSumCarriesDoublePrecision) {
    // 16777214 fits a float exactly, but from 2^24 = 16777216 a float sum of +1 stops changing.
    // The exact double results show the total is carried in double.
    const Values y{16777214.0f, 1, 1, 1, 1};
    Values out_x;
    Values out_y;
    DataTransform(TransformType::CumulativeSum).apply_y(Values(y.size()), y, out_x, out_y);
    // 16777217 has no float of its own; the double sum and its results keep it.
    EXPECT_EQ(out_y, (Values{16777214.0, 16777215.0, 16777216.0, 16777217.0, 16777218.0}));
}

// A plain DFT in double of y zero-padded to n, as one-sided amplitudes.
std::vector<double> reference_spectrum(const Values& y, std::size_t n) {
    // An O(n^2) DFT that sums only y.size() samples, so the padding zeros up to n add nothing.
    // Bins 0 to n/2 are divided by n and doubled except at 0 Hz and at n/2, which gives one-sided
    // amplitudes.
    std::vector<double> magnitudes(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        std::complex<double> sum;
        for (std::size_t t = 0; t < y.size(); ++t) {
            sum += static_cast<double>(y[t]) *
                   std::polar(1.0, -2.0 * M_PI * static_cast<double>(k * t) / n);
        }
        magnitudes[k] = std::abs(sum) / n * (k > 0 && k < n / 2 ? 2.0 : 1.0);
    }
    return magnitudes;
}

TEST(DataTransformTest, FftMatchesAPlainDftOfTheZeroPaddedSignal) {
    // Sizes 1 and 2, odd sizes, and 1000 exercise padding to a power of two as well as the
    // smallest cases.
    for (std::size_t m : {1u, 2u, 5u, 37u, 64u, 1000u}) {
        Values y(m);
        for (std::size_t i = 0; i < m; ++i) {
            y[i] = std::sin(0.3f * i) + 0.5f * std::cos(1.7f * i) - 0.2f +
                   0.01f * static_cast<float>((i * 7919) % 13);
        }
        // n is the smallest power of two at least m; for example, 37 pads to 64 and 1000 to 1024.
        std::size_t n = 1;
        while (n < m) n <<= 1;
        const std::vector<double> expected = reference_spectrum(y, n);
        Values out_x;
        Values out_y;
        DataTransform(TransformType::FFT).apply_y(Values{}, y, out_x, out_y);
        ASSERT_EQ(out_y.size(), n / 2 + 1) << m;
        for (std::size_t k = 0; k < out_y.size(); ++k) {
            // The tolerance grows with log2(2n) to allow for rounding that builds up with FFT
            // size. With empty x the rate is 1, so bin k sits at k / n.
            EXPECT_NEAR(out_y[k], expected[k], 2e-5 * std::log2(2.0 * n)) << m << " bin " << k;
            EXPECT_EQ(out_x[k], static_cast<float>(k) / static_cast<float>(n));  // fs = 1
        }
    }
}

TEST(DataTransformTest, FftRateDecibelsAndPadding) {
    // x steps of 0.01 give 100 Hz. The 5 samples pad to 8, so there are 5 bins at k * 100 / 8,
    // from 0 to 50.
    const Values x{0, 0.01f, 0.02f, 0.03f, 0.04f};
    Values out_x;
    Values out_y;
    DataTransform(TransformType::FFT).apply_y(x, Values{1, 2, 3, 4, 5}, out_x, out_y);
    expect_values(out_x, {0, 12.5f, 25, 37.5f, 50}, "frequencies", 1e-3f);

    TransformParams db;
    db.fft_db = true;
    db.sample_rate = 8.0f;
    const DataTransform decibels(TransformType::FFT, db);
    // Eight ones at a given rate of 8: bin 0 has amplitude 1, which is 0 dB, and the zero bins
    // come out at -200 dB rather than minus infinity. Frequencies are k * 8 / 8.
    decibels.apply_y(Values{}, Values(8, 1.0f), out_x, out_y);
    expect_values(out_x, {0, 1, 2, 3, 4}, "given rate");
    expect_values(out_y, {0, -200, -200, -200, -200}, "dB of 1 and of zeros", 1e-3f);
    EXPECT_EQ(decibels.description(), "FFT magnitude (dB)");

    // The whole of y is used even when x is shorter.
    DataTransform(TransformType::FFT).apply_y(Values{0}, Values{-3}, out_x, out_y);
    expect_values(out_x, {0}, "single x");
    expect_values(out_y, {3}, "single magnitude");
}

// The spectrum needs a value at every sample: a gap takes the value on the line between its
// neighbours that are not gaps, or the nearest one at either end, so a pressure with a few
// unreadable cells keeps its spectrum rather than going blank; only gaps give NaN bins.
TEST(DataTransformTest, FftFillsGapsOnTheLineBetweenTheirNeighbours) {
    const double g = std::numeric_limits<double>::quiet_NaN();
    const Values x{0, 0.01, g, 0.03, 0.04, 0.05, 0.06};
    // The leading gap takes its nearest value, 101325. The two gaps between 101325 and 101328 fall
    // on that line at 101326 and 101327, and the last gap copies 101326. Seven samples pad to 8,
    // which gives 5 bins.
    const Values with_gaps{g, 101325, g, g, 101328, 101326, g};
    const Values filled{101325, 101325, 101326, 101327, 101328, 101326, 101326};
    for (bool db : {false, true}) {
        TransformParams params;
        params.fft_db = db;
        const DataTransform fft(TransformType::FFT, params);
        Values out_x;
        Values out_y;
        Values expected_x;
        Values expected_y;
        fft.apply_y(x, with_gaps, out_x, out_y);
        fft.apply_y(Values{0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, filled, expected_x, expected_y);
        // Exact equality holds because the filled series spells out the same values as the fill,
        // so both FFT runs see identical input.
        EXPECT_EQ(out_y, expected_y) << (db ? "dB" : "magnitudes");
        // The rate comes from the steps between x values that are not gaps: 100 Hz.
        expect_values(out_x, expected_x, "frequencies", 1e-9f);
        ASSERT_EQ(out_x.size(), 5u);
        EXPECT_NEAR(out_x[4], 50.0, 1e-9);

        // A y of only gaps still yields bins (3 samples pad to 4, giving 3 bins) with rate 100
        // from x, but every magnitude is NaN.
        fft.apply_y(x, Values{g, g, g}, out_x, out_y);
        expect_values(out_x, {0, 25, 50}, "frequencies of gaps", 1e-9f);
        expect_values(out_y, {g, g, g}, "bins of gaps");
    }
}

// A 0.001 Pa tone on an atmospheric pressure: the spectrum resolves it at its bin, with the
// offset at 0 Hz and nothing elsewhere, so the samples were not rounded to a float (whose step
// at 101325 is 0.0078).
TEST(DataTransformTest, FftResolvesASmallToneOnALargeOffset) {
    // 4096 is a power of two, so nothing is padded and the tone of 256 cycles lands exactly on bin
    // 256.
    constexpr std::size_t kCount = 4096;
    constexpr std::size_t kBin = 256;
    Values x(kCount);
    Values y(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        // Times in microseconds, 10000 apart, give a rate of 1e-4 per microsecond. Such values
        // need double x as well as double y.
        x[i] = 1700000000000000.0 + 10000.0 * static_cast<double>(i);  // us since 1970, 100 Hz
        y[i] = 101325.0 + 0.001 * std::sin(2.0 * M_PI * static_cast<double>(kBin * i) / kCount);
    }
    Values out_x;
    Values out_y;
    DataTransform(TransformType::FFT).apply_y(x, y, out_x, out_y);
    ASSERT_EQ(out_y.size(), kCount / 2 + 1);
    // The offset appears whole at 0 Hz, and the 0.001 amplitude at its bin is matched to 1e-9.
    EXPECT_NEAR(out_y[0], 101325.0, 1e-9);
    EXPECT_NEAR(out_y[kBin], 0.001, 1e-9);
    for (std::size_t k = 1; k < out_y.size(); ++k) {
        if (k == kBin) continue;
        EXPECT_LT(out_y[k], 1e-9) << "bin " << k;
    }
    // The rate (per microsecond) comes from the mean spacing of the times; bins are
    // k * rate / n.
    EXPECT_EQ(out_x[1], 1e-4 / kCount);
    // Bin 256 of 4096 is k * rate / n = 256 * 1e-4 / 4096 = 1e-4 / 16.
    EXPECT_EQ(out_x[kBin], 1e-4 / 16);

    // A rate that a float cannot hold is used as given.
    TransformParams given;
    // 0.1 is set as a double, and bin k is compared exactly with k * 0.1 / 8, computed in double.
    given.sample_rate = 0.1;
    DataTransform(TransformType::FFT, given).apply_y(Values{}, Values(8, 1.0), out_x, out_y);
    ASSERT_EQ(out_x.size(), 5u);
    EXPECT_EQ(out_x[1], 0.1 / 8.0);
    EXPECT_EQ(out_x[3], 0.1 / 8.0 * 3.0);
}

// The parameters are doubles: a scale of 0.1 is the double 0.1, an offset can take an epoch
// time in microseconds off, and a clamp bound can sit between neighbouring latitudes.
TEST(DataTransformTest, ParametersKeepDoublePrecision) {
    TransformParams params;
    params.scale = 0.1;
    // Integers up to 2^53 are exact in double, so 1700000000000123 minus 1.7e15 leaves exactly
    // 123.
    params.offset = -1700000000000000.0;
    params.clamp_min = 47.39774203994966;
    // The bounds are 1e-8 apart. Below, between and above them, the values become min, stay as
    // they are, and become max.
    params.clamp_max = 47.39774204994966;
    Values out_x;
    Values out_y;
    DataTransform(TransformType::Scale, params).apply_y(Values{0, 1}, Values{1000, 3}, out_x, out_y);
    EXPECT_EQ(out_y, (Values{100, 0.1 * 3}));
    DataTransform(TransformType::Offset, params)
        .apply_y(Values{0}, Values{1700000000000123.0}, out_x, out_y);
    EXPECT_EQ(out_y, (Values{123}));
    DataTransform(TransformType::Clamp, params)
        .apply_y(Values{0, 1, 2}, Values{47.39774203, 47.397742045, 47.3977421}, out_x, out_y);
    EXPECT_EQ(out_y, (Values{47.39774203994966, 47.397742045, 47.39774204994966}));
    EXPECT_EQ(DataTransform(TransformType::Scale, params).apply_scalar(1000), 100);
    EXPECT_EQ(DataTransform(TransformType::Offset, params).apply_scalar(1700000000000001.0), 1);
}

TEST(DataTransformTest, ApplyScalarAndClassification) {
    // Scale 3, offset -1 and clamp [0, 2], so 4 maps to 12, 3 and 2 respectively.
    const TransformParams params = params_with(3, -1, 0, 2);
    struct ScalarCase {
        TransformType type;
        float in;
        float out;  // NaN for "NaN expected"
        bool elementwise;
        bool changes_length;
    };
    // Every kind that needs the whole series returns NaN from apply_scalar, as does Custom without
    // a function. Log10 and Ln count as length-changing because they drop values at or below zero,
    // and the same holds for Derivative, Diff and FFT.
    const ScalarCase cases[] = {
        {TransformType::Identity, 4, 4, true, false},
        {TransformType::Log10, 100, 2, true, true},
        {TransformType::Log10, 0, kNaN, true, true},
        {TransformType::Ln, -1, kNaN, true, true},
        {TransformType::Abs, -4, 4, true, false},
        {TransformType::Negate, 4, -4, true, false},
        {TransformType::Normalize, 4, kNaN, false, false},
        {TransformType::Standardize, 4, kNaN, false, false},
        {TransformType::Derivative, 4, kNaN, false, true},
        {TransformType::CumulativeSum, 4, kNaN, false, false},
        {TransformType::Diff, 4, kNaN, false, true},
        {TransformType::Scale, 4, 12, true, false},
        {TransformType::Offset, 4, 3, true, false},
        {TransformType::Clamp, 4, 2, true, false},
        {TransformType::FFT, 4, kNaN, false, true},
        {TransformType::Custom, 4, kNaN, false, false},
    };
    for (const ScalarCase& c : cases) {
        const DataTransform transform(c.type, params);
        const float out = transform.apply_scalar(c.in);
        if (std::isnan(c.out)) {
            EXPECT_TRUE(std::isnan(out)) << transform.name;
        } else {
            EXPECT_FLOAT_EQ(out, c.out) << transform.name;
        }
        EXPECT_EQ(transform.is_elementwise(), c.elementwise) << transform.name;
        EXPECT_EQ(transform.changes_length(), c.changes_length) << transform.name;
    }
}

TEST(DataTransformTest, CustomFunctions) {
    // A float-to-float function makes an elementwise, length-keeping transform, and apply_y cuts x
    // and y to their common length of 2.
    const DataTransform square("square", [](float v) { return v * v; });
    EXPECT_EQ(square.type, TransformType::Custom);
    EXPECT_TRUE(square.is_elementwise());
    EXPECT_FALSE(square.changes_length());
    EXPECT_EQ(square.apply_scalar(-3), 9);
    EXPECT_EQ(square.description(), "Custom: square");
    Values out_x;
    Values out_y;
    square.apply_y(Values{1, 2, 3}, Values{-2, 3}, out_x, out_y);
    EXPECT_EQ(out_x, (Values{1, 2}));
    EXPECT_EQ(out_y, (Values{4, 9}));

    // An x/y function sees the whole views, not cut to the common length.
    std::size_t seen_x = 0;
    std::size_t seen_y = 0;
    // An x/y function makes the transform neither elementwise nor length-keeping, and its output
    // vectors are whatever the function assigns.
    const DataTransform whole(
        "whole", [&](std::span<const double> x, std::span<const double> y, Values& ox, Values& oy) {
            seen_x = x.size();
            seen_y = y.size();
            ox = {1};
            oy = {2};
        });
    EXPECT_FALSE(whole.is_elementwise());
    EXPECT_TRUE(whole.changes_length());
    EXPECT_TRUE(std::isnan(whole.apply_scalar(1)));
    whole.apply_y(Values(4), Values(6), out_x, out_y);
    EXPECT_EQ(seen_x, 4u);
    EXPECT_EQ(seen_y, 6u);
    EXPECT_EQ(out_y, (Values{2}));

    // Copies are independent values.
    DataTransform copy = square;
    copy.name = "other";
    EXPECT_EQ(square.name, "square");
}

TEST(DataTransformTest, NamesAndDescriptions) {
    // Names follow enum order 0 to 14, and any later number gives "Unknown".
    const char* names[] = {"Identity", "Log10",     "Ln",            "Abs",  "Negate",
                           "Normalize", "Standardize", "Derivative", "CumulativeSum",
                           "Diff",     "Scale",     "Offset",        "Clamp", "FFT", "Custom"};
    for (std::uint32_t number = 0; number < 15; ++number) {
        EXPECT_STREQ(transform_type_name(static_cast<TransformType>(number)), names[number]);
    }
    EXPECT_STREQ(transform_type_name(static_cast<TransformType>(15)), "Unknown");

    // Default parameters show in descriptions as scale 1, offset 0 and clamp [0, 1].
    const std::pair<TransformType, const char*> defaults[] = {
        {TransformType::Identity, "Identity (no change)"},
        {TransformType::Log10, "Log10(y)"},
        {TransformType::Ln, "Ln(y)"},
        {TransformType::Abs, "|y|"},
        {TransformType::Negate, "-y"},
        {TransformType::Normalize, "Normalize to [0, 1]"},
        {TransformType::Standardize, "Standardize (z-score)"},
        {TransformType::Derivative, "dy/dx"},
        {TransformType::CumulativeSum, "Cumulative sum"},
        {TransformType::Diff, "First difference"},
        {TransformType::Scale, "y * 1"},
        {TransformType::Offset, "y + 0"},
        {TransformType::Clamp, "Clamp [0, 1]"},
        {TransformType::FFT, "FFT magnitude"},
        {TransformType::Custom, "Custom: Custom"},
    };
    for (const auto& [type, text] : defaults) {
        EXPECT_EQ(DataTransform(type).description(), text);
    }
    EXPECT_EQ(DataTransform(TransformType::Scale, params_with(2.5f, 0, 0, 1)).description(),
              "y * 2.5");
    // Numbers print with six significant digits, so 1234567 becomes "1.23457e+06" and the float
    // -0.0001f prints as "-0.0001".
    EXPECT_EQ(DataTransform(TransformType::Offset, params_with(1, 1234567, 0, 1)).description(),
              "y + 1.23457e+06");
    EXPECT_EQ(DataTransform(TransformType::Clamp, params_with(1, 0, -0.0001f, 0.1f)).description(),
              "Clamp [-0.0001, 0.1]");
}

// Numbers in descriptions keep "." when the host program has set a decimal-comma locale.
TEST(DataTransformTest, DescriptionsIgnoreTheProcessLocale) {
    test::CommaLocale locale;
    // Without a decimal-comma locale on the host the check cannot mean anything, so it is skipped
    // rather than failed.
    if (!locale.ready()) GTEST_SKIP() << "cannot build a decimal-comma locale here";
    EXPECT_EQ(DataTransform(TransformType::Scale, params_with(2.5f, 0, 0, 1)).description(),
              "y * 2.5");
    EXPECT_EQ(DataTransform(TransformType::Clamp, params_with(1, 0, 0.25f, 1.5f)).description(),
              "Clamp [0.25, 1.5]");
}

}  // namespace
}  // namespace quorvel
