// Records whose lengths do not add up, incompatible flags, repeated subscriptions, and the
// sample layout the writer produces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/px4/little_endian.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using tools::ULogBytes;
using tools::ULogWriter;

// Payloads that each record type's length guard must pass over. Several would otherwise
// read a value or text of "size - k" bytes with k above the size: a string of SIZE_MAX.
TEST_F(ULogFileTest, RecordsShorterThanTheirLengthsArePassedOver) {
    struct Case {
        const char* name;
        char type;
        ULogBytes payload;
    };
    // Each one byte short of what its guard asks, with a key text that would split.
    const std::vector<Case> cases = {
        {"I of one byte", 'I', ULogBytes().put<std::uint8_t>(0)},
        {"I key as long as the payload", 'I', ULogBytes().put<std::uint8_t>(4).put_text("a b")},
        {"I key past the payload", 'I', ULogBytes().put<std::uint8_t>(200).put_text("a b")},
        {"M of two bytes", 'M', ULogBytes().put<std::uint8_t>(0).put<std::uint8_t>(0)},
        {"M key one byte past the payload", 'M',
         ULogBytes().put<std::uint8_t>(0).put<std::uint8_t>(4).put_text("a b")},
        {"P of one byte", 'P', ULogBytes().put<std::uint8_t>(0)},
        {"P key as long as the payload", 'P', ULogBytes().put<std::uint8_t>(4).put_text("a b")},
        {"L of eight bytes", 'L', ULogBytes().put('6').put<std::uint32_t>(7).put_text("abc")},
        {"C of ten bytes", 'C',
         ULogBytes().put('6').put<std::uint16_t>(1).put<std::uint32_t>(7).put_text("abc")},
    };
    for (const bool in_data_section : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (in_data_section ? " (data)" : " (definitions)"));
            if (!in_data_section && (c.type == 'L' || c.type == 'C')) continue;
            ULogWriter w(10);
            w.format("t:uint64_t timestamp;float x");
            if (in_data_section) w.subscribe(1, 0, "t");
            w.record(c.type, c.payload);
            w.info_string("after", "yes").parameter_int("AFTER", 3);
            if (!in_data_section) w.subscribe(1, 0, "t");
            w.data(1, sample(20, 2.0f)).log('6', 20, "still read");
            ASSERT_TRUE(open(w)) << reader.last_error();
            ASSERT_EQ(reader.info_messages().size(), 1u);
            EXPECT_EQ(reader.info_string("after"), "yes");
            const auto& parameters = in_data_section ? reader.changed_parameters() : reader.parameters();
            ASSERT_EQ(parameters.size(), 1u);
            EXPECT_EQ(parameters[0].name, "AFTER");
            ASSERT_EQ(reader.log_messages().size(), 1u);
            EXPECT_EQ(reader.log_messages()[0].message, "still read");
            EXPECT_EQ(reader.data_for("t")->samples.size(), 1u);
        }
    }
}

TEST_F(ULogFileTest, ParameterValuesTooShortForTheirTypeReadAsFloatZero) {
    ULogWriter w(10);
    w.parameter("int32_t SHORT_I", ULogBytes().put<std::uint16_t>(7));
    w.parameter("float SHORT_F", ULogBytes().put<std::uint8_t>(1));
    w.parameter("int32_t EMPTY", {});
    ASSERT_TRUE(open(w)) << reader.last_error();
    ASSERT_EQ(reader.parameters().size(), 3u);
    for (const ULogParameter& parameter : reader.parameters()) {
        EXPECT_TRUE(parameter.is_float) << parameter.name;
        EXPECT_EQ(parameter.float_value, 0.0f) << parameter.name;
    }
}

TEST_F(ULogFileTest, MessageIdSubscribedTwiceRoutesToTheLaterTopic) {
    ULogWriter w(10);
    w.format("a:uint64_t timestamp;float x").format("b:uint64_t timestamp;float x");
    w.subscribe(4, 0, "a").data(4, sample(10, 1.0f));
    w.subscribe(4, 0, "b").data(4, sample(20, 2.0f)).data(4, sample(30, 3.0f));
    w.subscribe(4, 0, "a").data(4, sample(40, 4.0f));  // back to the first series
    ASSERT_TRUE(open(w)) << reader.last_error();
    EXPECT_EQ(reader.subscriptions().size(), 3u);
    EXPECT_EQ(reader.topic_count(), 2u);
    EXPECT_EQ(reader.data_for("a")->extract_field("x").second, (std::vector<double>{1.0f, 4.0f}));
    EXPECT_EQ(reader.data_for("b")->extract_field("x").second, (std::vector<double>{2.0f, 3.0f}));
}

// Flag bits: byte 0 bit 0 (appended data) is understood; any other incompatible bit is not.
TEST_F(ULogFileTest, UnknownIncompatibleFlagBitsAreRefused) {
    struct Case {
        std::size_t byte;
        std::uint8_t bits;
        const char* error;  // empty: opens
    };
    const Case cases[] = {
        {0, 0x00, ""},
        {0, 0x01, ""},
        {0, 0x02, "ULogReader: unsupported incompatible flag bits in byte 0: 0x02"},
        {0, 0x81, "ULogReader: unsupported incompatible flag bits in byte 0: 0x80"},
        {7, 0x10, "ULogReader: unsupported incompatible flag bits in byte 7: 0x10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("byte " + std::to_string(c.byte) + " bits " + std::to_string(c.bits));
        ULogWriter w(10);
        w.flag_bits();
        w.format("t:uint64_t timestamp;float x").subscribe(1, 0, "t").data(1, sample(10, 1.0f));
        std::vector<std::uint8_t> bytes = w.bytes();
        bytes[16 + 3 + 8 + c.byte] = c.bits;
        const bool opened = open(bytes);
        // The path of the file follows the reason.
        EXPECT_EQ(reader.last_error(), std::string(c.error).empty() ? "" : c.error + std::string(": ") + folder.file("log.ulg"));
        EXPECT_EQ(opened, std::string(c.error).empty());
    }
    // Compatible flags (bytes 0-7) mean nothing to the reader, whatever they hold.
    ULogWriter w(10);
    w.flag_bits();
    std::vector<std::uint8_t> bytes = w.bytes();
    for (std::size_t i = 0; i < 8; ++i) bytes[16 + 3 + i] = 0xff;
    EXPECT_TRUE(open(bytes)) << reader.last_error();
}

// PX4's logger leaves a format's trailing "_padding" fields out of every sample; the
// writer does the same, and the reader takes samples with or without them.
TEST_F(ULogFileTest, SamplesLeaveOutTrailingPaddingAndReadEitherWay) {
    ULogWriter w(10);
    w.format("inner:uint16_t a;uint8_t[2] _padding0");
    w.format("p:uint64_t timestamp;uint8_t flag;uint8_t[3] _padding0;float x;inner n;"
             "uint8_t[7] _padding1;uint8_t[1] _padding2");
    w.format("u:uint64_t timestamp;float x;bogus_t y;uint8_t[4] _padding0");  // unknown size
    w.subscribe(1, 0, "p").subscribe(2, 0, "u");
    const auto full = [](std::uint64_t t, float x) {
        return ULogBytes().put(t).put<std::uint8_t>(1).put_zeros(3).put(x)
            .put<std::uint16_t>(9).put_zeros(2).put_zeros(8);
    };
    const std::size_t record_start = w.position();
    w.data(1, full(10, 1.5f));
    // A sample of another size is written as it is, as is one of a format of unknown size.
    w.data(1, ULogBytes().put<std::uint64_t>(20).put<std::uint8_t>(1).put_zeros(3).put(2.5f));
    w.data(2, ULogBytes().put<std::uint64_t>(30).put(1.0f).put_zeros(4));
    // A padded sample, as older writers put it, through a record written by hand.
    w.record('D', ULogBytes().put<std::uint16_t>(1).put_bytes(full(40, 4.5f)));

    // Record by record: size, type, message id, then the sample (28 bytes, 20 without the
    // trailing padding; the nested format keeps its own).
    std::vector<std::size_t> sample_sizes;
    const std::vector<std::uint8_t>& bytes = w.bytes();
    for (std::size_t at = record_start; at + 3 <= bytes.size();) {
        const auto size = load_le<std::uint16_t>(bytes.data() + at);
        EXPECT_EQ(bytes[at + 2], 'D');
        sample_sizes.push_back(size - 2u);
        at += 3 + size;
    }
    EXPECT_EQ(sample_sizes, (std::vector<std::size_t>{20, 16, 16, 28}));

    ASSERT_TRUE(open(w)) << reader.last_error();
    const ULogTimeSeries* p = reader.data_for("p");
    EXPECT_EQ(p->format->size, 28u);
    EXPECT_EQ(p->extract_field("x").second, (std::vector<double>{1.5f, 2.5f, 4.5f}));
    EXPECT_EQ(p->extract_field("flag").second, (std::vector<double>{1.0f, 1.0f, 1.0f}));
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
