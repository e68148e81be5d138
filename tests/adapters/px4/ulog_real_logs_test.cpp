/*
 * Checks the ULog reader against two real PX4 logs from the test data folder, and skips when a
 * file is absent. A parameterised test compares series, sample, parameter and string counts and
 * the time span with figures that PX4's own parser reports. A second test checks plausible sensor
 * values. `digest_of` folds everything a reader and a `Px4PlotManager` loaded from it expose into
 * counts and FNV-1a hashes, and the last test compares that digest with one recorded per file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string_view>
#include <vector>

#include "adapters/px4/px4_plot_manager.hpp"

#include "tests/adapters/px4/ulog_test_files.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

// One row per real log: the file, the counts it must read to, and its first and last timestamps in
// microseconds.
struct RealLog {
    const char* name;
    const char* file;
    std::size_t series_with_samples;
    std::size_t parameter_names;
    std::size_t logged_strings;
    std::uint64_t first_us;
    std::uint64_t last_us;
};

// The counts PX4's own log parser reports for these files.
constexpr RealLog kRealLogs[] = {
    {"small", "sample_log_small.ulg", 70, 980, 3, 20'309'082, 1'194'367'328},
    {"tagged", "sample_logging_tagged_and_default_params.ulg", 96, 696, 7, 280'000, 11'052'000},
};

// gtest calls this to print a parameter, so a failure names the file instead of dumping the
// struct's bytes.
void PrintTo(const RealLog& log, std::ostream* out) {
    *out << log.file;
}

class ULogRealLogTest : public ::testing::TestWithParam<RealLog> {};

TEST_P(ULogRealLogTest, MatchesPx4Tools) {
    const RealLog& log = GetParam();
    const std::string path = real_log(log.file);
    // Real logs are optional test data: without them the test is skipped rather than failed.
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "real logs not present: " << path;
    }
    ULogReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.last_error();

    std::size_t with_samples = 0;
    std::size_t samples = 0;
    // Only series that hold samples are counted, while the metadata's message count must equal the
    // samples summed over those series.
    for (const auto& [key, series] : reader.all_data()) {
        if (series.samples.empty()) continue;
        ++with_samples;
        samples += series.samples.size();
        ASSERT_NE(series.format, nullptr) << key;
        // Every sample holds its whole format, padding at the end aside.
        EXPECT_LE(series.samples.front().data.size(), series.format->size) << key;
        for (const ULogField& field : series.format->fields) {
            EXPECT_EQ(series.extract_field(field.name).first.size(), series.samples.size());
        }
    }
    EXPECT_EQ(with_samples, log.series_with_samples);
    EXPECT_EQ(reader.metadata().message_count, samples);

    // The set counts each name once, however many times `parameters()` lists it.
    std::set<std::string> names;
    for (const ULogParameter& parameter : reader.parameters()) names.insert(parameter.name);
    EXPECT_EQ(names.size(), log.parameter_names);
    EXPECT_EQ(reader.log_messages().size(), log.logged_strings);
    EXPECT_EQ(reader.metadata().start_time, log.first_us);
    EXPECT_EQ(reader.metadata().end_time, log.last_us);
}

// Test names take the row's `name`, e.g. `RealLogs/ULogRealLogTest.MatchesPx4Tools/small`.
INSTANTIATE_TEST_SUITE_P(RealLogs, ULogRealLogTest, ::testing::ValuesIn(kRealLogs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ULogRealLogs, TaggedStringsAndPlausibleValues) {
    const std::string path = real_log("sample_logging_tagged_and_default_params.ulg");
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "real logs not present: " << path;
    }
    ULogReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.last_error();
    // Gravity shows on the z accelerometer of a vehicle at rest.
    const auto [times, az] = reader.data_for("sensor_combined")->extract_array_element("accelerometer_m_s2", 2);
    ASSERT_FALSE(az.empty());
    EXPECT_NEAR(az.front(), -9.8f, 0.5f);
    EXPECT_GE(times.front(), 0.0f);
    // The log ends at 11'052'000 us, so a bound of 11.0 only holds if the extracted times are in
    // seconds.
    EXPECT_LT(times.back(), 11.0f);
    const auto& messages = reader.log_messages();
    for (const ULogLogMessage& message : messages) {
        EXPECT_FALSE(message.message.empty());
        // Every logged string must carry a level the reader recognises.
        EXPECT_STRNE(message.level_name(), "UNKNOWN");
    }
}

// What a reader makes of a log, folded into a few numbers: every format and its layout, every
// series with its samples, every field as extracted for plotting, the panel's field lists and
// the records. A change in how a real log reads changes one of them.
class Fnv1a {
public:
    // Each byte is xor-ed in before the multiply, the FNV-1a order; the product wraps modulo 2^64.
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
    }
    template <typename T>
    void add(const T& value) { bytes(&value, sizeof value); }
    // The length goes in before the characters, so "ab"+"c" and "a"+"bc" hash differently.
    void add(std::string_view text) {
        add<std::size_t>(text.size());
        bytes(text.data(), text.size());
    }
    void add(const std::string& text) { add(std::string_view(text)); }
    // The vector's elements are hashed as raw bytes, so for doubles each bit pattern counts,
    // including the sign of zero.
    template <typename T>
    void add(const std::vector<T>& values) {
        add<std::size_t>(values.size());
        bytes(values.data(), values.size() * sizeof(T));
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The defaulted `==` compares every member, so a change in any count or hash fails the comparison.
struct ReadDigest {
    std::size_t formats = 0;
    std::size_t topics = 0;
    std::size_t samples = 0;
    std::size_t listed_fields = 0;  // names the panel lists over all topics
    std::uint64_t layout = 0;
    std::uint64_t series = 0;
    std::uint64_t extracted = 0;
    std::uint64_t field_lists = 0;
    std::uint64_t records = 0;

    bool operator==(const ReadDigest&) const = default;
};

// Prints in the same brace form as the `kDigestedLogs` entries, so a failing comparison shows a
// digest that can be pasted in; `std::dec` restores the stream.
std::ostream& operator<<(std::ostream& out, const ReadDigest& d) {
    return out << "{" << d.formats << ", " << d.topics << ", " << d.samples << ", " << d.listed_fields
               << ", 0x" << std::hex << d.layout << "ull, 0x" << d.series << "ull, 0x" << d.extracted
               << "ull, 0x" << d.field_lists << "ull, 0x" << d.records << "ull}" << std::dec;
}

// Compares bits, not values: NaNs with the same bits match, and 0.0 against -0.0 does not; the
// empty check keeps `memcmp` away from the data pointers of empty vectors.
bool same_bytes(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Formats are hashed in sorted name order so that the map's order does not matter; series are
// hashed in the order `all_data()` yields them, which makes that order part of the digest.
ReadDigest digest_of(const ULogReader& reader) {
    ReadDigest d;
    std::vector<std::string> names;
    for (const auto& entry : reader.message_formats()) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    Fnv1a layout;
    for (const std::string& name : names) {
        // The name comes from `message_formats()`, so the lookup finds a format.
        const ULogMessageFormat& format = *reader.format(name);
        layout.add(format.name);
        layout.add(format.size);
        for (const ULogField& field : format.fields) {
            layout.add(field.name);
            layout.add(field.type_name);
            layout.add(field.type);
            layout.add(field.array_size);
            layout.add(field.offset);
            layout.add(field.nested_type);
        }
    }
    d.formats = names.size();
    d.layout = layout.value();

    // Samples are hashed with their timestamp, length and raw bytes, so a change in what any
    // sample holds changes the digest.
    Fnv1a series_hash;
    Fnv1a extracted;
    for (const auto& [key, series] : reader.all_data()) {
        series_hash.add(key);
        series_hash.add(series.message_name);
        series_hash.add(series.multi_id);
        series_hash.add(std::string_view(series.format != nullptr ? series.format->name : "(none)"));
        series_hash.add(series.samples.size());
        for (const ULogSample& sample : series.samples) {
            series_hash.add(sample.timestamp);
            series_hash.add(sample.data.size());
            series_hash.bytes(sample.data.data(), sample.data.size());
        }
        d.samples += series.samples.size();
        // A series without a format still counts its samples, but none of its fields can be
        // extracted.
        if (series.format == nullptr) continue;
        for (const ULogField& field : series.format->fields) {
            const auto [times, values] = series.extract_field(field.name);
            extracted.add(times);
            extracted.add(values);
            const auto [dtimes, dvalues] = series.extract_field_double(field.name);
            extracted.add(dtimes);
            extracted.add(dvalues);
            // What is plotted is the value as logged, in double.
            EXPECT_TRUE(same_bytes(times, dtimes) && same_bytes(values, dvalues)) << field.name;
            // Elements are extracted one by one only for arrays longer than one; a field with
            // `array_size` 1 or less skips the loop.
            for (int i = 0; i < field.array_size && field.array_size > 1; ++i) {
                const auto [etimes, evalues] = series.extract_array_element(field.name, i);
                extracted.add(etimes);
                extracted.add(evalues);
            }
        }
    }
    d.topics = reader.topic_count();
    d.series = series_hash.value();
    d.extracted = extracted.value();

    // A plot manager loaded from the same reader yields the topic and field lists a panel shows;
    // `listed_fields` counts every name across all topics.
    Px4PlotManager plot_manager;
    plot_manager.load_ulog(reader);
    Fnv1a lists;
    for (const std::string& topic : plot_manager.available_topics()) {
        lists.add(topic);
        for (const std::string& name : plot_manager.topic_fields(topic)) {
            lists.add(name);
            ++d.listed_fields;
        }
    }
    d.field_lists = lists.value();

    Fnv1a records;
    for (const ULogInfoMessage& info : reader.info_messages()) {
        records.add(info.key);
        records.add(info.type);
        records.add(info.value.index());
        records.add(info.as_string());
    }
    // Each list's size goes in before its entries, so moving a parameter from one list to the
    // other changes the hash.
    for (const auto* list : {&reader.parameters(), &reader.changed_parameters()}) {
        records.add(list->size());
        for (const ULogParameter& p : *list) {
            records.add(p.name);
            records.add(p.is_float);
            records.add(p.float_value);
            records.add(p.int_value);
        }
    }
    for (const ULogLogMessage& message : reader.log_messages()) {
        records.add(message.timestamp);
        records.add(message.level);
        records.add(message.message);
    }
    records.add(reader.dropouts());
    for (const ULogSubscription& s : reader.subscriptions()) {
        records.add(s.msg_id);
        records.add(s.multi_id);
        records.add(s.message_name);
    }
    const ULogMetadata& m = reader.metadata();
    // Every value is widened to `std::uint64_t` so that the list has one element type and each
    // value is hashed as eight bytes.
    for (const std::uint64_t value : {std::uint64_t{m.version}, m.timestamp, m.start_time, m.end_time,
                                      m.duration, m.message_count, m.dropout_count,
                                      std::uint64_t{m.dropout_total_ms}}) {
        records.add(value);
    }
    d.records = records.value();
    return d;
}

struct DigestedLog {
    const char* file;
    ReadDigest digest;
};

// Recorded from the reader: whatever it reports of damaged logs, sound logs read exactly so.
const DigestedLog kDigestedLogs[] = {
    {"sample_log_small.ulg",
     {82, 72, 14604, 1068, 0x984d9d2bc8353fa6ull, 0xad0d1071fae0981dull, 0x0a0ef580233dec3dull,
      0x8b88af1be5708c8bull, 0x586dfdf16eb6d2a9ull}},
    {"sample_logging_tagged_and_default_params.ulg",
     {107, 170, 21229, 4266, 0x2a070aa1b905d5d1ull, 0x7e8f88d85e80f04dull, 0x63985d17e15e63a7ull,
      0x207f48d8f9d98189ull, 0x21b792160e3f6ea8ull}},
};

// `GTEST_SKIP` ends the whole test, so a missing file also leaves the files after it unchecked.
TEST(ULogRealLogs, ReadExactlyAsRecorded) {
    for (const DigestedLog& log : kDigestedLogs) {
        SCOPED_TRACE(log.file);
        const std::string path = real_log(log.file);
        if (!std::filesystem::exists(path)) {
            GTEST_SKIP() << "real logs not present: " << path;
        }
        ULogReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.last_error();
        // On a mismatch, `operator<<` prints the digest that was actually read.
        EXPECT_EQ(digest_of(reader), log.digest);
    }
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
