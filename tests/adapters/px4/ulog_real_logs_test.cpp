#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/adapters/px4/ulog_test_files.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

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

void PrintTo(const RealLog& log, std::ostream* out) {
    *out << log.file;
}

class ULogRealLogTest : public ::testing::TestWithParam<RealLog> {};

TEST_P(ULogRealLogTest, MatchesPx4Tools) {
    const RealLog& log = GetParam();
    const std::string path = real_log(log.file);
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "real logs not present: " << path;
    }
    ULogReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.last_error();

    std::size_t with_samples = 0;
    std::size_t samples = 0;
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

    std::set<std::string> names;
    for (const ULogParameter& parameter : reader.parameters()) names.insert(parameter.name);
    EXPECT_EQ(names.size(), log.parameter_names);
    EXPECT_EQ(reader.log_messages().size(), log.logged_strings);
    EXPECT_EQ(reader.metadata().start_time, log.first_us);
    EXPECT_EQ(reader.metadata().end_time, log.last_us);
}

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
    EXPECT_LT(times.back(), 11.0f);
    const auto& messages = reader.log_messages();
    for (const ULogLogMessage& message : messages) {
        EXPECT_FALSE(message.message.empty());
        EXPECT_STRNE(message.level_name(), "UNKNOWN");
    }
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
