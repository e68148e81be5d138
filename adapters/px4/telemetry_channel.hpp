#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/px4/telemetry_message.hpp"

namespace quorvel::adapters::px4 {

// The latest messages of one name: a ring that keeps the newest `capacity` messages and
// overwrites the oldest in place. One thread may push while others copy out.
class TelemetryChannel {
public:
    static constexpr std::size_t kDefaultCapacity = 1000;

    explicit TelemetryChannel(std::string channel_name, std::size_t capacity = kDefaultCapacity);

    void push(TelemetryMessage message);

    // Copies of the held messages, oldest first.
    std::vector<TelemetryMessage> snapshot() const;

    // A copy of the newest message, or a default-constructed one (empty name) when empty.
    TelemetryMessage latest() const;

    const std::string name;
    const std::size_t capacity;

private:
    mutable std::mutex mutex_;
    std::vector<TelemetryMessage> ring_;
    std::size_t head_ = 0;  // writes so far; the next slot to overwrite is head_ % capacity
};

}  // namespace quorvel::adapters::px4
