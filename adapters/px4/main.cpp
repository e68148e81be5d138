// quorvel-px4: a desktop viewer of PX4 flight logs and live MAVLink telemetry.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "adapters/px4/px4_app_config.hpp"
#include "adapters/px4/px4_program.hpp"
#include "core/logger.hpp"

namespace {

// Set by SIGINT and SIGTERM at any moment of the run, also before the shell exists: the
// signal's number.
std::atomic<int> g_quit_signal{0};
// The running shell's quit flag, also set by the handler; null outside the run.
std::atomic<std::atomic<bool>*> g_quit{nullptr};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

extern "C" void request_quit(int signal_number) {
    g_quit_signal.store(signal_number);
    if (std::atomic<bool>* quit = g_quit.load()) quit->store(true);
}

// The handler cannot log: the exit it asked for is logged once the run sees it.
void log_signal_exit() {
    const int signal_number = g_quit_signal.load();
    if (signal_number == 0) return;
    QUORVEL_LOG_INFO("main_loop", "Exit asked for by {}", signal_number == SIGINT ? "SIGINT" : "SIGTERM");
}

int shut_down_on_signal() {
    log_signal_exit();
    std::printf("quorvel-px4: shutting down.\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    namespace px4 = quorvel::adapters::px4;
    // First of all, so that a quit asked for during the start (a large log opening, say)
    // is never lost.
    std::signal(SIGINT, request_quit);
    std::signal(SIGTERM, request_quit);

    std::string message;
    const px4::Px4AppConfig config = px4::parse_px4_args(argc, argv, message);
    if (!message.empty()) {
        if (message.rfind("Usage:", 0) == 0) {
            std::fputs(message.c_str(), stdout);
            std::fputs("\n", stdout);
            return 0;
        }
        // Something refused: say what, show the usage.
        std::fprintf(stderr, "%s\n\n", message.c_str());
        std::fputs(px4::kPx4Usage, stderr);
        return 2;
    }

    std::printf("quorvel-px4 %s\n", px4::adapter_version());
    std::fflush(stdout);

    if (g_quit_signal.load() != 0) return shut_down_on_signal();
    px4::Px4Program program(config);
    g_quit.store(&program.shell.quit_requested);
    if (g_quit_signal.load() != 0) program.shell.quit_requested.store(true);

    if (!program.start()) {
        g_quit.store(nullptr);
        if (program.shell.quit_requested.load()) return shut_down_on_signal();
        std::fputs("quorvel-px4: cannot open a window (no display, or no Vulkan surface on it); "
                   "quorvel-px4 needs a display\n",
                   stderr);
        return 1;
    }

    std::printf("quorvel-px4: ready.  Ctrl+C to exit.\n");
    std::fflush(stdout);
    while (!program.shell.quit_requested.load()) {
        if (program.step().done) break;
    }
    log_signal_exit();

    std::printf("quorvel-px4: shutting down.\n");
    std::fflush(stdout);
    program.stop();
    g_quit.store(nullptr);
    return 0;
}
