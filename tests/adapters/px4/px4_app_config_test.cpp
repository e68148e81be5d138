/*
 * Tests of parse_px4_args. Each case puts a program name before the given arguments, passes them
 * as argc/argv, and reads back the config along with the message the parser fills in. An empty
 * message means a run, the usage text means help, and an error is a single line that starts with
 * "quorvel-px4: " and names the first thing refused. The defaults are checked first, then a table
 * of command lines, then host and connect together with a port value that holds format characters.
 */
#include "adapters/px4/px4_app_config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::adapters::px4 {
namespace {

// The parsed config, plus the message that parse_px4_args writes through its out parameter.
struct Parsed {
    Px4AppConfig config;
    std::string message;
};

// args is taken by value so the program name can be inserted as argv[0]. The pointers in argv
// point into args' strings, which outlive the call that reads them. For example, {"--port", "1"}
// becomes argc 3.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quorvel-px4");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    Parsed out;
    out.config = parse_px4_args(static_cast<int>(argv.size()), argv.data(), out.message);
    return out;
}

TEST(Px4Args, DefaultsAndTheUsageText) {
    const Parsed p = parse({});
    EXPECT_TRUE(p.message.empty());
    EXPECT_EQ(p.config.ulog_path, "");
    EXPECT_EQ(p.config.host, "127.0.0.1");
    EXPECT_EQ(p.config.port, 14540);
    EXPECT_FALSE(p.config.connect);
    EXPECT_EQ(p.config.window_s, 30.0);
    EXPECT_EQ(p.config.figure.width, 1400u);
    EXPECT_EQ(p.config.figure.height, 800u);
    EXPECT_STREQ(adapter_version(), "0.2.0");

    // Seven lines, descriptions in one column after 22 characters.
    const std::string usage = kPx4Usage;
    // The exact size pins the whole usage text, so a wording change that alters its length fails
    // here even when the two line checks still pass.
    EXPECT_EQ(usage.size(), 349u);
    // rfind from position 0 can only match at the start, so this checks that the text begins with
    // the usage line.
    EXPECT_EQ(usage.rfind("Usage: quorvel-px4 [options]\n", 0), 0u);
    EXPECT_NE(usage.find("\n  --window-s SEC      Time window for real-time plot (default 30)\n"),
              std::string::npos);
}

// What each command line gives: the fields that matter and whether it is help, an error
// (then the one-line reason names what was refused) or a run.
TEST(Px4Args, CommandLineTable) {
    // Outcome chooses which check the message gets. The config fields are compared for every row,
    // so help and error rows also show what was parsed before the stop. For example, {"a.ulg",
    // "-x"} still sets ulog_path to "a.ulg".
    enum class Outcome { Run, Help, Error };
    struct Case {
        std::vector<std::string> args;
        Outcome outcome;
        std::string ulog_path;
        std::uint16_t port;
        double window_s;
        // Only Error rows set this, and it is matched as a substring of the message rather than as
        // the whole text.
        std::string refused = {};  // in the reason of an error
    };
    // Each row lists the args, the outcome, the expected ulog_path, port and window_s, and then,
    // for errors only, the refused text.
    const std::vector<Case> cases = {
        {{"--help"}, Outcome::Help, "", 14540, 30.0},
        {{"--connect", "-h"}, Outcome::Help, "", 14540, 30.0},
        {{"a.ulg", "--port", "x", "--help"}, Outcome::Help, "a.ulg", 14540, 30.0},  // help wins
        {{"--bogus", "--help"}, Outcome::Help, "", 14540, 30.0},
        {{"a.ulg", "--ulog", "b.ulg"}, Outcome::Run, "b.ulg", 14540, 30.0},
        {{"--ulog", "b.ulg", "a.ulg"}, Outcome::Run, "a.ulg", 14540, 30.0},
        {{"--ulog", "plain-name"}, Outcome::Run, "plain-name", 14540, 30.0},
        {{"--ulog", "-h"}, Outcome::Run, "-h", 14540, 30.0},  // a value is taken as it is
        {{"--port", "1"}, Outcome::Run, "", 1, 30.0},
        {{"--port", "65535"}, Outcome::Run, "", 65535, 30.0},
        {{"--window-s", "5.5"}, Outcome::Run, "", 14540, 5.5},
        // Options nobody knows, and arguments that are neither options nor logs.
        {{"--bogus"}, Outcome::Error, "", 14540, 30.0, "unknown option '--bogus'"},
        {{"a.ulg", "-x"}, Outcome::Error, "a.ulg", 14540, 30.0, "unknown option '-x'"},
        {{"x.txt"}, Outcome::Error, "", 14540, 30.0, "'x.txt'"},
        {{".ulg"}, Outcome::Error, "", 14540, 30.0, "'.ulg'"},  // needs more than the suffix
        {{"flight.ULG"}, Outcome::Error, "", 14540, 30.0, "'flight.ULG'"},  // the suffix is exact
        // A value-taking option without its value.
        {{"--ulog"}, Outcome::Error, "", 14540, 30.0, "--ulog needs a value"},
        {{"--host"}, Outcome::Error, "", 14540, 30.0, "--host needs a value"},
        {{"--port"}, Outcome::Error, "", 14540, 30.0, "--port needs a value"},
        {{"--connect", "--window-s"}, Outcome::Error, "", 14540, 30.0, "--window-s needs a value"},
        // The first thing refused is the one named.
        {{"--bogus", "--port"}, Outcome::Error, "", 14540, 30.0, "'--bogus'"},
        // Values that would wrap, read as 0 or run a live window of no length are refused.
        {{"--port", "70000"}, Outcome::Error, "", 14540, 30.0, "invalid --port '70000'"},
        {{"--port", "0"}, Outcome::Error, "", 14540, 30.0, "invalid --port '0'"},
        {{"--port", "abc"}, Outcome::Error, "", 14540, 30.0, "invalid --port 'abc'"},
        {{"--port", "-1"}, Outcome::Error, "", 14540, 30.0, "invalid --port '-1'"},
        {{"--port", "80x"}, Outcome::Error, "", 14540, 30.0, "invalid --port '80x'"},
        {{"--port", ""}, Outcome::Error, "", 14540, 30.0, "invalid --port ''"},
        {{"--window-s", "0"}, Outcome::Error, "", 14540, 30.0, "invalid --window-s '0'"},
        {{"--window-s", "-3"}, Outcome::Error, "", 14540, 30.0, "invalid --window-s '-3'"},
        {{"--window-s", "nan"}, Outcome::Error, "", 14540, 30.0, "invalid --window-s 'nan'"},
        {{"--window-s", "inf"}, Outcome::Error, "", 14540, 30.0, "invalid --window-s 'inf'"},
        {{"--window-s", "ten"}, Outcome::Error, "", 14540, 30.0, "invalid --window-s 'ten'"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += "[" + a + "]";
        // Each argument is bracketed so that a failure names the exact command line, with an empty
        // argument such as --port "" shown as [].
        SCOPED_TRACE(joined);
        const Parsed p = parse(c.args);
        switch (c.outcome) {
            case Outcome::Run: EXPECT_TRUE(p.message.empty()) << p.message; break;
            case Outcome::Help: EXPECT_EQ(p.message, kPx4Usage); break;
            case Outcome::Error:
                // Errors must start with the program prefix, contain the refused text, and fit on
                // one line.
                EXPECT_EQ(p.message.rfind("quorvel-px4: ", 0), 0u) << p.message;
                EXPECT_NE(p.message.find(c.refused), std::string::npos) << p.message;
                EXPECT_EQ(p.message.find('\n'), std::string::npos) << "one line";
                break;
        }
        // A refused value leaves its default in place; for example, --port 70000 keeps 14540 and
        // --window-s nan keeps 30.0.
        EXPECT_EQ(p.config.ulog_path, c.ulog_path);
        EXPECT_EQ(p.config.port, c.port);
        EXPECT_EQ(p.config.window_s, c.window_s);
    }
}

TEST(Px4Args, HostConnectAndTheErrorNamesTheValue) {
    const Parsed p = parse({"--host", "drone.local", "--connect", "--port", "14550"});
    EXPECT_TRUE(p.message.empty());
    EXPECT_EQ(p.config.host, "drone.local");
    EXPECT_TRUE(p.config.connect);
    EXPECT_EQ(p.config.port, 14550);

    // A port made of format characters must be quoted in the error exactly as given, and the error
    // must state the allowed range.
    const Parsed bad = parse({"--port", "%s%n"});
    EXPECT_NE(bad.message.find("'%s%n'"), std::string::npos) << bad.message;
    EXPECT_NE(bad.message.find("1 to 65535"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::adapters::px4
