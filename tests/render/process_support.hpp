#pragma once

// Helpers for tests that check exported files with outside programs (ffprobe, xmllint).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace quorvel::test {

// A fresh directory under the temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct ProcessResult {
    int exit_code = -1;  // -1 when the program could not be started or did not exit
    std::string output;  // standard output and standard error together
};

// Runs a program found on PATH with the given arguments (no shell) and collects its output.
inline ProcessResult run_program(const std::vector<std::string>& arguments) {
    ProcessResult result;
    int fds[2];
    if (::pipe(fds) != 0) return result;
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exit_code = WEXITSTATUS(status);
    }
    ::close(fds[0]);
    return result;
}

inline bool program_on_path(const std::string& name) {
    return run_program({"sh", "-c", "command -v \"$0\" >/dev/null", name}).exit_code == 0;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Puts `directory` first on PATH for the lifetime of the object.
class PathOverride {
public:
    explicit PathOverride(const std::string& directory, bool keep_rest = true) {
        const char* old = std::getenv("PATH");
        had_old_ = old != nullptr;
        if (had_old_) old_ = old;
        const std::string value = keep_rest && had_old_ ? directory + ":" + old_ : directory;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~PathOverride() {
        if (had_old_)
            ::setenv("PATH", old_.c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;

private:
    bool had_old_ = false;
    std::string old_;
};

// Writes an executable shell script named `name` into `directory`.
inline void write_script(const std::filesystem::path& directory, const std::string& name,
                         const std::string& body) {
    const auto path = directory / name;
    write_file(path.string(), "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace quorvel::test
