#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "adapters/px4/ulog_reader.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"
#include "tests/child_process.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using tools::ULogBytes;
using tools::ULogWriter;

// A log that uses every record type that the reader keeps.
ULogWriter every_record_log() {
    ULogWriter w(1'000'000, 1);
    w.flag_bits();
    w.format("pos:uint64_t timestamp;float x");
    w.info_string("sys_name", "PX4");
    w.info("int32_t time_ref_utc", ULogBytes().put<std::int32_t>(-3600));
    w.multi_info(false, "char[5] perf", "part1");
    w.multi_info(true, "char[5] perf", "part2");
    w.parameter_int("SYS_AUTOSTART", 4001);
    w.parameter_float("MC_ROLL_P", 6.5f);
    w.default_parameter(1, "float MC_ROLL_P", ULogBytes().put(7.0f));
    w.default_parameter(2, "int32_t SYS_AUTOSTART", ULogBytes().put<std::int32_t>(0));
    w.parameter("double ODD_TYPE", ULogBytes().put(1.5));
    w.parameter("float SHORT", ULogBytes().put<std::uint16_t>(1));
    w.subscribe(3, 0, "pos");
    w.subscribe(4, 1, "pos");
    w.data(3, sample(1'000'000, 1.0f));
    w.data(4, sample(1'100'000, 10.0f));
    w.log('6', 1'200'000, std::string("Takeoff\0\0", 9));
    w.tagged_log('6', 42, 1'200'000, "Takeoff");
    w.dropout(300);
    w.sync();
    w.data(3, sample(1'300'000, 2.0f));
    w.parameter_float("MC_ROLL_P", 7.5f);  // changed in flight
    w.info_string("late", "yes");
    w.default_parameter(1, "float IGNORED", ULogBytes().put(1.0f));
    w.dropout(65535);
    w.data(3, sample(2'000'000, 3.0f));
    return w;
}

TEST_F(ULogFileTest, ReadsEveryRecordType) {
    ASSERT_TRUE(open(every_record_log())) << reader.last_error();
    ASSERT_TRUE(reader.is_open());

    const ULogMetadata& meta = reader.metadata();
    EXPECT_EQ(meta.path, folder.file("log.ulg"));
    EXPECT_EQ(meta.version, 1);
    EXPECT_EQ(meta.timestamp, 1'000'000u);
    EXPECT_EQ(meta.start_time, 1'000'000u);
    EXPECT_EQ(meta.end_time, 2'000'000u);
    EXPECT_EQ(meta.duration, 1'000'000u);
    EXPECT_EQ(meta.message_count, 4u);
    EXPECT_EQ(meta.dropout_count, 2u);
    EXPECT_EQ(meta.dropout_total_ms, 300u + 65535u);

    EXPECT_EQ(reader.topic_names(), (std::vector<std::string>{"pos", "pos[1]"}));
    EXPECT_EQ(reader.subscriptions().size(), 2u);
    const ULogTimeSeries* pos = reader.data_for("pos", 0);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->format, reader.format("pos"));
    ASSERT_EQ(pos->samples.size(), 3u);
    EXPECT_EQ(pos->samples[2].timestamp, 2'000'000u);
    EXPECT_EQ(pos->samples[2].data.size(), 12u);
    EXPECT_EQ(reader.data_for("pos", 1)->samples.size(), 1u);

    // Both 'I' sections, and each 'M' part as an entry of its own.
    ASSERT_EQ(reader.info_messages().size(), 5u);
    EXPECT_EQ(reader.info_string("sys_name"), "PX4");
    EXPECT_EQ(reader.info("time_ref_utc")->as_int(), -3600);
    EXPECT_EQ(reader.info_messages()[2].key, "perf");
    EXPECT_EQ(reader.info_messages()[3].as_string(), "part2");
    EXPECT_EQ(reader.info_string("late"), "yes");
    EXPECT_EQ(reader.info_string("missing"), "");
    EXPECT_FALSE(reader.info("missing").has_value());

    // Initial 'P' records only: the 'Q' defaults stay out.
    const auto& params = reader.parameters();
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0].name, "SYS_AUTOSTART");
    EXPECT_FALSE(params[0].is_float);
    EXPECT_EQ(params[0].int_value, 4001);
    EXPECT_EQ(params[1].name, "MC_ROLL_P");
    EXPECT_TRUE(params[1].is_float);
    EXPECT_FLOAT_EQ(params[1].float_value, 6.5f);
    EXPECT_EQ(params[2].name, "ODD_TYPE");
    EXPECT_TRUE(params[2].is_float);
    EXPECT_EQ(params[2].float_value, 0.0f);
    EXPECT_EQ(params[3].name, "SHORT");
    EXPECT_EQ(params[3].float_value, 0.0f);
    ASSERT_EQ(reader.changed_parameters().size(), 1u);
    EXPECT_FLOAT_EQ(reader.changed_parameters()[0].float_value, 7.5f);

    // 'L' and 'C' records with the same content give equal strings.
    ASSERT_EQ(reader.log_messages().size(), 2u);
    for (const ULogLogMessage& message : reader.log_messages()) {
        EXPECT_EQ(message.level, '6');
        EXPECT_EQ(message.timestamp, 1'200'000u);
        EXPECT_EQ(message.message, "Takeoff");
        EXPECT_STREQ(message.level_name(), "INFO");
    }
    EXPECT_EQ(reader.dropouts(), (std::vector<std::uint16_t>{300, 65535}));
}

TEST_F(ULogFileTest, HeaderOnlyFileOpensEmpty) {
    ASSERT_TRUE(open(ULogWriter(123'456)));
    EXPECT_EQ(reader.topic_count(), 0u);
    EXPECT_TRUE(reader.message_formats().empty());
    EXPECT_TRUE(reader.log_messages().empty());
    EXPECT_EQ(reader.metadata().start_time, 123'456u);
    EXPECT_EQ(reader.metadata().end_time, 123'456u);
    EXPECT_EQ(reader.metadata().duration, 0u);
}

TEST_F(ULogFileTest, StartIsTheLoggerStartNotAStaleSample) {
    // The logger writes a topic's last message on subscribing, however old it is.
    ULogWriter w(5'000'000);
    w.format("t:uint64_t timestamp;float x").subscribe(1, 0, "t").subscribe(2, 1, "t");
    w.data(1, sample(0, 0.0f)).data(2, sample(5'000'000, 1.0f)).data(2, sample(9'000'000, 2.0f));
    ASSERT_TRUE(open(w));
    EXPECT_EQ(reader.metadata().start_time, 5'000'000u);
    EXPECT_EQ(reader.metadata().end_time, 9'000'000u);
    EXPECT_EQ(reader.metadata().duration, 4'000'000u);
    EXPECT_EQ(reader.data_for("t")->extract_field_double("x").first[0], -5.0);

    // Without a header timestamp the earliest sample is the start.
    ULogWriter zero(0);
    zero.format("t:uint64_t timestamp;float x").subscribe(1, 0, "t");
    zero.data(1, sample(7'000, 0.0f)).data(1, sample(9'000, 0.0f));
    ASSERT_TRUE(open(zero));
    EXPECT_EQ(reader.metadata().start_time, 7'000u);
    EXPECT_EQ(reader.metadata().duration, 2'000u);
}

TEST_F(ULogFileTest, SubscriptionsRouteSamples) {
    ULogWriter w;
    w.format("t:uint64_t timestamp;float x");
    w.subscribe(1, 1, std::string("t\0\0", 3));  // trailing zeros of the name are dropped
    w.data(1, sample(10, 1.0f));
    w.unsubscribe(1);
    w.data(1, sample(20, 2.0f));   // dropped: no longer subscribed
    w.data(77, sample(30, 3.0f));  // dropped: never subscribed
    w.subscribe(9, 1, "t");        // same name and instance under a new id: same series
    w.data(9, sample(40, 4.0f));
    w.subscribe(5, 0, "unknown_format");
    w.data(5, sample(50, 5.0f));
    w.record('A', ULogBytes().put<std::uint8_t>(0).put<std::uint16_t>(6));  // 3 bytes: ignored
    ASSERT_TRUE(open(w));

    EXPECT_FALSE(reader.has_topic("t"));  // only instance 1 exists
    EXPECT_TRUE(reader.has_topic("t[1]"));
    EXPECT_EQ(reader.data_for("t"), nullptr);
    const ULogTimeSeries* t = reader.data_for("t", 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->message_name, "t");
    EXPECT_EQ(t->multi_id, 1);
    ASSERT_EQ(t->samples.size(), 2u);
    EXPECT_EQ(t->samples[0].timestamp, 10u);
    EXPECT_EQ(t->samples[1].timestamp, 40u);
    EXPECT_EQ(reader.subscriptions().size(), 3u);

    const ULogTimeSeries* unknown = reader.data_for("unknown_format");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->format, nullptr);
    EXPECT_EQ(unknown->samples.size(), 1u);
    EXPECT_TRUE(unknown->extract_field("x").first.empty());
    EXPECT_EQ(ULogReader::make_data_key("t", 0), "t");
    EXPECT_EQ(ULogReader::make_data_key("t", 255), "t[255]");
}

TEST_F(ULogFileTest, InformationValuesByType) {
    struct Case {
        const char* key;
        ULogBytes value;
        std::string text;
        std::int64_t as_int;
        double as_double;
    };
    const Case cases[] = {
        {"int32_t a", ULogBytes().put<std::int32_t>(-7), "-7", -7, -7.0},
        {"uint32_t a", ULogBytes().put<std::uint32_t>(4'000'000'000u), "4000000000", 4'000'000'000, 4e9},
        {"int64_t a", ULogBytes().put<std::int64_t>(-5'000'000'000), "-5000000000", -5'000'000'000, -5e9},
        {"uint64_t a", ULogBytes().put<std::uint64_t>(1u << 20), "1048576", 1 << 20, 1048576.0},
        {"float a", ULogBytes().put(3.5f), "3.500000", 0, 3.5},
        {"double a", ULogBytes().put(-0.25), "-0.250000", 0, -0.25},
        {"bool a", ULogBytes().put<std::uint8_t>(2), "true", 0, 0.0},
        {"bool a", ULogBytes().put<std::uint8_t>(0), "false", 0, 0.0},
        {"char[3] a", ULogBytes().put_text(std::string("x\0y", 3)), std::string("x\0y", 3), 0, 0.0},
        {"int32_t a", ULogBytes().put<std::int16_t>(9), std::string("\x09\0", 2), 0, 0.0},  // too short
        {"weird_t a", ULogBytes().put_text("raw"), "raw", 0, 0.0},
    };
    ULogWriter w;
    for (const Case& c : cases) w.info(c.key, c.value);
    w.info("int32_t", ULogBytes().put<std::int32_t>(1));  // key without a space: ignored
    ASSERT_TRUE(open(w));
    ASSERT_EQ(reader.info_messages().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ULogInfoMessage& message = reader.info_messages()[i];
        EXPECT_EQ(message.key, "a");
        EXPECT_EQ(message.as_string(), cases[i].text) << cases[i].key;
        EXPECT_EQ(message.as_int(), cases[i].as_int) << cases[i].key;
        EXPECT_EQ(message.as_double(), cases[i].as_double) << cases[i].key;
    }
    EXPECT_EQ(reader.info_string("a"), "-7");  // the first occurrence
}

TEST(ULogLogMessage, LevelNames) {
    const std::pair<char, const char*> levels[] = {
        {'0', "EMERG"}, {'1', "ALERT"}, {'2', "CRIT"},  {'3', "ERROR"}, {'4', "WARN"},
        {'5', "NOTICE"}, {'6', "INFO"}, {'7', "DEBUG"}, {'8', "UNKNOWN"}, {'\0', "UNKNOWN"},
    };
    for (const auto& [level, name] : levels) {
        const ULogLogMessage message{0, level, ""};
        EXPECT_STREQ(message.level_name(), name) << level;
    }
}

TEST_F(ULogFileTest, FailuresLeaveTheReaderClosedWithAReason) {
    std::vector<std::uint8_t> bad_magic = ULogWriter().bytes();
    bad_magic[5] = 0x13;
    ULogWriter trailing_byte;  // fewer than 3 bytes after the last record end the file
    trailing_byte.format("t:uint64_t timestamp").raw(ULogBytes().put_text("x"));
    ULogWriter cut_format;
    cut_format.raw(ULogBytes().put<std::uint16_t>(30).put('F').put_text("t:uint64_t timestamp"));
    ULogWriter no_colon;
    no_colon.format("t uint64_t timestamp");
    ULogWriter empty_format;
    empty_format.format("");

    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    const std::string small = folder.file("small.ulg");
    std::vector<std::uint8_t> fifteen_bytes = ULogWriter().bytes();
    fifteen_bytes.pop_back();
    // Every text says why, and of which file.
    const Case cases[] = {
        {"small.ulg", fifteen_bytes, "ULogReader: file too small to be a valid ULog: " + small},
        {"magic.ulg", bad_magic,
         "ULogReader: invalid ULog magic bytes, not a ULog file: " + folder.file("magic.ulg")},
        {"cut.ulg", cut_format.bytes(),
         "ULogReader: truncated message in definitions section: " + folder.file("cut.ulg")},
        {"colon.ulg", no_colon.bytes(),
         "ULogReader: FORMAT message missing colon separator: " + folder.file("colon.ulg")},
        {"empty.ulg", empty_format.bytes(),
         "ULogReader: FORMAT message missing colon separator: " + folder.file("empty.ulg")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(open(every_record_log().bytes(), "good.ulg"));
        EXPECT_FALSE(open(c.bytes, c.name)) << c.name;
        EXPECT_EQ(reader.last_error(), c.error) << c.name;
        EXPECT_FALSE(reader.is_open());
        EXPECT_EQ(reader.topic_count(), 0u);
        EXPECT_TRUE(reader.parameters().empty());
        EXPECT_TRUE(reader.metadata().path.empty());
    }
    EXPECT_TRUE(open(trailing_byte.bytes(), "ok.ulg")) << reader.last_error();

    // The system's reason follows the path.
    const std::string missing = folder.file("missing.ulg");
    EXPECT_FALSE(reader.open(missing));
    EXPECT_EQ(reader.last_error(), "ULogReader: cannot open file: " + missing + ": No such file or directory");
    std::filesystem::create_directory(folder.file("dir.ulg"));
    EXPECT_FALSE(reader.open(folder.file("dir.ulg")));
    EXPECT_EQ(reader.last_error(), "ULogReader: cannot open file: " + folder.file("dir.ulg") + ": Is a directory");
    const std::string locked = folder.write("locked.ulg", every_record_log().bytes());
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    if (::geteuid() != 0) {  // root reads it all the same
        EXPECT_FALSE(reader.open(locked));
        EXPECT_EQ(reader.last_error(), "ULogReader: cannot open file: " + locked + ": Permission denied");
    }
    reader.clear_error();
    EXPECT_TRUE(reader.last_error().empty());
}

// Paths given on the command line or through the dialog may name anything: only regular
// files are read (a folder says so by its own error). A FIFO with a writer waiting would
// open; it is still refused.
TEST_F(ULogFileTest, OnlyRegularFilesAreOpened) {
    const std::string fifo = folder.file("fifo.ulg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // never blocks on Linux
    ASSERT_GE(writer, 0);
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        ASSERT_TRUE(open(every_record_log().bytes(), "good.ulg"));
        EXPECT_FALSE(reader.open(path)) << path;
        EXPECT_EQ(reader.last_error(), "ULogReader: not a regular file: " + path);
        EXPECT_FALSE(reader.is_open());
        EXPECT_EQ(reader.topic_count(), 0u);
    }
    ::close(writer);
}

// Without a writer, a FIFO would hold a blocking open for ever (and the program with it).
TEST_F(ULogFileTest, FifoWithoutWriterIsRefusedAtOnce) {
    const std::string fifo = folder.file("fifo.ulg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Generous: the open returns at once unless it waits for a writer, which never comes.
    const std::optional<int> code = test::exit_code_in_child(
        [&] {
            ULogReader own;
            return !own.open(fifo) && own.last_error() == "ULogReader: not a regular file: " + fifo
                       ? 0
                       : 1;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value()) << "the open waited on the FIFO";
    EXPECT_EQ(*code, 0) << "wrong answer for the FIFO";
}

// A long open asks its cancel check as it reads and parses; a yes ends it as a failure
// that leaves the reader closed, whether it comes before the read or in the middle of the
// data records.
TEST_F(ULogFileTest, OpenEndsWhenCancelled) {
    tools::ULogWriter big;
    big.format("t:uint64_t timestamp;float x").subscribe(1, 0, "t");
    // Three looks at the cancel check while parsing (one per 65536 records), one before reading.
    for (int i = 0; i < 200000; ++i) big.data(1, sample(static_cast<std::uint64_t>(i), 1.0f));
    const std::string path = folder.write("big.ulg", big.bytes());

    int asked = 0;
    EXPECT_TRUE(reader.open(path, [&] { return ++asked < 0; }));
    EXPECT_GE(asked, 4) << "asked before reading and while parsing the records";
    EXPECT_EQ(reader.data_for("t")->samples.size(), 200000u);

    for (const int yes_at : {1, 2, 4}) {
        int calls = 0;
        EXPECT_FALSE(reader.open(path, [&] { return ++calls >= yes_at; })) << yes_at;
        EXPECT_EQ(calls, yes_at) << "no further work after the yes";
        EXPECT_EQ(reader.last_error(), "ULogReader: opening cancelled: " + path);
        EXPECT_FALSE(reader.is_open());
        EXPECT_EQ(reader.topic_count(), 0u);
    }
}

TEST_F(ULogFileTest, LargeLogsReadWholeAndOutliveTheReader) {
    // Above a few megabytes the file is read into memory of another kind (huge pages): its
    // samples must be the same, and stay readable for as long as a series copy holds them.
    tools::ULogWriter big;
    big.format("t:uint64_t timestamp;float x").subscribe(1, 0, "t");
    constexpr int kSamples = 700000;  // 15 bytes each: about 10 MB
    for (int i = 0; i < kSamples; ++i) {
        big.data(1, sample(static_cast<std::uint64_t>(i) * 100, static_cast<float>(i % 1000)));
    }
    ASSERT_GT(big.bytes().size(), std::size_t{8} << 20);
    ASSERT_TRUE(open(big)) << reader.last_error();

    const ULogTimeSeries copy = *reader.data_for("t");
    reader.close();
    ASSERT_EQ(copy.samples.size(), static_cast<std::size_t>(kSamples));
    const auto [times, values] = copy.extract_field("x");
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kSamples));
    EXPECT_EQ(values.front(), 0.0f);
    EXPECT_EQ(values[kSamples - 1], static_cast<float>((kSamples - 1) % 1000));
    EXPECT_EQ(copy.samples.back().timestamp, static_cast<std::uint64_t>(kSamples - 1) * 100);
}

TEST_F(ULogFileTest, ReopensFromItsOwnPath) {
    // The path argument may be the reader's own record of it, which opening clears.
    ASSERT_TRUE(open(every_record_log()));
    ASSERT_TRUE(reader.open(reader.metadata().path)) << reader.last_error();
    EXPECT_EQ(reader.metadata().path, folder.file("log.ulg"));
    EXPECT_EQ(reader.topic_names(), (std::vector<std::string>{"pos", "pos[1]"}));
}

TEST_F(ULogFileTest, CloseEmptiesEverything) {
    ASSERT_TRUE(open(every_record_log()));
    // The samples of a copied series stay readable after the reader lets the file go.
    const ULogTimeSeries copy = *reader.data_for("pos");
    reader.close();
    EXPECT_FALSE(reader.is_open());
    EXPECT_EQ(reader.topic_count(), 0u);
    EXPECT_TRUE(reader.info_messages().empty());
    EXPECT_TRUE(reader.log_messages().empty());
    EXPECT_TRUE(reader.dropouts().empty());
    EXPECT_EQ(reader.metadata().message_count, 0u);
    EXPECT_EQ(copy.samples.size(), 3u);
    EXPECT_EQ(copy.samples.back().timestamp, 2'000'000u);
    // Its format goes with it, so it still extracts, also once the reader reads another log.
    ASSERT_TRUE(open(ULogWriter(5)));
    ASSERT_NE(copy.format, nullptr);
    EXPECT_EQ(copy.format->name, "pos");
    EXPECT_EQ(copy.extract_field("x").second, (std::vector<double>{1.0f, 2.0f, 3.0f}));
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
