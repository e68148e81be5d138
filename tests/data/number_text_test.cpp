#include "data/number_text.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "comma_locale.hpp"

namespace quorvel {
namespace {

// strtof in the "C" locale, which the tests run in, is the reference.
void expect_like_strtof(const std::string& text) {
    char* end = nullptr;
    const float expected = std::strtof(text.c_str(), &end);
    const auto expected_used = static_cast<std::size_t>(end - text.c_str());
    float value = 12345.0f;
    const std::size_t used = read_float_prefix(text, value);
    EXPECT_EQ(used, expected_used) << "'" << text << "'";
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(value)) << text;
    } else {
        // Bit for bit, so the sign of zero and the last bit of rounding count.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
            << "'" << text << "' gave " << value << " instead of " << expected;
    }
}

TEST(NumberTextTest, ReadsWhatStrtofReadsInTheCLocale) {
    for (const char* text :
         {"0", "-0", "+0", "1.5", "  \t-2.25e3x", ".5", "5.", ".", "-", "+", "--5", "+-5", "e5",
          "1e", "1e+", "1e-3", "2E10", "1.5.", "007", "0x10", "-0X1p3", "0x", "0xg", "inf",
          "-Infinity", "INFINITE", "nan", "NaN(123)", "1e39", "-1e39", "1e-50", "1e-40",
          "16777216", "16777217", "16777218.5", "0.1", "0.30000001", "3.4028235e38",
          "123456789012345678901234567890", "0.00000000001", "0.0000000001", "1234567.8",
          "9999999.99", "\v\f\r\n7", "1,5", "abc", ""}) {
        expect_like_strtof(text);
    }
}

// Generated decimals of every length around the fast path's limits.
TEST(NumberTextTest, GeneratedDecimalsMatchStrtof) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % bound;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = next(3) == 0 ? "-" : "";
        const std::uint64_t digits = 1 + next(12);
        const std::uint64_t point = next(digits + 2);
        for (std::uint64_t d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + next(10));
        }
        expect_like_strtof(text);
    }
}

TEST(NumberTextTest, WritesLikePercentG) {
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"},     {1234567, "1.23457e+06"}, {100000, "100000"}, {1e-5, "1e-05"},
        {0.0001, "0.0001"}, {-0.0, "-0"},           {2.5, "2.5"},       {1.0 / 0.0, "inf"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(format_general(value), text);
    EXPECT_EQ(format_general(3.14159265, 3), "3.14");
    std::string out = "x=";
    append_general(out, 0.5);
    EXPECT_EQ(out, "x=0.5");
}

// Doubles past a float's 24 bits: an epoch time in microseconds, a latitude to nanodegrees.
TEST(NumberTextTest, ReadsDoublesToTheirLastDigit) {
    const std::pair<const char*, double> cases[] = {
        {"1710773367123456", 1710773367123456.0},
        {"1710773367.123456", 1710773367.123456},
        {"47.3977421377", 47.3977421377},
        {" -0.000000025 ", -2.5e-8},
        {"0x1p-3", 0.125},
        {"1e400", HUGE_VAL},
    };
    for (const auto& [text, expected] : cases) {
        double value = 0.0;
        EXPECT_GT(read_double_prefix(text, value), 0u) << text;
        EXPECT_EQ(value, expected) << text;
    }
    double value = 1.0;
    EXPECT_EQ(read_double_prefix("x", value), 0u);
    EXPECT_EQ(value, 0.0);
}

// Copies write the shortest text that reads back; data a float holds read as logged.
TEST(NumberTextTest, ShortestTextReadsBack) {
    const std::pair<double, const char*> cases[] = {
        {1174.058246, "1174.058246"},
        {static_cast<double>(3.214946f), "3.214946"},
        {1710773367123456.0, "1710773367123456"},
        {47.3977421377, "47.3977421377"},
        {-0.0, "-0"},
        {0.0, "0"},
        {2.5e-7, "2.5e-07"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(format_shortest(value), text);
        // And back, as a float where the value is one, else as a double; -0 stays -0.
        double read = 1.0;
        ASSERT_EQ(read_double_prefix(text, read), std::string_view(text).size()) << text;
        float narrow = 1.0f;
        ASSERT_EQ(read_float_prefix(text, narrow), std::string_view(text).size()) << text;
        if (static_cast<double>(static_cast<float>(value)) == value) {
            EXPECT_EQ(static_cast<double>(narrow), value) << text;
        } else {
            EXPECT_EQ(read, value) << text;
        }
        EXPECT_EQ(std::signbit(read), std::signbit(value)) << text;
        EXPECT_EQ(std::signbit(narrow), std::signbit(value)) << text;
    }
}

// A readout shows the places that tell a sample from its neighbour, one more where it is not a
// zero (a double keeps the digits it was logged with), and no padded zeros: a latitude sent in
// 1e-7 degrees reads its seven places whether the step measured between two samples lands a
// hair over 1e-7 or a hair under, and microseconds since 1970 read whole.
TEST(NumberTextTest, ReadoutsTellNeighboursApartAndNoMore) {
    struct Case {
        double sample, neighbour;
        const char* text;
    };
    const Case cases[] = {
        // MAVLink GLOBAL_POSITION_INT: lat and lon in degE7, alt in mm.
        {474057525 / 1e7, 474057526 / 1e7, "47.4057525"},  // step 1.0000000117e-7
        {474057511 / 1e7, 474057512 / 1e7, "47.4057511"},  // step 9.999999406e-8
        {474057525 / 1e7, 474057530 / 1e7, "47.4057525"},
        {85455940 / 1e7, 85455941 / 1e7, "8.5455940"},  // the sent zero is what tells them apart
        {-1224194160 / 1e7, -1224194161 / 1e7, "-122.4194160"},
        {488000 / 1e3, 488001 / 1e3, "488.000"},
        // Microseconds since 1970, as logged and in seconds.
        {1710773367123456.0, 1710773367123457.0, "1710773367123456"},
        {1710773367123456.0, 1710773367127456.0, "1710773367123456"},
        {1710773367123456 / 1e6, 1710773367123457 / 1e6, "1710773367.123456"},  // step 9.5e-7
        {1710773360054000 / 1e6, 1710773360054001 / 1e6, "1710773360.054000"},  // step 1.19e-6
        {1710773367123456 / 1e6, 1710773367127456 / 1e6, "1710773367.1235"},
        // A log's seconds at 250 Hz, a double latitude drifting by nanodegrees.
        {1174.058246, 1174.062246, "1174.0582"},
        {47.3977421391, 47.3977421377, "47.3977421391"},
        {47.397742183, 47.397742161, "47.397742183"},
        // Halfway between the step's places: binary holds one a hair over the half and the
        // other a hair under, so both would round to 123456.1.
        {123456.05, 123456.15, "123456.05"},
        {123456.15, 123456.05, "123456.15"},
    };
    for (const Case& c : cases) {
        const double step = std::fabs(c.neighbour - c.sample);
        EXPECT_EQ(format_readout(c.sample, step), c.text) << c.sample << " step " << step;
        EXPECT_NE(format_readout(c.neighbour, step), c.text) << c.neighbour << " reads as its neighbour";
    }
}

// Without a step that asks for more, six significant digits; very large and small values in
// exponent form; never "-0".
TEST(NumberTextTest, ReadoutsKeepSixDigits) {
    struct Case {
        double value, step;
        const char* text;
    };
    const Case cases[] = {
        {1174.058246, 0.0, "1174.06"},
        {47.3977421391, 0.5, "47.3977"},
        {0.000123, 1.0, "0.000123"},
        {-0.0, 0.1, "0.0"},
        {-12.5, 0.25, "-12.5"},
        {2.5e-9, 1e-12, "2.50000e-09"},
        {1.234567891e20, 1e10, "1.2345678910e+20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_readout(c.value, c.step), c.text) << c.value << " step " << c.step;
    }
}

// Values at the ends of the double range read as numbers, or as "inf" and "nan", whatever the
// step: none, a neighbour's, a pixel's span, or one as wide as the range. The largest double
// and its neighbour below still read apart.
TEST(NumberTextTest, ReadoutsAtTheEndsOfTheDoubleRange) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double tiniest = std::numeric_limits<double>::denorm_min();
    const double below_max = std::nextafter(DBL_MAX, 0.0);
    struct Case {
        double value, step;
        const char* text;
    };
    const Case cases[] = {
        {1.7e308, 0.0, "1.70000e+308"},
        {1.7e308, 1e306, "1.70000e+308"},
        {1.7e308, 1e307, "1.70000e+308"},
        {-1.7e308, 1e307, "-1.70000e+308"},
        {1.7e308, DBL_MAX, "1.70000e+308"},
        {DBL_MAX, 0.0, "1.79769e+308"},
        {DBL_MAX, 1.0, "1.7976931348623157e+308"},
        {DBL_MAX, DBL_MAX - below_max, "1.7976931348623157e+308"},
        {below_max, DBL_MAX - below_max, "1.7976931348623155e+308"},
        {DBL_MAX, 1e307, "1.79769e+308"},
        {-DBL_MAX, 1e307, "-1.79769e+308"},
        {-DBL_MAX, DBL_MAX, "-1.79769e+308"},
        {inf, 1.0, "inf"},
        {-inf, DBL_MAX, "-inf"},
        {std::nan(""), 1.0, "nan"},
        {tiniest, 0.0, "4.94066e-324"},
        {tiniest, tiniest, "4.94066e-324"},
        {-tiniest, DBL_MAX, "-4.94066e-324"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_readout(c.value, c.step), c.text) << c.value << " step " << c.step;
    }
    EXPECT_EQ(readout_decimals(DBL_MAX, 1.0), 0);
    EXPECT_EQ(readout_decimals(1.0, DBL_MAX), 0);
}

TEST(NumberTextTest, IgnoresTheProcessLocale) {
    test::CommaLocale locale;
    if (!locale.ready()) GTEST_SKIP() << "cannot build a decimal-comma locale here";
    float value = 0.0f;
    EXPECT_EQ(read_float_prefix("1.5", value), 3u);
    EXPECT_EQ(value, 1.5f);
    EXPECT_EQ(read_float_prefix("0x1.8p1", value), 7u);  // through the C library
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(read_float_prefix("1e39", value), 4u);
    EXPECT_TRUE(std::isinf(value));
    EXPECT_EQ(read_float_prefix("1,5", value), 1u);
    EXPECT_EQ(format_general(0.25), "0.25");
}

}  // namespace
}  // namespace quorvel
