#pragma once

// Checks JSON texts with Python's json module, run as a separate program.

#include <filesystem>
#include <string>

#include "render/process_support.hpp"

namespace quorvel::test {

// The Debian interpreter when installed, else whatever python3 the PATH holds; empty when
// there is none.
inline std::string python3_program() {
    if (std::filesystem::exists("/usr/bin/python3")) return "/usr/bin/python3";
    return program_on_path("python3") ? "python3" : "";
}

// Runs `script` with the JSON text parsed into `d` and the remaining arguments in `args`;
// the result's output holds Python's complaint when parsing or an assertion fails.
inline ProcessResult check_json(const std::string& python, const std::string& json,
                                const std::string& script,
                                const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{python, "-c",
                                  "import json, sys\nd = json.loads(sys.argv[1])\nargs = sys.argv[2:]\n" +
                                      script,
                                  json};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
}

}  // namespace quorvel::test

#define QUORVEL_REQUIRE_PYTHON(var)                                        \
    const std::string var = ::quorvel::test::python3_program();            \
    if (var.empty()) GTEST_SKIP() << "python3 is not installed"
