/*
 * Holds key events in a first-in, first-out queue; hold pushes out the oldest ones once more than
 * max_held are waiting.
 */
#include "ui/window/held_key_events.hpp"

namespace quorvel {

std::vector<HeldKeyEvents::Event> HeldKeyEvents::hold(const Event& event) {
    events_.push_back(event);
    std::vector<Event> overflow;
    while (events_.size() > max_held) {
        overflow.push_back(events_.front());
        events_.pop_front();
    }
    return overflow;
}

}  // namespace quorvel
