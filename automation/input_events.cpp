/*
 * Builds the ordered event lists that the automation input methods replay, from two helpers that
 * each make one move or one button event. A click is press and release pairs, a drag is a move, a
 * press, interpolated moves and a release, and a key stroke is a press plus a copy of it set to
 * release.
 */
#include "automation/input_events.hpp"

namespace quorvel::automation {
namespace {

// Relies on InputEvent's default kind being Move, so only the position is set.
InputEvent move(double x, double y) {
    InputEvent e;
    e.x = x;
    e.y = y;
    return e;
}

InputEvent button(int code, int action, int mods, double x, double y) {
    InputEvent e;
    e.kind = InputEvent::Kind::Button;
    e.code = code;
    e.action = action;
    e.mods = mods;
    e.x = x;
    e.y = y;
    return e;
}

}  // namespace

std::vector<InputEvent> move_events(double x, double y) { return {move(x, y)}; }

std::vector<InputEvent> click_events(double x, double y, int code, int mods, int clicks) {
    std::vector<InputEvent> events;
    for (int i = 0; i < clicks; ++i) {
        events.push_back(button(code, action_press, mods, x, y));
        events.push_back(button(code, action_release, mods, x, y));
    }
    return events;
}

std::vector<InputEvent> drag_events(double x1, double y1, double x2, double y2, int code,
                                    int mods, int steps) {
    // Fewer than two steps are raised to two, so a drag always has at least one move between press
    // and release.
    if (steps < 2) steps = 2;
    std::vector<InputEvent> events;
    events.reserve(static_cast<std::size_t>(steps) + 3);
    events.push_back(move(x1, y1));
    events.push_back(button(code, action_press, mods, x1, y1));
    // Starting at i = 1 skips the press point, and i = steps lands exactly on (x2, y2); steps 4
    // from x 0 to 8 moves to 2, 4, 6 and 8.
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i);
        events.push_back(move(x1 + (x2 - x1) * t / steps, y1 + (y2 - y1) * t / steps));
    }
    events.push_back(button(code, action_release, mods, x2, y2));
    return events;
}

std::vector<InputEvent> scroll_events(double x, double y, double dx, double dy) {
    InputEvent e;
    e.kind = InputEvent::Kind::Scroll;
    e.x = x;
    e.y = y;
    e.dx = dx;
    e.dy = dy;
    return {e};
}

std::vector<InputEvent> key_events(int key, int mods) {
    InputEvent press;
    press.kind = InputEvent::Kind::Key;
    press.code = key;
    press.action = action_press;
    press.mods = mods;
    InputEvent release = press;
    release.action = action_release;
    return {press, release};
}

}  // namespace quorvel::automation
