#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/copy_steps.hpp"
#include "core/write_stamp.hpp"

namespace quorvel {

// The per-user folder that holds copies of files being written in place:
// `$XDG_STATE_HOME/quorvel`, else `~/.local/state/quorvel`. Unlike the temporary folder it
// outlives a reboot, so a copy left by a save cut short by a crash or a power cut is still
// there to be put back or written out. Empty when neither can be named.
std::string kept_copy_folder();

// A complete copy of a file's previous content, kept while the file itself is rewritten in
// place (see AtomicFile). The copy is written under a name that marks it incomplete, flushed,
// and only then linked to the name that marks it complete: ".<hash of the file's path>.kept"
// (22 bytes, whatever the path). Its writer holds an flock on it for as long as it lives, so
// a complete copy whose lock can be taken was left by a save that never finished:
// `restore_interrupted_write` puts it back, but only over what that save left, decided by the
// file's bytes alone (see WriteStamp): every step on the file goes through `write` and
// `truncate`, which record it in the copy first. The save itself holds the lock of the file
// (see AtomicFile), so one in-place save of a file runs at a time, by whatever name or user.
//
// What a power cut leaves: the previous content is flushed before the file is touched, so it
// is never lost. The file and the records of the steps are not flushed step by step, so after
// a power cut the file may hold what no moment of the save left (a mix of old and new pages);
// such a file stays as it is and its previous content is written out (`recovered_folder`).
class KeptCopy {
public:
    KeptCopy() = default;
    // The copy stays where it is unless it was put back or dropped: a failed save reports it.
    ~KeptCopy();
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;

    // Copies the file open as `fd` (the file at `target`, its links followed). False, with
    // `error` set and nothing left behind, when no complete copy could be kept; the file is
    // untouched then.
    bool keep(const std::string& target, int fd, std::string& error);
    // The file's own writes and cuts while the copy is kept, as pwrite and ftruncate (at most
    // WriteStamp::max_write_bytes go in per write). Each first checks that the file is as the
    // step before left it: one changed by someone else meanwhile is not written (errno ESTALE,
    // and `changed_under` says so).
    long write(int fd, const void* data, std::size_t size, std::uint64_t offset);
    bool truncate(int fd, std::uint64_t size);
    // Whether the file open as `fd` is still as the last step left it. Its size and change
    // time say so at once; when they moved (a chmod, a touch, a write) its bytes decide.
    bool unchanged(int fd);
    bool changed_under() const { return changed_under_; }
    // Writes the copy back over `fd` and flushes it, when the file holds what this save left;
    // the copy is then removed. A file changed by someone else stays as it is and the copy's
    // content is written out to `recovered_folder()` (false, `error` naming where). False
    // also when it could not be written back: the copy stays and `error` says where.
    bool put_back(int fd, std::string& error);
    // The new content is on disk: the copy goes.
    void drop();

private:
    void close_copy();

    int fd_ = -1;
    std::string path_;
    std::string target_;
    CopySteps steps_;
    FileState known_;  // the file as the last step left it
    bool changed_under_ = false;
};

// What became of a file whose in-place save was cut short.
struct RestoredWrite {
    std::string target;
    // true: the file holds its previous content again. false: it does not; the copy is kept
    // where it is, or (the file does not hold what the cut save left) its content was written
    // out to the `recovered` folder. The note says which, and where.
    bool restored = false;
    std::string note;  // for the log and the status bar
};

// Where the previous content of a file that does not hold what its cut save left is written
// out, as a plain file named after the file and the time: `recovered` in the copies' folder.
std::string recovered_folder();

// Before `path` is read or saved: a complete copy of it with no live writer is put back over
// the file when the file's bytes are exactly what the cut save left at some moment; any other
// file stays as it is and the copy's content goes to `recovered_folder()`. A file that is not
// there keeps its copy for a later start (said once). Incomplete copies of it are removed.
// The file's lock is taken meanwhile; `locked_fd` is an open file of it whose lock the caller
// holds already. Nothing when there was nothing to restore (or the copy's writer, or another
// save of the file, is still at work). Logged either way; a copies' folder that is not private
// is said once, in the log and the notes.
std::optional<RestoredWrite> restore_interrupted_write(const std::string& path,
                                                       int locked_fd = -1);

// At start: the same for every copy in the folder.
std::vector<RestoredWrite> restore_interrupted_writes();

// The restores not yet shown to the user, oldest first; taking them empties the list.
std::vector<RestoredWrite> take_restore_notes();

}  // namespace quorvel
