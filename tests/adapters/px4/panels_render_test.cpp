// Both panels drawn at a real size with the real flight logs, every tab of the ULog panel
// and a receiving live panel, written as PNG files to px4-panels-png/ in the working folder
// for a person to look at. The checks read pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "adapters/px4/live_connection_panel.hpp"
#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_file_panel.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "loopback.hpp"
#include "mavlink_messages.hpp"
#include "panel_test_support.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

constexpr ImU32 kBackground = IM_COL32(20, 20, 24, 255);

// Share of pixels that differ from the background in the rectangle.
double drawn_share(const std::vector<std::uint8_t>& rgba, int width, int x0, int y0, int x1, int y1) {
    std::size_t drawn = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x);
            drawn += p[0] != 20 || p[1] != 20 || p[2] != 24;
        }
    }
    return static_cast<double>(drawn) / ((x1 - x0) * (y1 - y0));
}

// Opens a tree node of a child window as a click on it would.
void open_node(const char* child, const std::string& name) {
    ImGuiWindow* window = find_window(child, true);
    if (window != nullptr) window->StateStorage.SetInt(node_id(window, name), 1);
}

class PanelsRender : public ::testing::TestWithParam<const char*> {};

TEST_P(PanelsRender, EveryTabOfARealLogAt1600x1000) {
    const std::string path = real_log(GetParam());
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no test log " << path;

    ui::ThemeManager& themes = ui::ThemeManager::instance();
    themes.set_theme("dark");
    test::ImGuiHarness h(1600, 1000);
    themes.apply_to_imgui();

    ULogReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.last_error();
    Px4PlotManager plot_manager;
    plot_manager.load_ulog(reader);
    ULogFilePanel ulog_panel(reader, plot_manager);

    // A live panel receiving every decoded message once over loopback.
    Px4Bridge bridge;
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = bridge.init("127.0.0.1", loopback::free_port()) && bridge.start();
    }
    ASSERT_TRUE(started) << bridge.last_error();
    ASSERT_TRUE(loopback::wait_until([&] { return bridge.state() == BridgeState::Receiving; }));
    loopback::Sender sender;
    for (const auto& message : mavlink_test::message_cases()) sender.send(bridge.port(), mavlink_test::frame_v2(message.def));
    ASSERT_TRUE(loopback::wait_until([&] { return bridge.total_messages() >= mavlink_test::message_cases().size(); },
                                     std::chrono::milliseconds(10000)));
    LiveConnectionPanel live_panel(bridge, plot_manager);
    live_panel.port_input = bridge.port();

    // The left column of the program (30 % of the width) and the live panel beside it.
    bool ulog_open = true;
    bool live_open = true;
    PanelDriver driver(h, [&] {
        placed({0, 0}, {480, 1000}, [&] { ulog_panel.draw(&ulog_open); });
        placed({500, 0}, {450, 640}, [&] { live_panel.draw(&live_open); });
    });
    driver.frame();
    const std::vector<std::string> topics = plot_manager.available_topics();
    ASSERT_FALSE(topics.empty());
    for (const char* name : {"vehicle_attitude", "sensor_combined"}) open_node("TopicTree", name);
    std::string instance;
    for (const std::string& topic : topics) {
        if (topic.find('[') != std::string::npos) {
            instance = topic;
            open_node("TopicTree", topic);
            break;
        }
    }
    open_node("Channels", "ATTITUDE");
    open_node("Channels", "SYS_STATUS");
    // The mouse over a field of that instance, to show the row's highlight under its text.
    if (!instance.empty()) {
        const ImGuiID node = node_id(find_window("TopicTree", true), instance);
        EXPECT_TRUE(driver.hover("TopicTree", true, row_id(node, "timestamp")));
    }

    const std::string folder = "px4-panels-png";
    std::filesystem::create_directories(folder);
    const std::string stem = std::filesystem::path(GetParam()).stem().string();
    const ImGuiID tab_bar = id_under(find_window(ULogFilePanel::kWindowTitle)->ID, {"ULogTabs"});
    for (const char* tab : {"Topics", "Metadata", "Info", "Parameters", "Log"}) {
        select_tab(tab_bar, tab);
        driver.frames(3);
        const std::vector<std::uint8_t> rgba = h.rasterize(kBackground);
        ASSERT_TRUE(h.write_png(folder + "/" + stem + "-" + tab + ".png", rgba));
        EXPECT_GT(drawn_share(rgba, 1600, 0, 0, 480, 1000), 0.5) << tab;      // the panel's window
        EXPECT_GT(drawn_share(rgba, 1600, 500, 0, 950, 640), 0.5) << tab;     // the live panel
        EXPECT_EQ(drawn_share(rgba, 1600, 960, 0, 1600, 1000), 0.0) << tab;   // nothing elsewhere
    }
    bridge.shutdown();
}

INSTANTIATE_TEST_SUITE_P(RealLogs, PanelsRender,
                         ::testing::Values("sample_log_small.ulg", "sample_logging_tagged_and_default_params.ulg"));

}  // namespace
}  // namespace quorvel::adapters::px4::testing
