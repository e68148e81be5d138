#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "adapters/px4/rate_window.hpp"
#include "adapters/px4/telemetry_channel.hpp"
#include "adapters/px4/telemetry_message.hpp"

namespace quorvel::adapters::px4 {

enum class BridgeState : std::int32_t {
    Disconnected = 0,
    Connecting = 1,
    Connected = 2,
    Receiving = 3,
    ShuttingDown = 4,
    Stopped = 5,
};

// "Disconnected" .. "Stopped"; "Unknown" for any other value.
const char* bridge_state_name(BridgeState state);

// Receives MAVLink telemetry on a UDP port and files every decoded message in the channel
// of its name. The socket is bound to every local IPv4 address on the port, as ground
// stations do: telemetry arrives from the network. One receive thread per connection
// fills the channels; any thread may read state, counters and channel copies.
//
// Frames of every message of the MAVLink common set are checked against their checksum
// (with the message's CRC_EXTRA); a frame that fails, or that the protocol has dropped
// (unknown incompatibility flags, a cut signature), is counted, never filed. Frames of ids
// outside that set cannot be checked: they are counted and make no channel, so the
// channels the network can create are bounded by the common set.
//
// Lock order: the bridge mutex, then a channel's mutex; the receive thread never holds both.
// The rate lock is taken alone.
class Px4Bridge {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::uint16_t kDefaultPort = 14540;

    Px4Bridge();
    ~Px4Bridge();
    Px4Bridge(const Px4Bridge&) = delete;
    Px4Bridge& operator=(const Px4Bridge&) = delete;

    // Stores host (shown only) and port. Fails unless disconnected or stopped.
    bool init(const std::string& host, std::uint16_t port);
    // Binds the port and starts the receive thread. Fails unless disconnected or stopped;
    // a success clears the error of an earlier attempt.
    bool start();
    // Stops and joins the receive thread and closes the socket; channels and the message
    // count are kept, the rate returns to 0.
    void shutdown();
    // The time source of the rate and of the silence measure (the steady clock by default);
    // tests step one by hand. Set it while no receive thread runs.
    void set_clock(Clock clock);

    std::vector<std::string> channel_names() const;  // ascending
    std::vector<TelemetryMessage> channel_snapshot(const std::string& name) const;
    std::optional<TelemetryMessage> channel_latest(const std::string& name) const;
    // The channel of that name, created empty when missing; valid as long as the bridge.
    TelemetryChannel* get_channel(const std::string& name);

    BridgeState state() const { return state_.load(std::memory_order_acquire); }
    std::uint64_t total_messages() const { return total_messages_.load(std::memory_order_acquire); }
    // Messages per second over the rate window ending now; 0 while not connected.
    double message_rate() const;
    // While receiving: seconds since the last message arrived, or since the connection
    // began when none has. Nothing in the other states.
    std::optional<double> silence_seconds() const;
    // When the current connection's first message arrived (microseconds of the steady
    // clock, as messages are stamped); until it has one, the previous connection's; nothing
    // before any connection received a message. Live plots count their seconds from it.
    std::optional<std::uint64_t> first_message_time() const;
    // The stamp of the newest message any channel holds (on the clock of the messages);
    // nothing while every channel is empty. Live plots end their window there, so a
    // channel that went quiet does not hold the time axis back.
    std::optional<std::uint64_t> newest_message_time() const;
    // Frames dropped as damaged (see check_mavlink_frame), since construction.
    std::uint64_t bad_frames() const { return bad_frames_.load(std::memory_order_acquire); }
    // Frames of ids outside the common message set, since construction.
    std::uint64_t unknown_frames() const { return unknown_frames_.load(std::memory_order_acquire); }
    const std::string& last_error() const { return last_error_; }
    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }

    // Decodes the frame at the start of `data` (see decode_mavlink_frame).
    static bool decode_mavlink_message(const std::uint8_t* data, std::size_t size,
                                       TelemetryMessage& out);

private:
    void set_state(BridgeState state) { state_.store(state, std::memory_order_release); }
    void receive_thread_func();
    void close_socket();

    std::string host_ = "127.0.0.1";
    std::uint16_t port_ = kDefaultPort;
    int socket_fd_ = -1;
    std::thread receive_thread_;
    std::atomic<BridgeState> state_{BridgeState::Disconnected};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<TelemetryChannel>> channels_;
    std::atomic<std::uint64_t> total_messages_{0};
    std::atomic<std::uint64_t> bad_frames_{0};
    std::atomic<std::uint64_t> unknown_frames_{0};
    Clock clock_;
    mutable std::mutex rate_mutex_;  // guards the three below
    RateWindow rate_;
    std::chrono::steady_clock::time_point last_arrival_{};
    std::optional<std::uint64_t> first_message_time_;
    std::string last_error_;
};

}  // namespace quorvel::adapters::px4
