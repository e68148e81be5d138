// The "ULog File" panel driven through the CPU ImGui harness with small logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "adapters/px4/panel_text.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_file_panel.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "harness/item_driver.hpp"
#include "panel_test_support.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"
#include "tools/ulog_writer.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

constexpr std::uint64_t kStart = 1'000'000;

tools::ULogBytes stamp(double seconds) {
    return tools::ULogBytes().put(kStart + static_cast<std::uint64_t>(seconds * 1e6 + 0.5));
}

// Three topics, one of them in two instances, parameters and log messages.
tools::ULogWriter flight_log() {
    tools::ULogWriter w(kStart);
    w.info_string("sys_name", "PX4");
    w.format("vehicle_gps_position:uint64_t timestamp;float lat");
    w.format("vehicle_angular_velocity:uint64_t timestamp;float[3] xyz");
    w.format("battery_status:uint64_t timestamp;float voltage_v");
    w.parameter_int("SYS_AUTOSTART", 4001);
    w.parameter_float("MC_ROLL_P", 6.5f);
    w.subscribe(1, 0, "vehicle_gps_position");
    w.subscribe(2, 0, "vehicle_angular_velocity");
    w.subscribe(3, 0, "battery_status");
    w.subscribe(4, 1, "battery_status");
    for (int i = 0; i < 4; ++i) {
        w.data(1, stamp(i).put(47.0f + i));
        w.data(2, stamp(i).put(0.1f * i).put(0.2f * i).put(0.3f * i));
        w.data(3, stamp(i).put(16.0f - i));
    }
    w.data(4, stamp(0).put(12.5f));
    w.data(4, stamp(1).put(12.25f));
    w.log('6', kStart + 500'000, "Takeoff detected");
    return w;
}

class ULogPanelTest : public ::testing::Test {
protected:
    void open(const tools::ULogWriter& writer) {
        ASSERT_TRUE(reader.open(folder.write("log.ulg", writer.bytes()))) << reader.last_error();
        plot_manager.load_ulog(reader);
    }

    ImGuiWindow* window() const { return find_window(ULogFilePanel::kWindowTitle); }
    ImGuiID tree_node(const char* topic) const { return node_id(find_window("TopicTree", true), topic); }
    // Opens a topic's node as a click on it does.
    void expand(const char* topic) {
        driver.frame();
        ASSERT_TRUE(driver.click("TopicTree", true, tree_node(topic))) << topic;
    }

    TempFolder folder;
    ULogReader reader;
    Px4PlotManager plot_manager;
    ULogFilePanel panel{reader, plot_manager};
    bool open_flag = true;
    test::ImGuiHarness h{1600, 1000};
    PanelDriver driver{h, [this] { placed({0, 0}, {480, 1000}, [this] { panel.draw(&open_flag); }); }};
};

TEST_F(ULogPanelTest, WithoutAFileOnlyTheOpenButtonAndTheHint) {
    std::vector<std::string> asked;
    panel.on_open_file = [&](const std::string& path) { asked.push_back(path); };
    driver.frame();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(GImGui->TabBars.GetByKey(id_under(window()->ID, {"ULogTabs"})), nullptr);
    ASSERT_TRUE(driver.click(ULogFilePanel::kWindowTitle, false, id_under(window()->ID, {"Open..."})));
    EXPECT_EQ(asked, std::vector<std::string>{""});
}

TEST_F(ULogPanelTest, FilterTypedInTheBoxNarrowsTheTree) {
    open(flight_log());
    driver.frame();
    const ImGuiID box = id_under(window()->ID, {"ULogTabs", "Topics", "##TopicFilter"});
    ASSERT_TRUE(driver.click(ULogFilePanel::kWindowTitle, false, box));
    h.type_text("GPS");
    driver.frames(2);
    EXPECT_STREQ(panel.topic_filter, "GPS");
    EXPECT_TRUE(driver.hover("TopicTree", true, tree_node("vehicle_gps_position")));
    EXPECT_FALSE(driver.hover("TopicTree", true, tree_node("battery_status")));

    // Emptied again, the box shows every topic.
    ASSERT_TRUE(driver.click(ULogFilePanel::kWindowTitle, false, box));
    for (const ImGuiKey key : {ImGuiKey_End, ImGuiKey_Backspace, ImGuiKey_Backspace, ImGuiKey_Backspace}) {
        h.key_down(key);
        driver.frame();
        h.key_up(key);
        driver.frame();
    }
    EXPECT_STREQ(panel.topic_filter, "");
    EXPECT_TRUE(driver.hover("TopicTree", true, tree_node("battery_status[1]")));
}

TEST_F(ULogPanelTest, DoubleClickedFieldGoesToThePlotCallbackWithItsElement) {
    open(flight_log());
    std::vector<std::tuple<std::string, std::string, int>> plotted;
    panel.on_plot_field = [&](const std::string& topic, const std::string& field, int index) {
        plotted.emplace_back(topic, field, index);
    };
    expand("vehicle_angular_velocity");
    const ImGuiID node = tree_node("vehicle_angular_velocity");

    ASSERT_TRUE(driver.hover("TopicTree", true, row_id(node, "xyz[1]")));
    driver.click();  // one click plots nothing
    EXPECT_TRUE(plotted.empty());
    driver.double_click();
    ASSERT_TRUE(driver.double_click("TopicTree", true, row_id(node, "timestamp")));

    using Plot = std::tuple<std::string, std::string, int>;
    EXPECT_EQ(plotted, (std::vector<Plot>{{"vehicle_angular_velocity", "xyz", 1},
                                          {"vehicle_angular_velocity", "timestamp", -1}}));
    EXPECT_TRUE(plot_manager.fields().empty());  // the callback decides what is plotted
}

// The second instance opens onto its fields, and without a callback the panel plots the
// field of that instance itself.
TEST_F(ULogPanelTest, SecondInstanceIsPlottedWithItsMultiId) {
    open(flight_log());
    expand("battery_status[1]");
    ASSERT_TRUE(driver.double_click("TopicTree", true, row_id(tree_node("battery_status[1]"), "voltage_v")));
    ASSERT_EQ(plot_manager.fields().size(), 1u);
    const PlotField& field = plot_manager.fields()[0];
    EXPECT_EQ(field.topic, "battery_status");
    EXPECT_EQ(field.field, "voltage_v");
    EXPECT_EQ(field.multi_id, 1);
    EXPECT_EQ(field.values(), (std::vector<double>{12.5f, 12.25f}));
}

TEST_F(ULogPanelTest, TopicWithAVeryLongNameStillGetsANode) {
    const std::string long_name(300, 'n');
    tools::ULogWriter w(kStart);
    w.format(long_name + ":uint64_t timestamp;float x");
    w.subscribe(1, 0, long_name);
    w.data(1, stamp(0).put(1.0f));
    open(w);
    expand(long_name.c_str());
    EXPECT_TRUE(driver.hover("TopicTree", true, row_id(tree_node(long_name.c_str()), "x")));
}

// A topic whose format no sample can hold is listed, marked, and opens onto why instead of
// two billion fields; the readable topics beside it list theirs.
TEST_F(ULogPanelTest, UnreadableTopicIsMarkedAndListsNoFields) {
    tools::ULogWriter w(kStart);
    w.format("huge:uint64_t timestamp;float[2147483647] values");
    w.format("t:uint64_t timestamp;float x");
    w.subscribe(1, 0, "huge").subscribe(2, 0, "t");
    for (int i = 0; i < 3; ++i) {
        w.data(1, stamp(i).put(1.0f));
        w.data(2, stamp(i).put(2.0f));
    }
    open(w);
    const auto drawn_text = [&] {
        return test::frame_text(h, [&] { placed({0, 0}, {480, 1000}, [&] { panel.draw(&open_flag); }); });
    };
    driver.frame();
    std::string text = drawn_text();
    EXPECT_NE(text.find("huge (3) - not readable"), std::string::npos) << text;
    EXPECT_NE(text.find("t (3)"), std::string::npos) << text;
    EXPECT_EQ(text.find("t (3) - not readable"), std::string::npos) << text;

    expand("huge");
    expand("t");
    text = drawn_text();
    EXPECT_NE(text.find("format huge: its size exceeds its messages; not readable"), std::string::npos) << text;
    EXPECT_FALSE(driver.hover("TopicTree", true, row_id(tree_node("huge"), "timestamp")));
    EXPECT_FALSE(driver.hover("TopicTree", true, row_id(tree_node("huge"), "values[0]")));
    EXPECT_TRUE(driver.hover("TopicTree", true, row_id(tree_node("t"), "x")));
}

// Real logs hold thousands of parameters and messages: only the rows in view are drawn,
// so a long table costs what a short one does.
TEST_F(ULogPanelTest, LongTablesDrawOnlyTheRowsInView) {
    const auto log_of = [](int rows) {
        tools::ULogWriter w(kStart);
        w.format("t:uint64_t timestamp;float x");
        for (int i = 0; i < rows; ++i) w.parameter_int("PARAM_" + std::to_string(i), i);
        w.subscribe(1, 0, "t");
        w.data(1, stamp(0).put(1.0f));
        for (int i = 0; i < rows; ++i) w.log('6', kStart + i, "message " + std::to_string(i));
        return w;
    };
    std::size_t vertices[2][2] = {};
    const int rows[] = {40, 5000};
    for (int n = 0; n < 2; ++n) {
        open(log_of(rows[n]));
        const char* tabs[] = {"Parameters", "Log"};
        for (int t = 0; t < 2; ++t) {
            driver.frame();
            select_tab(id_under(window()->ID, {"ULogTabs"}), tabs[t]);
            driver.frames(3);
            vertices[n][t] = h.vertex_count();
        }
    }
    for (int t = 0; t < 2; ++t) {
        EXPECT_GT(vertices[0][t], 1000u);
        EXPECT_LT(vertices[1][t], vertices[0][t] * 2) << t;
    }
}

// The sort arrow of the parameters table orders its rows: up, down, then file order again.
TEST_F(ULogPanelTest, ParameterHeadersSortTheRows) {
    tools::ULogWriter w(kStart);
    w.format("t:uint64_t timestamp;float x");
    w.parameter_float("MC_ROLL_P", 6.5f);
    w.parameter_int("SYS_AUTOSTART", 4001);
    w.parameter_int("BAT_N_CELLS", 4);
    w.parameter_float("ATT_BIAS_MAX", 0.05f);
    w.subscribe(1, 0, "t");
    open(w);
    driver.frame();
    select_tab(id_under(window()->ID, {"ULogTabs"}), "Parameters");
    driver.frames(2);
    const ImGuiID table = id_under(window()->ID, {"ULogTabs", "Parameters", "ParamsTable"});
    const auto header = [&](int column, const char* label) {
        return ImHashStr(label, 0, ImHashData(&column, sizeof column, table));
    };
    using Rows = std::vector<std::size_t>;
    EXPECT_EQ(panel.parameter_rows(), (Rows{0, 1, 2, 3}));
    ASSERT_TRUE(driver.click(ULogFilePanel::kWindowTitle, false, header(0, "Name")));
    driver.frame();
    EXPECT_EQ(panel.parameter_rows(), (Rows{3, 2, 0, 1}));
    driver.click();
    driver.frame();
    EXPECT_EQ(panel.parameter_rows(), (Rows{1, 0, 2, 3}));
    driver.click();
    driver.frame();
    EXPECT_EQ(panel.parameter_rows(), (Rows{0, 1, 2, 3}));
    // Values of both kinds compare as numbers.
    ASSERT_TRUE(driver.click(ULogFilePanel::kWindowTitle, false, header(2, "Value")));
    driver.frame();
    EXPECT_EQ(panel.parameter_rows(), (Rows{3, 2, 0, 1}));
}

// A log stamped in microseconds since 1970, as some flight stacks and replays write it:
// the header says the logger started at 1710773350.25 s. A sample of the topic it
// subscribed to first is older than that, and messages carry terminal colour codes.
constexpr std::uint64_t kWallStart = 1'710'773'350'250'000;

tools::ULogWriter wall_clock_log() {
    tools::ULogWriter w(kWallStart);
    w.format("vehicle_status:uint64_t timestamp;uint8_t arming_state");
    w.parameter_float("EKF2_BARO_NOISE", 2.5e-07f);
    w.parameter_float("MC_ROLL_P", 6.5f);
    w.subscribe(1, 0, "vehicle_status");
    for (const std::int64_t offset : {-2'000'000, 0, 16'750'000, 1'234'000'001}) {
        w.data(1, tools::ULogBytes().put(kWallStart + offset).put(std::uint8_t{2}));
    }
    w.log('4', kWallStart - 500'000, "\x1b[33mPreflight: baro drift\x1b[0m");
    w.log('6', kWallStart + 16'750'000, "\x1b[32mReady for takeoff!\x1b[0m");
    w.tagged_log('3', 7, kWallStart + 1'234'000'001, "\x1b[1;31mLanding\x07 gear\r\nfault\x1b[K");
    return w;
}

// The Log tab gives each message's time on the plots' clock, so the moment a message names
// is found on the x axis at the number the tab shows; the text is what a terminal shows.
TEST_F(ULogPanelTest, LogRowsAreOnThePlotsClockWithoutTerminalCodes) {
    open(wall_clock_log());
    plot_manager.add_field("vehicle_status", "arming_state", -1, 0);
    const PlotField& plotted = plot_manager.fields().at(0);
    ASSERT_EQ(plotted.times().size(), 4u);

    const std::uint64_t start = reader.metadata().start_time;
    const auto& messages = reader.log_messages();
    ASSERT_EQ(messages.size(), 3u);
    const struct {
        const char* time;
        const char* level;
        const char* text;
        std::size_t sample;  // the plotted sample logged at the same moment
    } expected[] = {
        {"-0.500000", "WARN", "Preflight: baro drift", SIZE_MAX},
        {"16.750000", "INFO", "Ready for takeoff!", 2},
        {"1234.000001", "ERROR", "Landing gear fault", 3},
    };
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const LogMessageRow row = log_message_row(messages[i], start);
        EXPECT_EQ(row.time, expected[i].time);
        EXPECT_STREQ(row.level, expected[i].level);
        EXPECT_EQ(row.text, expected[i].text);
        if (expected[i].sample != SIZE_MAX) {
            EXPECT_NEAR(std::stod(row.time), plotted.times()[expected[i].sample], 1e-3) << row.time;
        }
    }
    // The sample logged before the logger started sits left of the origin on both.
    EXPECT_EQ(plotted.times()[0], -2.0f);
    EXPECT_EQ(plotted.times()[2], 16.75f);
}

// Drawn, the Log and Parameters tabs show those texts, and the time and level columns are
// wide enough for every row of the log, the ones out of view included: nothing is cut, and
// the columns keep their width while the rows scroll by.
TEST_F(ULogPanelTest, LogAndParameterTabsShowWholeValues) {
    tools::ULogWriter w = wall_clock_log();
    for (int i = 0; i < 200; ++i) {
        const std::uint64_t at = kWallStart + 20'000'000 + static_cast<std::uint64_t>(i) * 100'000;
        w.log('6', at, "step " + std::to_string(i));
    }
    w.log('7', kWallStart + 12'345'678'901, "last");
    open(w);
    const auto drawn_text = [&] {
        return test::frame_text(h, [&] { placed({0, 0}, {480, 1000}, [&] { panel.draw(&open_flag); }); });
    };
    driver.frame();
    select_tab(id_under(window()->ID, {"ULogTabs"}), "Parameters");
    driver.frames(2);
    std::string text = drawn_text();
    EXPECT_NE(text.find("EKF2_BARO_NOISE"), std::string::npos) << text;
    EXPECT_NE(text.find("2.5e-07"), std::string::npos) << text;
    EXPECT_NE(text.find("6.5"), std::string::npos) << text;
    EXPECT_EQ(text.find("0.000000"), std::string::npos) << text;

    select_tab(id_under(window()->ID, {"ULogTabs"}), "Log");
    driver.frames(3);
    text = drawn_text();
    EXPECT_NE(text.find("16.750000"), std::string::npos) << text;
    EXPECT_NE(text.find("Ready for takeoff!"), std::string::npos) << text;
    EXPECT_EQ(text.find("\x1b"), std::string::npos) << text;
    EXPECT_EQ(text.find("[32m"), std::string::npos) << text;
    EXPECT_EQ(text.find("1710773"), std::string::npos) << text;

    ImGuiTable* table = GImGui->Tables.GetByKey(id_under(window()->ID, {"ULogTabs", "Log", "LogTable"}));
    ASSERT_NE(table, nullptr);
    const auto expect_uncut = [&](const char* where) {
        for (int column = 0; column < 2; ++column) {
            const ImGuiTableColumn& c = table->Columns[column];
            EXPECT_LE(c.ContentMaxXUnfrozen, c.ClipRect.Max.x) << where << ", column " << column;
        }
    };
    driver.frame();
    expect_uncut("top");
    const float time_width = table->Columns[0].WidthGiven;
    const float timestamp_width = ImGui::CalcTextSize("12345.678901").x;
    EXPECT_GE(time_width, timestamp_width);  // the last row's time, not yet in view

    ImGui::SetScrollY(table->InnerWindow, 1e6f);
    driver.frames(2);
    text = drawn_text();
    EXPECT_NE(text.find("12345.678901"), std::string::npos) << text;
    expect_uncut("bottom");
    EXPECT_EQ(table->Columns[0].WidthGiven, time_width);
}

// A message longer than the panel is cut by its column; under the pointer it shows whole.
TEST_F(ULogPanelTest, CutMessageShowsWholeUnderThePointer) {
    const std::string tail = "and this tail is far beyond the right edge of the panel";
    const std::string long_message = "[logger] Opened full log file: ./log/2024-03-18/15_02_30.ulg " + tail;
    tools::ULogWriter w(kStart);
    w.format("t:uint64_t timestamp;float x");
    w.subscribe(1, 0, "t");
    w.data(1, stamp(0).put(1.0f));
    w.log('6', kStart + 1'000'000, long_message);
    w.log('6', kStart + 2'000'000, "short");
    open(w);
    driver.frame();
    select_tab(id_under(window()->ID, {"ULogTabs"}), "Log");
    driver.frames(2);
    const ImGuiTable* table =
        GImGui->Tables.GetByKey(id_under(window()->ID, {"ULogTabs", "Log", "LogTable"}));
    ASSERT_NE(table, nullptr);
    const float row_height = ImGui::GetTextLineHeight() + 2.0f * GImGui->Style.CellPadding.y;
    const auto tooltip_over_row = [&](int row) {
        h.mouse_move(table->Columns[2].MinX + 20.0f, table->OuterRect.Min.y + row_height * (row + 1.5f));
        driver.frames(2);
        return test::frame_text(h, [&] { placed({0, 0}, {480, 1000}, [&] { panel.draw(&open_flag); }); });
    };
    std::string text = tooltip_over_row(0);
    // Drawn twice: once cut in the row, once whole in the tooltip.
    const std::size_t first = text.find(long_message);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(long_message, first + 1), std::string::npos) << text;
    text = tooltip_over_row(1);
    EXPECT_EQ(text.find("short", text.find("short") + 1), std::string::npos) << text;
}

// The console output a log keeps among its information records was written for a
// terminal: the Info tab shows its lines as one would, without the codes.
TEST_F(ULogPanelTest, InfoValuesShowConsoleOutputWithoutTerminalCodes) {
    tools::ULogWriter w(kStart);
    const std::string console = "nsh> \x1b[KINFO  [ecl/EKF] reset\r\n\x1b[31mERROR\x1b[0m [sensors] no baro";
    w.multi_info(false, "char[" + std::to_string(console.size()) + "] boot_console_output", console);
    w.format("t:uint64_t timestamp;float x");
    w.subscribe(1, 0, "t");
    w.data(1, stamp(0).put(1.0f));
    open(w);
    driver.frame();
    select_tab(id_under(window()->ID, {"ULogTabs"}), "Info");
    driver.frames(2);
    const std::string text =
        test::frame_text(h, [&] { placed({0, 0}, {480, 1000}, [&] { panel.draw(&open_flag); }); });
    EXPECT_NE(text.find("nsh> INFO  [ecl/EKF] reset\nERROR [sensors] no baro"), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("\x1b\r"), std::string::npos) << text;
}

TEST_F(ULogPanelTest, CloseButtonClearsTheOpenFlag) {
    open(flight_log());
    driver.frame();
    ASSERT_TRUE(driver.click(ULogFilePanel::kWindowTitle, false, id_under(window()->ID, {"#CLOSE"})));
    EXPECT_FALSE(open_flag);
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
