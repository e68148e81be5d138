// Integer-scaled MAVLink fields (degrees as 1e-7 degrees, metres as millimetres, ...) read as
// the decimal the sender meant, in the decoder, the plot's data and the live panel's text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "adapters/px4/mavlink_frame.hpp"
#include "adapters/px4/panel_text.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "mavlink_messages.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "ui/interaction/nearest_point.hpp"
#include "ui/interaction/readout_text.hpp"
#include "ui/window/cursor_readout.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

struct ScaledCase {
    const char* message;
    const char* field;
    double raw;
    double logged;       // the double nearest the decimal the raw integer stands for
    const char* shown;   // as the live panel writes it
};

// Raw values whose product with 1e-7, 1e-3 or 1e-2 is not the nearest double (47.397827199999995,
// 500.76800000000003, -2.0300000000000002), beside ones where both agree.
constexpr ScaledCase kCases[] = {
    {"GLOBAL_POSITION_INT", "lat", 473978272, 47.3978272, "47.3978272"},
    {"GLOBAL_POSITION_INT", "lon", 85455940, 8.545594, "8.545594"},
    {"GLOBAL_POSITION_INT", "alt", 500768, 500.768, "500.768"},
    {"GLOBAL_POSITION_INT", "relative_alt", 12345, 12.345, "12.345"},
    {"GLOBAL_POSITION_INT", "vz", -203, -2.03, "-2.03"},
    {"GLOBAL_POSITION_INT", "hdg", 18001, 180.01, "180.01"},
    {"GPS_RAW_INT", "lat", -337654321, -33.7654321, "-33.7654321"},
    {"GPS_RAW_INT", "alt", 500768, 500.768, "500.768"},
    {"SYS_STATUS", "voltage_battery", 12345, 12.345, "12.345"},
    {"SYS_STATUS", "current_battery", -203, -2.03, "-2.03"},
    {"SCALED_IMU", "zacc", -1007, -1.007, "-1.007"},
};

mavlink_test::MessageDef with_raw(const ScaledCase& c) {
    mavlink_test::MessageDef def = mavlink_test::message_case(c.message).def;
    bool found = false;
    for (auto& field : def.fields) {
        if (field.name == c.field) {
            field.raw = c.raw;
            found = true;
        }
    }
    EXPECT_TRUE(found) << c.message << "." << c.field;
    return def;
}

double decoded_value(const std::vector<std::uint8_t>& frame, const std::string& field) {
    TelemetryMessage message;
    EXPECT_TRUE(decode_mavlink_frame(frame.data(), frame.size(), message));
    for (const TelemetryField& f : message.fields) {
        if (f.name == field) return f.value;
    }
    ADD_FAILURE() << "no field " << field;
    return 0.0;
}

TEST(MavlinkScaledFields, DecodeAsTheLoggedDecimalInBothVersions) {
    for (const ScaledCase& c : kCases) {
        SCOPED_TRACE(std::string(c.message) + "." + c.field);
        const mavlink_test::MessageDef def = with_raw(c);
        EXPECT_EQ(decoded_value(mavlink_test::frame_v1(def), c.field), c.logged);
        EXPECT_EQ(decoded_value(mavlink_test::frame_v2(def), c.field), c.logged);
        EXPECT_EQ(live_value_text(c.logged), c.shown);
    }
}

// Over UDP into the bridge, then into a live field's points: the plot, its readouts and
// copies hold the decimals, and the panel's row shows them.
TEST(MavlinkScaledFields, LiveFieldPointsHoldTheLoggedDecimals) {
    LiveBridge live;
    ASSERT_TRUE(live.start_receiving());
    Px4PlotManager manager;
    manager.bridge = &live.bridge;
    manager.add_live_field("GLOBAL_POSITION_INT", "lat");
    manager.add_live_field("GLOBAL_POSITION_INT", "alt");
    loopback::Sender sender;
    mavlink_test::MessageDef alt = with_raw(kCases[2]);
    for (auto& field : alt.fields) {
        if (field.name == "lat") field.raw = kCases[0].raw;
    }
    ASSERT_TRUE(sender.send(live.bridge.port(), mavlink_test::frame_v2(alt)));
    ASSERT_TRUE(loopback::wait_until([&] { return live.bridge.channel_latest("GLOBAL_POSITION_INT").has_value(); },
                                     std::chrono::milliseconds(10000)));
    manager.poll();
    ASSERT_EQ(manager.fields().size(), 2u);
    EXPECT_EQ(manager.fields()[0].values(), std::vector<double>{47.3978272});
    EXPECT_EQ(manager.fields()[1].values(), std::vector<double>{500.768});
    const auto newest = live.bridge.channel_latest("GLOBAL_POSITION_INT");
    ASSERT_TRUE(newest.has_value());
    for (const TelemetryField& field : newest->fields) {
        if (field.name == "lat") {
            EXPECT_EQ(channel_field_text(field.name, field.value), "lat = 47.3978272");
        } else if (field.name == "alt") {
            EXPECT_EQ(channel_field_text(field.name, field.value), "alt = 500.768");
        }
    }
}

// Latitudes sent over UDP, one step of 1e-7 degrees apart: the hover card over each reads
// the seven places sent, whether the step to its neighbours comes out of the division a hair
// over 1e-7 (474057510 to 474057511) or a hair under (474057511 to 474057512).
TEST(MavlinkScaledFields, HoverCardReadsLiveLatitudesAsSent) {
    LiveBridge live;
    ASSERT_TRUE(live.start_receiving());
    Px4PlotManager manager;
    manager.bridge = &live.bridge;
    manager.add_live_field("GLOBAL_POSITION_INT", "lat");
    const std::vector<std::int32_t> sent = {474057510, 474057511, 474057512, 474057513};
    loopback::Sender sender;
    mavlink_test::MessageDef position = mavlink_test::message_case("GLOBAL_POSITION_INT").def;
    for (const std::int32_t lat : sent) {
        for (auto& field : position.fields) {
            if (field.name == "lat") field.raw = lat;
        }
        ASSERT_TRUE(sender.send(live.bridge.port(), mavlink_test::frame_v2(position)));
        ASSERT_TRUE(loopback::wait_until(
            [&] {
                const auto newest = live.bridge.channel_latest("GLOBAL_POSITION_INT");
                if (!newest) return false;
                for (const TelemetryField& f : newest->fields)
                    if (f.name == "lat") return f.value == lat / 1e7;
                return false;
            },
            std::chrono::milliseconds(10000)));
    }
    manager.poll();
    ASSERT_EQ(manager.fields().size(), 1u);
    const PlotField& field = manager.fields()[0];
    ASSERT_EQ(field.values().size(), sent.size());

    Figure shown({1400, 800});
    Axes& axes = shown.subplot(1, 1, 1);
    axes.line(field.times(), field.values()).label("lat");
    axes.viewport = Rect{100.0f, 100.0f, 1000.0f, 500.0f};
    const AxisLimits xl = axes.x_limits(), yl = axes.y_limits();
    const std::vector<std::string> expected = {"47.4057510", "47.4057511", "47.4057512", "47.4057513"};
    for (std::size_t k = 0; k < sent.size(); ++k) {
        SCOPED_TRACE(sent[k]);
        CursorReadout cursor;
        cursor.valid = true;
        cursor.screen_x = 100.0 + (field.times()[k] - xl.min) / (xl.max - xl.min) * 1000.0;
        cursor.screen_y = 100.0 + (1.0 - (field.values()[k] - yl.min) / (yl.max - yl.min)) * 500.0;
        const NearestPointResult nearest = NearestPointSearch().find(cursor, shown);
        ASSERT_TRUE(nearest.found);
        ASSERT_EQ(nearest.point_index, k);
        EXPECT_EQ(point_readout(nearest.data_x, nearest.data_y, nearest.slope, nearest.steps).y, expected[k]);
    }
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
