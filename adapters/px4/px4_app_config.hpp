#pragma once

#include <cstdint>
#include <string>

#include "core/types.hpp"

namespace quorvel::adapters::px4 {

// The options of quorvel-px4, copied into the application shell.
struct Px4AppConfig {
    std::string ulog_path;           // --ulog FILE, or a bare argument ending in ".ulg"
    std::string host = "127.0.0.1";  // --host HOST: given to the bridge and shown
    std::uint16_t port = 14540;      // --port PORT, 1 .. 65535
    bool connect = false;            // --connect: start the bridge at once
    double window_s = 30.0;          // --window-s SEC: live time window, positive and finite
    FigureConfig figure{1400, 800};  // the one figure of the program
};

// The usage text, seven lines each ending in a line feed.
extern const char* const kPx4Usage;

// Reads the command line. `message` stays empty for a run; it holds the usage text (which
// starts with "Usage:") when help was asked for anywhere, or one line saying what was refused
// first (an unknown option, an option without its value, a port outside 1 .. 65535, a window
// that is not a positive number, an argument that is neither an option nor a ".ulg" file),
// after which the program prints it with the usage and ends with status 2. The last --ulog
// or bare ".ulg" argument wins.
Px4AppConfig parse_px4_args(int argc, const char* const* argv, std::string& message);

// "0.2.0".
const char* adapter_version();

}  // namespace quorvel::adapters::px4
