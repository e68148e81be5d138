/*
 * Tests the exporter that streams raw RGBA frames into an ffmpeg child process. The tests run it
 * against both the real ffmpeg and ffprobe and against fake ffmpeg shell scripts put first on
 * PATH. Each test fills a VideoExporter::Config, constructs the exporter (which starts ffmpeg),
 * feeds frames with write_frame, and ends with finish or the destructor. It then checks the output
 * file, the arguments and bytes the process received, or the error log. The fixture copies every
 * log entry at Error level or above into errors, so most tests end by asserting that it is empty
 * or holds a given message.
 */
#include "render/video_exporter.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/logger.hpp"
#include "tests/render/process_support.hpp"

namespace quorvel {
namespace {

using test::TempDir;

// Captures the error log of each test; owns a scratch directory.
class VideoExporterTest : public ::testing::Test {
protected:
    // Clearing the sinks drops anything an earlier test left on the shared singleton logger. Trace
    // level lets every entry reach the sink, which keeps only Error and above.
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        logger.clear_sinks();
        logger.set_level(LogLevel::Trace);
        logger.add_sink([this](const Logger::LogEntry& e) {
            if (e.level >= LogLevel::Error) errors += e.message + "\n";
        });
    }
    // The sink lambda captures this, so it must be removed before the fixture is destroyed. The
    // level goes back to Info for whatever runs next.
    void TearDown() override {
        logger.clear_sinks();
        logger.set_level(LogLevel::Info);
    }

    // A directory holding a fake `ffmpeg` with the given script body.
    std::string fake_ffmpeg(const std::string& body) {
        // The script is written as bin/ffmpeg in the scratch directory, and that folder is
        // returned for the caller to put on PATH with test::PathOverride.
        const auto bin = dir.path() / "bin";
        std::filesystem::create_directories(bin);
        test::write_script(bin, "ffmpeg", body);
        return bin.string();
    }

    // Builds one tightly packed RGBA frame of width*height*4 bytes whose contents depend on index,
    // so consecutive frames differ. For index 2, byte 0 is 62 and byte 1 is 69. The
    // std::size_t{width} widening happens before the multiplication, so large sizes do not wrap in
    // 32 bits.
    static std::vector<std::uint8_t> frame(std::uint32_t width, std::uint32_t height, int index) {
        std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 7 + index * 31);
        return pixels;
    }

    Logger& logger = Logger::instance();
    // Each Error-or-higher message followed by a newline; tests clear it to check that a later
    // step logs nothing new.
    std::string errors;
    TempDir dir;
};

// Runs ffprobe on the first video stream, with -count_frames so frames are counted by decoding,
// then parses the key=value lines into a map. Lines without '=' are skipped. A nonzero exit is
// recorded as a failure, but the map is still returned, so the caller's comparison runs as well.
std::map<std::string, std::string> probe_stream(const std::string& path) {
    const auto result =
        test::run_program({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                           "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of",
                           "default=noprint_wrappers=1", path});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    std::map<std::string, std::string> fields;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

TEST_F(VideoExporterTest, RealFfmpegWritesEveryFrame) {
    // Fails instead of skipping when either program is absent, so a missing install cannot pass
    // silently.
    ASSERT_TRUE(test::program_on_path("ffmpeg") && test::program_on_path("ffprobe"))
        << "ffmpeg and ffprobe are needed: run scripts/setup";
    struct Case {
        const char* file;  // relative to the scratch directory; the folders do not exist yet
        const char* codec;
        const char* expected_codec;
    };
    const Case cases[] = {
        {"nested/deeper/clip.mp4", "libx264", "h264"},
        // Quotes, a command substitution, a leading dash and a colon are all just file name.
        {"a b/-y it's \"odd\"; $(touch pwned) x:y.mkv", "mpeg4", "mpeg4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        VideoExporter::Config config;
        // The exporter itself has to create the missing nested folders under the scratch directory
        // before ffmpeg can write there.
        config.path = dir.file(c.file);
        config.width = 64;
        config.height = 48;
        config.fps = 25.0f;
        config.codec = c.codec;
        VideoExporter exporter(config);
        ASSERT_TRUE(exporter.is_open());
        // Twelve 64x48 frames that match the config, so ffprobe must later count exactly 12.
        for (int i = 0; i < 12; ++i) EXPECT_TRUE(exporter.write_frame(frame(64, 48, i).data()));
        // Finishing closes the exporter and ends ffmpeg, so the file is complete before it is
        // checked and probed.
        exporter.finish();
        EXPECT_FALSE(exporter.is_open());

        ASSERT_TRUE(std::filesystem::is_regular_file(config.path));
        const std::map<std::string, std::string> expected = {{"codec_name", c.expected_codec},
                                                             {"width", "64"},
                                                             {"height", "48"},
                                                             {"nb_read_frames", "12"}};
        EXPECT_EQ(probe_stream(config.path), expected);
    }
    // A relative path, so this looks in the process's working directory. Had the second file name
    // passed through a shell, its $(touch pwned) would have created this file.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_EQ(errors, "");
}

// The fake writes each argument on its own line to args_file and copies stdin into input_file, so
// the test sees exactly the argv and bytes the exporter passed.
TEST_F(VideoExporterTest, FfmpegGetsSettingsAsSeparateArgumentsAndFramesUnchanged) {
    const std::string args_file = dir.file("args");
    const std::string input_file = dir.file("input");
    test::PathOverride path(
        fake_ffmpeg("printf '%s\\n' \"$@\" > '" + args_file + "'\ncat > '" + input_file + "'\n"));

    // The arguments after the program name.
    const std::vector<std::string> fixed = {"-y",       "-hide_banner", "-loglevel", "error",
                                            "-nostats", "-f",           "rawvideo",  "-vcodec",
                                            "rawvideo", "-pix_fmt",     "rgba",      "-s"};
    struct Case {
        VideoExporter::Config config;
        std::vector<std::string> expected_tail;  // the arguments after "-s"
    };
    VideoExporter::Config defaults;
    defaults.path = dir.file("v.mp4");
    // Every setting carries spaces, quotes or shell syntax, and each must arrive as one unchanged
    // argument. The fps of 29.97f prints as 29.969999 because the nearest float lies just below
    // 29.97 and the value is written with six decimals.
    VideoExporter::Config hostile;
    hostile.path = dir.file("x/it's; rm -rf ~ .mp4");
    hostile.width = 6;
    hostile.height = 2;
    hostile.fps = 29.97f;
    hostile.codec = "lib'x264' -f null";
    hostile.pix_fmt = "$(yuv420p)";
    VideoExporter::Config bare;
    // A relative name with no folder; as all three tails show, the output argument still gets the
    // file: prefix.
    bare.path = "bare-name.mkv";
    const Case cases[] = {
        {defaults,
         {"1280x720", "-r", "60.000000", "-i", "-", "-c:v", "libx264", "-pix_fmt", "yuv420p",
          "file:" + dir.file("v.mp4")}},
        {hostile,
         {"6x2", "-r", "29.969999", "-i", "-", "-c:v", "lib'x264' -f null", "-pix_fmt",
          "$(yuv420p)", "file:" + hostile.path}},
        {bare,
         {"1280x720", "-r", "60.000000", "-i", "-", "-c:v", "libx264", "-pix_fmt", "yuv420p",
          "file:bare-name.mkv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config.path);
        // Frames are sized from each case's own width and height: for example, 6*2*4 = 48 bytes
        // for the hostile case.
        const auto first = frame(c.config.width, c.config.height, 1);
        const auto second = frame(c.config.width, c.config.height, 2);
        {
            VideoExporter exporter(c.config);
            ASSERT_TRUE(exporter.is_open());
            EXPECT_TRUE(exporter.write_frame(first.data()));
            EXPECT_TRUE(exporter.write_frame(second.data()));
        }  // the destructor finishes: ffmpeg has exited and its files are complete

        // The expected argv is the fixed prefix plus the case's tail, joined by newlines as the
        // fake's printf wrote them.
        auto expected = fixed;
        expected.insert(expected.end(), c.expected_tail.begin(), c.expected_tail.end());
        std::string expected_text;
        for (const auto& a : expected) expected_text += a + "\n";
        EXPECT_EQ(test::read_file(args_file), expected_text);
        // The fake's stdin must equal the two frames concatenated byte for byte, with no
        // conversion or padding.
        EXPECT_EQ(test::read_file(input_file), std::string(first.begin(), first.end()) +
                                                   std::string(second.begin(), second.end()));
    }
    EXPECT_FALSE(std::filesystem::exists("bare-name.mkv"));  // the fake never writes it
    EXPECT_EQ(errors, "");
}

// The fake exits with status 3 without reading anything. write_frame must return false, close the
// exporter and log an error naming the path and the status. No SIGPIPE may be left behind.
TEST_F(VideoExporterTest, FfmpegThatExitsAtOnceFailsTheFrameWithoutSigpipe) {
    test::PathOverride path(fake_ffmpeg("exit 3\n"));
    VideoExporter::Config config;
    config.path = dir.file("v.mp4");
    config.width = 640;  // a frame larger than any pipe buffer, so the write meets the exit
    config.height = 480;
    // 640*480*4 = 1228800 bytes in one frame.
    const auto pixels = frame(config.width, config.height, 0);

    VideoExporter exporter(config);
    ASSERT_TRUE(exporter.is_open());
    EXPECT_FALSE(exporter.write_frame(pixels.data()));
    EXPECT_FALSE(exporter.is_open());
    EXPECT_NE(errors.find("ffmpeg stopped taking frames"), std::string::npos) << errors;
    EXPECT_NE(errors.find("exited with status 3"), std::string::npos) << errors;
    EXPECT_NE(errors.find(config.path), std::string::npos) << errors;

    // With its default action, a SIGPIPE would have ended this process. A blocked one would show
    // up here as pending, so sigismember returning 0 means neither happened.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);

    // After clearing, a second failed write and finish must add nothing to the log.
    errors.clear();
    EXPECT_FALSE(exporter.write_frame(pixels.data()));
    exporter.finish();
    EXPECT_EQ(errors, "");  // reported once
}

// PATH becomes the empty folder alone because keep_rest is false, so no ffmpeg can be found. The
// constructor does not throw; it leaves the exporter closed and logs the failure together with the
// system's error text.
TEST_F(VideoExporterTest, MissingFfmpegLeavesTheExporterClosed) {
    std::filesystem::create_directories(dir.path() / "empty");
    test::PathOverride path(dir.file("empty"), /*keep_rest=*/false);
    VideoExporter::Config config;
    config.path = dir.file("v.mp4");
    config.width = 4;
    config.height = 4;
    const auto pixels = frame(4, 4, 0);

    VideoExporter exporter(config);
    EXPECT_FALSE(exporter.is_open());
    EXPECT_FALSE(exporter.write_frame(pixels.data()));
    EXPECT_NE(errors.find("cannot start ffmpeg"), std::string::npos) << errors;
    EXPECT_NE(errors.find("No such file or directory"), std::string::npos) << errors;
    // finish on an exporter that never opened must not log or fail.
    exporter.finish();
}

TEST_F(VideoExporterTest, FfmpegFailingAtTheEndIsReportedByFinish) {
    // The fake consumes all input and only then exits 1. Writes therefore succeed, and the failure
    // appears only when finish collects the exit status.
    test::PathOverride path(fake_ffmpeg("cat > /dev/null\nexit 1\n"));
    VideoExporter::Config config;
    config.path = dir.file("v.mp4");
    config.width = 4;
    config.height = 4;
    VideoExporter exporter(config);
    ASSERT_TRUE(exporter.is_open());
    EXPECT_TRUE(exporter.write_frame(frame(4, 4, 0).data()));
    EXPECT_EQ(errors, "");
    exporter.finish();
    EXPECT_NE(errors.find("ffmpeg exited with status 1"), std::string::npos) << errors;
}

// A null frame is refused without closing the exporter or logging. A second finish and a write
// after finish also log nothing.
TEST_F(VideoExporterTest, NullFrameAndRepeatedFinish) {
    test::PathOverride path(fake_ffmpeg("cat > /dev/null\n"));
    VideoExporter::Config config;
    config.path = dir.file("v.mp4");
    VideoExporter exporter(config);
    ASSERT_TRUE(exporter.is_open());
    EXPECT_FALSE(exporter.write_frame(nullptr));
    EXPECT_TRUE(exporter.is_open());
    exporter.finish();
    EXPECT_FALSE(exporter.is_open());
    exporter.finish();
    EXPECT_FALSE(exporter.write_frame(frame(4, 4, 0).data()));
    EXPECT_EQ(errors, "");
}

TEST_F(VideoExporterTest, UncreatableOutputDirectoryThrows) {
    // A regular file stands where a folder must be created, so creating plain-file/sub has to
    // fail.
    test::write_file(dir.file("plain-file"), "x");
    VideoExporter::Config config;
    config.path = dir.file("plain-file/sub/v.mp4");
    try {
        VideoExporter exporter(config);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message names the output file's parent folder, not the file that blocked it.
        EXPECT_EQ(std::string(e.what()),
                  "Failed to create output directory: " + dir.file("plain-file/sub"));
    }
}

}  // namespace
}  // namespace quorvel
