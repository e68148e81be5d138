/*
 * Checks the three ways a ULog time series is read out: extract_field gives values at single
 * precision, extract_field_double at full double precision, and extract_array_element one chosen
 * element, all with times in seconds since the log start. The logs hold every numeric kind,
 * unknown names and indices, samples shorter than their format, wall-clock timestamps and a long
 * interleaved series. Each test compares the vectors with values traced from the bytes written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/adapters/px4/ulog_test_files.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using tools::ULogBytes;
using tools::ULogWriter;

// One field of every kind, each an array of two, with their second elements set apart.
constexpr const char* kAllKinds =
    "all:uint64_t timestamp;int8_t[2] i8;uint8_t[2] u8;int16_t[2] i16;uint16_t[2] u16;"
    "int32_t[2] i32;uint32_t[2] u32;int64_t[2] i64;uint64_t[2] u64;float[2] f;double[2] d;"
    "bool[2] b;char[2] c";

// Writes one 'all' sample in kAllKinds order, two elements per field. sign flips element 0 of each
// signed kind, so the second sample (sign -1) negates it, while unsigned kinds and element 1 stay
// fixed.
ULogBytes all_kinds_sample(std::uint64_t timestamp, int sign) {
    ULogBytes b;
    b.put(timestamp);
    b.put<std::int8_t>(static_cast<std::int8_t>(-100 * sign)).put<std::int8_t>(-1);
    b.put<std::uint8_t>(200).put<std::uint8_t>(1);
    b.put<std::int16_t>(static_cast<std::int16_t>(-30000 * sign)).put<std::int16_t>(-2);
    b.put<std::uint16_t>(60000).put<std::uint16_t>(2);
    // With sign -1 the product is 2e9, still below the int32 maximum of 2147483647.
    b.put<std::int32_t>(-2'000'000'000 * sign).put<std::int32_t>(-3);
    b.put<std::uint32_t>(4'000'000'000u).put<std::uint32_t>(3);
    b.put<std::int64_t>(-(std::int64_t{1} << 40) * sign).put<std::int64_t>(-4);
    b.put<std::uint64_t>(std::uint64_t{1} << 50).put<std::uint64_t>(4);
    b.put(1.25f * static_cast<float>(sign)).put(-5.5f);
    b.put(-2.5 * sign).put(6.5);
    b.put<std::uint8_t>(7).put<std::uint8_t>(0);  // any non-zero byte is true
    b.put_text("ab");
    return b;
}

class ULogExtractionTest : public ULogFileTest {
protected:
    void SetUp() override {
        // Samples at 1'000'000 and 1'500'000 µs on this log come out at times 0 and 0.5, as the
        // cases below expect.
        ULogWriter w(1'000'000);
        w.format(kAllKinds).subscribe(1, 0, "all");
        w.data(1, all_kinds_sample(1'000'000, 1));
        w.data(1, all_kinds_sample(1'500'000, -1));
        ASSERT_TRUE(open(w)) << reader.last_error();
        series = reader.data_for("all");
        ASSERT_NE(series, nullptr);
    }
    const ULogTimeSeries* series = nullptr;
};

TEST_F(ULogExtractionTest, EveryNumericKindReadsInEveryExtraction) {
    struct Case {
        const char* field;
        double first[2];  // element 0 of both samples
        double second;    // element 1
    };
    const Case cases[] = {
        {"i8", {-100, 100}, -1},
        {"u8", {200, 200}, 1},
        {"i16", {-30000, 30000}, -2},
        {"u16", {60000, 60000}, 2},
        {"i32", {-2e9, 2e9}, -3},
        {"u32", {4e9, 4e9}, 3},
        {"i64", {-1099511627776.0, 1099511627776.0}, -4},
        {"u64", {1125899906842624.0, 1125899906842624.0}, 4},
        {"f", {1.25, -1.25}, -5.5},
        {"d", {-2.5, 2.5}, 6.5},
        {"b", {1, 1}, 0},
        {"c", {0, 0}, 0},  // text is not a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const auto [times, values] = series->extract_field(c.field);
        ASSERT_EQ(values.size(), 2u);
        // extract_field rounds through float, so each expectation is cast the same way. 4e9, 2^40
        // and 2^50 are all exact in a float.
        EXPECT_EQ(values[0], static_cast<float>(c.first[0]));
        EXPECT_EQ(values[1], static_cast<float>(c.first[1]));
        EXPECT_EQ(times, (std::vector<double>{0.0f, 0.5f}));

        const auto [dtimes, dvalues] = series->extract_field_double(c.field);
        ASSERT_EQ(dvalues.size(), 2u);
        // The double extraction keeps full precision, so the same numbers compare uncast.
        EXPECT_EQ(dvalues[0], c.first[0]);
        EXPECT_EQ(dvalues[1], c.first[1]);
        EXPECT_EQ(dtimes, (std::vector<double>{0.0, 0.5}));

        const auto [etimes, evalues] = series->extract_array_element(c.field, 1);
        ASSERT_EQ(evalues.size(), 2u);
        EXPECT_EQ(evalues[0], static_cast<float>(c.second));
        EXPECT_EQ(etimes, times);
        // Element 0 of an array matches the whole-field extraction, so extract_field reads an
        // array's first element.
        EXPECT_EQ(series->extract_array_element(c.field, 0).second, values);
    }
}

TEST_F(ULogExtractionTest, UnknownFieldsAndIndicesGiveNothing) {
    // Index 2 is one past the two elements, -1 is negative and INT_MAX is far past any sample.
    // Each of these must give empty times and values.
    const std::pair<std::string, int> misses[] = {{"nope", 0}, {"f", 2}, {"f", -1},
                                                  {"f", std::numeric_limits<int>::max()}};
    for (const auto& [field, index] : misses) {
        const auto [times, values] = series->extract_array_element(field, index);
        EXPECT_TRUE(times.empty() && values.empty()) << field << index;
    }
    EXPECT_TRUE(series->extract_field("nope").first.empty());
    EXPECT_TRUE(series->extract_field_double("nope").second.empty());
    EXPECT_TRUE(series->extract_field("F").first.empty());  // names match exactly
}

TEST_F(ULogFileTest, ShortSamplesReadZeroAndElementOffsetsAreExact) {
    ULogWriter w;
    w.format("v:uint64_t timestamp;float[4] q;int16_t tail");
    w.subscribe(1, 0, "v");
    ULogBytes full;
    full.put<std::uint64_t>(10).put(1.0f).put(2.0f).put(3.0f).put(4.0f).put<std::int16_t>(-2);
    w.data(1, full);
    w.data(1, ULogBytes().put<std::uint64_t>(20));  // a 10-byte record: the timestamp only
    w.data(1, ULogBytes().put<std::uint64_t>(30).put(1.0f).put(2.0f).put(3.0f).put(4.0f).put<std::uint8_t>(1));
    ASSERT_TRUE(open(w));
    const ULogTimeSeries* v = reader.data_for("v");
    // The 10-byte record's stored data leaves out the 2-byte id, keeping only the 8 timestamp
    // bytes.
    EXPECT_EQ(v->samples[1].data.size(), 8u);
    // Bytes a sample lacks read as 0. q[3] sits 20 bytes past the timestamp's start, so the 8-byte
    // second sample gives 0 while the other two give 4.
    EXPECT_EQ(v->extract_array_element("q", 3).second, (std::vector<double>{4.0f, 0.0f, 4.0f}));
    // tail needs bytes 24 and 25, and the third sample stops after byte 24. A partly present field
    // reads 0, not half a value.
    EXPECT_EQ(v->extract_field("tail").second, (std::vector<double>{-2.0f, 0.0f, 0.0f}));
    // The double extraction of the array q gives its element 0: 1, the short sample's 0, then 1.
    EXPECT_EQ(v->extract_field_double("q").second, (std::vector<double>{1.0, 0.0, 1.0}));
}

TEST_F(ULogFileTest, TimesAreSecondsSinceTheLogStartIn64Bit) {
    // A wall-clock log: at 1.7e9 s a float steps in 128 s, so raw-clock float times would
    // collapse this whole flight onto one or two x values.
    constexpr std::uint64_t kStart = 1'700'000'000'000'000;
    ULogWriter w(kStart);
    w.format("t:uint64_t timestamp;float x").subscribe(1, 0, "t");
    for (std::uint64_t i = 0; i < 100; ++i) {
        w.data(1, ULogBytes().put(kStart + i * 10'000 + 3).put(0.0f));
    }
    ASSERT_TRUE(open(w));
    const ULogTimeSeries* t = reader.data_for("t");
    const auto times = t->extract_field("x").first;
    const auto exact = t->extract_field_double("x").first;
    ASSERT_EQ(times.size(), 100u);
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double expected = (static_cast<double>(i) * 10'000 + 3) * 1e-6;
        // Both extractions give times in double, even the one whose values are single precision.
        EXPECT_DOUBLE_EQ(times[i], expected);
        EXPECT_DOUBLE_EQ(exact[i], expected);
    }
    EXPECT_EQ(t->extract_array_element("x", 0).first, times);
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing

namespace quorvel::adapters::px4::testing {
namespace {

// A series long enough to be gathered by several threads, interleaved with another topic
// and holding one sample too short for the field: every time and value lands at its index.
TEST_F(ULogFileTest, LongSeriesGatherEverySampleInOrder) {
    constexpr std::uint32_t count = 300'001;  // two threads
    // Sample 222'222 gets only a timestamp, so its x reads 0. The other topic takes every fifth i,
    // interleaving 60'001 records.
    constexpr std::uint32_t short_one = 222'222;
    ULogWriter w(0);
    w.format("t:uint64_t timestamp;float x").format("other:uint64_t timestamp;float[3] y");
    w.subscribe(1, 0, "t").subscribe(2, 0, "other");
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i == short_one) {
            ULogBytes cut;
            cut.put(std::uint64_t{i} * 10);
            w.data(1, cut);
        } else {
            w.data(1, sample(std::uint64_t{i} * 10, static_cast<float>(i)));
        }
        if (i % 5 == 0) w.data(2, ULogBytes().put(std::uint64_t{i}).put(1.0f).put(2.0f).put(3.0f));
    }
    ASSERT_TRUE(open(w)) << reader.last_error();
    const ULogTimeSeries* series = reader.data_for("t");
    ASSERT_NE(series, nullptr);
    const auto [times, values] = series->extract_field_double("x");
    ASSERT_EQ(times.size(), count);
    ASSERT_EQ(values.size(), count);
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const double value = i == short_one ? 0.0 : static_cast<double>(i);
        // Counts every mismatch but reports only the first four, so a broken gather cannot flood
        // the output.
        if (values[i] != value || times[i] != series->seconds_since_start(std::uint64_t{i} * 10)) {
            if (++wrong < 5) ADD_FAILURE() << "sample " << i << ": " << times[i] << ", " << values[i];
        }
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
