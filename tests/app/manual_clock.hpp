#pragma once

#include <chrono>
#include <vector>

#include "app/frame_clock.hpp"

namespace quorvel::test {

// A frame clock that moves only when told to. Sleeps are recorded, not taken, so a
// saturated sleep cannot push the time past what a time point holds.
class ManualClock final : public FrameClock {
public:
    TimePoint now() override { return time; }
    void sleep_for(std::chrono::nanoseconds duration) override { sleeps.push_back(duration); }

    void advance(std::chrono::nanoseconds duration) { time += duration; }

    TimePoint time{};
    std::vector<std::chrono::nanoseconds> sleeps;
};

}  // namespace quorvel::test
