/*
 * Naming, locking, copying and clearing of helper files kept in a folder. A file counts as owned
 * while a descriptor holds a non-blocking exclusive flock on it. create_locked takes that lock
 * right after an exclusive create, while claim_unowned and remove_stale take it on files whose
 * holder is gone before unlinking them. Each ownership check compares the device and inode of the
 * open descriptor with what the path names now, so a file renamed or replaced in between is not
 * touched. Names combine a hashed per-key prefix, a 16-digit random part and a suffix.
 * copy_content and copy_range move bytes in 1 MiB blocks through the exact I/O helpers.
 */
#include "files/leftover_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "files/exact_io.hpp"

namespace quorvel::leftovers {
namespace {

// Large copies go in blocks of this size.
constexpr std::size_t block_bytes = std::size_t{1} << 20;

}  // namespace

// With no slash this gives the current folder, and a slash only at index 0 gives the root: "/a"
// gives "/", "a/b" gives "a".
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ends_with(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Digits go lowest nibble first, so 0x1 gives "1000000000000000". The fixed length of 16 lets
// remove_stale pick names by size.
std::string hex16(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 0; i < 16; ++i)
        text[static_cast<std::size_t>(i)] = digits[(value >> (4 * i)) & 0xF];
    return text;
}

std::string prefix(const std::string& key) {
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (const char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return "." + hex16(hash) + ".";
}

// Mixes steady-clock ticks, the process id shifted into the high half and a per-process counter;
// the counter keeps two calls within one tick apart.
std::string random_part() {
    static std::atomic<std::uint64_t> counter{0};
    const auto now = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    return hex16(now ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
                 (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull));
}

// Never waits: a lock held elsewhere returns false with *unsupported false, and any other error
// sets it true. A lock taken is held until the descriptor closes.
bool lock_for_life(int fd, bool* unsupported) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (unsupported != nullptr) *unsupported = errno != EWOULDBLOCK;
        return false;
    }
    return true;
}

// Polls with pauses doubling up to 50 ms (1, 2, 4, 8, 16, 32, 50, 50 ms) and never sleeps past the
// deadline. Only EWOULDBLOCK counts as busy; other errors count as unsupported.
FileLock lock_within(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock::taken;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return FileLock::unsupported;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return FileLock::busy;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// A cleaner may take the lock of a file created a moment ago, before its creator locked it,
// and remove it: such a file is given up and another name tried.
int create_locked(const std::string& folder, const std::string& prefix, const char* suffix,
                  unsigned mode, std::string& created) {
    // Up to 100 names are tried; EEXIST and EINTR move on to a fresh name, and any other open
    // error ends at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + "/" + prefix + random_part() + suffix;
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              static_cast<mode_t>(mode));
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            return -1;
        }
        bool unsupported = false;
        struct stat opened {};
        struct stat named {};
        // On a filesystem refusing flock the file is kept unlocked rather than given up.
        const bool locked = lock_for_life(fd, &unsupported) || unsupported;
        // A link count above zero and the path still naming this inode show that no cleaner
        // removed it between open and lock.
        if (locked && ::fstat(fd, &opened) == 0 && opened.st_nlink > 0 &&
            ::lstat(candidate.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev) {
            created = std::move(candidate);
            return fd;
        }
        ::close(fd);
    }
    // Reached only when every attempt collided or lost its file.
    errno = EEXIST;
    return -1;
}

// Reads until end of file rather than to a known size, so copied tells the caller how much the
// source held. The destination is then cut to end right after the copied bytes, dropping older
// bytes beyond them.
bool copy_content(int from, std::uint64_t from_offset, int to, std::uint64_t to_offset,
                  std::uint64_t& copied, void (*after_block)()) {
    std::vector<char> block(block_bytes);
    copied = 0;
    for (;;) {
        const ssize_t n = ::pread(from, block.data(), block.size(),
                                  static_cast<off_t>(from_offset + copied));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (!write_exact(to, block.data(), static_cast<std::size_t>(n), to_offset + copied))
            return false;
        copied += static_cast<std::uint64_t>(n);
        if (after_block != nullptr) after_block();
    }
    return ::ftruncate(to, static_cast<off_t>(to_offset + copied)) == 0;
}

bool copy_range(int from, std::uint64_t from_offset, int to, std::uint64_t to_offset,
                std::uint64_t length) {
    // The buffer is no larger than needed: a length of 0 allocates nothing and the loop never
    // runs.
    std::vector<char> block(static_cast<std::size_t>(std::min<std::uint64_t>(block_bytes, length)));
    for (std::uint64_t copied = 0; copied < length;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - copied));
        if (!read_exact(from, block.data(), want, from_offset + copied) ||
            !write_exact(to, block.data(), want, to_offset + copied))
            return false;
        copied += want;
    }
    return true;
}

// O_NONBLOCK keeps a FIFO under the name from hanging the open before S_ISREG is checked. The lock
// succeeds only when no one holds it, and the final comparison confirms the name still points at
// the locked file.
int claim_unowned(int folder_fd, const std::string& name, int access) {
    const int fd = ::openat(folder_fd, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && lock_for_life(fd) &&
        ::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
        return fd;
    ::close(fd);
    return -1;
}

void remove_unowned(int folder_fd, const std::string& name) {
    int fd = claim_unowned(folder_fd, name, O_RDONLY);
    // A temporary made with a mode that shuts out its reader.
    if (fd < 0 && errno == EACCES) fd = claim_unowned(folder_fd, name, O_WRONLY);
    // A file still locked by its holder, gone, or replaced stays; otherwise it is unlinked while
    // still locked.
    if (fd < 0) return;
    ::unlinkat(folder_fd, name.c_str(), 0);
    ::close(fd);
}

void remove_stale(const std::string& folder, const std::string& prefix, const char* suffix) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    // Only names of exactly the prefix, 16 random digits and the suffix match: an 18-character
    // prefix and a 4-character suffix admit only 38-character names.
    const std::size_t length = prefix.size() + 16 + std::strlen(suffix);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0 ||
            !ends_with(name, suffix))
            continue;
        remove_unowned(::dirfd(dir), name);
    }
    ::closedir(dir);
}

// Makes creations and removals in the folder durable; failures to open or sync are ignored.
void flush_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// lstat does not follow a final symlink, so a symlink at the path never matches the opened file.
bool path_names(const std::string& path, int fd) {
    struct stat named {};
    struct stat opened {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// True only when the path is absent; a permission error or other failure counts as something
// there.
bool nothing_at(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Falls back to the folder as given when realpath fails.
std::string absolute_key(const std::string& folder, const std::string& name) {
    char resolved[PATH_MAX];
    const std::string base = ::realpath(folder.c_str(), resolved) != nullptr ? resolved : folder;
    return base + "/" + name;
}

}  // namespace quorvel::leftovers
