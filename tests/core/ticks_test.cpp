/*
 * Checks format_tick_label and compute_ticks against fixed tables: labels chosen from a value and
 * the step between ticks, positions and labels for ordinary ranges, fixed-notation labels far
 * zoomed in, zero stored exactly, degenerate and non-finite ranges, and a sweep bounding tick
 * count and placement. One test switches the process numeric locale to a decimal comma through
 * CommaLocale and checks that labels still use a point. expect_ticks compares positions with a
 * tolerance scaled to their size, and compares labels only where a case lists them.
 */
#include "core/ticks.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Per the table, a fractional step gives as many decimals as the step needs (1 at 0.2 reads
// "1.0"), very large or tiny magnitudes at coarse steps take four-digit exponent form, a tiny
// negative rounds to an unsigned "0", and an infinite step labels "0".
TEST(TickLabelTest, Examples) {
    struct Case {
        double value;
        double step;
        const char* label;
    };
    const std::vector<Case> cases = {
        {0, 0.2, "0"},
        {0.4, 0.2, "0.4"},
        {1, 0.2, "1.0"},
        {3, 1, "3"},
        {20, 10, "20"},
        {0.15, 0.05, "0.15"},
        {2e9, 5e8, "2.000e+09"},
        {0.0006, 0.0002, "6.000e-04"},
        {-1e-9, 0.2, "0"},
        {-2.5, 0.5, "-2.5"},
        {-40, 20, "-40"},
        {0.5, 1e-10, "0.5000000000"},  // fixed however fine the step
        {8.54559395900, 1e-10, "8.5455939590"},
        {123456.0000000001, 1e-10, "123456.0000000001"},  // no decimal past the step's
        {1e8, 5e-9, "1.00000000000000e+08"},  // past a double's digits: exponent form
        {1e-5, 2e-6, "1.000e-05"},
        {123456.0, 1000.0, "123456"},
        {5, kInf, "0"},
        {kInf, 1, "inf"},
        {kNaN, kNaN, "nan"},
    };
    // Both inputs are streamed on failure so the failing row can be told apart.
    for (const Case& c : cases) {
        EXPECT_EQ(format_tick_label(c.value, c.step), c.label)
            << "value " << c.value << " step " << c.step;
    }
}

// Builds a locale whose decimal point is a comma (with localedef, into a scratch folder)
// and makes it the process's numeric locale for the test's lifetime.
class CommaLocale {
public:
    CommaLocale() {
        // The process id keeps concurrently running test binaries out of each other's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvel-comma-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        // The source defines only LC_NUMERIC, with U+002C (a comma) as decimal point and no digit
        // grouping.
        std::ofstream(folder_ / "comma.src") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\n"
                                                 "thousands_sep \"\"\ngrouping -1\n"
                                                 "END LC_NUMERIC\n";
        // The exit status is ignored because the missing categories make localedef exit nonzero;
        // whether a usable locale came out is judged by setlocale below.
        const std::string command = "localedef -c -i '" + (folder_ / "comma.src").string() +
                                    "' -f UTF-8 '" + (folder_ / "xx_XX.UTF-8").string() +
                                    "' >/dev/null 2>&1";
        (void)std::system(command.c_str());  // warns, and exits 1, on the missing categories
        ::setenv("LOCPATH", folder_.c_str(), 1);
        // Only a successful setlocale marks the locale active, so a host without localedef skips
        // the test rather than failing it.
        active_ = std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") != nullptr;
    }
    ~CommaLocale() {
        // The C locale is restored before LOCPATH and the folder go, so no later test runs under
        // the comma locale.
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(folder_, ignored);
    }
    bool active() const { return active_; }

private:
    std::filesystem::path folder_;
    bool active_ = false;
};

TEST(TickLabelTest, IndependentOfTheProcessLocale) {
    const CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "localedef could not build a decimal-comma locale";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 0.5);
    // Proves the comma is really in effect, so the label checks below would catch formatting that
    // depends on the C locale.
    ASSERT_STREQ(printed, "0,5");  // the locale is in effect for printf
    EXPECT_EQ(format_tick_label(0.4, 0.2), "0.4");
    EXPECT_EQ(format_tick_label(-2.5, 0.5), "-2.5");
    EXPECT_EQ(format_tick_label(2e9, 5e8), "2.000e+09");
    EXPECT_EQ(format_tick_label(0.0006, 0.0002), "6.000e-04");
    // Labels from a whole computed range must hold no comma either.
    const TickResult ticks = compute_ticks(0.0, 1.0);
    for (const std::string& label : ticks.labels) {
        EXPECT_EQ(label.find(','), std::string::npos) << label;
    }
}

// An empty labels list means labels are not compared; positions are compared only by expect_ticks.
struct TickCase {
    double min;
    double max;
    std::vector<double> positions;
    std::vector<std::string> labels;
};

void expect_ticks(const TickResult& r, const TickCase& c) {
    // Counts are asserted first so the loop never indexes past either vector.
    ASSERT_EQ(r.positions.size(), c.positions.size()) << "[" << c.min << ", " << c.max << "]";
    ASSERT_EQ(r.labels.size(), r.positions.size());
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
        // The tolerance is 1e-9 relative to the expected position with a floor of 1e-9 absolute
        // near zero; at 1e300 it is 1e291.
        EXPECT_NEAR(r.positions[i], c.positions[i], 1e-9 * std::max(1.0, std::fabs(c.positions[i])))
            << "[" << c.min << ", " << c.max << "] tick " << i;
        if (!c.labels.empty()) {
            EXPECT_EQ(r.labels[i], c.labels[i]) << "[" << c.min << ", " << c.max << "] tick " << i;
        }
    }
}

// Equal nonzero bounds (5, 5) are widened to ticks from 4.6 to 5.4, while (0, 0) gives one tick;
// an inverted range gives one tick at its minimum.
TEST(TicksTest, Ranges) {
    const std::vector<TickCase> cases = {
        {0, 1, {0, 0.2, 0.4, 0.6, 0.8, 1.0}, {"0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {-0.05, 1.05, {0, 0.5, 1}, {"0", "0.5", "1.0"}},
        {0, 100, {0, 20, 40, 60, 80, 100}, {"0", "20", "40", "60", "80", "100"}},
        {-3, 7, {-2, 0, 2, 4, 6}, {"-2", "0", "2", "4", "6"}},
        {90, 100, {90, 92, 94, 96, 98, 100}, {}},
        {5, 5, {4.6, 4.8, 5.0, 5.2, 5.4}, {"4.6", "4.8", "5.0", "5.2", "5.4"}},
        {0, 0, {0}, {"0"}},
        {-5e6, -1e6, {-5e6, -4e6, -3e6, -2e6, -1e6}, {"-5000000", "-4000000", "-3000000", "-2000000", "-1000000"}},
        {1e-7, 5e-7, {1e-7, 2e-7, 3e-7, 4e-7, 5e-7}, {"1.000e-07", "2.000e-07", "3.000e-07", "4.000e-07", "5.000e-07"}},
        {0, 3e12, {0, 1e12, 2e12, 3e12}, {"0", "1.000e+12", "2.000e+12", "3.000e+12"}},
        {-1e300, 1e300, {-1e300, -5e299, 0, 5e299, 1e300}, {}},
        {7, 3, {7}, {"7"}},  // inverted: one tick at the minimum
    };
    for (const TickCase& c : cases) {
        expect_ticks(compute_ticks(c.min, c.max), c);
    }
}

// Zoomed in far on a flight's coordinates, every label is in fixed notation like the
// latitude's, reads back as its tick, and differs from its neighbours, also where the
// exponent form ran out of digits (two ticks of 100000 both read "1.00000000000000e+05")
// or the fixed form showed rounding noise ("123456789.00000019").
TEST(TickLabelTest, ZoomedCoordinatesReadInFixedNotation) {
    const std::vector<TickCase> cases = {
        {8.5455939590, 8.5455939596, {},
         {"8.5455939590", "8.5455939592", "8.5455939594", "8.5455939596"}},
        {47.3977422, 47.3977428, {}, {"47.3977422", "47.3977424", "47.3977426", "47.3977428"}},
        {-8.5455939590, -8.5455939585, {}, {"-8.5455939590", "-8.5455939588", "-8.5455939586"}},
        {8.545593959, 8.545593959 + 3e-13, {},
         {"8.5455939590000", "8.5455939590001", "8.5455939590002", "8.5455939590003"}},
        {100000.0, 100000.000000001, {},
         {"100000.0000000000", "100000.0000000005", "100000.0000000010"}},
        {123456789.0, 123456789.000001, {},
         {"123456789.0000000", "123456789.0000002", "123456789.0000004", "123456789.0000006",
          "123456789.0000008", "123456789.0000010"}},
        {0.0012, 0.0012 + 1e-12, {}, {}},
    };
    for (const TickCase& c : cases) {
        // Seventeen significant digits keep nearly equal bounds distinct in the failure trace.
        SCOPED_TRACE(::testing::Message()
                     << std::setprecision(17) << "[" << c.min << ", " << c.max << "]");
        const TickResult r = compute_ticks(c.min, c.max);
        // Two ticks are needed to derive the step below.
        ASSERT_GE(r.positions.size(), 2u);
        if (!c.labels.empty()) {
            EXPECT_EQ(r.labels, c.labels);
        }
        const double step = r.positions[1] - r.positions[0];
        for (std::size_t i = 0; i < r.labels.size(); ++i) {
            const std::string& label = r.labels[i];
            // No 'e' means the label is in fixed notation.
            EXPECT_EQ(label.find('e'), std::string::npos) << label;
            // Reading the label back must land within half a step of its tick, so labels never
            // round to a neighbour.
            EXPECT_NEAR(std::strtod(label.c_str(), nullptr), r.positions[i], step * 0.5) << label;
            if (i > 0) {
                EXPECT_NE(label, r.labels[i - 1]);
            }
        }
    }
}

TEST(TicksTest, AccumulatedPositionsAndSnappedZero) {
    const TickResult r = compute_ticks(0, 1);
    // Positions are built by adding the step, so the fourth tick is exactly what 0.2 added three
    // times gives, not the literal 0.6.
    EXPECT_EQ(r.positions[3], 0.6000000000000001);
    // Steps of 0.2 from -0.6 land near but not on zero; that tick is stored as exactly 0.
    const TickResult around = compute_ticks(-0.5, 0.5);
    bool has_exact_zero = false;
    for (const double p : around.positions) {
        has_exact_zero = has_exact_zero || p == 0.0;
        // A nonzero position this close to zero would mean the snap to exactly 0 was missed.
        EXPECT_FALSE(p != 0.0 && std::fabs(p) < 1e-12);
    }
    EXPECT_TRUE(has_exact_zero);
}

TEST(TicksTest, DegenerateAndNonFiniteRanges) {
    // A range one ulp wide is too narrow to tick, giving one tick at its midpoint.
    const double next = std::nextafter(100000.0, 1e9);
    const TickResult tiny = compute_ticks(100000.0, next);
    ASSERT_EQ(tiny.positions.size(), 1u);
    EXPECT_EQ(tiny.positions[0], (100000.0 + next) * 0.5);

    const TickResult denormal = compute_ticks(0, 1e-310);
    ASSERT_EQ(denormal.positions.size(), 1u);
    EXPECT_EQ(denormal.positions[0], 0.5e-310);

    // With an infinite end, the one tick sits at the finite end and its label reads "0".
    const TickResult half_open = compute_ticks(2, kInf);
    ASSERT_EQ(half_open.positions.size(), 1u);
    EXPECT_EQ(half_open.positions[0], 2.0);
    EXPECT_EQ(half_open.labels[0], "0");

    const TickResult nan = compute_ticks(kNaN, 1);
    ASSERT_EQ(nan.positions.size(), 1u);
    EXPECT_EQ(nan.labels[0], "nan");

    const TickResult both_infinite = compute_ticks(-kInf, kInf);
    EXPECT_EQ(both_infinite.positions.size(), 1u);

    // The span of -max to max overflows to infinity, which also gives a single tick.
    const double big = std::numeric_limits<double>::max();
    const TickResult widest = compute_ticks(-big, big);
    EXPECT_EQ(widest.positions.size(), 1u);
}

TEST(TicksTest, NeverMoreThanTwentyOneAndAlwaysInsideTheRange) {
    // Spans grow by a factor of 1.37 from 1e-6 to 1e9, about 110 spans, each tried at five starts,
    // negative, straddling and offset.
    for (double span = 1e-6; span < 1e9; span *= 1.37) {
        for (const double start : {-span * 3.3, -span * 0.5, 0.0, span * 7.1, 123.456}) {
            const TickResult r = compute_ticks(start, start + span);
            ASSERT_FALSE(r.positions.empty()) << start << " + " << span;
            ASSERT_LE(r.positions.size(), 21u);
            // With one tick there is no step, so the span sets the tolerance.
            const double step = r.positions.size() > 1 ? r.positions[1] - r.positions[0] : span;
            for (const double p : r.positions) {
                // Ticks may lie 1.1 percent of a step outside the range, absorbing rounding in the
                // accumulated positions.
                EXPECT_GE(p, start - 0.011 * step);
                EXPECT_LE(p, start + span + 0.011 * step);
            }
        }
    }
}

}  // namespace
}  // namespace quorvel
