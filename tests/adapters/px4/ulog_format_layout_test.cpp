#include <gtest/gtest.h>

#include "tests/adapters/px4/ulog_test_files.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using tools::ULogWriter;

TEST_F(ULogFileTest, PaddingCountsInOffsetsButIsNotListed) {
    ULogWriter w;
    w.format("m:uint64_t timestamp;uint8_t[2] _padding0;float x");
    w.format("  spaced :  uint64_t timestamp ;; float ;float[3]  v ; ");
    ASSERT_TRUE(open(w));
    const ULogMessageFormat* m = reader.format("m");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->fields.size(), 2u);
    EXPECT_EQ(m->fields[1].name, "x");
    EXPECT_EQ(m->fields[1].offset, 10u);
    EXPECT_EQ(m->size, 14u);

    // Pieces are trimmed of blanks; empty pieces and types without a name are skipped.
    const ULogMessageFormat* spaced = reader.format("  spaced ");
    ASSERT_NE(spaced, nullptr);
    ASSERT_EQ(spaced->fields.size(), 2u);
    EXPECT_EQ(spaced->fields[1].name, " v");
    EXPECT_EQ(spaced->fields[1].type_name, "float[3]");
    EXPECT_EQ(spaced->fields[1].array_size, 3);
    EXPECT_EQ(spaced->size, 20u);
}

TEST_F(ULogFileTest, NestedFormatsAreLaidOutWhateverTheirOrder) {
    ULogWriter w;
    w.format("outer:uint64_t timestamp;inner[2] pair;uint8_t tail;missing m;esc_report_t[0] one");
    w.format("inner:float a;uint16_t b;leaf c");
    w.format("leaf:double d");
    w.format("esc_report_t:int8_t x");
    w.format("leaf:double d;double e");  // a later definition replaces the earlier one
    ASSERT_TRUE(open(w));
    EXPECT_EQ(reader.format("leaf")->size, 16u);
    EXPECT_EQ(reader.format("inner")->size, 22u);
    const ULogMessageFormat* outer = reader.format("outer");
    ASSERT_EQ(outer->fields.size(), 5u);
    EXPECT_EQ(outer->fields[1].type, ULogFieldType::Nested);
    EXPECT_EQ(outer->fields[1].nested_type, "inner");
    EXPECT_EQ(outer->fields[2].offset, 8u + 44u);
    EXPECT_EQ(outer->fields[3].offset, 53u);  // an unknown nested format counts 0
    EXPECT_EQ(outer->fields[4].offset, 53u);
    EXPECT_EQ(outer->size, 54u);
}

TEST_F(ULogFileTest, NestingCyclesCountZero) {
    ULogWriter w;
    w.format("self:uint32_t a;self[4] again");
    w.format("a:uint8_t x;b y");
    w.format("b:uint16_t x;a y");
    ASSERT_TRUE(open(w));
    EXPECT_EQ(reader.format("self")->size, 4u);
    // Names are resolved in order: "a" reaches "b", whose field back to "a" closes the loop.
    EXPECT_EQ(reader.format("b")->size, 2u);
    EXPECT_EQ(reader.format("a")->size, 3u);
}

TEST_F(ULogFileTest, DeepNestingNeedsNoDeepStack) {
    // A crafted chain of 50,000 formats, each embedding the next.
    constexpr int kDepth = 50'000;
    ULogWriter w;
    for (int i = 0; i < kDepth; ++i) {
        w.format("f" + std::to_string(i) + ":uint8_t x;f" + std::to_string(i + 1) + " next");
    }
    ASSERT_TRUE(open(w));
    EXPECT_EQ(reader.format("f0")->size, static_cast<std::size_t>(kDepth));
}

TEST_F(ULogFileTest, HugeArraySizesSaturateInsteadOfWrapping) {
    ULogWriter w;
    w.format("big:uint64_t timestamp;uint64_t[2000000000] a;float after");
    w.format("huge:big[2000000000] a;big[2000000000] b;big[2000000000] c;float after");
    w.subscribe(1, 0, "huge");
    w.data(1, tools::ULogBytes().put<std::uint64_t>(1).put(1.0f));
    ASSERT_TRUE(open(w));
    EXPECT_EQ(reader.format("big")->fields[2].offset, 8u + 16'000'000'000u);
    EXPECT_EQ(reader.format("huge")->size, SIZE_MAX);
    // No sample can hold such a format: none of its fields is read, nothing out of bounds.
    EXPECT_FALSE(reader.format("huge")->readable);
    const auto [times, values] = reader.data_for("huge")->extract_field("after");
    EXPECT_TRUE(times.empty());
    EXPECT_TRUE(values.empty());
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
