// Logs the reader can read only in part, or not at all: what it skips it says, in
// `warnings()`, and a file of which nothing can be read does not open.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "adapters/px4/px4_plot_manager.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using tools::ULogBytes;
using tools::ULogWriter;
using Texts = std::vector<std::string>;

// `count` bytes from a fixed seed: the engine's output is the same on every machine.
std::vector<std::uint8_t> random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random() & 0xff);
    return bytes;
}

std::vector<std::uint8_t> header_then(const std::vector<std::uint8_t>& rest) {
    std::vector<std::uint8_t> bytes = ULogWriter(10).bytes();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

TEST_F(ULogFileTest, WithoutDefinitionsOnlyWhatIsReadableOpens) {
    // A header and then noise whose first record fits in the file (one that does not is a
    // truncated definition): nothing in it reads as a record, so there is no log.
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::vector<std::uint8_t> noise = random_bytes(4096, seed);
        noise[0] = 40;
        noise[1] = 0;
        const std::string path = folder.write("noise.ulg", header_then(noise));
        EXPECT_FALSE(reader.open(path));
        EXPECT_FALSE(reader.is_open());
        EXPECT_EQ(reader.last_error(), "ULogReader: no definitions found: " + path);
        EXPECT_TRUE(reader.warnings().empty());
    }

    // Logged strings without any definition before them: read, and the gap is named.
    ULogWriter strings(10);
    strings.log('4', 20, "no definitions before me");
    ASSERT_TRUE(open(strings)) << reader.last_error();
    EXPECT_EQ(reader.warnings(), Texts{"no definitions found"});
    ASSERT_EQ(reader.log_messages().size(), 1u);
    EXPECT_EQ(reader.log_messages()[0].message, "no definitions before me");

    // A header alone is an empty log, and nothing was skipped; so is a header with fewer
    // bytes after it than a record header takes.
    for (const std::size_t extra : {0u, 2u}) {
        SCOPED_TRACE(extra);
        ASSERT_TRUE(open(header_then(std::vector<std::uint8_t>(extra, 0xff)))) << reader.last_error();
        EXPECT_EQ(reader.topic_count(), 0u);
        EXPECT_TRUE(reader.warnings().empty());
    }

    // A reader that opens another file forgets the warnings of the last.
    ASSERT_TRUE(open(strings));
    ULogWriter clean(10);
    clean.format("t:uint64_t timestamp;float x").subscribe(1, 0, "t").data(1, sample(20, 1.0f));
    ASSERT_TRUE(open(clean));
    EXPECT_TRUE(reader.warnings().empty());
}

// A sample travels in one data record, so it holds at most 65533 bytes: a format whose
// fields end beyond that describes samples no log can contain.
TEST_F(ULogFileTest, FormatLargerThanAnyMessageIsNotReadable) {
    struct Case {
        const char* text;
        bool readable;
    };
    const Case cases[] = {
        {"huge:uint64_t timestamp;float[2147483647] values", false},
        {"over:uint64_t timestamp;uint8_t[65526] a", false},
        {"edge:uint64_t timestamp;uint8_t[65525] a", true},
        // The logger leaves trailing padding out of the samples: it does not count.
        {"padded:uint64_t timestamp;uint8_t[65525] a;uint8_t[64] _padding0", true},
        // Larger through a format nested in it.
        {"holder:uint64_t timestamp;over inner", false},
    };
    ULogWriter w(10);
    for (const Case& c : cases) w.format(c.text);
    w.format("t:uint64_t timestamp;float x");
    w.subscribe(1, 0, "huge").subscribe(2, 0, "t");
    for (int i = 0; i < 3; ++i) {
        w.data(1, ULogBytes().put<std::uint64_t>(100 + i).put(1.0f * i));
        w.data(2, sample(100 + i, 2.0f * i));
    }
    ASSERT_TRUE(open(w)) << reader.last_error();

    for (const Case& c : cases) {
        const std::string name = std::string(c.text).substr(0, std::string(c.text).find(':'));
        SCOPED_TRACE(name);
        ASSERT_NE(reader.format(name), nullptr);
        EXPECT_EQ(reader.format(name)->readable, c.readable);
    }
    // In the order of the format names.
    EXPECT_EQ(reader.warnings(),
              (Texts{"format holder: its size exceeds its messages; not readable",
                     "format huge: its size exceeds its messages; not readable",
                     "format over: its size exceeds its messages; not readable"}));

    // Nothing of it is read, not even the timestamp its samples begin with; the topic is
    // still there, with its samples, and the other topics read as usual.
    const ULogTimeSeries* huge = reader.data_for("huge");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->samples.size(), 3u);
    EXPECT_TRUE(huge->extract_field("timestamp").first.empty());
    EXPECT_TRUE(huge->extract_field_double("timestamp").first.empty());
    EXPECT_TRUE(huge->extract_array_element("values", 0).first.empty());
    EXPECT_EQ(reader.data_for("t")->extract_field("x").second, (std::vector<double>{0.0f, 2.0f, 4.0f}));

    // Its fields are not listed: two billion names would be listed otherwise.
    Px4PlotManager plot_manager;
    plot_manager.load_ulog(reader);
    EXPECT_TRUE(plot_manager.topic_fields("huge").empty());
    EXPECT_EQ(plot_manager.topic_fields("t"), (Texts{"timestamp", "x"}));
}

TEST_F(ULogFileTest, FormatsThatReferToThemselvesAreNamed) {
    ULogWriter w(10);
    w.format("self:uint32_t a;self[4] again");
    w.format("a:uint8_t x;b y");
    w.format("b:uint16_t x;a y");
    w.format("leaf:uint8_t v");
    w.format("user:leaf one;leaf two");  // the same format twice is no loop
    w.format("t:uint64_t timestamp;self s;float x");
    w.subscribe(1, 0, "t").data(1, ULogBytes().put<std::uint64_t>(5).put<std::uint32_t>(7).put(1.5f));
    ASSERT_TRUE(open(w)) << reader.last_error();
    EXPECT_EQ(reader.warnings(), (Texts{"format a refers to itself", "format self refers to itself"}));
    // The field that closes a loop counts 0, as before; the rest reads.
    EXPECT_TRUE(reader.format("self")->readable);
    EXPECT_EQ(reader.format("t")->size, 16u);
    EXPECT_EQ(reader.data_for("t")->extract_field("x").second, (std::vector<double>{1.5f}));
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
