/*
 * Buffers every button change per button and numbers each one with a running serial. next_frame
 * releases at most one change per button, and only changes whose serial is no later than the
 * earliest key-input mark. Click counts are decided in record from the press times and positions,
 * so how frames are spaced does not affect them.
 */
#include "ui/imgui/mouse_button_queue.hpp"

#include <cmath>

namespace quorvel {

void MouseButtonQueue::record(int button, bool pressed, double time, float x, float y) {
    if (button < 0 || button >= button_count) return;
    Change change{pressed, 0, ++recorded_, {x, y}};
    if (pressed) {
        Press& last = last_press_[button];
        // A repeat needs an earlier press, a non-negative gap no longer than the double-click
        // time, and a distance no greater than the limit. Presses at 1.00 s, 1.25 s and 1.50 s
        // within 6 px count 1, 2 and 3. Releases leave the count alone.
        const bool repeated = last.clicks > 0 && time - last.time >= 0.0 &&
                              time - last.time <= double_click_seconds_ &&
                              std::hypot(x - last.x, y - last.y) <= double_click_distance_;
        change.clicks = repeated ? last.clicks + 1 : 1;
        last = Press{change.clicks, time, x, y};
    }
    changes_[button].push_back(change);
}

void MouseButtonQueue::key_input(std::uint64_t mark) {
    // Keeps the earliest mark, so the frame stops at the first key input that came in.
    if (mark < keys_for_frame_) keys_for_frame_ = mark;
}

MouseButtonQueue::FrameButtons MouseButtonQueue::next_frame() {
    std::uint64_t last = keys_for_frame_;
    // With no key input and nothing waiting, last stays at the maximum value and every queued
    // change is eligible.
    if (keys_waiting_ && *keys_waiting_ < last) last = *keys_waiting_;
    keys_for_frame_ = no_keys;  // this frame sees it
    FrameButtons frame;
    std::uint64_t latest = 0;
    for (int b = 0; b < button_count; ++b) {
        std::deque<Change>& changes = changes_[b];
        while (!changes.empty() && changes.front().serial <= last) {
            const Change change = changes.front();
            changes.pop_front();
            // A change that matches the current state is dropped and the next one is tried in the
            // same frame.
            if (change.pressed == down_[b]) continue;  // no change (a release never pressed)
            down_[b] = change.pressed;
            frame.clicks[b] = change.pressed ? change.clicks : 0;
            if (change.serial > latest) {
                latest = change.serial;
                last_at_ = change.at;
            }
            // Stops after one real change, so a quick press and release of one button show in two
            // frames.
            break;
        }
        frame.down[b] = down_[b];
    }
    // The position is kept while changes still wait, so the pointer stays where the shown change
    // happened.
    if (latest != 0 || pending()) frame.at = last_at_;
    return frame;
}

bool MouseButtonQueue::pending() const {
    for (const auto& changes : changes_)
        if (!changes.empty()) return true;
    return false;
}

bool MouseButtonQueue::shown(std::uint64_t mark) const {
    // Each button's changes are taken in the order they came.
    for (const auto& changes : changes_)
        if (!changes.empty() && changes.front().serial <= mark) return false;
    return true;
}

}  // namespace quorvel
