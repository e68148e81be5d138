/*
 * Finds and starts the separate display program of a multi-process run on a POSIX system.
 * own_executable_path reads the /proc/self/exe link. locate_display_program looks for an
 * executable regular file of the display program's name beside that path, then one folder up.
 * spawn_display_program starts the program with the socket option, and reap_in_background collects
 * its exit status on a detached thread.
 */
#include "app/display_program.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

// posix_spawn takes the environment explicitly; passing this process's environment lets the child
// inherit it.
extern char** environ;

namespace quorvel {

namespace {

bool is_executable_file(const std::string& path) {
    // Requires both a regular file and execute permission for this process, so a directory of that
    // name or a file without the execute bit is passed over.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string own_executable_path() {
    std::vector<char> buffer(4096);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink does not say whether it truncated, so a result that fills the whole buffer is
    // rejected, just like a failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) {
        return {};
    }
    return {buffer.data(), static_cast<std::size_t>(n)};
}

std::optional<std::string> locate_display_program(const std::string& executable_path) {
    // Only an absolute path says where the program lives.
    std::size_t slash = executable_path.rfind('/');
    if (executable_path.empty() || executable_path[0] != '/' || slash == std::string::npos) {
        return std::nullopt;
    }
    // dir keeps its trailing slash: for /opt/q/bin/app it is /opt/q/bin/.
    const std::string dir = executable_path.substr(0, slash + 1);
    if (std::string candidate = dir + DISPLAY_PROGRAM_NAME; is_executable_file(candidate)) {
        return candidate;
    }
    if (dir.size() >= 2) {
        // Searching from before the trailing slash finds the end of the parent folder: /opt/q/bin/
        // gives /opt/q/, and the program name is appended to that.
        std::size_t parent_end = dir.rfind('/', dir.size() - 2);
        if (parent_end != std::string::npos) {
            std::string candidate = dir.substr(0, parent_end + 1) + DISPLAY_PROGRAM_NAME;
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

pid_t spawn_display_program(const std::string& program, const std::string& socket_path) {
    std::string flag = "--socket";
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), flag.data(),
                               const_cast<char*>(socket_path.c_str()), nullptr};
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    // The empty mask takes effect only because the flag below is set; without the flag the child
    // would keep the caller's blocked signals.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: the path is used as it is, never searched for.
    int error = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

void reap_in_background(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    int status = 0;
    // With WNOHANG, waitpid returns the pid at once if the child has already ended and -1 if it is
    // not a child; only 0, meaning still running, goes on to the thread.
    if (::waitpid(pid, &status, WNOHANG) != 0) {
        return;  // already collected, or not our child
    }
    std::thread([pid] {
        int child_status = 0;
        // The wait is retried only when a signal interrupted it; any other failure ends the
        // thread.
        while (::waitpid(pid, &child_status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace quorvel
