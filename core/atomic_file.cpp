/*
 * Replaces a file through a temporary file in the target's folder that is renamed over the target
 * on commit. The constructor checks the path, opens an unnamed O_TMPFILE file or, failing that, an
 * exclusively created hidden one, and copies an existing file's permission bits onto it. write
 * holds small appends in a 64 KiB buffer and sends large blocks straight to the file with pwrite;
 * write_at patches bytes already appended. commit writes out the buffer, fsyncs, names an unnamed
 * file, closes, renames and flushes the folder. The first failure is kept in error_, and write,
 * write_at and an uncommitted commit return false from then on.
 */
#include "core/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace quorvel {
namespace {

// Appends that still fit within this many buffered bytes stay in memory; a block of at least this
// size bypasses the buffer.
constexpr std::size_t buffer_bytes = std::size_t{1} << 16;
// Large blocks go to the file in pieces of this size.
constexpr std::size_t chunk_bytes = std::size_t{1} << 20;

// Process-wide, and read by write_fd before each pwrite without any synchronisation.
AtomicFileWriteHook write_hook = nullptr;

// For "a/b" this gives "a", for "b" it gives ".", and for "/b" it gives "/". The folder holds the
// temporary file and is flushed after the rename.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Gives an empty name for a path ending in a slash, which the constructor rejects.
std::string name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name next to the target that no one else is likely to pick; callers create it
// exclusively and try again on a clash.
std::string temporary_name(const std::string& folder, const std::string& name) {
    // The counter makes two calls within one clock tick differ, and the pid in the high half
    // separates processes.
    static std::atomic<std::uint64_t> counter{0};
    const auto now = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const std::uint64_t mix = now ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
                              (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    char suffix[17];
    static constexpr char digits[] = "0123456789abcdef";
    // Sixteen hex digits, taken from the lowest four bits of mix upwards.
    for (int i = 0; i < 16; ++i) suffix[i] = digits[(mix >> (4 * i)) & 0xF];
    suffix[16] = '\0';
    // For "dir/data.json" this gives "dir/.data.json.<16 hex digits>.tmp". The same folder keeps
    // the later rename within one file system.
    return folder + "/." + name + "." + suffix + ".tmp";
}

// Retries on EINTR. It gives -1 with errno set where O_TMPFILE is missing or the file system
// refuses it.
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

}  // namespace

void set_atomic_file_write_hook(AtomicFileWriteHook hook) { write_hook = hook; }

AtomicFile::AtomicFile(std::string path, unsigned new_file_mode)
    : path_(std::move(path)), folder_(folder_of(path_)) {
    // A path such as "dir/" names no file, so nothing is opened and every later call fails.
    if (name_of(path_).empty()) {
        fail("the path names no file");
        return;
    }
    struct stat existing {};
    // lstat rather than stat, so a symbolic link is judged as itself, and the rename later
    // replaces the link, not its target.
    const bool exists = ::lstat(path_.c_str(), &existing) == 0;
    // Only files are replaced: a folder, a device or a pipe at the path stays what it is.
    if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        fail("the path names something other than a file");
        return;
    }
    // Only an existing regular file passes on its mode; a link or a new path gets new_file_mode
    // less the umask.
    const bool keep_mode = exists && S_ISREG(existing.st_mode);

    fd_ = open_unnamed(folder_, new_file_mode);
    if (fd_ < 0) {
        // Not every file system has unnamed files: fall back to a hidden named one.
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            // Each attempt draws a fresh name. EEXIST or EINTR try again, up to 100 times, and any
            // other error stops at once. O_EXCL with O_NOFOLLOW opens nothing that already exists
            // at the name.
            std::string candidate = temporary_name(folder_, name_of(path_));
            fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                         static_cast<mode_t>(new_file_mode));
            if (fd_ >= 0) {
                // Recording the name lets discard unlink it on failure.
                temp_path_ = std::move(candidate);
            } else if (errno != EEXIST && errno != EINTR) {
                break;
            }
        }
        if (fd_ < 0) {
            fail_errno(("cannot create a temporary file in " + folder_).c_str());
            return;
        }
    }
    // Before any byte is written, so the content is never readable by more people than
    // the previous file was.
    if (keep_mode && ::fchmod(fd_, existing.st_mode & 07777) != 0) {
        fail_errno("cannot keep the file's permissions");
        // Closes and removes the temporary file; error_ then keeps every later call failing.
        discard();
    }
    buffer_.reserve(buffer_bytes);
}

AtomicFile::~AtomicFile() { discard(); }

// Only the first message is kept, so the original cause survives the failures that follow. It
// returns false so callers can return its result.
bool AtomicFile::fail(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
}

bool AtomicFile::fail_errno(const char* what) {
    // errno is copied before building the string, because allocating it could change errno.
    const int code = errno;
    return fail(std::string(what) + ": " + std::strerror(code));
}

// An unnamed file disappears with its descriptor, and a named one is unlinked unless committed.
// Repeated calls do nothing more, since fd_ and temp_path_ are reset.
void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!committed_ && !temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
    }
}

// Positional writes in pieces of at most 1 MiB, looping on short writes. Example: 2.5 MiB at
// offset 0 goes as 1 MiB at 0, 1 MiB at 1 MiB and 0.5 MiB at 2 MiB. A hook refusal or a zero-byte
// write is reported as ENOSPC.
bool AtomicFile::write_fd(const void* data, std::size_t size, std::uint64_t offset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (write_hook != nullptr && !write_hook(offset)) {
            errno = ENOSPC;
            return fail_errno("cannot write");
        }
        const ssize_t n =
            ::pwrite(fd_, bytes, std::min(size, chunk_bytes), static_cast<off_t>(offset));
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
    // Buffered bytes belong right after flushed_, so size_ stays equal to flushed_ plus the
    // buffer's size.
    if (!write_fd(buffer_.data(), buffer_.size(), flushed_)) return false;
    flushed_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (!ok()) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Example: with 60 KiB buffered, a 4 KiB append fits in 64 KiB and is copied. A 10 KiB append
    // first writes out the 60 KiB and then starts a fresh buffer.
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
    // Two tests, so that offset + size cannot overflow. Example: offset 10 and size 5 with size_
    // 12 fail, because 5 > 2.
    if (offset > size_ || size > size_ - offset) return fail("a patch beyond the written bytes");
    // Because size_ equals flushed_ plus the buffer size, a patch starting at or past flushed_
    // lies wholly inside the buffer.
    if (offset >= flushed_) {
        std::memcpy(buffer_.data() + (offset - flushed_), data, size);
        return true;
    }
    // The buffer is written out first; write_fd then overwrites the earlier range without moving
    // flushed_.
    return flush_buffer() && write_fd(data, size, offset);
}

bool AtomicFile::commit() {
    // A repeated commit after success changes nothing.
    if (committed_) return true;
    if (!flush_buffer()) {
        discard();
        return false;
    }
    // Bytes reach the disk before the rename, so the target name never shows content that is not
    // yet stored.
    if (::fsync(fd_) != 0) {
        fail_errno("cannot flush to disk");
        discard();
        return false;
    }
    if (temp_path_.empty()) {
        // The unnamed file gets a hidden name next to the target, then takes its place.
        const std::string via_proc = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100 && temp_path_.empty(); ++attempt) {
            std::string candidate = temporary_name(folder_, name_of(path_));
            // AT_EMPTY_PATH names the descriptor itself. If that is refused for a reason other
            // than a clash, the descriptor's /proc path is linked instead. EEXIST draws a new
            // name, up to 100 times.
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
    const int fd = fd_;
    // Cleared before close, so discard never closes the descriptor again, whatever close returns.
    fd_ = -1;
    if (::close(fd) != 0) {
        fail_errno("cannot close");
        discard();
        return false;
    }
    // On failure discard unlinks the hidden name, and the previous target stays in place.
    if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        fail_errno("cannot replace the file");
        discard();
        return false;
    }
    // Set before the folder flush, so the destructor leaves the renamed file alone.
    committed_ = true;
    temp_path_.clear();
    // The rename itself reaches the disk with the folder's own flush; the file is in place
    // either way, so a folder that cannot be flushed does not undo the save.
    const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// If either the write or the commit fails, the AtomicFile destructor removes the temporary file.
bool write_file_atomically(const std::string& path, std::string_view bytes, std::string* error,
                           unsigned new_file_mode) {
    AtomicFile file(path, new_file_mode);
    const bool written = file.write(bytes.data(), bytes.size()) && file.commit();
    if (!written && error != nullptr) *error = file.error();
    return written;
}

}  // namespace quorvel
