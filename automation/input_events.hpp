#pragma once

// The mouse and key events that the automation input methods synthesise, in the order a
// window's input handler receives them. Internal to automation/.

#include <cstdint>
#include <vector>

namespace quorvel::automation {

inline constexpr int action_release = 0;  // GLFW_RELEASE
inline constexpr int action_press = 1;    // GLFW_PRESS

struct InputEvent {
    enum class Kind { Move, Button, Scroll, Key };
    Kind kind = Kind::Move;
    double x = 0.0;  // cursor position (Move, Button, Scroll)
    double y = 0.0;
    int code = 0;    // mouse button or key code
    int action = 0;  // press or release
    int mods = 0;
    double dx = 0.0;  // scroll offsets
    double dy = 0.0;

    bool operator==(const InputEvent&) const = default;
};

std::vector<InputEvent> move_events(double x, double y);
// `clicks` presses and releases at (x, y): 1 for a click, 2 for a double click.
std::vector<InputEvent> click_events(double x, double y, int button, int mods, int clicks);
// A move to the start, a press, `steps` moves that end on (x2, y2), a release there.
std::vector<InputEvent> drag_events(double x1, double y1, double x2, double y2, int button,
                                    int mods, int steps);
std::vector<InputEvent> scroll_events(double x, double y, double dx, double dy);
std::vector<InputEvent> key_events(int key, int mods);

}  // namespace quorvel::automation
