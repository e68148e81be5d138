#include <cstdio>
#include <cstring>
#include <string>

#include "adapters/px4/ulog_reader.hpp"
#include "core/log_sinks.hpp"
#include "core/logger.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: quorvel-px4 [options]\n"
    "  --ulog FILE         Open ULog file on launch\n"
    "  --help              Show this help\n";

bool ends_with_ulg(const std::string& text) {
    return text.size() > 4 && text.compare(text.size() - 4, 4, ".ulg") == 0;
}

// Until the viewer exists: a short summary of the log on standard output.
void print_summary(const quorvel::adapters::px4::ULogReader& reader) {
    const auto& meta = reader.metadata();
    std::printf("%s: ULog version %u, %zu topics\n", meta.path.c_str(), unsigned{meta.version},
                reader.topic_count());
    for (const auto& [key, series] : reader.all_data()) {
        std::printf("  %-40s %8zu samples\n", key.c_str(), series.samples.size());
    }
    std::printf("parameters: %zu (%zu changed in flight)\n", reader.parameters().size(),
                reader.changed_parameters().size());
    std::printf("logged messages: %zu\n", reader.log_messages().size());
    std::printf("time span: %.3f s to %.3f s (%.3f s)\n", meta.start_time * 1e-6,
                meta.end_time * 1e-6, meta.duration * 1e-6);
}

}  // namespace

int main(int argc, char** argv) {
    std::string ulog_path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::printf("%s\n", kUsage);
            return 0;
        }
        if (arg == "--ulog" && i + 1 < argc) {
            ulog_path = argv[++i];
        } else if (ends_with_ulg(arg)) {
            ulog_path = arg;
        }
    }
    std::printf("quorvel-px4 0.1.0\n");
    quorvel::setup_dual_logging(quorvel::LogLevel::Info, quorvel::LogLevel::Trace);
    QUORVEL_LOG_INFO("app", "quorvel-px4 started with {} argument(s)", argc - 1);

    if (!ulog_path.empty()) {
        quorvel::adapters::px4::ULogReader reader;
        if (!reader.open(ulog_path)) {
            std::fprintf(stderr, "quorvel-px4: failed to open ULog: %s\n", reader.last_error().c_str());
            return 1;
        }
        print_summary(reader);
    }
    return 0;
}
