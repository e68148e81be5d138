/*
 * Implements the UDP side of the bridge: start opens and binds a datagram socket with a receive
 * time-out and launches a thread that decodes each datagram, files the messages in per-name
 * channels and feeds the counters and rate window. State runs Disconnected, Connecting, Connected,
 * Receiving and, through shutdown, ShuttingDown and Stopped, after which init and start may begin
 * again. The bridge mutex guards the channel map; the rate mutex guards the rate window, arrival
 * time and origin.
 */
#include "adapters/px4/px4_bridge.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "adapters/px4/mavlink_frame.hpp"

namespace quorvel::adapters::px4 {
namespace {

// recv on a datagram socket drops whatever part of a longer datagram does not fit.
constexpr std::size_t kReceiveBufferSize = 2048;
// 100 ms: after shutdown sets the stop flag, the join waits about this long at most for a blocked
// recv to return.
constexpr suseconds_t kReceiveTimeoutUs = 100'000;

}  // namespace

const char* bridge_state_name(BridgeState state) {
    switch (state) {
        case BridgeState::Disconnected: return "Disconnected";
        case BridgeState::Connecting: return "Connecting";
        case BridgeState::Connected: return "Connected";
        case BridgeState::Receiving: return "Receiving";
        case BridgeState::ShuttingDown: return "ShuttingDown";
        case BridgeState::Stopped: return "Stopped";
    }
    return "Unknown";
}

Px4Bridge::Px4Bridge() : clock_([] { return std::chrono::steady_clock::now(); }) {}

Px4Bridge::~Px4Bridge() { shutdown(); }

bool Px4Bridge::init(const std::string& host, std::uint16_t port) {
    const BridgeState current = state();
    if (current != BridgeState::Disconnected && current != BridgeState::Stopped) {
        last_error_ = "Px4Bridge: already initialised";
        return false;
    }
    host_ = host;
    port_ = port;
    set_state(BridgeState::Disconnected);
    return true;
}

bool Px4Bridge::start() {
    const BridgeState current = state();
    if (current != BridgeState::Disconnected && current != BridgeState::Stopped) {
        last_error_ = std::string("Px4Bridge: cannot start from state ") + bridge_state_name(current);
        return false;
    }
    set_state(BridgeState::Connecting);

    socket_fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_fd_ < 0) {
        socket_fd_ = -1;
        last_error_ = "Px4Bridge: socket creation failed";
        set_state(BridgeState::Disconnected);
        return false;
    }

    // The time-out bounds how long the thread takes to notice the stop flag.
    timeval timeout{};
    timeout.tv_sec = 0;
    timeout.tv_usec = kReceiveTimeoutUs;
    ::setsockopt(socket_fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port_);
    if (::bind(socket_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        const std::string port = std::to_string(port_);
        last_error_ = "Px4Bridge: bind failed on port " + port + " (0.0.0.0:" + port + "): " + std::strerror(error);
        close_socket();
        set_state(BridgeState::Disconnected);
        return false;
    }

    {
        // The silence of a new connection is counted from now.
        std::lock_guard lock(rate_mutex_);
        rate_.reset();
        last_arrival_ = clock_();
    }
    last_error_.clear();  // an earlier failure no longer describes the link
    set_state(BridgeState::Connected);
    // Cleared before the thread starts, since a flag left true by an earlier shutdown would end
    // the new thread at once; Connected is set first so the thread can move it to Receiving.
    stop_.store(false, std::memory_order_release);
    try {
        receive_thread_ = std::thread(&Px4Bridge::receive_thread_func, this);
    } catch (const std::system_error&) {
        last_error_ = "Px4Bridge: receive thread could not be started";
        close_socket();
        set_state(BridgeState::Disconnected);
        return false;
    }
    return true;
}

void Px4Bridge::shutdown() {
    const BridgeState current = state();
    // There is nothing to stop in these states, so repeated calls and the destructor's call after
    // an explicit one do nothing.
    if (current == BridgeState::Disconnected || current == BridgeState::Stopped) return;
    // Set before the thread is told to stop, so a thread that has not yet run finds no Connected
    // state to turn into Receiving.
    set_state(BridgeState::ShuttingDown);
    stop_.store(true, std::memory_order_release);
    if (receive_thread_.joinable()) receive_thread_.join();
    // Closed only after the join, so recv never runs on a closed descriptor.
    close_socket();
    {
        std::lock_guard lock(rate_mutex_);
        rate_.reset();
    }
    set_state(BridgeState::Stopped);
}

void Px4Bridge::set_clock(Clock clock) { clock_ = std::move(clock); }

double Px4Bridge::message_rate() const {
    const BridgeState current = state();
    if (current != BridgeState::Connected && current != BridgeState::Receiving) return 0.0;
    std::lock_guard lock(rate_mutex_);
    return rate_.rate(clock_());
}

std::optional<double> Px4Bridge::silence_seconds() const {
    if (state() != BridgeState::Receiving) return std::nullopt;
    std::lock_guard lock(rate_mutex_);
    // For example, a start at t, the last decoded datagram at t+2 s and a call at t+5 s give 3.0.
    return std::chrono::duration<double>(clock_() - last_arrival_).count();
}

void Px4Bridge::close_socket() {
    if (socket_fd_ >= 0) ::close(socket_fd_);
    socket_fd_ = -1;
}

std::optional<std::uint64_t> Px4Bridge::first_message_time() const {
    std::lock_guard lock(rate_mutex_);
    // Neither start nor shutdown resets it; only the next connection's first message replaces it.
    return first_message_time_;
}

std::optional<std::uint64_t> Px4Bridge::newest_message_time() const {
    std::lock_guard lock(mutex_);
    std::optional<std::uint64_t> newest;
    for (const auto& entry : channels_) {
        // A channel with no message yet returns one with an empty name; such channels are passed
        // over, and on equal stamps the first found is kept.
        const TelemetryMessage latest = entry.second->latest();
        if (!latest.name.empty() && (!newest || latest.timestamp > *newest)) newest = latest.timestamp;
    }
    return newest;
}

std::vector<std::string> Px4Bridge::channel_names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    names.reserve(channels_.size());
    for (const auto& entry : channels_) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<TelemetryMessage> Px4Bridge::channel_snapshot(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto found = channels_.find(name);
    // An unknown name gives an empty copy and, unlike get_channel, creates no channel.
    if (found == channels_.end()) return {};
    return found->second->snapshot();
}

std::optional<TelemetryMessage> Px4Bridge::channel_latest(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto found = channels_.find(name);
    if (found == channels_.end()) return std::nullopt;
    TelemetryMessage newest = found->second->latest();
    if (newest.name.empty()) return std::nullopt;
    return newest;
}

TelemetryChannel* Px4Bridge::get_channel(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto& slot = channels_[name];
    // operator[] inserts an empty slot for a new name, filled here; the channel lives in its own
    // allocation, so its address survives rehashing of the map.
    if (!slot) slot = std::make_unique<TelemetryChannel>(name);
    return slot.get();
}

bool Px4Bridge::decode_mavlink_message(const std::uint8_t* data, std::size_t size,
                                       TelemetryMessage& out) {
    return decode_mavlink_frame(data, size, out);
}

void Px4Bridge::receive_thread_func() {
    // A shutdown that came before this thread ran keeps its state.
    BridgeState expected = BridgeState::Connected;
    // Fails, leaving the state alone, when shutdown has already set ShuttingDown.
    state_.compare_exchange_strong(expected, BridgeState::Receiving, std::memory_order_acq_rel);

    std::array<std::uint8_t, kReceiveBufferSize> buffer;
    // Local to the thread, so each start takes the origin from its own first message.
    bool origin_taken = false;  // one thread per connection: its first message is the origin
    while (!stop_.load(std::memory_order_acquire)) {
        const ssize_t received = ::recv(socket_fd_, buffer.data(), buffer.size(), 0);
        if (received <= 0) {
            // Time-outs and interruptions are routine. Any other error is transient for a
            // bound datagram socket; pause briefly so that a repeating one cannot spin.
            if (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            continue;
        }

        std::uint64_t decoded = 0;
        std::uint64_t bad = 0;
        std::uint64_t unknown = 0;
        scan_mavlink_datagram(
            buffer.data(), static_cast<std::size_t>(received),
            [&](TelemetryMessage&& message) {
                if (!origin_taken) {
                    // Before the push, so that no copy of a channel holds the message
                    // without its origin.
                    std::lock_guard lock(rate_mutex_);
                    first_message_time_ = message.timestamp;
                    origin_taken = true;
                }
                // get_channel takes and drops the bridge mutex before push takes the channel's, so
                // the two are never held together.
                get_channel(message.name)->push(std::move(message));
                ++decoded;
            },
            [&] { ++bad; }, [&] { ++unknown; });
        total_messages_.fetch_add(decoded, std::memory_order_acq_rel);
        bad_frames_.fetch_add(bad, std::memory_order_acq_rel);
        unknown_frames_.fetch_add(unknown, std::memory_order_acq_rel);
        // Only datagrams that yield a message move last_arrival_, so damaged or unknown frames do
        // not end a silence.
        if (decoded > 0) {
            std::lock_guard lock(rate_mutex_);
            const auto now = clock_();
            rate_.add(now, decoded);
            last_arrival_ = now;
        }
    }
}

}  // namespace quorvel::adapters::px4
