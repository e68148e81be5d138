#include "ui/imgui/mouse_button_queue.hpp"

#include <cmath>

namespace quorvel {

void MouseButtonQueue::record(int button, bool pressed, double time, float x, float y) {
    if (button < 0 || button >= button_count) return;
    Change change{pressed, 0, ++recorded_};
    if (pressed) {
        Press& last = last_press_[button];
        const bool repeated = last.clicks > 0 && time - last.time >= 0.0 &&
                              time - last.time <= double_click_seconds_ &&
                              std::hypot(x - last.x, y - last.y) <= double_click_distance_;
        change.clicks = repeated ? last.clicks + 1 : 1;
        last = Press{change.clicks, time, x, y};
    }
    changes_[button].push_back(change);
}

MouseButtonQueue::FrameButtons MouseButtonQueue::next_frame() {
    FrameButtons frame;
    for (int b = 0; b < button_count; ++b) {
        std::deque<Change>& changes = changes_[b];
        while (!changes.empty()) {
            const Change change = changes.front();
            changes.pop_front();
            if (change.pressed == down_[b]) continue;  // no change (a release never pressed)
            down_[b] = change.pressed;
            frame.clicks[b] = change.pressed ? change.clicks : 0;
            break;
        }
        frame.down[b] = down_[b];
    }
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
