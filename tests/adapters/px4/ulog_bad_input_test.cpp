/*
 * Feeds the ULog reader damaged input: a last record cut short, every prefix of a small log,
 * seeded random bytes, a 65535-byte format text among unknown record types, and appended-data
 * offsets both usable and not. Each test builds bytes with the writer, opens them through the
 * fixture's open(), then checks that the reader either holds bounded, consistent results or
 * reports an error.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/adapters/px4/ulog_test_files.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using tools::ULogBytes;
using tools::ULogWriter;

// Puts many record kinds into one short log, so that cutting it at each byte ends inside each
// kind: a nested format, info, a parameter, a subscription, four data and log pairs, a dropout, a
// parameter change and an unsubscribe.
ULogWriter small_log() {
    ULogWriter w(100);
    w.flag_bits();
    w.format("t:uint64_t timestamp;float x;nest n").format("nest:uint8_t[3] a");
    w.info_string("sys_name", "PX4").parameter_int("P1", 1);
    w.subscribe(1, 0, "t");
    for (int i = 0; i < 4; ++i) {
        w.data(1, sample(100 + i, static_cast<float>(i)));
        w.log('6', 100 + i, "msg");
    }
    w.dropout(5).parameter_float("P1", 2.0f).unsubscribe(1);
    return w;
}

TEST_F(ULogFileTest, DataRecordRunningPastTheEndEndsReadingQuietly) {
    ULogWriter w = small_log();
    w.subscribe(2, 0, "t");
    w.data(2, sample(500, 5.0f));
    std::vector<std::uint8_t> bytes = w.bytes();
    bytes.pop_back();  // the last record now runs one byte past the end
    ASSERT_TRUE(open(bytes)) << reader.last_error();
    // The cut record is dropped with no error, and the four earlier samples and log messages
    // remain. Both subscriptions still count, the unsubscribed id 1 included.
    EXPECT_EQ(reader.data_for("t")->samples.size(), 4u);
    EXPECT_EQ(reader.log_messages().size(), 4u);
    EXPECT_EQ(reader.subscriptions().size(), 2u);
}

TEST_F(ULogFileTest, EveryTruncationOpensOrFailsCleanly) {
    const std::vector<std::uint8_t> whole = small_log().bytes();
    std::size_t opened = 0;
    // Tries every prefix from empty to whole; the whole log must open, so opened ends above zero.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const bool ok = open(cut);
        EXPECT_EQ(ok, reader.is_open());
        if (ok) {
            ++opened;
            EXPECT_LE(reader.metadata().message_count, 4u);
            if (const ULogTimeSeries* t = reader.data_for("t")) {
                // Times and values come out in equal counts however the log was cut.
                EXPECT_EQ(t->extract_field("x").first.size(), t->samples.size());
            }
        } else {
            EXPECT_TRUE(reader.last_error().starts_with("ULogReader: ")) << size;
        }
    }
    EXPECT_GT(opened, 0u);
}

TEST_F(ULogFileTest, GarbageNeverCrashes) {
    // Random payloads after a valid header, and random byte changes of a valid log.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::vector<std::uint8_t> valid = small_log().bytes();
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bytes;
        if (round % 2 == 0) {
            bytes = ULogWriter(1).bytes();
            for (int i = 0; i < 400; ++i) bytes.push_back(static_cast<std::uint8_t>(byte(random)));
        } else {
            bytes = valid;
            for (int i = 0; i < 4; ++i) {
                // Indices start at 16, so the file header stays intact and only the records are
                // damaged.
                bytes[16 + random() % (bytes.size() - 16)] = static_cast<std::uint8_t>(byte(random));
            }
        }
        if (open(bytes)) {
            for (const auto& [key, series] : reader.all_data()) {
                if (series.format == nullptr) continue;
                for (const ULogField& field : series.format->fields) {
                    series.extract_field(field.name);
                    series.extract_field_double(field.name);
                    // array_size - 1 asks for the last element, probing the offset checks with
                    // whatever size a damaged format declares.
                    series.extract_array_element(field.name, field.array_size - 1);
                }
            }
        } else {
            EXPECT_FALSE(reader.last_error().empty());
        }
    }
}

TEST_F(ULogFileTest, LargestFormatTextAndUnknownRecordTypes) {
    std::string text = "wide:uint64_t timestamp";
    while (text.size() < 65535 - 12) text += ";uint8_t f" + std::to_string(text.size() % 100000);
    // The loop overshoots by part of a field, so the text is cut back to exactly 65535 bytes, the
    // most a 16-bit record size can hold.
    text.resize(65535);
    ULogWriter w;
    w.format(text);
    w.record('Z', ULogBytes().put_text("unknown records end the definitions"));
    w.record('Z', ULogBytes().put_text("and are passed over after that"));
    w.format("late:uint64_t timestamp");  // formats only count before the data
    w.record('B', ULogBytes().put_zeros(40));
    ASSERT_TRUE(open(w)) << reader.last_error();
    EXPECT_GT(reader.format("wide")->fields.size(), 4000u);
    EXPECT_EQ(reader.format("late"), nullptr);
}

// A log whose logger stopped mid-record and later appended more data at a known offset:
// read straight through, the cut record's size would swallow the appended records.
ULogWriter appended_log(std::size_t appended_at_slot) {
    ULogWriter w(10);
    w.flag_bits(0x01);  // incompatible flag: data appended
    w.format("t:uint64_t timestamp;float x");
    w.subscribe(1, 0, "t");
    w.data(1, sample(10, 1.0f));
    w.data(1, sample(20, 2.0f));
    // The start of a record that was never finished: its header claims 200 bytes.
    w.raw(ULogBytes().put<std::uint16_t>(200).put('D').put<std::uint16_t>(1).put<std::uint64_t>(25));
    // Marks the position just past the cut record's header as the appended offset, so a reader
    // that jumps there finds the third sample and the log message.
    w.set_appended_offset(appended_at_slot, w.position());
    w.data(1, sample(30, 3.0f));
    w.log('3', 30, "appended after a crash");
    return w;
}

TEST_F(ULogFileTest, AppendedDataIsReadFromItsOffset) {
    ASSERT_TRUE(open(appended_log(0))) << reader.last_error();
    const ULogTimeSeries* t = reader.data_for("t");
    // Reading jumps to the offset instead of taking the 200-byte claim. Samples 10 and 20 come
    // before the cut and 30 after it, and end_time is that last stamp.
    ASSERT_EQ(t->samples.size(), 3u);
    EXPECT_EQ(t->extract_field("x").second, (std::vector<double>{1.0f, 2.0f, 3.0f}));
    ASSERT_EQ(reader.log_messages().size(), 1u);
    EXPECT_EQ(reader.log_messages()[0].message, "appended after a crash");
    EXPECT_EQ(reader.metadata().end_time, 30u);
}

TEST_F(ULogFileTest, AppendedOffsetsOutsideTheDataAreIgnored) {
    // An offset past the end of the file is unusable; the rest reads straight through.
    ULogWriter w(10);
    w.flag_bits(0x01, {1'000'000, 0, 0});
    w.format("t:uint64_t timestamp;float x").subscribe(1, 0, "t");
    w.data(1, sample(10, 1.0f)).data(1, sample(20, 2.0f));
    ASSERT_TRUE(open(w));
    EXPECT_EQ(reader.data_for("t")->samples.size(), 2u);

    // Without the incompatible flag the offsets mean nothing.
    ULogWriter unflagged = appended_log(0);
    std::vector<std::uint8_t> bytes = unflagged.bytes();
    // Clears the first incompatible-flag byte, which follows the 16-byte file header, the flag
    // record's 3-byte header and its 8 compatible-flag bytes.
    bytes[16 + 3 + 8] = 0;
    ASSERT_TRUE(open(bytes));
    // Read straight through, the 200-byte claim swallows the appended sample, leaving the two
    // written before the cut.
    EXPECT_EQ(reader.data_for("t")->samples.size(), 2u);
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
