// AutomationServer: the main-thread pass over the queue, shared by poll and tests.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_params.hpp"
#include "automation/automation_server.hpp"

namespace quorvel {
namespace {

constexpr std::int64_t max_frames = 600;

bool counts_frames(const std::string& method) {
    return method == "wait_frames" || method == "pump_frames";
}

}  // namespace

bool AutomationServer::run_due_requests(const Executor& run) {
    std::vector<AutomationRequest> due;
    bool pumping = false;
    {
        // Counting down, arming and copying happen under one lock, so a request that arrives
        // meanwhile is either armed and copied in this pass or waits for the next one: a frame
        // wait is never answered at once.
        std::lock_guard lock(request_mutex_);
        bool answered = false;
        for (AutomationRequest& r : pending_) {
            if (r.done || r.frames_remaining <= 0) continue;
            if (--r.frames_remaining == 0) {
                r.done = true;  // the reply was written when it was armed
                answered = true;
            } else if (r.method == "pump_frames") {
                pumping = true;
            }
        }
        for (AutomationRequest& r : pending_) {
            if (r.done || r.held || r.frames_remaining > 0) continue;
            if (!counts_frames(r.method)) {
                due.push_back(r);
                continue;
            }
            std::int64_t count = 1;
            const std::string error =
                automation::Params(r.params).clamped("count", 1.0, 1, max_frames, count);
            if (!error.empty()) {
                r.result = json_error(r.id, error);
                r.done = true;
                answered = true;
                continue;
            }
            r.frames_remaining = static_cast<std::int32_t>(count);
            if (r.method == "pump_frames") {
                r.result = json_ok(r.id, "{\"pumped\":" + std::to_string(count) + "}");
                pumping = true;
            } else {
                r.result = json_ok(r.id, "{\"waited\":true}");
            }
        }
        if (answered) reply_ready_.notify_all();
    }

    for (AutomationRequest& request : due) {
        std::optional<std::string> reply;
        try {
            reply = run(request);
        } catch (const std::exception& e) {
            reply = json_error(request.id, std::string("Internal error: ") + e.what());
        } catch (...) {
            reply = json_error(request.id, "Internal error");
        }
        std::lock_guard lock(request_mutex_);
        // Gone when its waiter gave up meanwhile: the reply is dropped.
        for (AutomationRequest& r : pending_) {
            if (r.id != request.id || r.done) continue;
            if (!reply) {
                r.held = true;
                break;
            }
            r.result = std::move(*reply);
            r.done = true;
            reply_ready_.notify_all();
            break;
        }
    }
    return pumping;
}

void AutomationServer::answer(std::uint64_t id, std::string reply) {
    std::lock_guard lock(request_mutex_);
    for (AutomationRequest& r : pending_) {
        if (r.id != id || r.done) continue;
        r.result = std::move(reply);
        r.done = true;
        r.held = false;
        reply_ready_.notify_all();
        return;
    }
}

}  // namespace quorvel
