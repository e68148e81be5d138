// make-sample-ulog: writes a small, realistic flight log of a multicopter: take-off,
// a climb to 10 m, two circles of 20 m radius, descent and landing, about 65 s at the
// rates PX4 logs. Deterministic, so every run writes the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "tools/ulog_writer.hpp"

namespace {

using quorvel::tools::ULogBytes;
using quorvel::tools::ULogWriter;

// Every timestamp is this many microseconds plus 5000 per tick.
constexpr std::uint64_t kBootOffsetUs = 12'345'000;  // logger starts 12.3 s after boot
constexpr double kDuration = 65.0;
// kDuration / kTickS gives about 13000 ticks.
constexpr double kTickS = 0.005;  // 200 Hz base rate

// The enum values 0-7 serve as the message ids in subscribe and data.
enum Topic : std::uint16_t {
    kAttitude, kAttitudeSetpoint, kAngularVelocity, kSensorCombined, kLocalPosition,
    kBattery, kActuatorOutputs, kAirspeed,
};

struct Topic_ {
    Topic id;
    const char* name;
    // E.g. 1 is 200 Hz, 2 is 100 Hz, 4 is 50 Hz, 10 is 20 Hz and 20 is 10 Hz.
    int every_ticks;  // logging period in base ticks
    // Semicolon-separated type and name pairs, padding included, whose sizes must add up to the
    // bytes sample_of writes for the topic.
    const char* fields;
};

// Worked example: vehicle_attitude is 8 + 8 + 16 + 16 + 1 + 7 = 56 bytes, matching the timestamp,
// the sample timestamp, four floats, 16 zero bytes, a counter byte and 7 zero bytes that sample_of
// writes.
constexpr Topic_ kTopics[] = {
    {kAttitude, "vehicle_attitude", 2,
     "uint64_t timestamp;uint64_t timestamp_sample;float[4] q;float[4] delta_q_reset;"
     "uint8_t quat_reset_counter;uint8_t[7] _padding0;"},
    {kAttitudeSetpoint, "vehicle_attitude_setpoint", 4,
     "uint64_t timestamp;float roll_body;float pitch_body;float yaw_body;float[3] thrust_body;"},
    {kAngularVelocity, "vehicle_angular_velocity", 2,
     "uint64_t timestamp;uint64_t timestamp_sample;float[3] xyz;"},
    {kSensorCombined, "sensor_combined", 1,
     "uint64_t timestamp;float[3] gyro_rad;uint32_t gyro_integral_dt;"
     "int32_t accelerometer_timestamp_relative;float[3] accelerometer_m_s2;"
     "uint32_t accelerometer_integral_dt;uint8_t accelerometer_clipping;uint8_t gyro_clipping;"
     "uint8_t[6] _padding0;"},
    {kLocalPosition, "vehicle_local_position", 4,
     "uint64_t timestamp;float x;float y;float z;float vx;float vy;float vz;float ax;float ay;"
     "float az;float heading;bool xy_valid;bool z_valid;uint8_t[2] _padding0;"},
    {kBattery, "battery_status", 20,
     "uint64_t timestamp;float voltage_v;float current_a;float discharged_mah;float remaining;"
     "int32_t cell_count;bool connected;uint8_t[3] _padding0;"},
    {kActuatorOutputs, "actuator_outputs", 4,
     "uint64_t timestamp;uint32_t noutputs;float[16] output;uint8_t[4] _padding0;"},
    {kAirspeed, "airspeed", 10,
     "uint64_t timestamp;uint64_t timestamp_sample;float indicated_airspeed_m_s;"
     "float true_airspeed_m_s;float air_temperature_celsius;float confidence;"},
};

// The flight as a smooth path in the local NED frame (z down), metres and seconds.
struct State {
    // Position, velocity, acceleration and heading; z points down, so height is -z.
    double x, y, z, vx, vy, vz, ax, ay, az, yaw;
};

// 0 before a, 1 after b, with continuous velocity and acceleration in between.
double smoothstep(double a, double b, double t) {
    // Needs b > a. The quintic 6s^5 - 15s^4 + 10s^3 gives 0.5 at the midpoint, e.g. smoothstep(5,
    // 12, 8.5).
    const double s = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return s * s * s * (s * (6.0 * s - 15.0) + 10.0);
}

State state_at(double t) {
    // Velocity and acceleration come from central differences over ±1 ms of the analytic path.
    const double dt = 1e-3;
    const auto position = [](double time) {
        // Height ramps up to 10 m over 5-12 s and back to 0 over 50-60 s; the circle factor ramps
        // in over 14-18 s and out over 44-48 s.
        const double altitude = 10.0 * (smoothstep(5.0, 12.0, time) - smoothstep(50.0, 60.0, time));
        const double circle = smoothstep(14.0, 18.0, time) - smoothstep(44.0, 48.0, time);
        const double angle = 2.0 * std::numbers::pi * (time - 14.0) / 17.0;
        // One revolution per 17 s, so two between 14 s and 48 s; x = r sin and y = r(1 - cos)
        // start at the origin and circle the centre (0, 20).
        return std::array<double, 3>{circle * 20.0 * std::sin(angle),
                                     circle * 20.0 * (1.0 - std::cos(angle)), -altitude};
    };
    const auto p0 = position(t - dt), p1 = position(t), p2 = position(t + dt);
    State s{};
    s.x = p1[0], s.y = p1[1], s.z = p1[2];
    s.vx = (p2[0] - p0[0]) / (2 * dt), s.vy = (p2[1] - p0[1]) / (2 * dt), s.vz = (p2[2] - p0[2]) / (2 * dt);
    s.ax = (p2[0] - 2 * p1[0] + p0[0]) / (dt * dt);
    s.ay = (p2[1] - 2 * p1[1] + p0[1]) / (dt * dt);
    s.az = (p2[2] - 2 * p1[2] + p0[2]) / (dt * dt);
    // Nose along the circle: two turns between 14 s and 48 s, wrapped to [-pi, pi].
    const double turns = 2.0 * (std::clamp(t, 14.0, 48.0) - 14.0) / 34.0;
    // remainder wraps into [-pi, pi]; e.g. 1.25 turns is 2.5 pi, which wraps to 0.5 pi.
    s.yaw = std::remainder(2.0 * std::numbers::pi * turns, 2.0 * std::numbers::pi);
    return s;
}

// Small deterministic sensor noise.
float noise(double t, double k) {
    // Never larger than 0.03; k gives each channel its own pattern.
    return static_cast<float>(0.02 * std::sin(97.0 * t * k) + 0.01 * std::sin(331.0 * t + k));
}

ULogBytes sample_of(Topic topic, double t, std::uint64_t timestamp) {
    const State s = state_at(t);
    const double g = 9.80665;
    // The tilt that points thrust along the horizontal acceleration, scaled by 0.8; g - az is used
    // because az is positive downward.
    const double roll = std::atan2(s.ay, g - s.az) * 0.8, pitch = -std::atan2(s.ax, g - s.az) * 0.8;
    const bool flying = t > 5.0 && t < 60.0;
    // 0.55 at hover, a little more while accelerating upward (negative az), and no thrust on the
    // ground.
    const double thrust = flying ? 0.55 + 0.05 * (-s.az / g) : 0.0;
    ULogBytes b;
    // Each payload starts with the timestamp and then follows its topic's field list in order.
    b.put(timestamp);
    switch (topic) {
        case kAttitude: {
            const double cr = std::cos(roll / 2), sr = std::sin(roll / 2), cp = std::cos(pitch / 2),
                         sp = std::sin(pitch / 2), cy = std::cos(s.yaw / 2), sy = std::sin(s.yaw / 2);
            b.put(timestamp - 800);
            // Quaternion w, x, y, z from roll, pitch and yaw, in the usual yaw-pitch-roll order.
            b.put(float(cr * cp * cy + sr * sp * sy)).put(float(sr * cp * cy - cr * sp * sy));
            b.put(float(cr * sp * cy + sr * cp * sy)).put(float(cr * cp * sy - sr * sp * cy));
            b.put_zeros(16).put<std::uint8_t>(0).put_zeros(7);
            break;
        }
        case kAttitudeSetpoint:
            b.put(float(roll * 1.05)).put(float(pitch * 1.05)).put(float(s.yaw));
            // The z part of thrust_body is negative, pointing up in the body frame.
            b.put(0.0f).put(0.0f).put(float(-thrust));
            break;
        case kAngularVelocity: {
            // Rates come from a forward difference with the attitude 10 ms ahead.
            const State n = state_at(t + 0.01);
            b.put(timestamp - 500);
            b.put(float((std::atan2(n.ay, g - n.az) * 0.8 - roll) / 0.01) + noise(t, 1));
            b.put(float((-std::atan2(n.ax, g - n.az) * 0.8 - pitch) / 0.01) + noise(t, 2));
            // The yaw step is wrapped so that crossing ±pi gives no spike.
            b.put(float(std::remainder(n.yaw - s.yaw, 2 * std::numbers::pi) / 0.01) + noise(t, 3));
            break;
        }
        case kSensorCombined:
            // The gyro carries noise only; the 5000 µs integral is one tick.
            b.put(noise(t, 4)).put(noise(t, 5)).put(noise(t, 6)).put<std::uint32_t>(5000);
            b.put<std::int32_t>(0);
            b.put(float(s.ax * 0.1) + noise(t, 7)).put(float(s.ay * 0.1) + noise(t, 8));
            // z reads az - g, about -9.81 m/s² at rest; x and y are scaled down to 10 %.
            b.put(float(s.az - g) + noise(t, 9)).put<std::uint32_t>(5000);
            b.put<std::uint8_t>(0).put<std::uint8_t>(0).put_zeros(6);
            break;
        case kLocalPosition:
            b.put(float(s.x)).put(float(s.y)).put(float(s.z));
            b.put(float(s.vx)).put(float(s.vy)).put(float(s.vz));
            b.put(float(s.ax)).put(float(s.ay)).put(float(s.az)).put(float(s.yaw));
            b.put(true).put(true).put_zeros(2);
            break;
        case kBattery: {
            // 0.8 A idle on the ground; in flight, 14 A plus 6 A per 5 m/s of horizontal speed.
            const double current = flying ? 14.0 + 6.0 * std::hypot(s.vx, s.vy) / 5.0 : 0.8;
            // 0.8 A throughout plus 16 A from 5 s to 60 s, with amp-seconds / 3.6 giving mAh; at
            // 30 s that is 6.7 + 111.1 ≈ 117.8 mAh, so remaining is about 0.976 of 5000 mAh.
            const double used_mah = 0.8 * t / 3.6 + 16.0 * std::max(0.0, std::min(t, 60.0) - 5.0) / 3.6;
            b.put(float(16.6 - used_mah * 0.002 - current * 0.015) + noise(t, 10));
            b.put(float(current)).put(float(used_mah)).put(float(1.0 - used_mah / 5000.0));
            b.put<std::int32_t>(4).put(true).put_zeros(3);
            break;
        }
        case kActuatorOutputs:
            // Four outputs are in use: 900 on the ground; in flight, 1000 + 1000 × thrust (1550 at
            // hover) plus 80 × (roll and pitch with per-motor signs); outputs 4-15 are 0.
            b.put<std::uint32_t>(4);
            for (int m = 0; m < 16; ++m) {
                const double sign_r = (m == 0 || m == 3) ? 1 : -1, sign_p = (m < 2) ? 1 : -1;
                const double out = m < 4 ? (flying ? 1000 + 1000 * thrust + 80 * (sign_r * roll + sign_p * pitch) : 900)
                                         : 0;
                b.put(float(out));
            }
            b.put_zeros(4);
            break;
        case kAirspeed: {
            // Airspeed follows horizontal ground speed plus a ±0.3 m/s swing, clamped at 0; true
            // airspeed is 2 % higher.
            const double ias = std::max(0.0, std::hypot(s.vx, s.vy) + 0.3 * std::sin(0.7 * t));
            b.put(timestamp - 2000).put(float(ias)).put(float(ias * 1.02)).put(21.5f).put(1.0f);
            break;
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: make-sample-ulog OUTPUT.ulg\n");
        // Help with one argument exits 0; a wrong argument count exits 2.
        return argc == 2 ? 0 : 2;
    }
    ULogWriter log(kBootOffsetUs);
    // Formats, info and parameters come before the subscriptions and data, the order of ULog's
    // definitions and data sections.
    log.flag_bits();
    for (const Topic_& topic : kTopics) {
        log.format(std::string(topic.name) + ":" + topic.fields);
    }
    log.info_string("sys_name", "PX4").info_string("ver_hw", "QUORVEL_SAMPLE");
    log.info_string("ver_sw", "v1.14.0").info_string("sys_toolchain", "GNU GCC");
    log.info("int32_t time_ref_utc", ULogBytes().put<std::int32_t>(0));
    log.multi_info(false, "char[40] perf_counter_preflight", "logger_sd_write: 120 events");
    log.multi_info(true, "char[40] perf_counter_preflight", "sensors: 13000 events");
    log.parameter_float("MC_ROLL_P", 6.5f).parameter_float("MC_PITCH_P", 6.5f);
    log.parameter_float("MC_YAW_P", 2.8f).parameter_float("MPC_XY_VEL_MAX", 12.0f);
    log.parameter_float("MPC_Z_VEL_MAX_UP", 3.0f).parameter_float("BAT1_V_CHARGED", 4.2f);
    log.parameter_int("BAT1_N_CELLS", 4).parameter_int("SYS_AUTOSTART", 4001);
    log.parameter_int("COM_ARM_WO_GPS", 1).parameter_int("SDLOG_PROFILE", 1);

    for (const Topic_& topic : kTopics) {
        // The topic enum is the message id, with multi id 0 because each topic has one instance.
        log.subscribe(topic.id, 0, topic.name);
    }
    log.log('6', kBootOffsetUs, "[logger] file: sample.ulg");
    const auto ticks = static_cast<int>(kDuration / kTickS);
    struct Event { double t; char level; const char* text; };
    constexpr Event kEvents[] = {{4.5, '6', "Armed by RC"},
                                 {5.2, '6', "Takeoff detected"},
                                 {30.0, '4', "Low battery warning: 60% remaining"},
                                 {60.4, '6', "Landing detected"},
                                 {62.0, '6', "Disarmed by landing"}};
    std::size_t next_event = 0;
    for (int tick = 0; tick < ticks; ++tick) {
        const double t = tick * kTickS;
        // Timestamps come from the integer tick, so they are exact multiples of 5000 µs past the
        // offset.
        const std::uint64_t timestamp = kBootOffsetUs + static_cast<std::uint64_t>(tick) * 5000;
        for (const Topic_& topic : kTopics) {
            if (tick % topic.every_ticks == 0) {
                log.data(topic.id, sample_of(topic.id, t, timestamp));
            }
        }
        // At most one event is logged per tick, in the order of kEvents, which is sorted by time.
        if (next_event < std::size(kEvents) && t >= kEvents[next_event].t) {
            log.log(kEvents[next_event].level, timestamp, kEvents[next_event].text);
            ++next_event;
        }
        // The halfway tick, around 32.5 s.
        if (tick == ticks / 2) {
            log.parameter_float("MPC_XY_VEL_MAX", 8.0f);  // changed in flight
        }
        // A sync message every 2000 ticks (10 s), the first at tick 0.
        if (tick % 2000 == 0) {
            log.sync();
        }
    }
    if (!log.save(argv[1])) {
        std::fprintf(stderr, "make-sample-ulog: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("make-sample-ulog: wrote %s (%zu bytes)\n", argv[1], log.bytes().size());
    return 0;
}
