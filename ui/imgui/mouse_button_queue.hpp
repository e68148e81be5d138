#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>

namespace quorvel {

// Mouse button changes as they came, handed to the interface one per frame and button.
//
// Dear ImGui 1.86 reads each button as held or not when a frame starts. Two clicks within
// one frame, or in two frames with no frame between them that saw the button up, would read
// as one press and a double-click would be lost. The queue keeps every change and each frame
// takes at most one per button, so every press and every release has a frame of its own.
// Double and triple clicks are counted from the times and places of the presses themselves:
// on a slow machine the frames that show two quick presses can be further apart than the
// double-click time. Keys typed between two changes are seen in order with them: a change
// recorded after key input waits for a frame after the one that sees that input, so a click
// never lands in the frame that types the value before it. A frame shows the mouse where
// the change it shows happened, not where the pointer has gone since. Plain value type; main
// thread only.
class MouseButtonQueue {
public:
    static constexpr int button_count = 5;

    // What a frame sees of the buttons.
    struct FrameButtons {
        std::array<bool, button_count> down{};
        // The press this frame shows: 1 a click, 2 the second of a double-click, 3 a triple
        // click and so on; 0 when the frame shows no press.
        std::array<int, button_count> clicks{};
        // Where the mouse was at the change this frame shows, or at the last change shown
        // while later ones wait; empty when this frame shows no change and none waits (the
        // pointer is where it is now).
        std::optional<std::array<float, 2>> at;
    };

    // Presses no further apart than this, in seconds and pixels, count as one more click.
    void set_double_click(double max_seconds, float max_distance) {
        double_click_seconds_ = max_seconds;
        double_click_distance_ = max_distance;
    }

    // A press or release of `button` at `time` (seconds, any steady origin) at window point
    // (x, y). Buttons out of range are ignored.
    void record(int button, bool pressed, double time, float x, float y);
    // Key input (a key event or a typed character) that came when mark() read `mark` is
    // handed to the interface now, for the next frame to see: the changes recorded after it
    // wait for the frame after that one.
    void key_input(std::uint64_t mark);
    // Key input that came when mark() read `mark` waits to be handed over (behind the click
    // before it); the changes recorded after it wait with it. Empty: none waits.
    void keys_waiting(std::optional<std::uint64_t> mark) { keys_waiting_ = mark; }
    // The state for the frame about to start, taking at most one change per button, and none
    // recorded after key input this frame sees or that still waits.
    FrameButtons next_frame();
    // Changes recorded that no frame has taken yet: another frame should follow.
    bool pending() const;
    // A mark of what has been recorded so far (the count of changes), and whether frames
    // have taken every change recorded before `mark` was read. Input that must come after
    // a click (keys typed right after it) waits for its mark to be shown.
    std::uint64_t mark() const { return recorded_; }
    bool shown(std::uint64_t mark) const;

private:
    struct Change {
        bool pressed = false;
        int clicks = 0;
        std::uint64_t serial = 0;  // 1 for the first change recorded
        std::array<float, 2> at{};
    };
    struct Press {
        int clicks = 0;  // 0: none yet
        double time = 0.0;
        float x = 0.0f;
        float y = 0.0f;
    };

    std::array<std::deque<Change>, button_count> changes_;
    std::array<bool, button_count> down_{};
    std::array<Press, button_count> last_press_{};
    std::uint64_t recorded_ = 0;
    static constexpr std::uint64_t no_keys = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t keys_for_frame_ = no_keys;  // the earliest mark of the next frame's key input
    std::optional<std::uint64_t> keys_waiting_;
    std::optional<std::array<float, 2>> last_at_;  // of the last change shown
    double double_click_seconds_ = 0.30;
    float double_click_distance_ = 6.0f;
};

}  // namespace quorvel
