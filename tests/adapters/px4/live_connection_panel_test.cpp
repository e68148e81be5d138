// The "PX4 Live" panel driven through the CPU ImGui harness, with a bridge on loopback.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "adapters/px4/live_connection_panel.hpp"
#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "loopback.hpp"
#include "mavlink_messages.hpp"
#include "panel_test_support.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

class LivePanelTest : public ::testing::Test {
protected:
    ~LivePanelTest() override { bridge.shutdown(); }

    ImGuiWindow* window() const { return find_window(LiveConnectionPanel::kWindowTitle); }
    ImGuiID item(const char* label) const { return id_under(window()->ID, {label}); }
    ImGuiID channel_node(const char* channel) const { return node_id(find_window("Channels", true), channel); }
    bool click(const char* label) { return driver.click(LiveConnectionPanel::kWindowTitle, false, item(label)); }

    // A message of `channel` put straight into the bridge's channel.
    void push(const std::string& channel, std::vector<std::pair<std::string, double>> fields) {
        TelemetryMessage message;
        message.name = channel;
        message.timestamp = ++clock_us;
        for (auto& [name, value] : fields) message.fields.push_back({std::move(name), value});
        bridge.get_channel(channel)->push(std::move(message));
    }

    Px4Bridge bridge;
    Px4PlotManager plot_manager;
    LiveConnectionPanel panel{bridge, plot_manager};
    bool open_flag = true;
    std::uint64_t clock_us = 1'000'000;
    test::ImGuiHarness h{1600, 1000};
    PanelDriver driver{h, [this] { placed({0, 0}, {450, 700}, [this] { panel.draw(&open_flag); }); }};
};

TEST_F(LivePanelTest, StartsAtTheDefaultsAndKeepsThePortInRange) {
    EXPECT_STREQ(panel.host_input, "127.0.0.1");
    EXPECT_EQ(panel.port_input, 14540);
    const struct {
        const char* typed;
        int shown;
    } cases[] = {{"0", 1}, {"70000", 65535}, {"-5", 1}, {"14550", 14550}};
    driver.frame();
    for (const auto& c : cases) {
        ASSERT_TRUE(click("Port"));  // the box selects its text when clicked
        h.type_text(c.typed);
        driver.frame();
        EXPECT_EQ(panel.port_input, c.shown) << c.typed;
        h.key_down(ImGuiKey_Enter);
        driver.frame();
        h.key_up(ImGuiKey_Enter);
        driver.frame();
        EXPECT_EQ(panel.port_input, c.shown) << c.typed;
    }
}

// Connect attaches the bridge to the plot manager, so a field double-clicked afterwards is
// filled from the datagrams that arrive.
TEST_F(LivePanelTest, ConnectThenDoubleClickFillsALiveField) {
    loopback::Sender sender;
    const auto attitude = mavlink_test::frame_v1(mavlink_test::message_case("ATTITUDE").def);
    bool receiving = false;
    // A port taken between free_port() and the bind fails the connection: try another.
    for (int attempt = 0; attempt < 5 && !receiving; ++attempt) {
        panel.port_input = loopback::free_port();
        driver.frame();
        ASSERT_TRUE(click("Connect"));
        // Connected until the thread runs; Disconnected at once when the port was taken.
        loopback::wait_until([&] { return bridge.state() != BridgeState::Connected; });
        receiving = bridge.state() == BridgeState::Receiving;
    }
    ASSERT_TRUE(receiving) << bridge.last_error();
    EXPECT_EQ(bridge.port(), panel.port_input);
    EXPECT_EQ(plot_manager.bridge, &bridge);

    ASSERT_TRUE(sender.send(bridge.port(), attitude));
    ASSERT_TRUE(loopback::wait_until([&] { return bridge.channel_latest("ATTITUDE").has_value(); },
                                     std::chrono::milliseconds(10000)));
    driver.frame();
    ASSERT_TRUE(driver.click("Channels", true, channel_node("ATTITUDE")));
    ASSERT_TRUE(driver.double_click("Channels", true, row_id(channel_node("ATTITUDE"), "roll")));
    ASSERT_EQ(plot_manager.fields().size(), 1u);
    EXPECT_EQ(plot_manager.fields()[0].label, "ATTITUDE.roll");

    ASSERT_TRUE(sender.send(bridge.port(), attitude));
    ASSERT_TRUE(loopback::wait_until([&] { return bridge.total_messages() >= 2; }, std::chrono::milliseconds(10000)));
    plot_manager.poll();
    EXPECT_EQ(plot_manager.fields()[0].values(), (std::vector<double>{0.5f, 0.5f}));

    // Connected, the button disconnects; the plot manager keeps the bridge.
    ASSERT_TRUE(click("Disconnect"));
    EXPECT_EQ(bridge.state(), BridgeState::Stopped);
    EXPECT_EQ(plot_manager.bridge, &bridge);
    driver.frame();
    EXPECT_TRUE(driver.hover(LiveConnectionPanel::kWindowTitle, false, item("Connect")));
}

// Frames of ids outside the common message set are counted beside the messages, and
// make no channel.
TEST_F(LivePanelTest, UnknownFramesAreCountedInTheStatus) {
    loopback::Sender sender;
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = bridge.init("127.0.0.1", loopback::free_port()) && bridge.start();
    }
    ASSERT_TRUE(started) << bridge.last_error();
    const auto status = [&] {
        std::string text;
        h.frame([&] {
            ImGui::LogToBuffer();
            panel.draw_status();
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        return text;
    };
    EXPECT_EQ(status().find("Unknown frames"), std::string::npos) << "none yet";

    const auto attitude = mavlink_test::frame_v1(mavlink_test::message_case("ATTITUDE").def);
    const auto unknown = mavlink_test::concat(
        {mavlink_test::frame_v2(20000, {1, 2, 3}, 0), mavlink_test::frame_v2(0xABCDEF, {4}, 0)});
    ASSERT_TRUE(sender.send(bridge.port(), unknown));
    ASSERT_TRUE(sender.send(bridge.port(), attitude));
    // The counters of a datagram are added once it is read through, in arrival order.
    ASSERT_TRUE(loopback::wait_until([&] { return bridge.total_messages() == 1; },
                                     std::chrono::milliseconds(10000)));
    const std::string shown = status() + "\n";
    EXPECT_NE(shown.find("Messages: 1\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Unknown frames: 2\n"), std::string::npos) << shown;
    EXPECT_EQ(bridge.channel_names(), std::vector<std::string>{"ATTITUDE"});
}

TEST_F(LivePanelTest, BindFailureIsShownInRed) {
    loopback::BoundSocket holder;
    panel.port_input = holder.port();
    driver.frame();
    EXPECT_FALSE(h.drew_color(IM_COL32(255, 77, 77, 255)));
    ASSERT_TRUE(click("Connect"));
    const std::string port = std::to_string(holder.port());
    EXPECT_EQ(bridge.last_error(), "Px4Bridge: bind failed on port " + port + " (0.0.0.0:" + port +
                                       "): " + std::strerror(EADDRINUSE));
    driver.frame();
    EXPECT_TRUE(h.drew_color(IM_COL32(255, 77, 77, 255)));
    EXPECT_TRUE(driver.hover(LiveConnectionPanel::kWindowTitle, false, item("Connect")));
}

// Nodes and rows are known by the channel and field names alone: a node stays open and a
// double click lands while the count of fields and every value change between frames.
TEST_F(LivePanelTest, ChannelListKeepsItsIdsWhileTelemetryArrives) {
    push("MSG_42", {{"a", 1.0}, {"b", 2.0}, {"c", 3.0}});
    driver.frame();
    ASSERT_TRUE(driver.click("Channels", true, channel_node("MSG_42")));
    const ImGuiID node = channel_node("MSG_42");
    ASSERT_TRUE(driver.hover("Channels", true, row_id(node, "b")));

    push("MSG_42", {{"a", 4.0}, {"b", 5.0}, {"c", 6.0}, {"d", 7.0}, {"e", 8.0}});
    EXPECT_TRUE(driver.hover("Channels", true, row_id(node, "e")));

    ASSERT_TRUE(driver.hover("Channels", true, row_id(node, "b")));
    for (int click = 0; click < 2; ++click) {
        h.mouse_down();
        push("MSG_42", {{"a", click}, {"b", 10.0 + click}});
        driver.frame();
        h.mouse_up();
        push("MSG_42", {{"a", click}, {"b", 20.0 + click}, {"c", 1.0}});
        driver.frame();
    }
    ASSERT_EQ(plot_manager.fields().size(), 1u);
    EXPECT_EQ(plot_manager.fields()[0].topic, "MSG_42");
    EXPECT_EQ(plot_manager.fields()[0].field, "b");
}

// A field already plotted is not plotted again by another double click (a second line
// would only lie under the first); the status bar says why nothing was added.
TEST_F(LivePanelTest, DoubleClickOnAPlottedFieldSaysSoInsteadOfAddingIt) {
    push("ATTITUDE", {{"roll", 0.5}, {"pitch", 0.25}});
    driver.frame();
    ASSERT_TRUE(driver.click("Channels", true, channel_node("ATTITUDE")));
    const auto double_click = [&](const char* field) {
        // Apart by more than ImGui's double-click time, so that no click pairs with the last.
        const ImGuiIO& io = ImGui::GetIO();
        driver.frames(static_cast<int>(io.MouseDoubleClickTime / io.DeltaTime) + 2);
        return driver.double_click("Channels", true, row_id(channel_node("ATTITUDE"), field));
    };
    ASSERT_TRUE(double_click("roll"));
    ASSERT_EQ(plot_manager.fields().size(), 1u);
    EXPECT_EQ(plot_manager.notice(), "");

    for (int again = 0; again < 2; ++again) ASSERT_TRUE(double_click("roll"));
    EXPECT_EQ(plot_manager.fields().size(), 1u);
    EXPECT_EQ(plot_manager.notice(), "ATTITUDE.roll is already plotted");

    plot_manager.set_field_visible(0, false);  // its line was hidden in the legend
    ASSERT_TRUE(double_click("roll"));
    EXPECT_EQ(plot_manager.fields().size(), 1u);
    EXPECT_EQ(plot_manager.notice(), "ATTITUDE.roll is already plotted (hidden: click its legend entry to show it)");
    plot_manager.set_field_visible(0, true);  // shown again: the note no longer holds
    EXPECT_EQ(plot_manager.notice(), "");

    ASSERT_TRUE(double_click("pitch"));
    ASSERT_EQ(plot_manager.fields().size(), 2u);
    EXPECT_EQ(plot_manager.fields()[1].label, "ATTITUDE.pitch");
    EXPECT_EQ(plot_manager.notice(), "");
}

// While connected the boxes show the host and port the bridge is bound to, however it was
// connected, and typing into them changes nothing; disconnected, they can be edited again.
TEST_F(LivePanelTest, HostAndPortShowTheLinkWhileConnected) {
    driver.frame();
    ASSERT_TRUE(driver.hover(LiveConnectionPanel::kWindowTitle, false, item("Port")));
    const ImVec2 port_box = ImGui::GetIO().MousePos;
    const auto type_into_port_box = [&](const char* text) {
        h.mouse_move(port_box.x, port_box.y);
        driver.click();  // selects the text when the box can be edited
        h.type_text(text);
        driver.frame();
        h.key_down(ImGuiKey_Enter);
        driver.frame();
        h.key_up(ImGuiKey_Enter);
        driver.frame();
    };

    bool started = false;  // as the Connection menu does, on a port the box does not show
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = bridge.init("127.0.0.2", loopback::free_port()) && bridge.start();
    }
    ASSERT_TRUE(started) << bridge.last_error();
    const std::int32_t bound = bridge.port();
    driver.frame();
    EXPECT_EQ(panel.port_input, bound);
    EXPECT_STREQ(panel.host_input, "127.0.0.2");

    const std::int32_t other = bound == 14675 ? 14676 : 14675;
    type_into_port_box(std::to_string(other).c_str());
    EXPECT_EQ(panel.port_input, bound);
    EXPECT_EQ(bridge.port(), bound);

    ASSERT_TRUE(click("Disconnect"));
    type_into_port_box(std::to_string(other).c_str());
    EXPECT_EQ(panel.port_input, other);
}

TEST_F(LivePanelTest, ChannelWithoutAMessageIsNotListed) {
    bridge.get_channel("EMPTY");
    push("MSG_7", {{"x", 1.0}});
    driver.frame();
    EXPECT_TRUE(driver.hover("Channels", true, channel_node("MSG_7")));
    EXPECT_FALSE(driver.hover("Channels", true, channel_node("EMPTY")));
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
