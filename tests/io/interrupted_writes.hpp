#pragma once

// Interrupting a file being written, the way a full disk or a kill would, in a child process
// so that the test process itself keeps its limits and signals.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/atomic_file.hpp"

namespace quorvel::test {

// The names in `folder`, sorted: what a failed write must not leave behind.
inline std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `write` in a child whose files cannot grow beyond `limit` bytes: a write beyond it
// fails as it does on a full disk. Returns what `write` returned; false also when the child
// did not finish normally.
template <typename Write>
bool write_with_disk_full_at(std::uint64_t limit, Write write) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending us
        const rlimit cap{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        ::_exit(write() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace kill_detail {
inline int ready_fd = -1;
inline int hold_fd = -1;
inline std::uint64_t stop_at = 0;

// Once the file holds `stop_at` bytes: tell the parent, then wait for the end.
inline bool stop_here(std::uint64_t bytes_in_file) {
    if (bytes_in_file < stop_at) return true;
    const char byte = 'w';
    if (::write(ready_fd, &byte, 1) != 1) ::_exit(3);
    char never = 0;
    while (::read(hold_fd, &never, 1) != 0) {
    }
    ::_exit(4);
}
}  // namespace kill_detail

// Runs `write` in a child that is killed with SIGKILL in the middle of writing, once at
// least `stop_at` bytes are in the temporary file. The child says when by a pipe. True when
// it was killed there; false when it finished (or failed) before.
template <typename Write>
bool kill_while_writing(std::uint64_t stop_at, Write write) {
    int ready[2];
    int hold[2];
    if (::pipe(ready) != 0) return false;
    if (::pipe(hold) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        kill_detail::ready_fd = ready[1];
        kill_detail::hold_fd = hold[0];
        kill_detail::stop_at = stop_at;
        set_atomic_file_write_hook(&kill_detail::stop_here);
        write();
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char byte = 0;
    const bool reached = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    if (pid > 0) ::kill(pid, SIGKILL);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    ::close(hold[1]);
    return reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace quorvel::test
