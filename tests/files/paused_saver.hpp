#pragma once

// A saver, in a child process of its own user, stopped at a chosen point of an in-place save
// until the test lets it go on, so that the test can act as another writer meanwhile.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "files/atomic_file.hpp"
#include "files/copy_steps.hpp"
#include "io/in_place_saves.hpp"

namespace quorvel::test {

// Where the saver stops.
enum class Pause {
    after_first_write,     // its first write went into the file
    second_write_stamped,  // the write at 1 MiB is stamped, not yet checked or taken
    at_commit,             // all written and flushed, before the save checks the file
};

class PausedSaver {
public:
    // Starts `save` (returning an exit code) as user `uid` with the other `groups`; true once
    // it stopped at `pause`.
    template <typename Save>
    bool start(unsigned uid, const std::vector<gid_t>& groups, Pause pause, Save save) {
        int ready[2];
        int held[2];
        if (::pipe(ready) != 0 || ::pipe(held) != 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(held[1]);
            ready_fd() = ready[1];
            hold_fd() = held[0];
            if (!become_user(uid, groups)) ::_exit(100);
            switch (pause) {
                case Pause::after_first_write: set_kept_copy_hook(&wait_after_first_write); break;
                case Pause::second_write_stamped:
                    set_atomic_file_write_hook(&note_second_write);
                    set_kept_copy_hook(&wait_once_second_write_stamped);
                    break;
                case Pause::at_commit: set_atomic_file_commit_hook(&wait_at_commit); break;
            }
            ::_exit(save());
        }
        ::close(ready[1]);
        ::close(held[0]);
        hold_ = held[1];
        char byte = 0;
        const bool paused = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        return paused;
    }
    // As the saver of `target`.
    template <typename Save>
    bool start(const InPlaceTarget& target, Save save, Pause pause = Pause::after_first_write) {
        return start(target.saver(), {}, pause, save);
    }
    // Lets it go on: the exit code of its save, or -1.
    int finish() {
        ::close(hold_);
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

private:
    static int& ready_fd() {
        static int fd = -1;
        return fd;
    }
    static int& hold_fd() {
        static int fd = -1;
        return fd;
    }
    static bool& at_second_write() {
        static bool at = false;
        return at;
    }
    static void wait_here() {
        const char byte = 'w';
        if (::write(ready_fd(), &byte, 1) != 1) ::_exit(3);
        char never = 0;
        while (::read(hold_fd(), &never, 1) > 0) {
        }
    }
    static void wait_after_first_write(KeptCopyStep step) {
        if (step != KeptCopyStep::written) return;
        set_kept_copy_hook(nullptr);
        wait_here();
    }
    static bool note_second_write(std::uint64_t bytes_in_file) {
        at_second_write() = bytes_in_file >= (1u << 20);
        return true;
    }
    static void wait_once_second_write_stamped(KeptCopyStep step) {
        if (step != KeptCopyStep::stamped || !at_second_write()) return;
        set_kept_copy_hook(nullptr);
        wait_here();
    }
    static void wait_at_commit() {
        set_atomic_file_commit_hook(nullptr);
        wait_here();
    }

    pid_t pid_ = -1;
    int hold_ = -1;  // closing it lets the saver go on
};

}  // namespace quorvel::test
