#pragma once

#include <chrono>

namespace quorvel {

// Where the frame scheduler reads the time and sleeps. The steady clock serves the
// application; tests substitute a clock they move by hand.
class FrameClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~FrameClock() = default;
    virtual TimePoint now() = 0;
    virtual void sleep_for(std::chrono::nanoseconds duration) = 0;

    // The process's steady clock and thread sleep.
    static FrameClock& steady();
};

}  // namespace quorvel
