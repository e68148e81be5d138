// quorvel-px4-action-run: random user actions against the real quorvel-px4 program.
//
//   quorvel-px4-action-run [--seed N] [--steps M] [--first K] [--only I,J,...]
//                          [--log FILE]... [--size WxH] [--skip ACTION,...] [--quiet]
//
// Prints the seed and every step before it runs, so a crash names the step it died in;
// any step replays alone or with others through --only (each step draws its choices from
// (seed, step) alone). --skip leaves actions out by name ("open log", "auto plot", ...) to
// look past a known fault; it changes which action a step draws. Without --log it opens the shared sample logs where present and the
// project's own sample flight. Exits 77 without a display, as the window tests skip.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/adapters/px4/action_run/action_run.hpp"

namespace {

namespace run_ns = quorvel::adapters::px4::action_run;

constexpr const char* kUsage =
    "usage: quorvel-px4-action-run [--seed N] [--steps M] [--first K] [--only I,J,...] "
    "[--log FILE]... [--size WxH] [--skip ACTION,...] [--quiet]";

bool parse_number(const char* text, std::uint64_t& out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return *end == '\0';
}

bool parse_list(const std::string& text, std::vector<std::uint64_t>& out) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::uint64_t value = 0;
        if (!parse_number(item.c_str(), value)) return false;
        out.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !out.empty();
}

// The shared real logs where present, and the sample flight written by make-sample-ulog.
std::vector<std::string> default_logs(std::string& folder) {
    std::vector<std::string> logs;
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> shared;
    for (const auto& entry : fs::directory_iterator(fs::path(QUORVEL_TESTDATA_DIR) / "ulog", error))
        if (entry.path().extension() == ".ulg") shared.push_back(entry.path().string());
    std::sort(shared.begin(), shared.end());
    logs.insert(logs.end(), shared.begin(), shared.end());

    std::string pattern = (fs::temp_directory_path() / "px4-action-logs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
        folder = pattern;
        const std::string sample = folder + "/sample.ulg";
        const std::string command = std::string("\"") + QUORVEL_MAKE_SAMPLE_ULOG + "\" \"" + sample + "\" >/dev/null";
        if (std::system(command.c_str()) == 0 && fs::exists(sample)) logs.push_back(sample);
    }
    return logs;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 1;
    std::uint64_t steps = 200;
    std::uint64_t first = 0;
    std::vector<std::uint64_t> only;
    std::vector<std::string> logs;
    bool quiet = false;
    std::set<std::string> skipped;
    unsigned width = 1280;
    unsigned height = 800;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (arg == "--seed") {
            ok = parse_number(value, seed), ++i;
        } else if (arg == "--steps") {
            ok = parse_number(value, steps), ++i;
        } else if (arg == "--first") {
            ok = parse_number(value, first), ++i;
        } else if (arg == "--only") {
            ok = value != nullptr && parse_list(value, only), ++i;
        } else if (arg == "--log") {
            ok = value != nullptr, ++i;
            if (ok) logs.push_back(value);
        } else if (arg == "--size") {
            ok = value != nullptr && std::sscanf(value, "%ux%u", &width, &height) == 2 && width > 0 && height > 0, ++i;
        } else if (arg == "--skip") {
            ok = value != nullptr, ++i;
            for (std::size_t start = 0; ok;) {
                const std::string text = value;
                const std::size_t comma = text.find(',', start);
                skipped.insert(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
    }
    if (only.empty())
        for (std::uint64_t s = first; s < first + steps; ++s) only.push_back(s);

    std::string log_folder;
    if (logs.empty()) logs = default_logs(log_folder);

    int status = 0;
    {
        run_ns::ActionRun run({logs, width, height});
        run.skipped_actions = skipped;
        std::printf("seed %llu, %zu steps, %zu logs\n", static_cast<unsigned long long>(seed),
                    only.size(), logs.size());
        for (std::size_t i = 0; i < logs.size(); ++i) std::printf("log %zu: %s\n", i, logs[i].c_str());
        std::fflush(stdout);
        const auto began = std::chrono::steady_clock::now();  // reported only
        if (!run.start()) {
            std::printf("SKIP: no window (no display or no Vulkan surface); run under xvfb-run\n");
            status = 77;
        } else {
            if (!quiet) {
                run.on_action = [](const std::string& done) {
                    std::printf("%s\n", done.c_str());
                    std::fflush(stdout);
                };
            }
            for (const std::uint64_t step : only) {
                if (!quiet) {
                    std::printf("step %llu: ", static_cast<unsigned long long>(step));
                    std::fflush(stdout);
                }
                run.random_step(seed, step);
                if (!quiet && !run.running()) std::printf("  (the program ended)\n");
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            std::printf("user-action run: ok (seed %llu, %zu steps, %llu frames, %.0f s)\n",
                        static_cast<unsigned long long>(seed), only.size(),
                        static_cast<unsigned long long>(run.frame_count()), seconds);
        }
    }
    if (!log_folder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(log_folder, error);
    }
    return status;
}
