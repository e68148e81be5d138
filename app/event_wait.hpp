#pragma once

#include <optional>

#include "app/frame_clock.hpp"
#include "app/frame_scheduler.hpp"

namespace quorvel {

// How the end of a tick takes OS events: poll when more frames are wanted at once,
// otherwise sleep in the event wait for `timeout_s`.
struct EventWait {
    bool poll = false;
    double timeout_s = 0.0;
};

inline constexpr double max_event_wait_s = 0.1;

// Pure: a pending frame polls; an armed animation deadline (event-driven mode only) waits
// the time left to it, at most 0.1 s and 0 once passed; anything else waits 0.1 s.
EventWait event_wait_for(bool frame_wanted, FrameScheduler::Mode mode,
                         const std::optional<FrameClock::TimePoint>& deadline,
                         FrameClock::TimePoint now);

}  // namespace quorvel
