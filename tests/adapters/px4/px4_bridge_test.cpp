#include "adapters/px4/px4_bridge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "adapters/px4/panel_text.hpp"
#include "loopback.hpp"
#include "mavlink_messages.hpp"
#include "mavlink_test_frames.hpp"

namespace quorvel::adapters::px4 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

Bytes v1(const char* message) { return mavlink_test::frame_v1(mavlink_test::message_case(message).def); }
Bytes v2(const char* message, bool is_signed = false) {
    return mavlink_test::frame_v2(mavlink_test::message_case(message).def, is_signed);
}

class Px4BridgeTest : public ::testing::Test {
protected:
    void TearDown() override { bridge.shutdown(); }

    // Starts the bridge on a free port, trying again should another process take it first.
    void start_bridge() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            ASSERT_TRUE(bridge.init("127.0.0.1", loopback::free_port()));
            if (bridge.start()) break;
        }
        ASSERT_NE(bridge.state(), BridgeState::Disconnected) << bridge.last_error();
        ASSERT_TRUE(loopback::wait_until([&] { return bridge.state() == BridgeState::Receiving; }));
    }

    void send(const Bytes& datagram) { ASSERT_TRUE(sender.send(bridge.port(), datagram)); }

    bool wait_for_total(std::uint64_t total) {
        return loopback::wait_until([&] { return bridge.total_messages() >= total; });
    }

    Px4Bridge bridge;
    loopback::Sender sender;
};

TEST(BridgeStateName, EveryStateAndBeyond) {
    EXPECT_STREQ(bridge_state_name(BridgeState::Disconnected), "Disconnected");
    EXPECT_STREQ(bridge_state_name(BridgeState::Connecting), "Connecting");
    EXPECT_STREQ(bridge_state_name(BridgeState::Connected), "Connected");
    EXPECT_STREQ(bridge_state_name(BridgeState::Receiving), "Receiving");
    EXPECT_STREQ(bridge_state_name(BridgeState::ShuttingDown), "ShuttingDown");
    EXPECT_STREQ(bridge_state_name(BridgeState::Stopped), "Stopped");
    EXPECT_STREQ(bridge_state_name(static_cast<BridgeState>(6)), "Unknown");
}

TEST_F(Px4BridgeTest, FreshBridgeAndShutdownWithoutStart) {
    EXPECT_EQ(bridge.host(), "127.0.0.1");
    EXPECT_EQ(bridge.port(), 14540);
    EXPECT_EQ(bridge.state(), BridgeState::Disconnected);
    EXPECT_EQ(bridge.total_messages(), 0u);
    EXPECT_EQ(bridge.message_rate(), 0.0);
    EXPECT_TRUE(bridge.last_error().empty());
    EXPECT_TRUE(bridge.channel_names().empty());
    EXPECT_TRUE(bridge.channel_snapshot("ATTITUDE").empty());
    EXPECT_FALSE(bridge.channel_latest("ATTITUDE").has_value());

    bridge.shutdown();
    EXPECT_EQ(bridge.state(), BridgeState::Disconnected);

    ASSERT_TRUE(bridge.init("10.0.0.5", 14600));
    EXPECT_EQ(bridge.host(), "10.0.0.5");
    EXPECT_EQ(bridge.port(), 14600);
}

TEST_F(Px4BridgeTest, GetChannelCreatesEmptyChannelOnce) {
    TelemetryChannel* channel = bridge.get_channel("VFR_HUD");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->name, "VFR_HUD");
    EXPECT_EQ(bridge.get_channel("VFR_HUD"), channel);
    EXPECT_EQ(bridge.channel_names(), std::vector<std::string>{"VFR_HUD"});
    EXPECT_FALSE(bridge.channel_latest("VFR_HUD").has_value());
    EXPECT_TRUE(bridge.channel_snapshot("VFR_HUD").empty());
}

TEST_F(Px4BridgeTest, ReceivesFramesIntoNamedChannels) {
    start_bridge();
    send(mavlink_test::concat({v1("HEARTBEAT"), v2("ATTITUDE")}));
    send(v2("ATTITUDE"));
    // A signed frame with another behind it in the same datagram.
    send(mavlink_test::concat({v2("SYS_STATUS", true), v1("GLOBAL_POSITION_INT")}));
    ASSERT_TRUE(wait_for_total(5));
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(bridge.total_messages(), 5u);

    const std::vector<std::string> expected_names = {"ATTITUDE", "GLOBAL_POSITION_INT", "HEARTBEAT",
                                                     "SYS_STATUS"};
    EXPECT_EQ(bridge.channel_names(), expected_names);
    EXPECT_EQ(bridge.channel_snapshot("ATTITUDE").size(), 2u);

    const auto latest = bridge.channel_latest("SYS_STATUS");
    ASSERT_TRUE(latest.has_value());
    ASSERT_EQ(latest->fields.size(), 4u);
    EXPECT_EQ(latest->fields[0].name, "voltage_battery");
    EXPECT_NEAR(latest->fields[0].value, 12.6, 1e-12);
    EXPECT_FALSE(bridge.channel_latest("RC_CHANNELS").has_value());
}

TEST_F(Px4BridgeTest, OversizedEmptyAndJunkDatagramsDoNotStopReceiving) {
    start_bridge();
    Bytes oversized(4000, 0x00);  // the system cuts it to the 2048-byte buffer
    const Bytes frame = v1("VFR_HUD");
    std::copy(frame.begin(), frame.end(), oversized.begin() + 100);
    std::copy(frame.begin(), frame.end(), oversized.begin() + 3000);
    send(oversized);
    send({});
    send(Bytes(64, 0xAB));
    send(Bytes{0xFD});
    send(v2("HIGHRES_IMU"));
    ASSERT_TRUE(wait_for_total(2));
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(bridge.total_messages(), 2u);
    EXPECT_EQ(bridge.channel_names(), (std::vector<std::string>{"HIGHRES_IMU", "VFR_HUD"}));
    EXPECT_EQ(bridge.state(), BridgeState::Receiving);
}

// A clock the test moves by hand; the receive thread reads it too.
class ManualClock {
public:
    Px4Bridge::Clock function() {
        return [this] { return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(now_ns_.load())); };
    }
    void advance(std::chrono::nanoseconds by) { now_ns_ += by.count(); }

private:
    std::atomic<std::int64_t> now_ns_{std::chrono::nanoseconds(std::chrono::hours(1)).count()};
};

// The rate and the silence are measured against the clock at the moment they are read: the
// rate of a stopped sender falls to 0 within the window and the silence grows, without any
// datagram arriving to update them. Disconnect clears the rate.
TEST_F(Px4BridgeTest, RateAndSilenceFollowTheClockAfterTheSenderStops) {
    ManualClock clock;
    bridge.set_clock(clock.function());
    start_bridge();
    ASSERT_TRUE(bridge.silence_seconds().has_value());
    EXPECT_EQ(*bridge.silence_seconds(), 0.0);

    // Ten datagrams of two frames each, one every 100 ms of the test's clock.
    std::uint64_t sent = 0;
    for (int i = 0; i < 10; ++i) {
        send(mavlink_test::concat({v1("ATTITUDE"), v2("HEARTBEAT")}));
        sent += 2;
        ASSERT_TRUE(wait_for_total(sent));
        clock.advance(milliseconds(100));
    }
    const double span = std::chrono::duration<double>(RateWindow::kSpan).count();
    EXPECT_DOUBLE_EQ(bridge.message_rate(), 20.0 / span);
    EXPECT_NEAR(*bridge.silence_seconds(), 0.1, 1e-9);
    EXPECT_EQ(link_state_text(bridge.state(), bridge.silence_seconds()), "Receiving");

    // The sender stops. Nothing arrives, yet the readings move on.
    clock.advance(RateWindow::kSpan);
    EXPECT_EQ(bridge.message_rate(), 0.0);
    clock.advance(std::chrono::seconds(3));
    EXPECT_NEAR(*bridge.silence_seconds(), 0.1 + span + 3.0, 1e-9);
    EXPECT_EQ(link_state_text(bridge.state(), bridge.silence_seconds()), "No data for 5 s");
    EXPECT_EQ(bridge.state(), BridgeState::Receiving);

    // It starts again: the link is live at once.
    send(v1("ATTITUDE"));
    ASSERT_TRUE(wait_for_total(sent + 1));
    EXPECT_GT(bridge.message_rate(), 0.0);
    EXPECT_EQ(link_state_text(bridge.state(), bridge.silence_seconds()), "Receiving");

    bridge.shutdown();
    EXPECT_EQ(bridge.message_rate(), 0.0);
    EXPECT_FALSE(bridge.silence_seconds().has_value());
    EXPECT_EQ(link_state_text(bridge.state(), bridge.silence_seconds()), "Stopped");
    EXPECT_EQ(bridge.total_messages(), sent + 1);
}

// Frames packed by the public MAVLink library: every good one is filed, and the damaged
// copies (a flipped payload byte, a changed checksum byte) are counted, never filed.
TEST_F(Px4BridgeTest, RealFramesWithBadChecksumsAreCountedNotFiled) {
    const std::filesystem::path folder = std::filesystem::path(QUORVEL_TESTDATA_DIR) / "mavlink";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no MAVLink test frames";
    start_bridge();
    std::uint64_t good = 0;
    std::uint64_t bad = 0;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bin") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const std::string& name : files) {
        std::ifstream in(folder / name, std::ios::binary);
        const Bytes frame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool damaged = name.find("_bad_") != std::string::npos;
        (damaged ? bad : good) += 1;
        send(frame);
        ASSERT_TRUE(loopback::wait_until([&] {
            return bridge.total_messages() == good && bridge.bad_frames() == bad;
        })) << name << ": " << bridge.total_messages() << " filed, " << bridge.bad_frames() << " bad";
    }
    EXPECT_EQ(bad, 4u);
    // Good ATTITUDE frames: v1 and v2, each also all-zero; none of the damaged ones got in.
    const auto attitude = bridge.channel_snapshot("ATTITUDE");
    ASSERT_EQ(attitude.size(), 4u);
    for (const TelemetryMessage& message : attitude) {
        ASSERT_EQ(message.fields.size(), 7u);
        EXPECT_TRUE(message.fields[1].value == 0.0 || std::fabs(message.fields[1].value - 0.1) < 1e-6)
            << "roll " << message.fields[1].value;
    }
    EXPECT_EQ(bridge.channel_snapshot("MSG_331").size(), 1u) << "ODOMETRY, named only, is filed";

    // ODOMETRY is not decoded, yet its checksum is checked all the same.
    std::ifstream in(folder / "v2_odometry.bin", std::ios::binary);
    Bytes odometry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(odometry.size(), 20u);
    odometry[15] ^= 0x08;
    send(odometry);
    ASSERT_TRUE(loopback::wait_until([&] { return bridge.bad_frames() == bad + 1; }))
        << bridge.bad_frames() << " bad";
    EXPECT_EQ(bridge.channel_snapshot("MSG_331").size(), 1u);
    EXPECT_EQ(bridge.total_messages(), good);
}

// Noise on the port: whatever frames it seems to hold, none makes a channel.
TEST_F(Px4BridgeTest, RandomBytesMakeNoChannels) {
    start_bridge();
    std::mt19937 random(7);
    Bytes noise(2048);
    for (int datagram = 0; datagram < 32; ++datagram) {
        for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
        send(noise);
    }
    // A good frame behind the noise shows when all of it has been read.
    send(v1("HEARTBEAT"));
    ASSERT_TRUE(loopback::wait_until([&] { return bridge.channel_latest("HEARTBEAT").has_value(); }));
    EXPECT_EQ(bridge.channel_names(), std::vector<std::string>{"HEARTBEAT"});
    EXPECT_EQ(bridge.total_messages(), 1u);
    EXPECT_GT(bridge.bad_frames() + bridge.unknown_frames(), 100u);
}

TEST_F(Px4BridgeTest, SecondStartAndInitWhileReceivingFail) {
    start_bridge();
    const std::uint16_t port = bridge.port();
    EXPECT_FALSE(bridge.start());
    EXPECT_EQ(bridge.last_error(), "Px4Bridge: cannot start from state Receiving");
    EXPECT_FALSE(bridge.init("192.168.1.2", 1234));
    EXPECT_EQ(bridge.last_error(), "Px4Bridge: already initialised");
    EXPECT_EQ(bridge.host(), "127.0.0.1");
    EXPECT_EQ(bridge.port(), port);
    EXPECT_EQ(bridge.state(), BridgeState::Receiving);

    // The first connection still works.
    send(v1("HEARTBEAT"));
    EXPECT_TRUE(wait_for_total(1));
}

TEST_F(Px4BridgeTest, OccupiedPortFailsAndLeavesDisconnected) {
    loopback::BoundSocket holder;
    ASSERT_NE(holder.port(), 0);
    ASSERT_TRUE(bridge.init("127.0.0.1", holder.port()));
    EXPECT_FALSE(bridge.start());
    // The error names the address and port and says why.
    const std::string port = std::to_string(holder.port());
    EXPECT_EQ(bridge.last_error(), "Px4Bridge: bind failed on port " + port + " (0.0.0.0:" + port +
                                       "): " + std::strerror(EADDRINUSE));
    EXPECT_EQ(bridge.state(), BridgeState::Disconnected);

    // Once the port is free the same bridge starts, and the old error no longer stands.
    holder.close();
    EXPECT_TRUE(bridge.start());
    EXPECT_EQ(bridge.last_error(), "");
}

TEST_F(Px4BridgeTest, ShutdownIsPromptAndRestartKeepsChannels) {
    start_bridge();
    send(v1("HEARTBEAT"));
    ASSERT_TRUE(wait_for_total(1));

    const auto before = std::chrono::steady_clock::now();
    bridge.shutdown();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(bridge.state(), BridgeState::Stopped);
    // It ends the wait for data (a tenth of a second) instead of waiting for traffic; the
    // bound is generous for loaded machines.
    EXPECT_LT(took, std::chrono::seconds(10));

    bridge.shutdown();  // a second one does nothing
    EXPECT_EQ(bridge.state(), BridgeState::Stopped);

    // Sending to the closed port is harmless to both ends.
    send(v1("ATTITUDE"));
    send(v1("ATTITUDE"));
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(bridge.total_messages(), 1u);

    // Restart on the same port: channels and counter carry over.
    ASSERT_TRUE(bridge.start()) << bridge.last_error();
    ASSERT_TRUE(loopback::wait_until([&] { return bridge.state() == BridgeState::Receiving; }));
    send(v2("HEARTBEAT"));
    ASSERT_TRUE(wait_for_total(2));
    EXPECT_EQ(bridge.channel_snapshot("HEARTBEAT").size(), 2u);
}

// Live plots count seconds from the connection's first message: it stays while the
// connection runs and through a shutdown, and the next connection's first message replaces it.
TEST_F(Px4BridgeTest, FirstMessageTimeIsThatOfEachConnection) {
    EXPECT_FALSE(bridge.first_message_time().has_value());
    start_bridge();
    EXPECT_FALSE(bridge.first_message_time().has_value());  // connected, nothing arrived
    send(v1("HEARTBEAT"));
    ASSERT_TRUE(wait_for_total(1));
    const std::uint64_t first = bridge.channel_snapshot("HEARTBEAT").front().timestamp;
    EXPECT_EQ(bridge.first_message_time(), first);

    send(v1("ATTITUDE"));
    ASSERT_TRUE(wait_for_total(2));
    EXPECT_EQ(bridge.first_message_time(), first);
    bridge.shutdown();
    EXPECT_EQ(bridge.first_message_time(), first);

    ASSERT_TRUE(bridge.start()) << bridge.last_error();
    ASSERT_TRUE(loopback::wait_until([&] { return bridge.state() == BridgeState::Receiving; }));
    EXPECT_EQ(bridge.first_message_time(), first);  // until the new connection has a message
    send(v1("ATTITUDE"));
    ASSERT_TRUE(wait_for_total(3));
    const std::uint64_t second = bridge.channel_snapshot("ATTITUDE").back().timestamp;
    EXPECT_GT(second, first);
    EXPECT_EQ(bridge.first_message_time(), second);
}

TEST_F(Px4BridgeTest, DestructorStopsReceiving) {
    auto owned = std::make_unique<Px4Bridge>();
    ASSERT_TRUE(owned->init("127.0.0.1", loopback::free_port()));
    ASSERT_TRUE(owned->start()) << owned->last_error();
    owned.reset();  // joins the thread; the sanitizers see any leak or race
}

// Only messages of the common set make channels, those named by number too; frames of any
// other id are counted and kept nowhere, however many ids a sender makes up.
TEST_F(Px4BridgeTest, FramesOutsideTheCommonSetMakeNoChannel) {
    start_bridge();
    constexpr std::uint32_t kMadeUpIds = 600;
    Bytes datagram;
    std::uint32_t framed = 0;
    const auto send_framed = [&] {
        send(datagram);
        datagram.clear();
        // One datagram at a time, so that a slow receiver never has one dropped.
        ASSERT_TRUE(loopback::wait_until([&] { return bridge.unknown_frames() == framed; }))
            << bridge.unknown_frames() << " of " << framed;
    };
    for (std::uint32_t n = 0; n < kMadeUpIds; ++n) {
        const Bytes frame = mavlink_test::frame_v2(1000 + n, Bytes{1}, 0);
        if (datagram.size() + frame.size() > 2048) send_framed();
        datagram.insert(datagram.end(), frame.begin(), frame.end());
        ++framed;
    }
    send_framed();

    // SYSTEM_TIME (2, CRC_EXTRA 137) and MISSION_CURRENT (42, CRC_EXTRA 28) are common
    // messages the bridge names only.
    send(mavlink_test::concat({v1("ATTITUDE"), mavlink_test::frame_v2(2, Bytes(12, 7), 137),
                               mavlink_test::frame_v1(42, Bytes(2, 1), 28),
                               mavlink_test::frame_v2(1000, Bytes{1}, 0)}));
    ASSERT_TRUE(wait_for_total(3));
    ASSERT_TRUE(loopback::wait_until([&] { return bridge.unknown_frames() == kMadeUpIds + 1; }));
    EXPECT_EQ(bridge.channel_names(), (std::vector<std::string>{"ATTITUDE", "MSG_2", "MSG_42"}));
    EXPECT_EQ(bridge.total_messages(), 3u);
    EXPECT_EQ(bridge.bad_frames(), 0u);
}

}  // namespace
}  // namespace quorvel::adapters::px4
