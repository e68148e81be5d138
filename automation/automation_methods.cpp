// AutomationServer: poll and the dispatch of the 22 methods.
#include <string_view>

#include "app/app.hpp"
#include "app/session_runtime.hpp"
#include "automation/automation_methods.hpp"
#include "automation/automation_server.hpp"

namespace quorvel {
namespace {

using automation::Call;
using automation::Outcome;

struct MethodEntry {
    std::string_view name;
    Outcome (*run)(const Call&);
};

Outcome ping(const Call&) { return automation::success("{\"pong\":true}"); }

constexpr MethodEntry methods[] = {
    {"ping", ping},
    {"get_state", automation::get_state},
    {"list_commands", automation::list_commands},
    {"execute_command", automation::execute_command},
    {"mouse_move", automation::mouse_move},
    {"mouse_click", automation::mouse_click},
    {"mouse_drag", automation::mouse_drag},
    {"scroll", automation::scroll},
    {"key_press", automation::key_press},
    {"create_figure", automation::create_figure},
    {"switch_figure", automation::switch_figure},
    {"add_series", automation::add_series},
    {"capture_screenshot", automation::capture_screenshot},
    {"capture_window", automation::capture_window},
    {"resize_window", automation::resize_window},
    {"get_screenshot_base64", automation::get_screenshot_base64},
    {"text_input", automation::text_input},
    {"double_click", automation::double_click},
    {"get_figure_info", automation::get_figure_info},
    {"get_window_size", automation::get_window_size},
    // pump_frames and wait_frames are armed and answered by the queue pass.
};

}  // namespace

void AutomationServer::poll(App& app, WindowUIContext* ui) {
    const bool pumping = run_due_requests([&](const AutomationRequest& request) {
        AutomationRequest copy = request;
        execute(copy, app, ui);
        return copy.result;
    });
    // A frame pump must really draw the frames it counts.
    if (pumping && app.session() != nullptr)
        app.session()->redraw_tracker.request_redraw("automation");
}

void AutomationServer::execute(AutomationRequest& request, App& app, WindowUIContext* ui) {
    const automation::Params params(request.params);
    for (const MethodEntry& entry : methods) {
        if (entry.name != request.method) continue;
        Outcome outcome;
        try {
            outcome = entry.run(Call{app, ui, params});
        } catch (const std::exception& e) {
            outcome = automation::failure(std::string("Internal error: ") + e.what());
        } catch (...) {
            outcome = automation::failure("Internal error");
        }
        request.result = outcome.ok ? json_ok(request.id, outcome.text)
                                    : json_error(request.id, outcome.text);
        return;
    }
    request.result = json_error(request.id, "Unknown method: " + request.method);
}

}  // namespace quorvel
