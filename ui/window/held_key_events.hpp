#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace quorvel {

// Key and character events of a window that came in behind a click no frame had shown yet,
// in the order they came. The click may open a text field (a Data Editor cell) or close one,
// and the keys belong where it leaves the keyboard, as they would had a frame come between:
// each waits until the frames have shown the mouse input recorded before it, then is routed
// as it came (its own modifier bits and all). Plain value type; main thread only.
class HeldKeyEvents {
public:
    struct Event {
        bool character = false;  // a typed character, else a key going down, up or repeating
        int key = 0;
        int scancode = 0;
        int action = 0;
        int mods = 0;
        unsigned int codepoint = 0;
        std::uint64_t after = 0;  // the mouse input mark it waits for
    };

    // More than this waiting (a window that draws no frames) and the oldest go at once: none
    // is ever dropped, and none waits without bound.
    static constexpr std::size_t max_held = 256;

    bool empty() const { return events_.empty(); }
    // The mark the oldest waits for; empty when none waits. The clicks that came after it
    // wait for it in turn, so that each key lands before the click typed after it.
    std::optional<std::uint64_t> oldest_mark() const {
        if (events_.empty()) return std::nullopt;
        return events_.front().after;
    }
    // Holds `event`; returns the oldest ones that must go now to keep within max_held.
    std::vector<Event> hold(const Event& event);
    // Takes out, oldest first, the events whose marks `shown` says the frames have shown;
    // a later one never goes before an earlier one.
    template <typename Shown>
    std::vector<Event> take_shown(Shown&& shown) {
        std::vector<Event> ready;
        while (!events_.empty() && shown(events_.front().after)) {
            ready.push_back(events_.front());
            events_.pop_front();
        }
        return ready;
    }

private:
    std::deque<Event> events_;
};

}  // namespace quorvel
