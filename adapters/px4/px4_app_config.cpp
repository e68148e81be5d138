/*
 * Turns the command line of quorvel-px4 into a Px4AppConfig, checking each option's value with two
 * small local readers. Arguments are read left to right; a bad one is noted and reading goes on,
 * so whatever was refused keeps its default and only the first refusal is reported, while a help
 * flag ends the reading at once.
 */
#include "adapters/px4/px4_app_config.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace quorvel::adapters::px4 {

const char* const kPx4Usage =
    "Usage: quorvel-px4 [options]\n"
    "  --ulog FILE         Open ULog file on launch\n"
    "  --host HOST         MAVLink UDP host (default 127.0.0.1)\n"
    "  --port PORT         MAVLink UDP port (default 14540)\n"
    "  --connect           Auto-connect to MAVLink on launch\n"
    "  --window-s SEC      Time window for real-time plot (default 30)\n"
    "  --help              Show this help\n";

namespace {

bool is_log_path(std::string_view arg) {
    // Needs at least one character before the suffix, and the match is case-sensitive: "a.ulg"
    // counts, while ".ulg" alone and "LOG.ULG" do not.
    return arg.size() > 4 && arg.substr(arg.size() - 4) == ".ulg";
}

// A whole decimal number from 1 to 65535; anything else (signs, spaces, text, a port that
// would wrap) is refused rather than turned into a port nobody sends to.
bool read_port(std::string_view text, std::uint16_t& port) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars into an unsigned takes no sign and reports an error for a number too large for
    // it, and the `end` test catches trailing text, so "14540x" and "-1" fail; 0 and 70000 fail
    // the range test.
    if (ec != std::errc{} || end != text.data() + text.size() || value < 1 || value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

// A positive, finite number of seconds, the whole text being the number.
bool read_window(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // When strtod stops short, `end` lies before the last character, so "30s" fails while "1e3"
    // gives 1000. NaN fails `value > 0.0` and "inf" fails isfinite.
    if (end != begin + text.size() || !std::isfinite(value) || !(value > 0.0)) return false;
    seconds = value;
    return true;
}

}  // namespace

Px4AppConfig parse_px4_args(int argc, const char* const* argv, std::string& message) {
    Px4AppConfig config;
    message.clear();
    std::string error;  // the first thing refused
    const auto refuse = [&error](std::string reason) {
        if (error.empty()) error = "quorvel-px4: " + std::move(reason);
    };
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty argument, which the last branch refuses.
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        if (arg == "-h" || arg == "--help") {
            // Help wins over any error found before it: the message becomes the usage text alone
            // and later arguments are not read.
            message = kPx4Usage;
            return config;
        }
        if (arg == "--connect") {
            config.connect = true;
            continue;
        }
        if (arg == "--ulog" || arg == "--host" || arg == "--port" || arg == "--window-s") {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                refuse(std::string(arg) + " needs a value");
                continue;
            }
            // The next argument is taken as the value whatever it looks like, so "--host
            // --connect" sets the host to "--connect".
            const std::string value = argv[++i];
            if (arg == "--ulog") {
                config.ulog_path = value;
            } else if (arg == "--host") {
                config.host = value;
            } else if (arg == "--port") {
                if (!read_port(value, config.port)) {
                    refuse("invalid --port '" + value + "': expected a number from 1 to 65535");
                }
            } else if (!read_window(value, config.window_s)) {
                refuse("invalid --window-s '" + value + "': expected a positive number of seconds");
            }
            continue;
        }
        if (is_log_path(arg)) {
            config.ulog_path = std::string(arg);
        } else if (!arg.empty() && arg.front() == '-') {
            refuse("unknown option '" + std::string(arg) + "'");
        } else {
            refuse("unexpected argument '" + std::string(arg) + "': a log file name ends in .ulg");
        }
    }
    message = error;
    return config;
}

const char* adapter_version() { return "0.2.0"; }

}  // namespace quorvel::adapters::px4
