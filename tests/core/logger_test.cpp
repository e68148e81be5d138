/*
 * Tests the Logger singleton: the {} formatter, level names, timestamp text, level filtering, sink
 * order and how log_fmt handles a sink that throws. The LoggerTest fixture clears the sinks, opens
 * the level to Trace and installs one sink that copies each entry into entries. Its TearDown
 * clears the sinks and restores Info, so the next test starts from the same state. Tests that need
 * a throwing sink first clear the fixture's sink and re-add their own, since sinks run in the
 * order they were added.
 */
#include "core/logger.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Installs a capturing sink for one test and restores an empty logger afterwards.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        logger.clear_sinks();
        logger.set_level(LogLevel::Trace);
        // The sink captures this. TearDown clears the sinks before the fixture dies, so the
        // singleton never keeps a sink that writes into a destroyed entries.
        logger.add_sink([this](const Logger::LogEntry& e) { entries.push_back(e); });
    }
    void TearDown() override {
        logger.clear_sinks();
        logger.set_level(LogLevel::Info);
    }

    // One logger shared by every test in the process, not a fresh one per fixture.
    Logger& logger = Logger::instance();
    std::vector<Logger::LogEntry> entries;
};

struct FormatCase {
    const char* name;
    std::string expected;
    std::string actual;
};

// Each {} takes the next argument in turn. Placeholders left without an argument stay as text, and
// arguments left without a placeholder are dropped. An argument's own braces are not scanned
// again. Forms such as {:.0f}, "{ }" and "{x}" are plain text and use no argument. A null C string
// prints (null). Floating values print with six decimals, for example 0.1f gives 0.100000.
TEST(LoggerFormat, PlaceholdersAgainstArguments) {
    const char* null_text = nullptr;
    // braces.substr(1, 0) is empty, so in the "strings" case the second argument is just "b".
    const std::string braces = "a{}b";
    const FormatCase cases[] = {
        {"one uint64", "Created figure id=7", Logger::format("Created figure id={}", std::uint64_t{7})},
        {"too few arguments", "Tab removed: index=2 title='{}'",
         Logger::format("Tab removed: index={} title='{}'", std::size_t{2})},
        {"too many arguments", "no placeholders", Logger::format("no placeholders", 1, 2)},
        {"argument brings a placeholder", "[ax5b] {}", Logger::format("[{}] {}", braces, std::string("x5"))},
        {"format specs are literal",
         "DROP: fig=3 src_win=1 target_win=2 screen=({:.0f},{:.0f})",
         Logger::format("DROP: fig={} src_win={} target_win={} screen=({:.0f},{:.0f})",
                        std::uint64_t{3}, 1u, 2u, 1.5f, 2.5f)},
        {"null C string", "name=(null)", Logger::format("name={}", null_text)},
        {"double", "2.500000", Logger::format("{}", 2.5)},
        {"float", "0.100000", Logger::format("{}", 0.1f)},
        {"negative int", "-3 and 4", Logger::format("{} and {}", -3, 4)},
        {"strings", "a b c", Logger::format("{} {} {}", std::string("a"), braces.substr(1, 0) + "b", "c")},
        {"no arguments keeps braces", "x{}y", Logger::format("x{}y")},
        {"adjacent placeholders", "12", Logger::format("{}{}", 1, 2)},
        {"lone braces are text", "{ } {x} 5", Logger::format("{ } {x} {}", 5)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(LoggerLevels, NamesAndUnknown) {
    const std::pair<int, const char*> cases[] = {{0, "TRACE"}, {1, "DEBUG"}, {2, "INFO"},   {3, "WARN"},
                                                  {4, "ERROR"}, {5, "CRITICAL"}, {6, "UNKNOWN"}, {-1, "UNKNOWN"}};
    // 0 to 5 map to the six names. Both 6 and -1, outside the enum, give UNKNOWN.
    for (auto [value, name] : cases)
        EXPECT_EQ(Logger::level_to_string(static_cast<LogLevel>(value)), name) << value;
}

// The stamp is 23 characters in the shape YYYY-MM-DD HH:MM:SS.mmm. Milliseconds are cut, not
// rounded: 12 µs gives .000 and 999999 µs gives .999 without carrying into the seconds, so both
// stamps share their first 19 characters.
TEST(LoggerTimestamp, MillisecondsAreThreeDigits) {
    using namespace std::chrono;
    const Logger::TimePoint second{seconds(1'700'000'000)};
    const auto early = Logger::timestamp_to_string(second + microseconds(12));
    const auto late = Logger::timestamp_to_string(second + microseconds(999'999));
    ASSERT_EQ(early.size(), 23u);
    EXPECT_EQ(early.substr(19), ".000");
    EXPECT_EQ(late.substr(19), ".999");
    EXPECT_EQ(early.substr(0, 19), late.substr(0, 19));
    EXPECT_EQ(early[4], '-');
    EXPECT_EQ(early[10], ' ');
    EXPECT_EQ(early[13], ':');
}

TEST_F(LoggerTest, FiltersBelowMinimumWithoutConvertingArguments) {
    logger.set_level(LogLevel::Warn);
    int conversions = 0;
    auto expensive = [&] {
        ++conversions;
        return std::string("x");
    };
    // The macro tests the level before it evaluates its arguments. That is why expensive() is
    // never called and conversions stays 0.
    QUORVEL_LOG_INFO("app", "value {}", expensive());
    logger.log_fmt(LogLevel::Info, "app", "value {}", 1);
    // log and log_fmt drop entries below the minimum just as the macro does.
    logger.log(LogLevel::Debug, "app", "direct", "", 0, "");
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(conversions, 0);

    // The macro fills no location here: file stays empty, line stays 0 and function stays empty.
    QUORVEL_LOG_ERROR("vulkan", "failed {} times", 3);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Error);
    EXPECT_EQ(entries[0].category, "vulkan");
    EXPECT_EQ(entries[0].message, "failed 3 times");
    EXPECT_TRUE(entries[0].file.empty());
    EXPECT_EQ(entries[0].line, 0);
    EXPECT_TRUE(entries[0].function.empty());
    EXPECT_TRUE(logger.is_enabled(LogLevel::Critical));
    EXPECT_FALSE(logger.is_enabled(LogLevel::Info));
    EXPECT_EQ(logger.get_level(), LogLevel::Warn);
}

TEST_F(LoggerTest, SinksRunInOrderOfAddition) {
    std::vector<int> order;
    // Added after the fixture's sink, so the capture runs first and these push 2 and then 3.
    logger.add_sink([&](const Logger::LogEntry&) { order.push_back(2); });
    logger.add_sink([&](const Logger::LogEntry&) { order.push_back(3); });
    logger.log_fmt(LogLevel::Info, "app", "hello");
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    EXPECT_EQ(entries.size(), 1u);
}

// log_fmt catches the throw and logs an Error entry in category "logger" with "Format error: "
// followed by the exception text. Dispatch of the original entry stops at the throw, so the sink
// behind it sees only the report, not "message 1".
TEST_F(LoggerTest, ThrowingSinkNeverEscapesLogFmt) {
    logger.clear_sinks();
    int throws = 0;
    logger.add_sink([&](const Logger::LogEntry&) {
        ++throws;
        throw std::runtime_error("disk full");
    });
    logger.add_sink([this](const Logger::LogEntry& e) { entries.push_back(e); });
    EXPECT_NO_THROW(logger.log_fmt(LogLevel::Info, "app", "message {}", 1));
    // The failing sink is not called again for the report of its own failure.
    EXPECT_EQ(throws, 1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].category, "logger");
    EXPECT_EQ(entries[0].level, LogLevel::Error);
    EXPECT_EQ(entries[0].message, "Format error: disk full");

    // A direct call of log passes the exception on.
    EXPECT_THROW(logger.log(LogLevel::Info, "app", "m", "", 0, ""), std::runtime_error);
}

TEST_F(LoggerTest, FormatErrorFollowsTheMinimumLevel) {
    logger.clear_sinks();
    logger.add_sink([](const Logger::LogEntry&) { throw std::runtime_error("disk full"); });
    logger.add_sink([this](const Logger::LogEntry& e) { entries.push_back(e); });
    // The report of a failed Critical entry is an Error entry: it passes the level test
    // like any other, so it shows at Error and is dropped at Critical.
    struct Case {
        LogLevel minimum;
        std::size_t reports;
    };
    // The report enters through the normal level test. At minimum Error it passes, and at Critical
    // it is dropped.
    for (const Case c : {Case{LogLevel::Error, 1}, Case{LogLevel::Critical, 0}}) {
        entries.clear();
        logger.set_level(c.minimum);
        EXPECT_NO_THROW(logger.log_fmt(LogLevel::Critical, "app", "m"));
        ASSERT_EQ(entries.size(), c.reports) << Logger::level_to_string(c.minimum);
        if (c.reports != 0) {
            EXPECT_EQ(entries[0].message, "Format error: disk full");
        }
    }
}

TEST_F(LoggerTest, EmptySinkIsReportedAsFormatError) {
    logger.clear_sinks();
    // An empty std::function throws std::bad_function_call when called. log_fmt reports it like
    // any other exception.
    logger.add_sink(Logger::Sink{});
    logger.add_sink([this](const Logger::LogEntry& e) { entries.push_back(e); });
    EXPECT_NO_THROW(logger.log_fmt(LogLevel::Warn, "app", "x"));
    ASSERT_EQ(entries.size(), 1u);
    // Only the prefix is checked, because the library's exception text is not fixed. rfind(x, 0)
    // == 0 means "starts with".
    EXPECT_EQ(entries[0].message.rfind("Format error: ", 0), 0u);
}

TEST(LoggerNoSinks, NothingFails) {
    // Not a fixture, so it clears the sinks itself. A log with no sink at all must simply do
    // nothing.
    auto& logger = Logger::instance();
    logger.clear_sinks();
    EXPECT_NO_THROW(logger.log_fmt(LogLevel::Critical, "app", "into the void {}", 1));
}

}  // namespace
}  // namespace quorvel
