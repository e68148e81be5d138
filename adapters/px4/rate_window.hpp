#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvel::adapters::px4 {

// Counts events and turns them into a rate once a window of at least one second has
// passed; between windows the last rate stands.
class RateWindow {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateWindow(Clock::time_point start) : start_(start) {}

    void add(std::uint64_t events) { count_ += events; }

    // When a second or more has passed since the window began: the events per second of
    // that window, and a new window begins at `now`. Otherwise nothing.
    std::optional<double> close_if_due(Clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - start_).count();
        if (seconds < 1.0) return std::nullopt;
        const double rate = static_cast<double>(count_) / seconds;
        start_ = now;
        count_ = 0;
        return rate;
    }

private:
    Clock::time_point start_;
    std::uint64_t count_ = 0;
};

}  // namespace quorvel::adapters::px4
