#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace quorvel::test {

// Puts the process's C locale into a locale whose decimal point is ",", as a
// host program of the library might. The locale is compiled on the spot with glibc's
// localedef into a temporary folder, so no language pack is needed; `ready()` is false when
// that cannot be done, and the destructor restores the "C" locale.
class CommaLocale {
public:
    CommaLocale() {
        char pattern[] = "/tmp/quorvel-locale-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        folder_ = pattern;
        const std::string source = folder_ + "/comma.src";
        std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"<U002C>\"\n"
                                 "thousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n";
        const std::string target = folder_ + "/" + kName;
        if (!run_localedef(source, target)) return;
        ::setenv("LOCPATH", folder_.c_str(), 1);
        // setlocale rather than std::locale::global: glibc's newlocale, which the C++ locale
        // uses, leaks its copy of LOCPATH, and the C conversions are what could go wrong.
        if (!std::setlocale(LC_ALL, kName)) return;
        char text[32];
        std::snprintf(text, sizeof text, "%g", 1.5);
        ready_ = std::string(text) == "1,5";
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool ready() const { return ready_; }

private:
    static constexpr const char* kName = "quorvel_comma";

    static bool run_localedef(const std::string& source, const std::string& target) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string args[] = {"localedef", "-c", "--no-archive", "-i", source, target};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(),
                        args[3].data(), args[4].data(), args[5].data(), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, "localedef", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return false;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return false;
        // localedef reports missing categories as warnings; the numeric file is what counts.
        return std::filesystem::exists(target + "/LC_NUMERIC");
    }

    std::string folder_;
    bool ready_ = false;
};

}  // namespace quorvel::test
