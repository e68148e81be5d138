// The "ULog File" panel driven through the CPU ImGui harness with small logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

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
    EXPECT_EQ(field.values, (std::vector<double>{12.5f, 12.25f}));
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

TEST_F(ULogPanelTest, CloseButtonClearsTheOpenFlag) {
    open(flight_log());
    driver.frame();
    ASSERT_TRUE(driver.click(ULogFilePanel::kWindowTitle, false, id_under(window()->ID, {"#CLOSE"})));
    EXPECT_FALSE(open_flag);
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
