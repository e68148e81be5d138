#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

// One queued automation request (from a socket client or from inside the process) with
// its reply once the main thread has carried it out.
struct AutomationRequest {
    std::uint64_t id = 0;        // handed out by the server; 0 until assigned
    std::string method;
    std::string params;          // JSON text of the parameter object; "{}" when none
    std::int32_t client_fd = -1; // the requesting connection; -1 inside the process
    bool done = false;           // the reply is stored
    std::string result;          // the whole reply object, without the line end
    std::int32_t frames_remaining = 0;  // countdown of wait_frames and pump_frames
    bool held = false;           // carried out; the reply waits for the frame that shows it
};

}  // namespace quorvel
