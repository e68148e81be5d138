/*
 * Chooses how a tick waits for OS events. A wanted frame polls, and only event-driven mode with a
 * deadline shortens the wait. For example, 0.03 s left waits 0.03 s, and a deadline already passed
 * waits 0.
 */
#include "app/event_wait.hpp"

#include <algorithm>
#include <chrono>

namespace quorvel {

EventWait event_wait_for(bool frame_wanted, FrameScheduler::Mode mode,
                         const std::optional<FrameClock::TimePoint>& deadline,
                         FrameClock::TimePoint now) {
    if (frame_wanted) return {true, 0.0};
    if (mode != FrameScheduler::Mode::EventDriven || !deadline) return {false, max_event_wait_s};
    const double left = std::chrono::duration<double>(*deadline - now).count();
    return {false, std::clamp(left, 0.0, max_event_wait_s)};
}

}  // namespace quorvel
