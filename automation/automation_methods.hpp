#pragma once

// The automation methods, one function each, run by AutomationServer::execute on the main
// thread. Internal to automation/.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "automation/automation_params.hpp"

namespace quorvel {
class App;
struct WindowUIContext;
}  // namespace quorvel

namespace quorvel::automation {

// Limits of what a request may ask for; numbers outside are refused with an error reply
// (counts of frames and drag steps are clamped instead).
inline constexpr std::int64_t max_side = 8192;             // figure and window sizes, pixels
inline constexpr std::int64_t max_points = 10'000'000;     // generated points of add_series
inline constexpr std::int64_t max_bins = 100'000;          // histogram bins
inline constexpr std::int64_t max_drag_steps = 1000;       // mouse_drag moves
inline constexpr double max_coordinate = 1e6;              // cursor positions and scroll offsets

struct Call {
    App& app;
    WindowUIContext* ui;
    const Params& params;
};

// A method's answer: the result JSON text, or the error message. A method that must see
// the coming frame (a picture of the window, a new window size) leaves `after_frame` to make
// the answer then: it is asked after every step that drew the window, and gives nothing
// while what it reports is not there yet. Asked with `last` set (no frame it could answer
// after came in time), it must answer.
struct Outcome;
using AfterFrame = std::function<std::optional<Outcome>(bool last)>;
struct Outcome {
    bool ok = true;
    std::string text;
    AfterFrame after_frame;
};
inline Outcome success(std::string json) { return {true, std::move(json), {}}; }
inline Outcome failure(std::string message) { return {false, std::move(message), {}}; }

inline constexpr const char* no_ui = "No UI context";

// Queries: automation_queries.cpp.
Outcome get_state(const Call& call);
Outcome list_commands(const Call& call);
Outcome get_figure_info(const Call& call);

// Commands and input: automation_input.cpp.
Outcome execute_command(const Call& call);
Outcome mouse_move(const Call& call);
Outcome mouse_click(const Call& call);
Outcome double_click(const Call& call);
Outcome mouse_drag(const Call& call);
Outcome scroll(const Call& call);
Outcome key_press(const Call& call);
Outcome text_input(const Call& call);

// Figures and series: automation_figures.cpp.
Outcome create_figure(const Call& call);
Outcome switch_figure(const Call& call);
Outcome add_series(const Call& call);

// Window size and pictures: automation_capture.cpp.
Outcome capture_screenshot(const Call& call);
Outcome capture_window(const Call& call);
Outcome get_screenshot_base64(const Call& call);
Outcome resize_window(const Call& call);
Outcome get_window_size(const Call& call);

// Standard Base64 (RFC 4648) with "=" padding.
std::string base64_encode(const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::automation
