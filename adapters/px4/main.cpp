// quorvel-px4: a desktop viewer of PX4 flight logs and live MAVLink telemetry.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "adapters/px4/px4_app_config.hpp"
#include "adapters/px4/px4_program.hpp"

namespace {

// The running shell's quit flag, for the signal handler; null outside the run.
std::atomic<bool>* g_quit = nullptr;
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void request_quit(int) {
    if (g_quit != nullptr) g_quit->store(true);
}

}  // namespace

int main(int argc, char** argv) {
    namespace px4 = quorvel::adapters::px4;

    std::string message;
    const px4::Px4AppConfig config = px4::parse_px4_args(argc, argv, message);
    if (!message.empty()) {
        if (message.rfind("Usage:", 0) == 0) {
            std::fputs(message.c_str(), stdout);
            std::fputs("\n", stdout);
            return 0;
        }
        // A value that cannot be used: say which, show the usage.
        std::fprintf(stderr, "%s\n\n", message.c_str());
        std::fputs(px4::kPx4Usage, stderr);
        return 2;
    }

    std::printf("quorvel-px4 %s\n", px4::adapter_version());
    std::fflush(stdout);

    px4::Px4Program program(config);
    g_quit = &program.shell.quit_requested;
    std::signal(SIGINT, request_quit);
    std::signal(SIGTERM, request_quit);

    if (!program.start()) {
        std::fputs("quorvel-px4: cannot open a window (no display, or no Vulkan surface on it); "
                   "quorvel-px4 needs a display\n",
                   stderr);
        g_quit = nullptr;
        return 1;
    }

    std::printf("quorvel-px4: ready.  Ctrl+C to exit.\n");
    std::fflush(stdout);
    while (!program.shell.quit_requested.load()) {
        if (program.step().done) break;
    }

    std::printf("quorvel-px4: shutting down.\n");
    std::fflush(stdout);
    program.stop();
    g_quit = nullptr;
    return 0;
}
