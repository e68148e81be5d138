/*
 * Tests the log sink helpers and setup_dual_logging, which puts a console sink and a file sink on
 * the shared Logger. Small helpers build entries with a fixed time, read a file whole, send
 * std::cout into a string and make a throwaway directory under /tmp. Tests that touch
 * Logger::instance() use the LogSinksTest fixture, whose TearDown removes every sink and sets the
 * level back to Info so the singleton's state does not reach later tests. The file tests check
 * several things: the log is appended across runs, has mode 0600 and is shared by copies of one
 * sink. They also check that it is refused when a symlink, a FIFO, a missing folder or another
 * user's file stands at the path.
 */
#include "core/log_sinks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/child_process.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Every entry gets the same time and category "app", so its formatted line can be predicted. file,
// line and function default to empty and zero. With an empty file, format_line adds no location
// suffix, even when line and function are set.
Logger::LogEntry entry_of(LogLevel level, std::string message, std::string file = {}, int line = 0,
                          std::string function = {}) {
    Logger::LogEntry e;
    // A fixed instant, so each entry of a test formats to one and the same stamp.
    e.timestamp = Logger::TimePoint{std::chrono::seconds(1'700'000'000)};
    e.level = level;
    e.category = "app";
    e.message = std::move(message);
    e.file = std::move(file);
    e.line = line;
    e.function = std::move(function);
    return e;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Redirects std::cout into a string for the lifetime of the object.
class CaptureStdout {
public:
    // buffer_ is declared before old_, so it is already built when the initializer of old_ hands
    // its buffer to std::cout. Swapping the two fields would give cout a buffer that does not
    // exist yet.
    CaptureStdout() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
    // Puts back whatever buffer cout had before. Nested captures must therefore end in reverse
    // order of their start.
    ~CaptureStdout() { std::cout.rdbuf(old_); }
    std::string text() const { return buffer_.str(); }

private:
    std::stringstream buffer_;
    std::streambuf* old_;
};

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/quorvel-log-test-XXXXXX";
        // mkdtemp fills in the XXXXXX of the local array in place. path_ copies the result before
        // tmpl goes out of scope.
        path_ = ::mkdtemp(tmpl);
    }
    // Removes the directory with every file, FIFO and link a test put into it.
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class LogSinksTest : public ::testing::Test {
protected:
    // Logger is a singleton, so sinks and level set by one test would stay for the next without
    // this reset.
    void TearDown() override {
        Logger::instance().clear_sinks();
        Logger::instance().set_level(LogLevel::Info);
    }
};

// The location suffix "(file:line in function)" appears only when file is set, and "in function"
// only when function is also set. A level outside the enum prints UNKNOWN.
TEST(FormatLine, SuffixOnlyWithFile) {
    // The stamp comes from the same conversion format_line uses, so the test does not depend on
    // the local time zone.
    const std::string stamp = Logger::timestamp_to_string(entry_of(LogLevel::Info, "").timestamp);
    struct Case {
        Logger::LogEntry entry;
        std::string expected_tail;
    } cases[] = {
        {entry_of(LogLevel::Info, "hello"), "INFO [app] hello"},
        {entry_of(LogLevel::Warn, "m", "a.cpp", 12, "f"), "WARN [app] m (a.cpp:12 in f)"},
        {entry_of(LogLevel::Error, "m", "a.cpp", 12), "ERROR [app] m (a.cpp:12)"},
        {entry_of(LogLevel::Debug, "m", "", 12, "f"), "DEBUG [app] m"},
        {entry_of(static_cast<LogLevel>(9), "m"), "UNKNOWN [app] m"},
    };
    for (const auto& c : cases) EXPECT_EQ(sinks::format_line(c.entry), stamp + " " + c.expected_tail);
}

// Levels 0 to 5 each get their own prefix, and an unknown level gets none. Every line, with or
// without a prefix, ends in the same closing sequence and a newline.
TEST(ConsoleSink, ColoursEachLevelAndAlwaysResets) {
    const std::pair<int, std::string> cases[] = {
        {0, "\033[37m"}, {1, "\033[36m"}, {2, "\033[32m"}, {3, "\033[33m"},
        {4, "\033[31m"}, {5, "\033[35m"}, {9, ""},
    };
    auto sink = sinks::console_sink();
    for (const auto& [level, colour] : cases) {
        const auto e = entry_of(static_cast<LogLevel>(level), "text");
        // A new capture for each case, so the text holds only the one line that this entry wrote.
        CaptureStdout capture;
        sink(e);
        EXPECT_EQ(capture.text(), colour + sinks::format_line(e) + "\033[0m\n") << level;
    }
}

TEST(FilteredSink, PassesOnlyAtOrAboveMinimum) {
    int seen = 0;
    auto sink = sinks::filtered_sink(LogLevel::Warn, [&](const Logger::LogEntry&) { ++seen; });
    // Levels 0 to 5 go in. With minimum Warn only Warn, Error and Critical pass, so seen ends at
    // 3.
    for (int level = 0; level <= 5; ++level) sink(entry_of(static_cast<LogLevel>(level), "x"));
    EXPECT_EQ(seen, 3);
    // The null sink only has to accept an entry without failing.
    sinks::null_sink()(entry_of(LogLevel::Critical, "ignored"));
}

TEST_F(LogSinksTest, DualLoggingSplitsByLevelAndAppendsAcrossRuns) {
    TempDir dir;
    const auto path = dir.path() / "app.log";
    // Two runs into one path: the file must be opened for appending, not truncated, or run 0's
    // lines would vanish.
    for (int run = 0; run < 2; ++run) {
        CaptureStdout capture;
        setup_dual_logging(LogLevel::Info, LogLevel::Trace, path.string());
        // The logger's own level is the lower of the two minimums, Trace, so debug entries reach
        // the file sink. The console sink filters at Info by itself.
        EXPECT_EQ(Logger::instance().get_level(), LogLevel::Trace);
        QUORVEL_LOG_DEBUG("app", "debug {}", run);
        QUORVEL_LOG_INFO("app", "info {}", run);
        Logger::instance().clear_sinks();  // closes the file
        const auto console = capture.text();
        EXPECT_NE(console.find("Dual logging active — console: INFO file: TRACE path: " + path.string()),
                  std::string::npos);
        EXPECT_EQ(console.find("debug"), std::string::npos);
        EXPECT_NE(console.find("info " + std::to_string(run)), std::string::npos);
    }
    const auto text = read_file(path);
    for (const char* line : {"debug 0", "info 0", "debug 1", "info 1"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Run 0's last line comes before run 1's first, which shows run 1 appended after it.
    EXPECT_LT(text.find("info 0"), text.find("debug 1"));

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for anyone
    // else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogSinksTest, MissingFolderLeavesConsoleOnly) {
    TempDir dir;
    // The folder is not created, so the file can never be opened.
    const auto path = dir.path() / "no-such-folder" / "app.log";
    CaptureStdout capture;
    setup_dual_logging(LogLevel::Info, LogLevel::Trace, path.string());
    QUORVEL_LOG_WARN("app", "still here");
    EXPECT_NE(capture.text().find("still here"), std::string::npos);
    // setup_dual_logging does not create the missing folder.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(LogSinksTest, SymlinkAtLogPathIsNotFollowed) {
    TempDir dir;
    const auto target = dir.path() / "victim";
    { std::ofstream(target) << "original\n"; }
    const auto link = dir.path() / "app.log";
    fs::create_symlink(target, link);

    auto sink = sinks::file_sink(link.string());
    // A symlink at the path is refused outright. Writing to the closed sink afterwards must be
    // harmless and leave the link's target untouched.
    EXPECT_FALSE(sinks::file_sink_is_open(sink));
    sink(entry_of(LogLevel::Error, "must not land"));
    EXPECT_EQ(read_file(target), "original\n");

    CaptureStdout capture;
    setup_dual_logging(LogLevel::Info, LogLevel::Trace, link.string());
    QUORVEL_LOG_ERROR("app", "console only");
    EXPECT_NE(capture.text().find("console only"), std::string::npos);
    EXPECT_EQ(read_file(target), "original\n");
}

// Whatever stands at the log path in place of a file of this user, logging goes on on the
// console, says why, and never claims the file.
TEST_F(LogSinksTest, LogPathThatCannotBeWrittenIsNamedOnlyAsRefused) {
    // Each path below fails in a different way. The console must still get the entry and must name
    // the path with its reason.
    TempDir dir;
    const auto fifo = dir.path() / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader, so that even a blocking open of the FIFO would return.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Opened with O_NONBLOCK, so this open itself does not wait for a writer.
    ASSERT_GE(reader, 0);
    const auto foreign = dir.path() / "foreign.log";
    { std::ofstream(foreign) << "theirs\n"; }
    // Giving the file to another user needs privilege. When chown fails, the owner case is left
    // out of the list.
    const bool can_chown = ::chown(foreign.c_str(), 65534, 65534) == 0;
    const auto link = dir.path() / "link.log";
    // The link points at a file that does not exist. If opening it followed the link, target.log
    // would appear, which is checked after the loop.
    fs::create_symlink(dir.path() / "target.log", link);

    struct Case {
        fs::path path;
        const char* reason;
    };
    // Each case pairs a path with the reason text expected after "path: " in the console message.
    std::vector<Case> cases = {{dir.path() / "no-such-folder" / "app.log", "No such file or directory"},
                               {fifo, "not a regular file"},
                               {link, "Too many levels of symbolic links"}};
    if (can_chown) cases.push_back({foreign, "owned by another user"});
    for (const Case& c : cases) {
        CaptureStdout capture;
        setup_dual_logging(LogLevel::Info, LogLevel::Trace, c.path.string());
        QUORVEL_LOG_ERROR("app", "console only");
        Logger::instance().clear_sinks();
        const auto console = capture.text();
        // A refused file never produces the "Dual logging active" banner.
        EXPECT_EQ(console.find("Dual logging active"), std::string::npos) << c.path;
        EXPECT_NE(console.find("Logging to the console only: cannot write the log file " + c.path.string() + ": " +
                               c.reason),
                  std::string::npos)
            << console;
        EXPECT_NE(console.find("console only"), std::string::npos);
    }
    char byte;
    // With no data in the FIFO, a non-blocking read returns 0 or -1. Either way it returns no
    // byte.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    ::close(reader);
    EXPECT_FALSE(fs::exists(dir.path() / "target.log")) << "the link was followed";
    if (can_chown) {
        EXPECT_EQ(read_file(foreign), "theirs\n");
    }
}

// A FIFO planted at the log path without a reader: the start must not wait for one.
TEST_F(LogSinksTest, FifoAtLogPathDoesNotHoldTheStart) {
    TempDir dir;
    const auto fifo = dir.path() / "quorvel_app.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Generous: the call returns at once unless it waits for a reader, which never comes.
    const std::optional<int> code = test::exit_code_in_child(
        [&] {
            // Run in a child process with a time limit, so a setup that blocks on the FIFO ends
            // the wait instead of hanging the test run. An empty result is taken as the child not
            // finishing in time.
            setup_dual_logging(LogLevel::Info, LogLevel::Trace, fifo.string());
            return 0;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value()) << "setup_dual_logging waited on the FIFO";
    EXPECT_EQ(*code, 0);
}

// A copy of a file sink writes to the same open file as the original: both lines land in order,
// with no line lost or repeated.
TEST_F(LogSinksTest, FileSinkCopiesShareOneFile) {
    TempDir dir;
    const auto path = dir.path() / "shared.log";
    auto first = sinks::file_sink(path.string());
    ASSERT_TRUE(sinks::file_sink_is_open(first));
    auto second = first;
    first(entry_of(LogLevel::Info, "one"));
    second(entry_of(LogLevel::Info, "two"));
    const auto text = read_file(path);
    EXPECT_LT(text.find("one"), text.find("two"));
    // Exactly two newlines: one line from each copy.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

}  // namespace
}  // namespace quorvel
