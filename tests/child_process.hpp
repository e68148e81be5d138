#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace quorvel::test {

// Runs `body` in a forked child and gives the exit code it returns, or nothing when the child
// has not ended within `limit` (it is killed then) or did not exit normally. The limit only
// catches a call that would wait for ever: keep it generous, since CI machines are slow.
template <typename Body>
std::optional<int> exit_code_in_child(Body&& body, std::chrono::seconds limit) {
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) ::_exit(body());
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return std::nullopt;
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace quorvel::test
