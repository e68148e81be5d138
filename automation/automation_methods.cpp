// AutomationServer: poll and the dispatch of the 22 methods.
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/session_runtime.hpp"
#include "automation/automation_methods.hpp"
#include "automation/automation_server.hpp"

namespace quorvel {
namespace {

using automation::Call;
using automation::Outcome;

// When a method's answer is given: at once, or after the frame that follows, for a method
// that changes what the window shows. A script that switches a figure and then reads the
// window finds the change made and drawn, even in an idle window that draws only on demand.
enum class Answer { Now, AfterFrame };

struct MethodEntry {
    std::string_view name;
    Outcome (*run)(const Call&);
    Answer answer = Answer::Now;
};

Outcome ping(const Call&) { return automation::success("{\"pong\":true}"); }

constexpr const char* no_frame_error =
    "No frame was drawn: the window shows nothing (minimised, or its frames cannot be presented)";

constexpr MethodEntry methods[] = {
    {"ping", ping},
    {"get_state", automation::get_state},
    {"list_commands", automation::list_commands},
    {"execute_command", automation::execute_command, Answer::AfterFrame},
    {"mouse_move", automation::mouse_move, Answer::AfterFrame},
    {"mouse_click", automation::mouse_click, Answer::AfterFrame},
    {"mouse_drag", automation::mouse_drag, Answer::AfterFrame},
    {"scroll", automation::scroll, Answer::AfterFrame},
    {"key_press", automation::key_press, Answer::AfterFrame},
    {"create_figure", automation::create_figure, Answer::AfterFrame},
    {"switch_figure", automation::switch_figure, Answer::AfterFrame},
    {"add_series", automation::add_series, Answer::AfterFrame},
    {"capture_screenshot", automation::capture_screenshot},
    {"capture_window", automation::capture_window},
    {"resize_window", automation::resize_window},
    {"get_screenshot_base64", automation::get_screenshot_base64},
    {"text_input", automation::text_input, Answer::AfterFrame},
    {"double_click", automation::double_click, Answer::AfterFrame},
    {"get_figure_info", automation::get_figure_info},
    {"get_window_size", automation::get_window_size},
    // pump_frames and wait_frames are armed and answered by the queue pass.
};

Outcome guarded(const std::function<Outcome()>& run) {
    try {
        return run();
    } catch (const std::exception& e) {
        return automation::failure(std::string("Internal error: ") + e.what());
    } catch (...) {
        return automation::failure("Internal error");
    }
}

std::string reply_of(std::uint64_t id, const Outcome& outcome) {
    return outcome.ok ? AutomationServer::json_ok(id, outcome.text)
                      : AutomationServer::json_error(id, outcome.text);
}

}  // namespace

void AutomationServer::poll(App& app, WindowUIContext* ui) {
    const bool pumping =
        run_due_requests([&](const AutomationRequest& request) -> std::optional<std::string> {
            AutomationRequest copy = request;
            if (LaterReply later = execute(copy, app, ui)) {
                held_.push_back(HeldReply{copy.id, std::move(later), std::chrono::steady_clock::now()});
                return std::nullopt;
            }
            return copy.result;
        });
    // A frame pump must really draw the frames it counts, and a held reply waits for a
    // frame that shows its change.
    if ((pumping || !held_.empty()) && app.session() != nullptr)
        app.session()->redraw_tracker.request_redraw("automation");
}

void AutomationServer::after_frame(bool drew) {
    // Taken out first: a reply may not add to the list it is read from.
    std::vector<HeldReply> held = std::move(held_);
    held_.clear();
    const auto now = std::chrono::steady_clock::now();
    for (HeldReply& entry : held) {
        ++entry.steps;
        // Both bounds must pass, so that neither a fast loop nor a slow machine gives up on
        // a window that is drawing.
        const bool last = entry.steps >= held_reply_steps && now - entry.since >= held_reply_wait;
        std::optional<std::string> reply;
        try {
            if (drew) {
                entry.drawn = true;
                reply = entry.reply(false);
            }
            if (!reply && last) {
                reply = entry.drawn ? entry.reply(true)
                                    : json_error(entry.id, no_frame_error);
            }
        } catch (const std::exception& e) {
            reply = json_error(entry.id, std::string("Internal error: ") + e.what());
        } catch (...) {
            reply = json_error(entry.id, "Internal error");
        }
        if (!reply) {
            held_.push_back(std::move(entry));
            continue;
        }
        answer(entry.id, std::move(*reply));
    }
}

AutomationServer::LaterReply AutomationServer::execute(AutomationRequest& request, App& app,
                                                      WindowUIContext* ui) {
    const automation::Params params(request.params);
    for (const MethodEntry& entry : methods) {
        if (entry.name != request.method) continue;
        Outcome outcome = guarded([&] { return entry.run(Call{app, ui, params}); });
        const std::uint64_t id = request.id;
        if (outcome.after_frame) {
            return [id, later = std::move(outcome.after_frame)](bool last) -> std::optional<std::string> {
                std::optional<Outcome> made;
                const Outcome ran = guarded([&] {
                    made = later(last);
                    return Outcome{};
                });
                if (!ran.ok) return reply_of(id, ran);
                if (!made && last) made = automation::failure(no_frame_error);
                if (!made) return std::nullopt;
                return reply_of(id, *made);
            };
        }
        // A refused request changed nothing: its answer needs no frame.
        if (entry.answer == Answer::AfterFrame && outcome.ok)
            return [reply = reply_of(id, outcome)](bool) { return reply; };
        request.result = reply_of(id, outcome);
        return {};
    }
    request.result = json_error(request.id, "Unknown method: " + request.method);
    return {};
}

}  // namespace quorvel
