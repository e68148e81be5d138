#pragma once

// Fixtures of the plot manager, preset and canvas tests: small logs written with the
// project's ULog writer, and a bridge that is receiving on loopback, whose channels the
// tests fill with messages of chosen times.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "adapters/px4/px4_bridge.hpp"
#include "loopback.hpp"
#include "mavlink_test_frames.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"

namespace quorvel::adapters::px4::testing {

// The log's header time; samples at kLogStart + t lie t seconds into the log.
constexpr std::uint64_t kLogStart = 5'000'000;

// A log of topics whose fields after the timestamp are all floats.
class FloatLog {
public:
    FloatLog() : writer_(kLogStart) {}

    // `fields` after "uint64_t timestamp;", e.g. "float voltage_v;float current_a".
    FloatLog& format(const std::string& name, const std::string& fields) {
        writer_.format(name + ":uint64_t timestamp;" + fields);
        return *this;
    }
    FloatLog& subscribe(std::uint16_t msg_id, std::uint8_t multi_id, const std::string& name) {
        writer_.subscribe(msg_id, multi_id, name);
        return *this;
    }
    // One sample `seconds` into the log with these float values in field order.
    FloatLog& sample(std::uint16_t msg_id, double seconds, std::initializer_list<float> values) {
        tools::ULogBytes bytes;
        bytes.put(kLogStart + static_cast<std::uint64_t>(seconds * 1e6 + 0.5));
        for (const float value : values) bytes.put(value);
        writer_.data(msg_id, bytes);
        return *this;
    }
    // A sample written as given.
    FloatLog& data(std::uint16_t msg_id, const tools::ULogBytes& bytes) {
        writer_.data(msg_id, bytes);
        return *this;
    }
    const tools::ULogWriter& writer() const { return writer_; }

private:
    tools::ULogWriter writer_;
};

// Battery and local position, two samples each: a log whose auto-plot makes two preset groups.
inline FloatLog two_preset_log() {
    FloatLog log;
    log.format("battery_status", "float voltage_v;float current_a")
        .format("vehicle_local_position", "float z;float vx;float vy;float vz")
        .subscribe(1, 0, "battery_status")
        .subscribe(2, 0, "vehicle_local_position")
        .sample(1, 1.0, {16.8f, 2.0f})
        .sample(2, 1.0, {-5.0f, 0.1f, 0.2f, 0.3f})
        .sample(1, 2.0, {16.6f, 4.0f})
        .sample(2, 2.0, {-6.0f, 0.1f, 0.2f, 0.3f});
    return log;
}

// Battery alone, two samples: one preset group, and the fields of a hand-picked log plot.
inline FloatLog battery_only_log() {
    FloatLog log;
    log.format("battery_status", "float voltage_v;float current_a")
        .subscribe(1, 0, "battery_status")
        .sample(1, 0.5, {12.0f, 1.0f})
        .sample(1, 1.5, {11.5f, 1.5f});
    return log;
}

// "float[n] name", or "float name" for n = 1 (an array of one is listed as a plain field).
inline std::string float_array(const std::string& name, int n) {
    return n == 1 ? "float " + name : "float[" + std::to_string(n) + "] " + name;
}

// A bridge receiving on a loopback port that has taken one datagram of a message it does
// not decode (SYSTEM_TIME, named "MSG_2"). Tests then push messages straight into its
// channels.
class LiveBridge {
public:
    LiveBridge() {
        // A port taken between free_port() and the bind makes init fail: try another. The
        // loop ends on success, not on the state, which the receive thread changes at once.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (bridge.init("127.0.0.1", loopback::free_port()) && bridge.start()) {
                started_ = true;
                break;
            }
        }
    }
    ~LiveBridge() { bridge.shutdown(); }

    ::testing::AssertionResult start_receiving() {
        if (!started_) {
            return ::testing::AssertionFailure() << "bridge did not start: " << bridge.last_error();
        }
        // The state turns Receiving as soon as the thread runs; the datagram is in only when
        // its channel holds it.
        loopback::Sender sender;
        sender.send(bridge.port(), mavlink_test::frame_v1(2, std::vector<std::uint8_t>(12, 1), 137));
        if (!loopback::wait_until([&] { return bridge.channel_latest("MSG_2").has_value(); },
                                  std::chrono::milliseconds(10000))) {
            return ::testing::AssertionFailure() << "no datagram arrived in 10 s";
        }
        return ::testing::AssertionSuccess();
    }

    // A message of `channel` received `seconds` after the connection's first message (after
    // an arbitrary origin before it has one).
    void push(const std::string& channel, double seconds,
              std::vector<std::pair<std::string, double>> fields) {
        TelemetryMessage message;
        message.name = channel;
        message.timestamp = bridge.first_message_time().value_or(1'000'000'000) +
                            static_cast<std::uint64_t>(seconds * 1e6 + 0.5);
        for (auto& [name, value] : fields) message.fields.push_back({std::move(name), value});
        bridge.get_channel(channel)->push(std::move(message));
    }

    Px4Bridge bridge;

private:
    bool started_ = false;
};

}  // namespace quorvel::adapters::px4::testing
