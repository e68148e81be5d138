#pragma once

#include <functional>
#include <memory>

namespace quorvel {

class FrameClock;
class VulkanBackend;

// Replaceable steps of App construction, for programs and tests that need another back
// end or their own log sinks. An empty hook takes the default.
struct AppHooks {
    // Makes the back end that the App then initialises; the default is a plain
    // VulkanBackend. A null result counts as a back end that failed to start.
    std::function<std::unique_ptr<VulkanBackend>()> make_backend;
    // Installs the log sinks; the default logs to the console at INFO and to the log
    // file at TRACE.
    std::function<void()> setup_logging;
    // The clock the frame driver reads and sleeps on; null takes the steady clock. Must
    // outlive the App. Runs that must not depend on machine speed move one by hand.
    FrameClock* frame_clock = nullptr;
};

}  // namespace quorvel
