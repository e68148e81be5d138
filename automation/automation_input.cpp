// Automation methods that act like the user: execute_command, mouse and key input, text_input.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/app.hpp"
#include "app/session_runtime.hpp"
#include "automation/automation_methods.hpp"
#include "automation/input_events.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::automation {
namespace {

// GLFW's ranges: mouse buttons 0 to 7, modifier bits up to Num Lock, key codes up to
// GLFW_KEY_LAST (-1 is GLFW_KEY_UNKNOWN).
constexpr std::int64_t max_button = 7;
constexpr std::int64_t max_modifiers = 0x3F;
constexpr std::int64_t min_key = -1;
constexpr std::int64_t max_key = 348;

// Synthesised events go straight to the window's input handler, as the window's own mouse
// and key callbacks hand them over once ImGui has let them pass; the next frames draw what
// they changed.
Outcome deliver(const Call& call, const std::vector<InputEvent>& events) {
    InputHandler& input = call.ui->input_handler;
    for (const InputEvent& e : events) {
        switch (e.kind) {
        case InputEvent::Kind::Move:
            input.on_mouse_move(e.x, e.y);
            break;
        case InputEvent::Kind::Button:
            input.on_mouse_button(e.code, e.action, e.mods, e.x, e.y);
            break;
        case InputEvent::Kind::Scroll:
            input.on_scroll(e.dx, e.dy, e.x, e.y);
            break;
        case InputEvent::Kind::Key:
            input.on_key(e.code, e.action, e.mods);
            break;
        }
    }
    if (SessionRuntime* session = call.app.session()) session->redraw_tracker.request_redraw("automation");
    return success("{}");
}

struct PointerEvent {
    double x = 0.0;
    double y = 0.0;
    std::int64_t button = 0;
    std::int64_t modifiers = 0;
};

// Reads x, y (or the names given), button and modifiers; empty on success.
std::string read_pointer(const Params& params, PointerEvent& event, const char* x_key = "x",
                         const char* y_key = "y") {
    std::string error = params.finite(x_key, 0.0, -max_coordinate, max_coordinate, event.x);
    if (error.empty()) error = params.finite(y_key, 0.0, -max_coordinate, max_coordinate, event.y);
    if (error.empty()) error = params.whole("button", 0.0, 0, max_button, event.button);
    if (error.empty()) error = params.whole("modifiers", 0.0, 0, max_modifiers, event.modifiers);
    return error;
}

// A file a command asked for, which its reply waits for.
struct AskedFile {
    bool png = false;  // else SVG
    std::string path;
};

}  // namespace

Outcome execute_command(const Call& call) {
    const std::string id = call.params.string("command_id");
    if (id.empty()) return failure("Missing command_id");
    if (call.ui == nullptr) return failure(no_ui);
    const std::size_t svg_asked_before = call.ui->svg_exports.size();
    const std::uint64_t svg_since = call.app.svg_writes_finished();
    const std::uint64_t png_asked_before = call.ui->png_exports_asked;
    const std::uint64_t png_since = call.app.png_writes_finished();
    std::optional<CommandResult> ran;
    try {
        ran = call.ui->cmd_registry.run(id);
    } catch (const std::exception& e) {
        return failure("Command failed: " + id + ": " + e.what());
    } catch (...) {
        return failure("Command failed: " + id);
    }
    if (!ran) return failure("Command not found or disabled: " + id);
    if (!ran->ok()) return failure("Command failed: " + id + ": " + ran->error);
    OrderedJson result;
    result["executed"] = id;
    std::vector<AskedFile> files;
    for (std::size_t i = svg_asked_before; i < call.ui->svg_exports.size(); ++i)
        files.push_back({false, call.ui->svg_exports[i].path});
    // A headless run writes its PNG files at shutdown: nothing to wait for before then.
    if (call.ui->png_exports_asked != png_asked_before && call.app.window_manager() != nullptr)
        files.push_back({true, call.ui->last_png_export});
    if (files.empty()) return success(dump(result));
    // The files it asked for are written after the frame: answered once they are.
    Outcome outcome;
    outcome.after_frame = [&app = call.app, svg_since, png_since, files, id,
                           done = dump(result)](bool last) -> std::optional<Outcome> {
        for (const AskedFile& file : files) {
            const char* kind = file.png ? "PNG" : "SVG";
            const std::optional<ExportWrite> write =
                file.png ? app.png_write_after(png_since, file.path)
                         : app.svg_write_after(svg_since, file.path);
            if (!write) {
                if (last)
                    return failure("Command failed: " + id + ": " + kind + " not written: " + file.path);
                return std::nullopt;
            }
            if (!write->error.empty())
                return failure("Command failed: " + id + ": " + kind + " not saved: " + file.path +
                               " (" + write->reason + ")");
        }
        return success(done);
    };
    return outcome;
}

Outcome mouse_move(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    PointerEvent at;
    if (std::string error = read_pointer(call.params, at); !error.empty()) return failure(error);
    return deliver(call, move_events(at.x, at.y));
}

Outcome mouse_click(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    PointerEvent at;
    if (std::string error = read_pointer(call.params, at); !error.empty()) return failure(error);
    return deliver(call, click_events(at.x, at.y, static_cast<int>(at.button),
                                      static_cast<int>(at.modifiers), 1));
}

Outcome double_click(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    PointerEvent at;
    if (std::string error = read_pointer(call.params, at); !error.empty()) return failure(error);
    return deliver(call, click_events(at.x, at.y, static_cast<int>(at.button),
                                      static_cast<int>(at.modifiers), 2));
}

Outcome mouse_drag(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    PointerEvent from;
    PointerEvent to;
    std::int64_t steps = 10;
    std::string error = read_pointer(call.params, from, "x1", "y1");
    if (error.empty()) error = read_pointer(call.params, to, "x2", "y2");
    if (error.empty()) error = call.params.clamped("steps", 10.0, 2, max_drag_steps, steps);
    if (!error.empty()) return failure(error);
    // The button and modifiers of the press are those given with the start.
    return deliver(call, drag_events(from.x, from.y, to.x, to.y, static_cast<int>(from.button),
                                     static_cast<int>(from.modifiers), static_cast<int>(steps)));
}

Outcome scroll(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    PointerEvent at;
    double dx = 0.0;
    double dy = 1.0;
    std::string error = read_pointer(call.params, at);
    if (error.empty()) error = call.params.finite("dx", 0.0, -max_coordinate, max_coordinate, dx);
    if (error.empty()) error = call.params.finite("dy", 1.0, -max_coordinate, max_coordinate, dy);
    if (!error.empty()) return failure(error);
    return deliver(call, scroll_events(at.x, at.y, dx, dy));
}

Outcome key_press(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    std::int64_t key = 0;
    std::int64_t modifiers = 0;
    std::string error = call.params.whole("key", 0.0, min_key, max_key, key);
    if (error.empty()) error = call.params.whole("modifiers", 0.0, 0, max_modifiers, modifiers);
    if (!error.empty()) return failure(error);
    return deliver(call, key_events(static_cast<int>(key), static_cast<int>(modifiers)));
}

Outcome text_input(const Call& call) {
    const std::string text = call.params.string("text");
    if (text.empty()) return failure("Missing text");
    if (ImGui::GetCurrentContext() == nullptr) return failure("No ImGui context");
    // The text arrives decoded from JSON as UTF-8; each character becomes one input code.
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    OrderedJson result;
    result["chars"] = text.size();
    return success(dump(result));
}

}  // namespace quorvel::automation
