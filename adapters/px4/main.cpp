#include <cstdio>
#include <cstring>

#include "core/log_sinks.hpp"
#include "core/logger.hpp"

// quorvel-px4: for now a demonstration of the pieces that exist.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: quorvel-px4\n");
            return 0;
        }
    }
    std::printf("quorvel-px4 0.1.0\n");
    quorvel::setup_dual_logging(quorvel::LogLevel::Info, quorvel::LogLevel::Trace);
    QUORVEL_LOG_INFO("app", "quorvel-px4 started with {} argument(s)", argc - 1);
    return 0;
}
