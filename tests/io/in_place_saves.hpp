#pragma once

// A file that can only be saved in place (written over, not replaced by a rename): a
// writable file in a folder its saver cannot write. Root writes every folder, so under root
// the saver is another user, reached through a child process.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/kept_copy.hpp"
#include "files/put_back.hpp"
#include "io/io_test_support.hpp"
#include "tests/child_process.hpp"
#include "tests/scoped_env.hpp"

namespace quorvel::test {

// In a child process: root becomes user `uid` (primary group `uid`, and the given other
// groups). False when it could not.
inline bool become_user(unsigned uid, const std::vector<gid_t>& groups) {
    return ::geteuid() != 0 ||
           (::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(uid, uid, uid) == 0 &&
            ::setresuid(uid, uid, uid) == 0);
}

// Runs `body` in a child process as user `uid`: the exit code `body` returns, or -1 when the
// child could not become that user or did not end normally (a kill, say).
template <typename Body>
int exit_code_as(unsigned uid, std::vector<gid_t> groups, Body body) {
    const std::optional<int> code = exit_code_in_child(
        [&]() -> int { return become_user(uid, groups) ? body() : 100; },
        std::chrono::seconds(60));
    return code.value_or(-1);
}

// What a save cut short in the middle of an in-place write leaves: `path` holding the first
// `kept_bytes` of `previous` (the start of what the save wrote), and a complete copy of
// `previous` in the state folder whose writer is gone. False when the copy could not be made.
inline bool leave_interrupted_save(const std::string& path, const std::string& previous,
                                   std::size_t kept_bytes) {
    write_bytes(path, previous);
    const std::optional<int> kept = exit_code_in_child(
        [&] {
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            KeptCopy copy;
            std::string error;
            if (fd < 0 || !copy.keep(path, fd, error) ||
                !copy.stage(previous.data(), kept_bytes, 0) || !copy.begin_rewrite(fd) ||
                copy.rewrite(fd, 0, kept_bytes) != static_cast<long>(kept_bytes))
                return 1;
            ::_exit(0);  // as a kill would: the copy stays
        },
        std::chrono::seconds(60));
    return kept == 0;
}

// `shut/<name>` holding `content`, writable by the saver in a folder the saver cannot write,
// and the saver's own state folder (XDG_STATE_HOME for the scope) where copies are kept.
class InPlaceTarget {
public:
    static constexpr unsigned other_saver_uid = 65533;

    InPlaceTarget(const std::string& name, const std::string& content)
        : saver_(::geteuid() == 0 ? other_saver_uid : ::geteuid()),
          shut_(dir_.file("shut")),
          state_home_(dir_.file("state")),
          target_(shut_ + "/" + name),
          state_env_("XDG_STATE_HOME", state_home_) {
        ::chmod(dir_.path().c_str(), 0755);
        std::filesystem::create_directories(shut_);
        std::filesystem::create_directories(state_home_);
        write_bytes(target_, content);
        ::chmod(target_.c_str(), 0644);
        if (::geteuid() == 0) {
            ::chown(target_.c_str(), saver_, saver_);
            ::chown(state_home_.c_str(), saver_, saver_);
        }
        ::chmod(shut_.c_str(), 0555);
    }
    ~InPlaceTarget() { ::chmod(shut_.c_str(), 0755); }  // so that the folder can be removed
    InPlaceTarget(const InPlaceTarget&) = delete;
    InPlaceTarget& operator=(const InPlaceTarget&) = delete;

    const std::string& path() const { return target_; }
    const std::string& folder() const { return shut_; }
    // Where the saver's copies are kept.
    std::string copies() const { return state_home_ + "/quorvel"; }
    unsigned saver() const { return saver_; }
    // The exit code of `body` run as the saver.
    template <typename Body>
    int as_saver(Body body) const {
        return exit_code_as(saver_, {}, body);
    }
    // Starts `body` as the saver in a child that the caller waits for.
    template <typename Body>
    pid_t start_as_saver(Body body) const {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(become_user(saver_, {}) ? body() : 100);
        return pid;
    }

private:
    TempDir dir_;
    unsigned saver_;
    std::string shut_;
    std::string state_home_;
    std::string target_;
    ScopedEnv state_env_;
};

}  // namespace quorvel::test
