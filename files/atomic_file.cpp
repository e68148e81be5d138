#include "files/atomic_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "files/copy_folder.hpp"
#include "files/kept_copy.hpp"
#include "files/leftover_files.hpp"
#include "files/put_back.hpp"
#include "files/put_back_notes.hpp"

namespace quorvel {
namespace {

using leftovers::create_locked;
using leftovers::flush_folder;
using leftovers::folder_of;
using leftovers::lock_for_life;
using leftovers::name_of;
using leftovers::random_part;

// ".<hash of the target's name>.": what every temporary of one target starts with.
std::string leftover_prefix(const std::string& name) { return leftovers::prefix(name); }

constexpr std::size_t buffer_bytes = std::size_t{1} << 16;
// Large blocks go to the file in pieces of this size.
constexpr std::size_t chunk_bytes = std::size_t{1} << 20;
// As many links as the kernel itself follows before it calls it a loop.
constexpr int max_link_hops = 40;

constexpr const char* temporary_suffix = ".qvtmp";
// How long a save waits for another save of the same file to end.
constexpr std::chrono::milliseconds save_wait(2000);
// How often a save takes the lock of a file that someone replaces as it is taken.
constexpr int lock_attempts = 3;

AtomicFileWriteHook write_hook = nullptr;
AtomicFileCommitHook commit_hook = nullptr;

int open_unnamed(const std::string& folder, unsigned mode) {
#ifdef O_TMPFILE
    int fd = -1;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
#else
    (void)folder;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// The names of the extended attributes of `path` or `fd` (fd when path is null).
bool attribute_names(const char* path, int fd, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        const ssize_t size =
            path != nullptr ? ::listxattr(path, nullptr, 0) : ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;  // no attributes on this file system
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = path != nullptr ? ::listxattr(path, list.data(), list.size())
                                            : ::flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // grew in between
        if (got < 0) return false;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::size_t end = list.find('\0', at);
            if (end == std::string::npos || end == at) break;
            names.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return true;
    }
}

// An attribute's value; false when it is not there or cannot be read.
bool attribute_value(const char* path, int fd, const std::string& name, std::string& value) {
    for (;;) {
        const ssize_t size = path != nullptr ? ::getxattr(path, name.c_str(), nullptr, 0)
                                             : ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = path != nullptr
                                ? ::getxattr(path, name.c_str(), value.data(), value.size())
                                : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
}

bool folder_refused(int code) { return code == EACCES || code == EPERM; }

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why the path no longer names the file being saved: another file is there, or none is.
std::string lost_file_note(const std::string& target) {
    if (leftovers::nothing_at(target)) return put_back_notes::moved_during_save(target);
    return put_back_notes::replaced_during_save(target);
}

}  // namespace

void set_atomic_file_write_hook(AtomicFileWriteHook hook) { write_hook = hook; }
void set_atomic_file_commit_hook(AtomicFileCommitHook hook) { commit_hook = hook; }

AtomicFile::AtomicFile(std::string path, unsigned new_file_mode, Over over)
    : path_(std::move(path)) {
    start(new_file_mode, over);
    // A save that cannot go on holds nothing: no temporary, no lock.
    if (!ok()) discard();
}

void AtomicFile::start(unsigned new_file_mode, Over over) {
    if (name_of(path_).empty()) {
        fail("the path names no file");
        return;
    }
    target_ = path_;
    if (over == Over::kept_file && !resolve_links()) return;
    folder_ = folder_of(target_);
    if (!lock_target()) return;
    // A save of this file cut short in the middle of an in-place write is undone first, so
    // that what this save keeps is the previous file, not a part-written one.
    if (over == Over::kept_file) restore_interrupted_write(target_, lock_fd_);

    struct stat existing {};
    const bool exists = ::lstat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        fail_errno("cannot look at " + target_);
        return;
    }
    // Only files are replaced: a folder, a device or a pipe at the path stays what it is.
    if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        fail("the path names something other than a file");
        return;
    }
    const bool keep = exists && S_ISREG(existing.st_mode);
    keep_mode_ = keep;
    kept_mode_ = existing.st_mode & 07777;
    buffer_.reserve(buffer_bytes);

    leftovers::remove_stale(folder_, leftover_prefix(name_of(target_)), temporary_suffix);
    if (!open_temporary(new_file_mode)) {
        const int code = errno;
        if (keep && over == Over::kept_file && folder_refused(code)) {
            // The folder takes no new file, but the file itself may still be writable.
            error_.clear();
            begin_in_place();
        }
        return;
    }
    // Before any byte is written, so the content is never readable by more people than
    // the previous file was.
    if (!keep) return;
    if (over == Over::own_entry) {
        if (::fchmod(fd_, static_cast<mode_t>(kept_mode_)) != 0) {
            fail_errno("cannot keep the file's permissions");
            discard();
        }
        return;
    }
    if (!carry_over(target_)) {
        if (!ok()) {
            discard();
            return;
        }
        // The temporary cannot be what the file was: write the file itself.
        drop_temporary();
        begin_in_place();
    }
}

AtomicFile::~AtomicFile() { discard(); }

// Follows a link at the path to the file it leads to, so that the link stays a link.
bool AtomicFile::resolve_links() {
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target_.c_str(), &st) != 0) {
            if (errno == ENOENT && hops > 0) return fail("the link " + path_ + " points nowhere");
            return true;  // a new file, or a path the temporary's creation reports on
        }
        if (!S_ISLNK(st.st_mode)) return true;
        if (hops == max_link_hops) {
            errno = ELOOP;
            return fail_errno("cannot follow the link " + path_);
        }
        std::string next(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target_.c_str(), next.data(), next.size());
        if (n < 0) return fail_errno("cannot read the link " + target_);
        next.resize(static_cast<std::size_t>(n));
        if (next.empty()) return fail("the link " + path_ + " points nowhere");
        if (next[0] != '/') next = folder_of(target_) + "/" + next;
        target_ = std::move(next);
    }
}

// Takes the lock of the file at the target, if there is one, waiting a moment for a save of it
// under way. A file this user may neither read nor write cannot be locked (the lock needs an
// open file) and is replaced without it.
bool AtomicFile::lock_target() {
    for (int attempt = 0; attempt < lock_attempts; ++attempt) {
        struct stat named {};
        if (::lstat(target_.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return true;
        int fd = ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return true;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return true;
        }
        if (leftovers::lock_within(fd, save_wait) == leftovers::FileLock::busy) {
            ::close(fd);
            return fail(put_back_notes::save_in_progress(target_));
        }
        // The save that held it may have replaced it: then the lock to hold is the new file's.
        if (leftovers::path_names(target_, fd)) {
            lock_fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    return fail(put_back_notes::replaced_during_save(target_));
}

// Whether the path still names the file this save locked (or there was none to lock).
bool AtomicFile::still_the_locked_file() const {
    return lock_fd_ < 0 || leftovers::path_names(target_, lock_fd_);
}

bool AtomicFile::open_temporary(unsigned mode) {
    fd_ = open_unnamed(folder_, mode);
    if (fd_ >= 0) {
        // Locked before it has a name, so no cleaner ever takes it for a leftover.
        lock_for_life(fd_);
        return true;
    }
    if (folder_refused(errno) || errno == ENOENT || errno == ENOTDIR || errno == EROFS) {
        // The same answer would come for a named file.
    } else {
        // Not every file system has unnamed files: fall back to a hidden named one.
        fd_ = create_locked(folder_, leftover_prefix(name_of(target_)), temporary_suffix,
                            static_cast<mode_t>(mode), temp_path_);
        if (fd_ >= 0) return true;
    }
    const int code = errno;
    fail_errno("cannot create a temporary file in " + folder_);
    errno = code;
    return false;
}

// Gives the temporary the owner, group, attributes (the ACL among them) and permission bits
// of `from`. False with no error when it cannot: the saver may not give them.
bool AtomicFile::carry_over(const std::string& from) {
    struct stat existing {};
    struct stat mine {};
    if (::stat(from.c_str(), &existing) != 0 || ::fstat(fd_, &mine) != 0)
        return fail_errno("cannot look at " + from);
    if ((mine.st_uid != existing.st_uid || mine.st_gid != existing.st_gid) &&
        ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
        if (errno == EPERM) return false;
        return fail_errno("cannot keep the file's owner");
    }
    std::vector<std::string> kept;
    std::vector<std::string> present;
    if (!attribute_names(from.c_str(), -1, kept) || !attribute_names(nullptr, fd_, present))
        return false;
    std::string value;
    std::string current;
    for (const std::string& name : kept) {
        if (!attribute_value(from.c_str(), -1, name, value)) {
            if (errno == ENODATA) continue;  // removed in between
            return false;
        }
        if (attribute_value(nullptr, fd_, name, current) && current == value) continue;
        if (::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    // A folder's default ACL gives a new file an ACL the replaced one did not have.
    for (const std::string& name : present) {
        if (std::find(kept.begin(), kept.end(), name) == kept.end() &&
            ::fremovexattr(fd_, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    // Last: a change of owner clears the set-id bits, an ACL sets the group bits.
    if (::fchmod(fd_, existing.st_mode & 07777) != 0) return false;
    if (::fstat(fd_, &mine) != 0) return fail_errno("cannot look at the temporary file");
    return mine.st_uid == existing.st_uid && mine.st_gid == existing.st_gid &&
           (mine.st_mode & 07777) == (existing.st_mode & 07777);
}

bool AtomicFile::begin_in_place() {
    fd_ = ::open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return fail_errno("cannot write " + target_ + " in place");
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        return fail("the path names something other than a file");
    }
    // The file locked at the start, whose cut save was undone then: the same one still.
    struct stat locked {};
    if (lock_fd_ >= 0 && (::fstat(lock_fd_, &locked) != 0 || !same_file(st, locked)))
        return fail(lost_file_note(target_));
    kept_ = std::make_unique<KeptCopy>();
    std::string why;
    if (!kept_->keep(target_, fd_, why)) {
        kept_.reset();
        return fail(why);
    }
    // From here on a failure puts the copy back; the file is touched only at the commit.
    in_place_ = true;
    return true;
}

// Writes the kept copy back over a file written in place; the copy stays, named in the
// error, when even that fails.
bool AtomicFile::put_previous_back() {
    std::string why;
    if (kept_->put_back(fd_, why)) return true;
    error_ += "; " + why;
    return false;
}

bool AtomicFile::fail(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    // A failed in-place write is undone at once, so that the error also says how that went.
    if (in_place_ && !committed_) discard();
    return false;
}

bool AtomicFile::fail_errno(const std::string& what) {
    const int code = errno;
    return fail(what + ": " + std::strerror(code));
}

void AtomicFile::discard() {
    if (in_place_ && !committed_ && fd_ >= 0 && kept_) {
        if (error_.empty()) error_ = "the file was not completed";
        put_previous_back();
    }
    in_place_ = false;
    kept_.reset();
    drop_temporary();
    // Last: the next save of the file may begin.
    if (lock_fd_ >= 0) {
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
}

void AtomicFile::drop_temporary() {
    if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
    temp_path_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool AtomicFile::write_fd(const void* data, std::size_t size, std::uint64_t offset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const std::size_t chunk = std::min(size, chunk_bytes);
        if (in_place_) {
            // The file itself is written at the commit, from the copy.
            if (!kept_->stage(bytes, chunk, offset))
                return fail_errno("cannot keep the new content of " + target_ + " in " +
                                  kept_copy_folder());
            bytes += chunk;
            size -= chunk;
            offset += chunk;
            continue;
        }
        if (write_hook != nullptr && !write_hook(offset)) {
            errno = ENOSPC;
            return fail_errno("cannot write");
        }
        const ssize_t n = ::pwrite(fd_, bytes, chunk, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail_errno("cannot write");
        if (n == 0) {
            errno = ENOSPC;
            return fail_errno("cannot write");
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool AtomicFile::flush_buffer() {
    if (!ok()) return false;
    if (buffer_.empty()) return true;
    if (!write_fd(buffer_.data(), buffer_.size(), flushed_)) return false;
    flushed_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (!ok()) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (buffer_.size() + size <= buffer_bytes) {
        buffer_.insert(buffer_.end(), bytes, bytes + size);
        size_ += size;
        return true;
    }
    // Large blocks go straight to the file rather than through the buffer.
    if (!flush_buffer()) return false;
    if (size >= buffer_bytes) {
        if (!write_fd(bytes, size, flushed_)) return false;
        flushed_ += size;
    } else {
        buffer_.insert(buffer_.end(), bytes, bytes + size);
    }
    size_ += size;
    return true;
}

bool AtomicFile::write_at(std::uint64_t offset, const void* data, std::size_t size) {
    if (!ok()) return false;
    if (offset > size_ || size > size_ - offset) return fail("a patch beyond the written bytes");
    if (offset >= flushed_) {
        std::memcpy(buffer_.data() + (offset - flushed_), data, size);
        return true;
    }
    return flush_buffer() && write_fd(data, size, offset);
}

bool AtomicFile::commit() {
    if (committed_) return true;
    if (!flush_buffer()) {
        discard();
        return false;
    }
    if (in_place_) return commit_in_place();
    if (::fsync(fd_) != 0) {
        fail_errno("cannot flush to disk");
        discard();
        return false;
    }
    // Writing clears the set-id bits of a file written by someone without the right to set
    // them; put them back.
    struct stat st {};
    if (keep_mode_ && ::fstat(fd_, &st) == 0 && (st.st_mode & 07777) != kept_mode_)
        ::fchmod(fd_, static_cast<mode_t>(kept_mode_));
    if (temp_path_.empty()) {
        // The unnamed file gets a hidden name next to the target, then takes its place.
        const std::string via_proc = "/proc/self/fd/" + std::to_string(fd_);
        const std::string prefix = leftover_prefix(name_of(target_));
        for (int attempt = 0; attempt < 100 && temp_path_.empty(); ++attempt) {
            std::string candidate = folder_ + "/" + prefix + random_part() + temporary_suffix;
            int rc = ::linkat(fd_, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
            if (rc != 0 && errno != EEXIST) {
                rc = ::linkat(AT_FDCWD, via_proc.c_str(), AT_FDCWD, candidate.c_str(),
                              AT_SYMLINK_FOLLOW);
            }
            if (rc == 0) {
                temp_path_ = std::move(candidate);
            } else if (errno != EEXIST) {
                fail_errno("cannot name the temporary file");
                discard();
                return false;
            }
        }
        if (temp_path_.empty()) {
            fail("cannot name the temporary file");
            discard();
            return false;
        }
    }
    if (commit_hook != nullptr) commit_hook();
    if (!still_the_locked_file()) {
        fail(lost_file_note(target_));
        discard();
        return false;
    }
    // Renamed while still open, so that its lock keeps cleaners off it until it is in place.
    if (::rename(temp_path_.c_str(), target_.c_str()) != 0) {
        fail_errno("cannot replace the file");
        discard();
        return false;
    }
    committed_ = true;
    temp_path_.clear();
    discard();
    // The rename itself reaches the disk with the folder's own flush; the file is in place
    // either way, so a folder that cannot be flushed does not undo the save.
    flush_folder(folder_);
    return true;
}

// Writes the staged content over the file, then checks that the file at the path holds exactly
// that before the copy goes.
bool AtomicFile::commit_in_place() {
    if (!kept_->begin_rewrite(fd_)) return stop_in_place("cannot write " + target_ + " in place");
    for (std::uint64_t offset = 0; offset < size_;) {
        if (write_hook != nullptr && !write_hook(offset)) {
            errno = ENOSPC;
            return stop_in_place("cannot write");
        }
        const auto step_bytes =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk_bytes, size_ - offset));
        const long n = kept_->rewrite(fd_, offset, step_bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return stop_in_place("cannot write");
        offset += static_cast<std::uint64_t>(n);
    }
    if (::fsync(fd_) != 0) return stop_in_place("cannot flush to disk");
    if (commit_hook != nullptr) commit_hook();
    if (!kept_->holds_new_content(fd_, size_)) return stop_in_place("cannot check " + target_);
    committed_ = true;
    kept_->drop();
    discard();
    return true;
}

// Fails the in-place save, saying first whether someone else's change stopped it; the
// previous content goes back (or is written out) as the rule says.
bool AtomicFile::stop_in_place(const std::string& what) {
    const int code = errno;
    switch (kept_->interference()) {
        case KeptCopy::Interference::changed:
            fail(put_back_notes::changed_during_save(target_));
            break;
        case KeptCopy::Interference::replaced:
            fail(lost_file_note(target_));
            break;
        case KeptCopy::Interference::none:
            errno = code;
            fail_errno(what);
            break;
    }
    discard();
    return false;
}

bool write_file_atomically(const std::string& path, std::string_view bytes, std::string* error,
                           unsigned new_file_mode, AtomicFile::Over over) {
    AtomicFile file(path, new_file_mode, over);
    const bool written = file.write(bytes.data(), bytes.size()) && file.commit();
    if (!written && error != nullptr) *error = file.error();
    return written;
}

}  // namespace quorvel
