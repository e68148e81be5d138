#include "core/kept_copy.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "core/leftover_files.hpp"
#include "core/logger.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr const char* incomplete_suffix = ".part";
constexpr const char* complete_name = "kept";  // after the ".<hash>." prefix
// Leading bytes of a copy: this text, the file's device, inode and length, then its path.
constexpr char magic[8] = {'Q', 'V', 'K', 'E', 'P', 'T', '1', '\n'};
constexpr std::size_t fixed_header_bytes = sizeof magic + 3 * 8 + 4;
// Before (and after) the random part: ".<16 hex>." and ".part".
constexpr std::size_t prefix_bytes = 18;
constexpr std::size_t incomplete_bytes = prefix_bytes + 16 + 5;

KeptCopyHook step_hook = nullptr;

void after_copy_block() {
    if (step_hook != nullptr) step_hook(KeptCopyStep::copying);
}

// An absolute folder from the environment, or empty.
fs::path absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return {};
    fs::path path(value);
    return path.is_absolute() ? path : fs::path();
}

std::string errno_text(int code) { return std::strerror(code); }

// Copies are written back over the user's files: the folder must be the user's own, shut to
// everyone else, so that nobody can plant one.
bool folder_is_private(const std::string& folder, std::string* why) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (why != nullptr) *why = folder + ": " + errno_text(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        if (why != nullptr) *why = folder + " is not a folder private to this user";
        return false;
    }
    return true;
}

bool prepare_folder(const std::string& folder, std::string& why) {
    if (folder.empty()) {
        why = "no folder for it (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(folder).parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot create " + folder + ": " + errno_text(errno);
        return false;
    }
    return folder_is_private(folder, &why);
}

// The name every copy of the file at `path` has: its folder with links resolved, and its
// own name (links followed to the file itself where it exists).
std::string key_of(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    return leftovers::absolute_key(leftovers::folder_of(path), leftovers::name_of(path));
}

void put_u64(std::string& out, std::uint64_t value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::uint64_t get_u64(const char* at) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

struct CopyHeader {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t content_bytes = 0;
    std::string target;
    std::uint64_t header_bytes = 0;
};

bool read_header(int fd, CopyHeader& header) {
    char fixed[fixed_header_bytes];
    if (::pread(fd, fixed, sizeof fixed, 0) != static_cast<ssize_t>(sizeof fixed) ||
        std::memcmp(fixed, magic, sizeof magic) != 0)
        return false;
    header.device = get_u64(fixed + 8);
    header.inode = get_u64(fixed + 16);
    header.content_bytes = get_u64(fixed + 24);
    std::uint32_t length = 0;
    std::memcpy(&length, fixed + 32, sizeof length);
    if (length == 0 || length > PATH_MAX) return false;
    header.target.assign(length, '\0');
    if (::pread(fd, header.target.data(), length, sizeof fixed) != static_cast<ssize_t>(length))
        return false;
    header.header_bytes = sizeof fixed + length;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           static_cast<std::uint64_t>(st.st_size) == header.header_bytes + header.content_bytes;
}

// Opens and locks a leftover of `folder`; -1 when it is gone, not a file, or its writer is
// still at work.
int open_unclaimed(int folder_fd, const std::string& name) {
    const int fd =
        ::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat locked {};
    struct stat named {};
    // Locked, and still under its name: not removed or put back by someone else meanwhile.
    if (::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && leftovers::lock_for_life(fd) &&
        ::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
        return fd;
    ::close(fd);
    return -1;
}

void remove_incomplete(int folder_fd, const std::string& name) {
    const int fd = open_unclaimed(folder_fd, name);
    if (fd < 0) return;
    ::unlinkat(folder_fd, name.c_str(), 0);
    ::close(fd);
}

std::mutex notes_mutex;
std::vector<RestoredWrite> pending_notes;

void report(const RestoredWrite& done) {
    QUORVEL_LOG_WARN("files", "{}", done.note);
    std::lock_guard lock(notes_mutex);
    constexpr std::size_t kept_notes = 32;
    if (pending_notes.size() == kept_notes) pending_notes.erase(pending_notes.begin());
    pending_notes.push_back(done);
}

// A copy that stays where it is because the file cannot take it back.
RestoredWrite not_put_back(const std::string& target, int code, const std::string& copy_path) {
    RestoredWrite left{target, false,
                       target + " was left part-written by a save that was cut short and "
                       "cannot be put back (" + errno_text(code) +
                           "); its previous content is kept in " + copy_path};
    report(left);
    return left;
}

// Puts back the complete copy `name` (open and locked as `fd`) over the file it names.
// `only_for` (when not empty) skips a copy of any other file.
std::optional<RestoredWrite> restore_copy(int folder_fd, const std::string& folder,
                                          const std::string& name, int fd,
                                          const std::string& only_for) {
    const std::string copy_path = folder + "/" + name;
    CopyHeader header;
    if (!read_header(fd, header)) {
        RestoredWrite left{only_for, false,
                           "cannot read the kept copy " + copy_path +
                               " of a save that was cut short; it is left where it is"};
        report(left);
        return left;
    }
    if (!only_for.empty() && header.target != only_for) return std::nullopt;  // another file

    const int target = ::open(header.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (target < 0 && errno != ENOENT) return not_put_back(header.target, errno, copy_path);
    if (target < 0 || ::fstat(target, &st) != 0 || st.st_dev != header.device ||
        st.st_ino != header.inode) {
        // The file was removed or replaced as a whole since: what is there now is newer
        // than the copy.
        if (target >= 0) ::close(target);
        QUORVEL_LOG_INFO("files", "dropped the kept copy of {}: the file was replaced or removed "
                         "after its save was cut short", header.target);
        ::unlinkat(folder_fd, name.c_str(), 0);
        return std::nullopt;
    }
    std::uint64_t copied = 0;
    bool back = leftovers::copy_content(fd, header.header_bytes, target, 0, copied);
    if (back && copied != header.content_bytes) {
        back = false;
        errno = EIO;  // the copy changed under us
    }
    back = back && ::fsync(target) == 0;
    const int code = errno;
    ::close(target);
    if (!back) return not_put_back(header.target, code, copy_path);
    ::unlinkat(folder_fd, name.c_str(), 0);
    ::fsync(folder_fd);
    RestoredWrite restored{header.target, true,
                           header.target + " was left part-written by a save that was cut "
                           "short; its previous content was put back"};
    report(restored);
    return restored;
}

// Walks the copies in the folder whose names start with `prefix` (all when empty).
std::vector<RestoredWrite> restore_in_folder(const std::string& prefix,
                                             const std::string& only_for) {
    std::vector<RestoredWrite> done;
    const std::string folder = kept_copy_folder();
    if (folder.empty() || !folder_is_private(folder, nullptr)) return done;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return done;
    const int folder_fd = ::dirfd(dir);
    std::vector<std::string> complete;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() < prefix_bytes || name[0] != '.' ||
            name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (name.size() == incomplete_bytes && leftovers::ends_with(name, incomplete_suffix)) {
            remove_incomplete(folder_fd, name);
        } else if (name.size() == prefix_bytes + 4 && leftovers::ends_with(name, complete_name)) {
            complete.push_back(name);
        }
    }
    for (const std::string& name : complete) {
        const int fd = open_unclaimed(folder_fd, name);
        if (fd < 0) continue;  // put back by someone else, or its writer is still at work
        if (auto result = restore_copy(folder_fd, folder, name, fd, only_for))
            done.push_back(std::move(*result));
        ::close(fd);
    }
    ::closedir(dir);
    return done;
}

}  // namespace

std::string kept_copy_folder() {
    if (fs::path state = absolute_env("XDG_STATE_HOME"); !state.empty())
        return (state / "quorvel").string();
    if (fs::path home = absolute_env("HOME"); !home.empty())
        return (home / ".local" / "state" / "quorvel").string();
    return {};
}

void set_kept_copy_hook(KeptCopyHook hook) { step_hook = hook; }

KeptCopy::~KeptCopy() { close_copy(); }

void KeptCopy::close_copy() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool KeptCopy::keep(const std::string& target, int fd, std::string& error) {
    const std::string folder = kept_copy_folder();
    std::string why;
    if (!prepare_folder(folder, why)) {
        error = "cannot keep a copy of " + target + ": " + why;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = "cannot look at " + target + ": " + errno_text(errno);
        return false;
    }
    const std::string key = key_of(target);
    const std::string prefix = leftovers::prefix(key);
    std::string incomplete;
    fd_ = leftovers::create_locked(folder, prefix, incomplete_suffix, 0600, incomplete);
    if (fd_ < 0) {
        error = "cannot keep a copy of " + target + " in " + folder + ": " + errno_text(errno);
        return false;
    }
    std::string header(magic, sizeof magic);
    put_u64(header, static_cast<std::uint64_t>(st.st_dev));
    put_u64(header, static_cast<std::uint64_t>(st.st_ino));
    put_u64(header, static_cast<std::uint64_t>(st.st_size));
    const auto length = static_cast<std::uint32_t>(key.size());
    header.append(reinterpret_cast<const char*>(&length), sizeof length);
    header += key;
    header_bytes_ = header.size();

    const auto fail = [&](const char* what) {
        error = std::string(what) + " " + target + " in " + folder + ": " + errno_text(errno);
        ::unlink(incomplete.c_str());
        close_copy();
        return false;
    };
    if (::pwrite(fd_, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return fail("cannot keep a copy of");
    if (!leftovers::copy_content(fd, 0, fd_, header_bytes_, content_bytes_, &after_copy_block) ||
        ::fsync(fd_) != 0)
        return fail("cannot keep a copy of");
    if (content_bytes_ != static_cast<std::uint64_t>(st.st_size)) {
        error = target + " changed while a copy of it was made";
        ::unlink(incomplete.c_str());
        close_copy();
        return false;
    }
    // Complete only now: a second name, taken only when no other copy of the file has it.
    const std::string complete = folder + "/" + prefix + complete_name;
    if (::link(incomplete.c_str(), complete.c_str()) != 0) {
        if (errno == EEXIST) {
            const int other = ::open(complete.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            const bool busy = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0;
            if (other >= 0) ::close(other);
            error = busy ? "another save of " + target + " is in progress"
                         : "a copy of " + target + " left by an earlier save cannot be put back: " +
                               complete;
            ::unlink(incomplete.c_str());
            close_copy();
            return false;
        }
        return fail("cannot name the copy of");
    }
    ::unlink(incomplete.c_str());
    leftovers::flush_folder(folder);
    path_ = complete;
    if (step_hook != nullptr) step_hook(KeptCopyStep::complete);
    return true;
}

bool KeptCopy::put_back(int fd, std::string& error) {
    if (fd_ < 0) return false;
    std::uint64_t copied = 0;
    if (leftovers::copy_content(fd_, header_bytes_, fd, 0, copied) && copied == content_bytes_ &&
        ::fsync(fd) == 0) {
        drop();
        return true;
    }
    error = "the previous content is kept in " + path_ + " (" + errno_text(errno) + ")";
    close_copy();
    return false;
}

void KeptCopy::drop() {
    if (fd_ < 0) return;
    // Removed while still locked, so that no one takes it for a leftover meanwhile.
    ::unlink(path_.c_str());
    leftovers::flush_folder(leftovers::folder_of(path_));
    close_copy();
}

std::optional<RestoredWrite> restore_interrupted_write(const std::string& path) {
    const std::string key = key_of(path);
    std::vector<RestoredWrite> done = restore_in_folder(leftovers::prefix(key), key);
    if (done.empty()) return std::nullopt;
    return std::move(done.front());
}

std::vector<RestoredWrite> restore_interrupted_writes() { return restore_in_folder({}, {}); }

std::vector<RestoredWrite> take_restore_notes() {
    std::lock_guard lock(notes_mutex);
    return std::exchange(pending_notes, {});
}

}  // namespace quorvel
