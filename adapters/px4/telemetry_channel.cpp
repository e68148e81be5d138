/*
 * Keeps a mutex-guarded ring of telemetry messages. push appends until the vector holds capacity
 * messages, then overwrites at head_ % capacity, and snapshot and latest read the ring under the
 * same lock.
 */
#include "adapters/px4/telemetry_channel.hpp"

#include <utility>

namespace quorvel::adapters::px4 {

TelemetryChannel::TelemetryChannel(std::string channel_name, std::size_t ring_capacity)
    : name(std::move(channel_name)), capacity(ring_capacity == 0 ? 1 : ring_capacity) {}

void TelemetryChannel::push(TelemetryMessage message) {
    std::lock_guard lock(mutex_);
    if (ring_.size() < capacity) {
        ring_.push_back(std::move(message));
        head_ = ring_.size();
    } else {
        ring_[head_ % capacity] = std::move(message);
        ++head_;
    }
}

std::vector<TelemetryMessage> TelemetryChannel::snapshot() const {
    std::lock_guard lock(mutex_);
    if (ring_.size() < capacity) return ring_;
    std::vector<TelemetryMessage> out;
    out.reserve(capacity);
    // With capacity 3 and five pushes, head_ is 5, so slot 2 is the oldest and the copy runs slots
    // 2, 0, 1.
    const std::size_t oldest = head_ % capacity;
    out.insert(out.end(), ring_.begin() + static_cast<std::ptrdiff_t>(oldest), ring_.end());
    out.insert(out.end(), ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(oldest));
    return out;
}

TelemetryMessage TelemetryChannel::latest() const {
    std::lock_guard lock(mutex_);
    if (ring_.empty()) return {};
    if (ring_.size() < capacity) return ring_.back();
    return ring_[(head_ - 1) % capacity];
}

}  // namespace quorvel::adapters::px4
