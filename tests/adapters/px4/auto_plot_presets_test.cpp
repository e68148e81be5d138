/*
 * Checks the fixed auto-plot preset table and what build_auto_plot_groups makes of small logs
 * written in memory. Each fixture test describes formats, subscriptions and samples with FloatLog,
 * and groups_of opens that log, reloads the plot manager from the reader and builds the groups.
 * The tests cover which topics and instances count, group titles, units and line labels, array
 * fields split into element rows, and the conversion of attitude set-points from radians to
 * degrees.
 */
#include "adapters/px4/auto_plot_presets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "adapters/px4/px4_plot_manager.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using Floats = std::vector<double>;
using Names = std::vector<std::string>;

// Collects group titles in the order the groups were built.
Names titles(const std::vector<AutoPlotGroup>& groups) {
    Names out;
    for (const AutoPlotGroup& group : groups) out.push_back(group.title);
    return out;
}

// Collects the group's line labels in series order.
Names labels(const AutoPlotGroup& group) {
    Names out;
    for (const AutoPlotSeries& series : group.series) out.push_back(series.label);
    return out;
}

class AutoPlotPresetTest : public ULogFileTest {
protected:
    // EXPECT rather than ASSERT lets the build still run on whatever the reader holds when the
    // open fails. Clearing the manager first keeps each call independent, which the loop in
    // MotorRowsFollowTheLoggedArraySize relies on.
    std::vector<AutoPlotGroup> groups_of(const FloatLog& log) {
        EXPECT_TRUE(open(log.writer())) << reader.last_error();
        manager.clear();
        manager.load_ulog(reader);
        return build_auto_plot_groups(reader, manager);
    }

    Px4PlotManager manager;
};

// Every row must read instance 0 and carry a label. The indices 4, 5 and 6 used for the units
// follow the order of the title list.
TEST(AutoPlotPresetTable, EightGroupsOfTwentyFiveRows) {
    const auto presets = auto_plot_presets();
    ASSERT_EQ(presets.size(), 8u);
    std::size_t rows = 0;
    Names titles;
    for (const AutoPlotPreset& preset : presets) {
        rows += preset.rows.size();
        titles.push_back(preset.title);
        for (const AutoPlotPresetRow& row : preset.rows) {
            EXPECT_EQ(row.multi_id, 0);
            EXPECT_NE(row.label, nullptr);
        }
    }
    EXPECT_EQ(rows, 25u);
    EXPECT_EQ(titles, (Names{"Attitude (deg)", "Angular Velocity (rad/s)", "Altitude (m)", "Velocity (m/s)",
                             "Acceleration (m/s\xC2\xB2)", "Battery", "Actuator Outputs", "Airspeed (m/s)"}));
    EXPECT_STREQ(presets[4].unit, "m/s\xC2\xB2");
    EXPECT_STREQ(presets[5].unit, "V / A");
    EXPECT_STREQ(presets[6].unit, "norm");
    // Only the attitude set-points are logged in radians and shown in degrees.
    for (std::size_t i = 0; i < presets.size(); ++i) EXPECT_EQ(presets[i].radians_to_degrees, i == 0);
}

// The remaining field is logged but has no row, so the group holds only voltage and current.
TEST_F(AutoPlotPresetTest, BatteryOnlyGivesOneGroupOfTwoLines) {
    FloatLog log;
    log.format("battery_status", "float voltage_v;float current_a;float remaining")
        .subscribe(7, 0, "battery_status")
        .sample(7, 1.0, {16.8f, 2.5f, 0.9f})
        .sample(7, 2.0, {16.6f, 3.5f, 0.8f});
    const auto groups = groups_of(log);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].title, "Battery");
    EXPECT_EQ(groups[0].unit, "V / A");
    EXPECT_EQ(labels(groups[0]), (Names{"voltage (V)", "current (A)"}));
    const AutoPlotSeries& current = groups[0].series[1];
    EXPECT_EQ(current.topic, "battery_status");
    EXPECT_EQ(current.field, "current_a");
    // A plain scalar field has an array index of -1.
    EXPECT_EQ(current.array_index, -1);
    EXPECT_EQ(current.times(), (Floats{1.0f, 2.0f}));  // seconds since the log's start
    // The float literals are compared after widening to double; 2.5f and 3.5f are exact in both
    // types.
    EXPECT_EQ(current.values(), (Floats{2.5f, 3.5f}));
}

// Shows that an array of 2 gives two motor rows, an array of 16 still gives only four, and an
// array of 1 gives no group.
TEST_F(AutoPlotPresetTest, MotorRowsFollowTheLoggedArraySize) {
    struct Case {
        int array_size;
        Names motors;
    };
    const Case cases[] = {
        {2, {"motor 1", "motor 2"}},
        {16, {"motor 1", "motor 2", "motor 3", "motor 4"}},
        {1, {}},  // listed under its plain name: no element rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array_size);
        FloatLog log;
        // The data messages are written by hand: a timestamp followed by array_size floats of 1000
        // + i.
        log.format("actuator_outputs", float_array("output", c.array_size)).subscribe(1, 0, "actuator_outputs");
        for (double t : {0.5, 1.0}) {
            tools::ULogBytes bytes;
            // The timestamp is in microseconds after kLogStart; t = 0.5 adds 500000.
            bytes.put(kLogStart + static_cast<std::uint64_t>(t * 1e6));
            for (int i = 0; i < c.array_size; ++i) bytes.put(1000.0f + static_cast<float>(i));
            log.data(1, bytes);
        }
        const auto groups = groups_of(log);
        if (c.motors.empty()) {
            EXPECT_TRUE(groups.empty());
            continue;
        }
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].title, "Actuator Outputs");
        EXPECT_EQ(labels(groups[0]), c.motors);
        // The last row reads element rows-1 in both samples. For the size-16 case that is motor 4
        // with the value 1003, which shows the rows take the leading elements.
        EXPECT_EQ(groups[0].series.back().values(),
                  (Floats(2, 1000.0f + static_cast<float>(c.motors.size() - 1))));
    }
}

// The set-point topic has a format and a subscription but no samples, so the altitude group has
// only the measured z line.
TEST_F(AutoPlotPresetTest, LocalPositionWithoutSetpoint) {
    FloatLog log;
    log.format("vehicle_local_position", "float z;float vx;float vy;float vz")
        .format("vehicle_local_position_setpoint", "float z")
        .subscribe(1, 0, "vehicle_local_position")
        .subscribe(2, 0, "vehicle_local_position_setpoint")  // subscribed, never logged
        .sample(1, 0.25, {-10.0f, 1.0f, 2.0f, 3.0f});
    const auto groups = groups_of(log);
    ASSERT_EQ(titles(groups), (Names{"Altitude (m)", "Velocity (m/s)"}));
    EXPECT_EQ(labels(groups[0]), Names{"altitude (NED z)"});
    EXPECT_EQ(labels(groups[1]), (Names{"vx", "vy", "vz"}));
    EXPECT_EQ(groups[1].series[2].values(), Floats{3.0f});
}

// A topic outside the presets and a preset topic on instance 1 both give no groups. A reader that
// was never opened gives none either.
TEST_F(AutoPlotPresetTest, NoPresetTopicsAndOtherInstancesGiveNothing) {
    FloatLog log;
    log.format("vehicle_gps_position", "float lat")
        .format("battery_status", "float voltage_v;float current_a")
        .subscribe(1, 0, "vehicle_gps_position")
        .subscribe(2, 1, "battery_status")  // instance 1 only: the presets read instance 0
        .sample(1, 0.0, {47.0f})
        .sample(2, 0.0, {12.0f, 1.0f});
    EXPECT_TRUE(groups_of(log).empty());
    ULogReader closed;
    EXPECT_TRUE(build_auto_plot_groups(closed, manager).empty());
}

// The title promises degrees; the log holds radians.
TEST_F(AutoPlotPresetTest, AttitudeSetpointsInDegrees) {
    FloatLog log;
    log.format("vehicle_attitude_setpoint", "float roll_body;float pitch_body;float yaw_body")
        .format("vehicle_rates_setpoint", "float roll;float pitch;float yaw")
        .subscribe(1, 0, "vehicle_attitude_setpoint")
        .subscribe(2, 0, "vehicle_rates_setpoint")
        .sample(1, 3.0, {std::numbers::pi_v<float> / 2, -std::numbers::pi_v<float> / 4, 0.1f})
        .sample(2, 3.0, {0.5f, 0.25f, -0.5f});
    const auto groups = groups_of(log);
    ASSERT_EQ(titles(groups), (Names{"Attitude (deg)", "Angular Velocity (rad/s)"}));
    ASSERT_EQ(labels(groups[0]), (Names{"roll sp", "pitch sp", "yaw sp"}));
    EXPECT_FLOAT_EQ(groups[0].series[0].values()[0], 90.0f);
    EXPECT_FLOAT_EQ(groups[0].series[1].values()[0], -45.0f);
    EXPECT_FLOAT_EQ(groups[0].series[2].values()[0], 5.729578f);
    EXPECT_EQ(groups[0].series[0].times(), Floats{3.0f});
    // Rates stay in rad/s.
    EXPECT_EQ(labels(groups[1]), (Names{"roll rate sp", "pitch rate sp", "yaw rate sp"}));
    // Rates are kept in rad/s: 0.5 stays 0.5.
    EXPECT_EQ(groups[1].series[0].values(), Floats{0.5f});
}

// The accelerometer array is split into ax, ay and az with array indices 0 to 2. The gyro array in
// the same topic adds no group here.
TEST_F(AutoPlotPresetTest, AccelerationElementsAndTheirUnit) {
    FloatLog log;
    log.format("sensor_combined", "float[3] accelerometer_m_s2;float[3] gyro_rad")
        .subscribe(1, 0, "sensor_combined")
        .sample(1, 0.0, {0.1f, 0.2f, -9.81f, 0.0f, 0.0f, 0.0f})
        .sample(1, 0.004, {0.3f, 0.4f, -9.79f, 0.0f, 0.0f, 0.0f});
    const auto groups = groups_of(log);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].unit, "m/s\xC2\xB2");
    EXPECT_EQ(labels(groups[0]), (Names{"ax", "ay", "az"}));
    EXPECT_EQ(groups[0].series[2].array_index, 2);
    EXPECT_EQ(groups[0].series[2].values(), (Floats{-9.81f, -9.79f}));
    ASSERT_EQ(groups[0].series[2].times().size(), 2u);
    EXPECT_EQ(groups[0].series[2].times()[0], 0.0);
    // 0.004 s comes from a microsecond timestamp, so it is compared with a tolerance, while 0.0 is
    // compared exactly.
    EXPECT_DOUBLE_EQ(groups[0].series[2].times()[1], 0.004);
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
