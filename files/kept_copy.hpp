#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/copy_steps.hpp"
#include "files/write_stamp.hpp"

namespace quorvel {

// The save's side of an in-place write (see AtomicFile and files/README.md): a complete copy
// of the file's previous content, kept in the user's copies' folder (copy_folder.hpp) while
// the file itself is rewritten.
//
// 1. `keep` copies the previous content, flushes it, and only then names the copy complete.
// 2. `stage` takes the new content into the copy, so that all the room the save needs is taken
//    while the file is still untouched: a full disk refuses the save there.
// 3. `begin_rewrite` checks by bytes that the file still holds its previous content at its
//    path, records the cut to nothing and flushes the copy, then cuts the file; `rewrite`
//    writes the staged content over it step by step, each step recorded first (CopySteps).
// 4. `holds_new_content` checks by bytes, at the end, that the file at its path holds exactly
//    what was staged, before the copy is dropped.
//
// Every step first looks at the file: one whose path names another file, or that someone else
// changed, is not written (errno ESTALE, and `interference` says which). The save itself holds
// the file's lock (see AtomicFile), so one save of a file runs at a time by whatever name, user
// or route.
class KeptCopy {
public:
    enum class Interference { none, changed, replaced };

    KeptCopy() = default;
    // The copy stays where it is unless it was put back or dropped: a failed save reports it.
    ~KeptCopy();
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;

    // Copies the file open as `fd` (the file at `target`, its links followed). False, with
    // `error` set and nothing left behind, when no complete copy could be kept; the file is
    // untouched then.
    bool keep(const std::string& target, int fd, std::string& error);
    // Puts `size` bytes of the new content at `offset` into the copy, as pwrite; false (errno
    // set) when the copies' disk cannot take them.
    bool stage(const void* data, std::size_t size, std::uint64_t offset);

    bool begin_rewrite(int fd);
    // Writes up to `size` staged bytes at `offset` over the file, as pwrite.
    long rewrite(int fd, std::uint64_t offset, std::size_t size);
    // Whether the file open as `fd`, still at its path, holds exactly the `size` staged bytes.
    bool holds_new_content(int fd, std::uint64_t size);

    Interference interference() const { return interference_; }
    // Undoes the save: the file gets its previous content back when it holds what this save
    // left (the copy is then removed). A file changed by someone else stays as it is, and a
    // path now naming another file keeps that file; the previous content is then written out
    // to the recovered folder (false, `error` naming where). False also when it could not be
    // written back: the copy stays and `error` says where.
    bool put_back(int fd, std::string& error);
    // The new content is on disk: the copy goes.
    void drop();

private:
    bool unchanged(int fd);
    bool after_step();
    void close_copy();

    int fd_ = -1;
    std::string path_;
    std::string target_;
    CopySteps steps_;
    FileState known_;  // the file as the last step left it
    bool touched_ = false;  // a step on the file has begun
    Interference interference_ = Interference::none;
};

}  // namespace quorvel
