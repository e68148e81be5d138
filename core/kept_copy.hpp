#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/write_stamp.hpp"

namespace quorvel {

// The per-user folder that holds copies of files being written in place:
// `$XDG_STATE_HOME/quorvel`, else `~/.local/state/quorvel`. Unlike the temporary folder it
// outlives a reboot, so a copy left by a save cut short by a crash or a power cut is still
// there to be put back. Empty when neither can be named.
std::string kept_copy_folder();

// A complete copy of a file's previous content, kept while the file itself is rewritten in
// place (see AtomicFile). The copy is written under a name that marks it incomplete, flushed,
// and only then linked to the name that marks it complete: ".<hash of the file's path>.kept"
// (22 bytes, whatever the path). Its writer holds an flock on it for as long as it lives, so
// a complete copy whose lock can be taken was left by a save that never finished, and the
// file it names is part-written: `restore_interrupted_write` puts it back, but only over what
// that save left (see WriteStamp): every step on the file goes through `write` and
// `truncate`, which record it in the copy first.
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
    // WriteStamp::max_write_bytes go in per write).
    long write(int fd, const void* data, std::size_t size, std::uint64_t offset);
    bool truncate(int fd, std::uint64_t size);
    // Writes the copy back over `fd` and flushes it; the copy is then removed. False leaves
    // the copy and says where it is.
    bool put_back(int fd, std::string& error);
    // The new content is on disk: the copy goes.
    void drop();

private:
    void close_copy();

    int fd_ = -1;
    std::string path_;
    std::uint64_t header_bytes_ = 0;
    std::uint64_t content_bytes_ = 0;
    // What a stamp checks a write cut before its first byte by.
    LastWrite last_write_;
};

// What became of a file whose in-place save was cut short.
struct RestoredWrite {
    std::string target;
    // false: the copy was not put back. It is kept where it is, or (the file changed since
    // the save) its content was written out to the `recovered` folder; the note says which.
    bool restored = false;
    std::string note;  // for the log and the status bar
};

// Where the previous content of a file that changed after its save was cut short is written
// out, as a plain file named after the file and the time: `recovered` in the copies' folder.
std::string recovered_folder();

// Before `path` is read or saved: a complete copy of it with no live writer is put back over
// the part-written file when the file is still what the cut save left; a file changed since
// stays as it is and the copy's content goes to `recovered_folder()`. A file that is not
// there keeps its copy for a later start. Incomplete copies of it are removed. Nothing when
// there was nothing to restore (or the copy's writer is still at work). Logged either way;
// a copies' folder that is not private is said once, in the log and the notes.
std::optional<RestoredWrite> restore_interrupted_write(const std::string& path);

// At start: the same for every copy in the folder.
std::vector<RestoredWrite> restore_interrupted_writes();

// The restores not yet shown to the user, oldest first; taking them empties the list.
std::vector<RestoredWrite> take_restore_notes();

// For tests: called while a copy is made (after every block), once it is named complete
// (before the file itself is touched), once a step on the file is stamped (before it is
// taken) and once a write went in (before it is stamped done). Null (the default) calls
// nothing.
enum class KeptCopyStep { copying, complete, stamped, written };
using KeptCopyHook = void (*)(KeptCopyStep);
void set_kept_copy_hook(KeptCopyHook hook);

// For tests: how many of the `size` bytes a write at `offset` puts in, as a write cut short
// by a kill would. Null (the default) puts them all.
using KeptCopyWriteCut = std::size_t (*)(std::uint64_t offset, std::size_t size);
void set_kept_copy_write_cut(KeptCopyWriteCut cut);

}  // namespace quorvel
