#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class KeptCopy;

// Replaces one file as a whole. The bytes go to a temporary file in the target's folder,
// which is flushed to disk and then renamed over the target, so the target is always either
// the previous file, byte for byte, or the complete new one: a full disk, a write error or
// a process killed at any moment leaves the previous file (but see the in-place write below).
//
// Temporary files have a fixed short name, so any name the file system takes can be saved:
// ".<hash of the target's name>.<random>.qvtmp" (40 bytes). Where the file system allows it
// the temporary has no name until it is complete, and gets one only just before the rename.
// A writer killed in between leaves it; the next save of the same target removes it. A
// writer holds an exclusive flock on its temporary for as long as it lives, and the kernel
// drops that lock when the process ends however it ends: a temporary whose lock can be taken
// belongs to no one alive and is removed, one still locked is another save in progress and
// is left alone.
//
// One save of a file runs at a time, whatever name, user or route reaches it: a save takes the
// lock of the file it replaces (an flock on the file itself) from its start to its end; a
// second save waits up to two seconds for it, then fails saying why. A file at the path that
// is not the one locked by the end (someone replaced it without the lock) stops the save.
//
// A save over an existing file keeps what that file was: owner, group, permission bits, ACL
// and extended attributes are given to the temporary before any byte is written. Where the
// temporary cannot carry them (the saver may not give a file that owner or group, or may not
// set one of its attributes) or the folder cannot take a new file while the file itself may
// be written, the file is written in place instead (see KeptCopy and files/README.md): a
// complete copy of its previous content is kept in the user's own folder, the new content is
// staged in that copy, and only then is the file cut and rewritten, each step recorded in the
// copy first. The save succeeds only when, at the end, the file at its path holds exactly what
// it wrote; then the copy is removed. Any failure puts the previous content back, unless
// someone else changed the file or replaced it meanwhile: theirs stays and the previous
// content is written out. While the rewrite runs, readers see the file part-written; a writer
// killed in it leaves the copy, which is put back before the file is next read or saved
// (`restore_interrupted_write`) and at start, as long as the file's bytes are what that writer
// left. A save killed after its last write, before it removed the copy, has not finished: the
// file gets its previous content back.
//
// A symbolic link at the path is saved through: the file it leads to is replaced in its own
// folder and the link stays a link; a link that points nowhere or a loop of links fails. A
// new file gets `new_file_mode` less the umask. A folder, device or pipe at the path fails.
class AtomicFile {
public:
    // What a save does with the entry at its path.
    enum class Over {
        // Saves through links and keeps the replaced file's owner, group, mode, ACL and
        // extended attributes, in place where a rename cannot.
        kept_file,
        // The entry itself becomes a new file of the saver's own, keeping only the previous
        // file's permission bits; a link is replaced, never followed. For files in folders
        // that only the saver writes, where a link found there was not put by the user.
        own_entry,
    };

    explicit AtomicFile(std::string path, unsigned new_file_mode = 0666,
                        Over over = Over::kept_file);
    // Discards the temporary file, or puts the previous content back, unless `commit`
    // succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends; false (and every later call false) once anything failed.
    bool write(const void* data, std::size_t size);
    // Overwrites bytes already written, for lengths known only after their content.
    bool write_at(std::uint64_t offset, const void* data, std::size_t size);
    // Bytes appended so far.
    std::uint64_t size() const { return size_; }
    bool ok() const { return error_.empty(); }
    // Flushes to disk and puts the file in place. False leaves the previous file.
    bool commit();
    // Why the file could not be written; empty while all is well.
    const std::string& error() const { return error_; }

private:
    void start(unsigned new_file_mode, Over over);
    bool resolve_links();
    bool lock_target();
    bool open_temporary(unsigned mode);
    bool carry_over(const std::string& from);
    bool begin_in_place();
    bool commit_in_place();
    bool stop_in_place(const std::string& what);
    bool still_the_locked_file() const;
    bool put_previous_back();
    bool flush_buffer();
    bool write_fd(const void* data, std::size_t size, std::uint64_t offset);
    bool fail(std::string what);
    bool fail_errno(const std::string& what);
    void discard();
    void drop_temporary();

    std::string path_;
    std::string target_;  // `path_` with its links followed: the file that is replaced
    std::string folder_;  // `target_`'s folder
    std::string temp_path_;  // empty while the temporary file has no name
    std::unique_ptr<KeptCopy> kept_;  // in place: the copy of the previous content
    int fd_ = -1;
    int lock_fd_ = -1;  // the file being replaced, whose lock this save holds
    bool in_place_ = false;
    bool keep_mode_ = false;  // a file is replaced: its permission bits are kept
    unsigned kept_mode_ = 0;
    bool committed_ = false;
    std::uint64_t size_ = 0;
    std::uint64_t flushed_ = 0;  // bytes of `size_` already in the file
    std::vector<unsigned char> buffer_;
    std::string error_;
};

// The whole of `bytes` through an AtomicFile. `error` (may be null) receives why it failed.
bool write_file_atomically(const std::string& path, std::string_view bytes,
                           std::string* error = nullptr, unsigned new_file_mode = 0666,
                           AtomicFile::Over over = AtomicFile::Over::kept_file);

// For tests: called before every write to the file being written (the temporary, or the file
// itself when it is written in place) with the number of bytes already in it; returning false
// makes that write fail as a full disk would. Null (the default) calls nothing. Not
// synchronised: set it before writing starts.
using AtomicFileWriteHook = bool (*)(std::uint64_t bytes_in_file);
void set_atomic_file_write_hook(AtomicFileWriteHook hook);

// For tests: called by `commit` once the new content is complete and flushed: the temporary
// file named, just before it takes the target's place, or the file written in place, before
// the save checks what it holds and drops the copy. Null (the default) calls nothing.
using AtomicFileCommitHook = void (*)();
void set_atomic_file_commit_hook(AtomicFileCommitHook hook);

}  // namespace quorvel
