/*
 * Defines the eleven decoded MAVLink messages for the tests: each MessageCase pairs a wire
 * definition, with raw field values and extension fields, and the list of fields the decoder must
 * report with their converted values. message_cases() builds the list once and returns the same
 * vector on every call; message_case() finds one entry by name. The frame builders in
 * mavlink_test_frames.hpp turn a definition into bytes, and the tests compare what the decoder
 * returns with the decoded list, so a change to either side here changes what every decode and
 * scan test expects.
 */
#pragma once

// The eleven decoded messages as the public MAVLink definitions declare them, with test
// values for every field and the values the decoder must report, in its order and units.

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mavlink_test_frames.hpp"

namespace mavlink_test {

// One reported field: its name and the value in the decoder's units, compared in list order.
struct Expected {
    std::string name;
    double value;
};

struct MessageCase {
    // def holds raw wire values; decoded can differ in order, units and membership, for example
    // SYS_STATUS reports only four of its fields and no message reports its extensions.
    MessageDef def;
    std::vector<Expected> decoded;
};

// "<prefix>1_raw" .. "<prefix><last>_raw" from index `first_index`, values first, first + step, ...
inline std::vector<Expected> numbered(const char* prefix, int first_index, int last_index,
                                      double first, double step) {
    std::vector<Expected> out;
    for (int k = first_index; k <= last_index; ++k) {
        // numbered("servo", 1, 8, 1100, 100) gives servo1_raw = 1100 up to servo8_raw = 1800; the
        // count is last_index - first_index + 1.
        out.push_back({std::string(prefix) + std::to_string(k) + "_raw", first + step * (k - first_index)});
    }
    return out;
}

inline std::vector<WireField> numbered_fields(const std::vector<Expected>& values) {
    std::vector<WireField> out;
    // Every numbered field goes on the wire as uint16_t, with the expected value used as the raw
    // value.
    for (const Expected& value : values) out.push_back({"uint16_t", value.name, value.value});
    return out;
}

// std::type_identity_t keeps the first argument out of deduction, so a braced list can be passed
// there and T is taken from the second argument alone.
template <typename T>
std::vector<T> join(std::vector<std::type_identity_t<T>> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline const std::vector<MessageCase>& message_cases() {
    // A function-local static is built once, on the first call, and the returned reference stays
    // valid for the whole program.
    static const std::vector<MessageCase> cases = [] {
        const auto servos = numbered("servo", 1, 8, 1100, 100);
        const auto channels = numbered("chan", 1, 18, 1010, 10);
        // servo9_raw to servo16_raw, 1900 to 2600, are extension fields of SERVO_OUTPUT_RAW and do
        // not appear in its decoded list.
        const auto servo_extensions = numbered_fields(numbered("servo", 9, 16, 1900, 100));

        return std::vector<MessageCase>{
            {{0, "HEARTBEAT", 50,
              {{"uint8_t", "type", 2}, {"uint8_t", "autopilot", 12}, {"uint8_t", "base_mode", 81},
               {"uint32_t", "custom_mode", 65536}, {"uint8_t", "system_status", 4},
               {"uint8_t_mavlink_version", "mavlink_version", 3}},
              {}},
             {{"custom_mode", 65536}, {"type", 2}, {"autopilot", 12}, {"base_mode", 81},
              {"system_status", 4}, {"mavlink_version", 3}}},
            {{1, "SYS_STATUS", 124,
              {{"uint32_t", "onboard_control_sensors_present", 131071},
               {"uint32_t", "onboard_control_sensors_enabled", 69905},
               {"uint32_t", "onboard_control_sensors_health", 123456},
               {"uint16_t", "load", 512}, {"uint16_t", "voltage_battery", 12600},
               {"int16_t", "current_battery", -150}, {"int8_t", "battery_remaining", -1},
               {"uint16_t", "drop_rate_comm", 7}, {"uint16_t", "errors_comm", 8},
               {"uint16_t", "errors_count1", 9}, {"uint16_t", "errors_count2", 10},
               {"uint16_t", "errors_count3", 11}, {"uint16_t", "errors_count4", 12}},
              {{"uint32_t", "onboard_control_sensors_present_extended", 1},
               {"uint32_t", "onboard_control_sensors_enabled_extended", 2},
               {"uint32_t", "onboard_control_sensors_health_extended", 3}}},
             {{"voltage_battery", 12.6}, {"current_battery", -1.5}, {"battery_remaining", -1},
              {"load", 512}}},
            {{24, "GPS_RAW_INT", 24,
              {{"uint64_t", "time_usec", 1700000000123456.0}, {"uint8_t", "fix_type", 3},
               {"int32_t", "lat", 473977420}, {"int32_t", "lon", 85455940},
               {"int32_t", "alt", 488123}, {"uint16_t", "eph", 121}, {"uint16_t", "epv", 250},
               {"uint16_t", "vel", 1234}, {"uint16_t", "cog", 35999},
               {"uint8_t", "satellites_visible", 14}},
              {{"int32_t", "alt_ellipsoid", 500000}, {"uint32_t", "h_acc", 1500},
               {"uint32_t", "v_acc", 2500}, {"uint32_t", "vel_acc", 300},
               {"uint32_t", "hdg_acc", 40000}, {"uint16_t", "yaw", 9000}}},
             {{"time_usec", 1700000000123456.0}, {"lat", 47.397742}, {"lon", 8.545594},
              {"alt", 488.123}, {"eph", 121}, {"epv", 250}, {"vel", 1234}, {"cog", 35999},
              {"fix_type", 3}, {"satellites_visible", 14}}},
            {{26, "SCALED_IMU", 170,
              {{"uint32_t", "time_boot_ms", 123456}, {"int16_t", "xacc", -981},
               {"int16_t", "yacc", 15}, {"int16_t", "zacc", 1000}, {"int16_t", "xgyro", -32768},
               {"int16_t", "ygyro", 32767}, {"int16_t", "zgyro", 1}, {"int16_t", "xmag", 250},
               {"int16_t", "ymag", -250}, {"int16_t", "zmag", 500}},
              {{"int16_t", "temperature", 2550}}},
             {{"time_boot_ms", 123456}, {"xacc", -0.981}, {"yacc", 0.015}, {"zacc", 1.0},
              {"xgyro", -32.768}, {"ygyro", 32.767}, {"zgyro", 0.001}, {"xmag", 0.25},
              {"ymag", -0.25}, {"zmag", 0.5}}},
            {{30, "ATTITUDE", 39,
              {{"uint32_t", "time_boot_ms", 4000000000.0}, {"float", "roll", 0.5},
               {"float", "pitch", -0.25}, {"float", "yaw", 3.125}, {"float", "rollspeed", -0.0625},
               {"float", "pitchspeed", 1.5}, {"float", "yawspeed", -2.75}},
              {}},
             {{"time_boot_ms", 4000000000.0}, {"roll", 0.5}, {"pitch", -0.25}, {"yaw", 3.125},
              {"rollspeed", -0.0625}, {"pitchspeed", 1.5}, {"yawspeed", -2.75}}},
            {{32, "LOCAL_POSITION_NED", 185,
              {{"uint32_t", "time_boot_ms", 1000}, {"float", "x", 10.5}, {"float", "y", -20.25},
               {"float", "z", -5.125}, {"float", "vx", 1.5}, {"float", "vy", -0.75},
               {"float", "vz", 0.375}},
              {}},
             {{"time_boot_ms", 1000}, {"x", 10.5}, {"y", -20.25}, {"z", -5.125}, {"vx", 1.5},
              {"vy", -0.75}, {"vz", 0.375}}},
            {{33, "GLOBAL_POSITION_INT", 104,
              {{"uint32_t", "time_boot_ms", 2000}, {"int32_t", "lat", -337654321},
               {"int32_t", "lon", -1223456789}, {"int32_t", "alt", 123456},
               {"int32_t", "relative_alt", -2500}, {"int16_t", "vx", 150}, {"int16_t", "vy", -275},
               {"int16_t", "vz", -10}, {"uint16_t", "hdg", 35999}},
              {}},
             {{"time_boot_ms", 2000}, {"lat", -33.7654321}, {"lon", -122.3456789},
              {"alt", 123.456}, {"relative_alt", -2.5}, {"vx", 1.5}, {"vy", -2.75}, {"vz", -0.1},
              {"hdg", 359.99}}},
            {{36, "SERVO_OUTPUT_RAW", 222,
              join({{"uint32_t", "time_usec", 3000000}, {"uint8_t", "port", 1}}, numbered_fields(servos)),
              servo_extensions},
             join({{"time_usec", 3000000}, {"port", 1}}, servos)},
            {{65, "RC_CHANNELS", 118,
              join(join({{"uint32_t", "time_boot_ms", 5000}, {"uint8_t", "chancount", 16}},
                        numbered_fields(channels)),
                   std::vector<WireField>{{"uint8_t", "rssi", 200}}),
              {}},
             join({{"time_boot_ms", 5000}, {"chancount", 16}}, channels)},
            {{74, "VFR_HUD", 20,
              {{"float", "airspeed", 15.5}, {"float", "groundspeed", 14.25},
               {"int16_t", "heading", -90}, {"uint16_t", "throttle", 55}, {"float", "alt", 488.5},
               {"float", "climb", -1.25}},
              {}},
             {{"airspeed", 15.5}, {"groundspeed", 14.25}, {"alt", 488.5}, {"climb", -1.25},
              {"heading", -90}, {"throttle", 55}}},
            {{105, "HIGHRES_IMU", 93,
              {{"uint64_t", "time_usec", 1099511627781.0}, {"float", "xacc", 0.125},
               {"float", "yacc", -0.5}, {"float", "zacc", -9.75}, {"float", "xgyro", 0.015625},
               {"float", "ygyro", -0.03125}, {"float", "zgyro", 0.0625}, {"float", "xmag", 0.21875},
               {"float", "ymag", -0.40625}, {"float", "zmag", 0.5}, {"float", "abs_pressure", 1013.25},
               {"float", "diff_pressure", 2.5}, {"float", "pressure_alt", 488.75},
               {"float", "temperature", 35.5}, {"uint16_t", "fields_updated", 8191}},
              {{"uint8_t", "id", 1}}},
             {{"time_usec", 1099511627781.0}, {"xacc", 0.125}, {"yacc", -0.5}, {"zacc", -9.75},
              {"xgyro", 0.015625}, {"ygyro", -0.03125}, {"zgyro", 0.0625}, {"xmag", 0.21875},
              {"ymag", -0.40625}, {"zmag", 0.5}, {"abs_pressure", 1013.25}, {"diff_pressure", 2.5},
              {"pressure_alt", 488.75}, {"temperature", 35.5}}},
        };
    }();
    return cases;
}

inline const MessageCase& message_case(const char* name) {
    for (const MessageCase& c : message_cases()) {
        // Linear search by exact name; the returned reference points into the static list, so
        // callers that change a case copy it first.
        if (std::string_view(c.def.name) == name) return c;
    }
    // An unknown name throws std::out_of_range carrying that name, which fails the calling test.
    throw std::out_of_range(name);
}

}  // namespace mavlink_test
