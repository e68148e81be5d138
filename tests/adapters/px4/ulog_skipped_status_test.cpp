// What a log's reading skipped, and why a plotted field yields nothing, as the plot manager
// and the shell's status bar say it.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "adapters/px4/px4_app_shell.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "harness/imgui_harness.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using tools::ULogBytes;
using tools::ULogWriter;
using Texts = std::vector<std::string>;

// A readable topic in two instances, one without samples, one whose format no sample can
// hold, and a format that embeds itself.
ULogWriter damaged_log() {
    ULogWriter w(10);
    w.format("huge:uint64_t timestamp;float[2147483647] values");
    w.format("self:uint32_t a;self[4] again");
    w.format("t:uint64_t timestamp;float x;float[2] v");
    w.format("quiet:uint64_t timestamp;float x");
    w.subscribe(1, 0, "huge").subscribe(2, 0, "t").subscribe(3, 1, "t").subscribe(4, 0, "quiet");
    w.subscribe(5, 0, "undefined");
    for (int i = 0; i < 3; ++i) {
        w.data(1, ULogBytes().put<std::uint64_t>(20 + i).put(1.0f));
        w.data(2, sample(20 + i, 1.0f * i).put(0.5f).put(0.25f));
        w.data(3, sample(20 + i, 2.0f * i).put(0.5f).put(0.25f));
        w.data(5, ULogBytes().put<std::uint64_t>(20 + i));
    }
    return w;
}

TEST_F(ULogFileTest, PlottedFieldThatYieldsNothingSaysWhy) {
    ASSERT_TRUE(open(damaged_log())) << reader.last_error();
    Px4PlotManager manager;
    // Without a log a field is empty until one is loaded: nothing to say yet.
    manager.add_field("t", "nope", -1, 0);
    EXPECT_EQ(manager.notice(), "");
    manager.load_ulog(reader);

    struct Case {
        const char* topic;
        const char* field;
        int index;
        std::uint8_t multi_id;
        const char* notice;  // empty: the field has data
    };
    const Case cases[] = {
        {"t", "x", -1, 0, ""},
        {"huge", "values", 3, 0, "Nothing to plot for huge.values[3]: format huge is not readable"},
        {"huge", "timestamp", -1, 0, "Nothing to plot for huge.timestamp: format huge is not readable"},
        {"missing", "x", -1, 0, "Nothing to plot for missing.x: the log has no topic missing"},
        {"t", "x", -1, 2, "Nothing to plot for t.x (2): the log has no topic t[2]"},
        {"t[1]", "v", 0, 0, ""},
        {"undefined", "x", -1, 0, "Nothing to plot for undefined.x: the log defines no format undefined"},
        {"quiet", "x", -1, 0, "Nothing to plot for quiet.x: the topic has no samples"},
        {"t", "y", -1, 0, "Nothing to plot for t.y: t has no field y"},
        {"t", "v", 2, 0, "Nothing to plot for t.v[2]: t has no element v[2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.topic) + "." + c.field);
        const std::size_t index = manager.add_field(c.topic, c.field, c.index, c.multi_id);
        EXPECT_EQ(manager.notice(), c.notice);
        EXPECT_EQ(manager.fields()[index].times().empty(), std::string(c.notice) != "");
    }
    manager.clear();
    EXPECT_EQ(manager.notice(), "");
}

class SkippedStatusTest : public ULogFileTest {
protected:
    SkippedStatusTest() { shell.init(); }
    ~SkippedStatusTest() override { shell.shutdown(); }

    // The status bar's texts drawn in the theme's warning colour, as a frame shows them.
    bool warning_drawn() {
        h.bare_frame([&] { shell.draw(); });
        const ui::Color c = ui::ThemeManager::instance().colors().warning;
        return h.drew_color(ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)));
    }

    test::ImGuiHarness h{1600, 1000};
    Px4AppShell shell{Px4AppConfig{}};
};

TEST_F(SkippedStatusTest, StatusBarSaysWhatWasSkippedAndWhatCannotBePlotted) {
    ULogWriter clean(10);
    clean.format("t:uint64_t timestamp;float x").subscribe(1, 0, "t").data(1, sample(20, 1.0f));
    ASSERT_TRUE(shell.open_ulog(folder.write("clean.ulg", clean.bytes())));
    EXPECT_EQ(shell.status_parts().size(), 2u);  // the summary and the field count
    EXPECT_FALSE(warning_drawn());

    ASSERT_TRUE(shell.open_ulog(folder.write("damaged.ulg", damaged_log().bytes())));
    const Texts opened = shell.status_parts();
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_TRUE(opened[0].starts_with("ULog: " + folder.file("damaged.ulg") + " | "));
    EXPECT_EQ(Texts(opened.begin() + 1, opened.end()),
              (Texts{"format self refers to itself",
                     "format huge: its size exceeds its messages; not readable", "Fields: 0"}));
    EXPECT_TRUE(warning_drawn());

    // A field of the unreadable topic is added, and the bar says why it shows nothing;
    // a field with data takes that back.
    shell.canvas.plot_field("huge", "values", 3);
    Texts expected = opened;
    expected.back() = "Fields: 1";
    expected.insert(expected.end() - 1, "Nothing to plot for huge.values[3]: format huge is not readable");
    EXPECT_EQ(shell.status_parts(), expected);
    shell.canvas.plot_field("t", "x", -1);
    EXPECT_EQ(shell.status_parts().back(), "Fields: 2");
    EXPECT_EQ(shell.status_parts().size(), 4u);

    // A log that skips many formats names the first few and counts the rest.
    ULogWriter loops(10);
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        loops.format(std::string(name) + ":uint8_t x;" + name + " again");
    }
    ASSERT_TRUE(shell.open_ulog(folder.write("loops.ulg", loops.bytes())));
    const Texts looped = shell.status_parts();
    EXPECT_EQ(Texts(looped.begin() + 1, looped.end()),
              (Texts{"format a refers to itself", "format b refers to itself",
                     "format c refers to itself", "and 2 more skipped", "Fields: 0"}));

    // Only logged strings, no definitions: it opens, and says what it lacks. Noise after a
    // header does not open at all, and the log on show stays.
    ULogWriter strings(10);
    strings.log('4', 20, "no definitions before me");
    ASSERT_TRUE(shell.open_ulog(folder.write("strings.ulg", strings.bytes())));
    EXPECT_EQ(shell.status_parts()[1], "no definitions found");
    std::vector<std::uint8_t> noise = ULogWriter(10).bytes();
    noise.insert(noise.end(), {40, 0, 'Z'});
    noise.resize(noise.size() + 40, 0xee);
    const std::string noise_path = folder.write("noise.ulg", noise);
    EXPECT_FALSE(shell.open_ulog(noise_path));
    EXPECT_EQ(shell.status_parts()[0], "ULog open failed: ULogReader: no definitions found: " + noise_path);
    EXPECT_EQ(shell.status_parts()[2], "no definitions found");  // of the log still open
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
