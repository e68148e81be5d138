#include "core/kept_copy.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "core/leftover_files.hpp"
#include "core/logger.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr const char* incomplete_suffix = ".part";
constexpr const char* complete_name = "kept";  // after the ".<hash>." prefix
// Leading bytes of a copy: this text, the file's device, inode and length, the length of its
// path, the stamp of the writer's last step on the file, the path, then the content.
constexpr char magic[8] = {'Q', 'V', 'K', 'E', 'P', 'T', '2', '\n'};
// Copies of earlier versions carry no stamp: whether their file changed cannot be told.
constexpr char unstamped_magic[8] = {'Q', 'V', 'K', 'E', 'P', 'T', '1', '\n'};
constexpr std::size_t fixed_header_bytes = sizeof magic + 3 * 8 + 4;
constexpr std::uint64_t stamp_at = fixed_header_bytes;
// Before (and after) the random part: ".<16 hex>." and ".part".
constexpr std::size_t prefix_bytes = 18;
constexpr std::size_t incomplete_bytes = prefix_bytes + 16 + 5;
constexpr std::size_t block_bytes = WriteStamp::max_write_bytes;

KeptCopyHook step_hook = nullptr;
KeptCopyWriteCut write_cut = nullptr;

void after_copy_block() {
    if (step_hook != nullptr) step_hook(KeptCopyStep::copying);
}

void step_reached(KeptCopyStep step) {
    if (step_hook != nullptr) step_hook(step);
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
    // Nothing for a copy of an earlier version, or a stamp that cannot be read.
    std::optional<WriteStamp> stamp;
};

bool read_header(int fd, CopyHeader& header) {
    char fixed[fixed_header_bytes];
    if (::pread(fd, fixed, sizeof fixed, 0) != static_cast<ssize_t>(sizeof fixed)) return false;
    const bool stamped = std::memcmp(fixed, magic, sizeof magic) == 0;
    if (!stamped && std::memcmp(fixed, unstamped_magic, sizeof magic) != 0) return false;
    header.device = get_u64(fixed + 8);
    header.inode = get_u64(fixed + 16);
    header.content_bytes = get_u64(fixed + 24);
    std::uint32_t length = 0;
    std::memcpy(&length, fixed + 32, sizeof length);
    if (length == 0 || length > PATH_MAX) return false;
    std::uint64_t at = sizeof fixed;
    if (stamped) {
        std::string stamp(WriteStamp::encoded_bytes, '\0');
        if (::pread(fd, stamp.data(), stamp.size(), static_cast<off_t>(at)) !=
            static_cast<ssize_t>(stamp.size()))
            return false;
        header.stamp = WriteStamp::decode(stamp.data(), stamp.size());
        at += stamp.size();
    }
    header.target.assign(length, '\0');
    if (::pread(fd, header.target.data(), length, static_cast<off_t>(at)) !=
        static_cast<ssize_t>(length))
        return false;
    header.header_bytes = at + length;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           static_cast<std::uint64_t>(st.st_size) == header.header_bytes + header.content_bytes;
}

bool record(int copy_fd, const WriteStamp& stamp) {
    const std::string bytes = stamp.encode();
    return ::pwrite(copy_fd, bytes.data(), bytes.size(), stamp_at) ==
           static_cast<ssize_t>(bytes.size());
}

// The next step on the file, stamped in the copy before it is taken: it starts from the
// file as it is now and carries the last write done.
bool stamp_step(int copy_fd, int target, WriteStamp& stamp, const LastWrite& prior) {
    const std::optional<FileState> now = file_state(target);
    if (!now) return false;
    stamp.before = *now;
    stamp.prior_offset = prior.offset;
    stamp.prior_length = prior.length;
    stamp.prior_hash = prior.hash;
    if (!record(copy_fd, stamp)) return false;
    step_reached(KeptCopyStep::stamped);
    return true;
}

bool stamp_done(int copy_fd, int target, WriteStamp& stamp) {
    const std::optional<FileState> now = file_state(target);
    if (!now) return false;
    stamp.done = true;
    stamp.after = *now;
    return record(copy_fd, stamp);
}

// A write to the file, stamped before and after (see WriteStamp for why).
ssize_t stamped_write(int copy_fd, LastWrite& prior, int target, const void* data,
                      std::size_t size, std::uint64_t offset) {
    size = std::min(size, WriteStamp::max_write_bytes);
    WriteStamp stamp = WriteStamp::for_write({}, offset, data, size);
    if (!stamp_step(copy_fd, target, stamp, prior)) return -1;
    std::size_t asked = size;
    if (write_cut != nullptr) asked = std::min(asked, write_cut(offset, size));
    const ssize_t n = ::pwrite(target, data, asked, static_cast<off_t>(offset));
    if (n < 0) return -1;
    step_reached(KeptCopyStep::written);
    stamp.written = static_cast<std::uint64_t>(n);
    if (n > 0) prior = {offset, stamp.written, stamp_hash(data, static_cast<std::size_t>(n))};
    if (!stamp_done(copy_fd, target, stamp)) return -1;
    return n;
}

bool stamped_truncate(int copy_fd, LastWrite& prior, int target, std::uint64_t size) {
    WriteStamp stamp;
    stamp.step = WriteStamp::Step::truncate;
    stamp.length = size;
    if (!stamp_step(copy_fd, target, stamp, prior)) return false;
    if (::ftruncate(target, static_cast<off_t>(size)) != 0) return false;
    if (prior.offset + prior.length > size) prior = {};
    return stamp_done(copy_fd, target, stamp);
}

// Writes the content of the copy open as `copy_fd` back over `target`, step by stamped step,
// and flushes it.
bool write_back(int copy_fd, std::uint64_t header_bytes, std::uint64_t content_bytes,
                LastWrite& prior, int target) {
    std::vector<char> block(block_bytes);
    std::uint64_t copied = 0;
    while (copied < content_bytes) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), content_bytes - copied));
        const ssize_t n =
            ::pread(copy_fd, block.data(), want, static_cast<off_t>(header_bytes + copied));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;  // the copy is shorter than it says
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = stamped_write(copy_fd, prior, target, block.data() + done,
                                            static_cast<std::size_t>(n - done),
                                            copied + static_cast<std::uint64_t>(done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = ENOSPC;
                return false;
            }
            done += w;
        }
        copied += static_cast<std::uint64_t>(n);
    }
    return stamped_truncate(copy_fd, prior, target, content_bytes) && ::fsync(target) == 0;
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

// The file's name cut (at a character boundary) so that it and what follows fit a name.
std::string recovered_stem(const std::string& target) {
    constexpr std::size_t room = NAME_MAX - 24;  // ".YYYYmmdd-HHMMSS-NN.part" and more
    std::string stem = leftovers::name_of(target);
    if (stem.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem.empty() ? std::string("file") : stem;
}

std::string time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    char text[32] = "unknown-time";
    if (::localtime_r(&now, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Writes the content of the copy open as `copy_fd` to a plain file of the recovered folder
// (written, flushed, then named, never over another file): its path, or empty with `why` set.
std::string write_out(int copy_fd, const CopyHeader& header, std::string& why) {
    const std::string folder = recovered_folder();
    if (!prepare_folder(folder, why)) return {};
    const std::string prefix = leftovers::prefix(header.target);
    if (DIR* dir = ::opendir(folder.c_str())) {
        // Halves left by a kill in the middle of an earlier write-out of this file.
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() == incomplete_bytes && name.compare(0, prefix.size(), prefix) == 0 &&
                leftovers::ends_with(name, incomplete_suffix))
                leftovers::remove_unowned(::dirfd(dir), name);
        }
        ::closedir(dir);
    }
    std::string partial;
    const int fd = leftovers::create_locked(folder, prefix, incomplete_suffix, 0600, partial);
    if (fd < 0) {
        why = "cannot create a file in " + folder + ": " + errno_text(errno);
        return {};
    }
    std::uint64_t copied = 0;
    bool written = leftovers::copy_content(copy_fd, header.header_bytes, fd, 0, copied);
    if (written && copied != header.content_bytes) {
        written = false;
        errno = EIO;
    }
    written = written && ::fsync(fd) == 0;
    std::string path;
    if (written) {
        const std::string base = folder + "/" + recovered_stem(header.target) + "." + time_text();
        for (int n = 1; n < 100 && path.empty(); ++n) {
            const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
            if (::link(partial.c_str(), candidate.c_str()) == 0) {
                path = candidate;
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    if (path.empty()) why = "cannot write " + folder + ": " + errno_text(errno);
    ::unlink(partial.c_str());
    ::close(fd);
    leftovers::flush_folder(folder);
    return path;
}

// Why the file at the copy's path is not what the cut save left; empty when it is.
std::string why_changed(int target, const CopyHeader& header) {
    struct stat st {};
    if (::fstat(target, &st) != 0 || !S_ISREG(st.st_mode))
        return "was replaced after a save of it was cut short";
    if (static_cast<std::uint64_t>(st.st_dev) != header.device)
        return "is on another device than when a save of it was cut short";
    if (static_cast<std::uint64_t>(st.st_ino) != header.inode || !header.stamp ||
        !header.stamp->fits(target))
        return header.stamp ? "changed after a save of it was cut short"
                            : "may have changed after a save of it was cut short";
    return {};
}

// The file changed after its save was cut short: it stays as it is, and the copy's content
// goes to the recovered folder; the copy is removed once that is on disk.
RestoredWrite leave_changed_file(int folder_fd, const std::string& name, int fd,
                                 const CopyHeader& header, const std::string& how,
                                 const std::string& copy_path) {
    std::string why;
    const std::string out = write_out(fd, header, why);
    RestoredWrite left{header.target, false, {}};
    // Where the previous content is comes first: the status bar shows the start of a note.
    if (out.empty()) {
        left.note = header.target + " " + how + " and is left as it is; its previous content is "
                    "kept in " + copy_path + " (" + why + ")";
    } else {
        ::unlinkat(folder_fd, name.c_str(), 0);
        ::fsync(folder_fd);
        left.note = "Previous content of " + header.target + " is in " + out + ": the file " + how +
                    " and is left as it is";
    }
    report(left);
    return left;
}

bool path_is_usable(const std::string& path) {
    return !path.empty() && path[0] == '/' && path.find('\0') == std::string::npos;
}

// Puts back the complete copy `name` (open read-write and locked as `fd`) over the file it
// names, when that is still what the cut save left. `only_for` (when not empty) skips a copy
// of any other file.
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
    if (!path_is_usable(header.target)) {
        QUORVEL_LOG_WARN("files", "refused the kept copy {}: the path it records is not an "
                         "absolute path; it is left where it is and not used", copy_path);
        return std::nullopt;
    }
    if (!only_for.empty() && header.target != only_for) return std::nullopt;  // another file

    int target = ::open(header.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int open_error = target < 0 ? errno : 0;
    if (target < 0 && (open_error == ENOENT || open_error == ENOTDIR)) {
        // Its folder may be on a drive not mounted yet, or the file moved aside for now.
        QUORVEL_LOG_INFO("files", "{} is not there now; the copy of it left by a save that was "
                         "cut short stays in {} for a later start", header.target, copy_path);
        return std::nullopt;
    }
    if (target < 0 && (open_error == ELOOP || open_error == EISDIR))
        return leave_changed_file(folder_fd, name, fd, header,
                                  "was replaced after a save of it was cut short", copy_path);
    // A file that cannot be written may still be looked at, to tell whether it changed.
    if (target < 0)
        target = ::open(header.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (target < 0) return not_put_back(header.target, open_error, copy_path);
    if (const std::string how = why_changed(target, header); !how.empty()) {
        ::close(target);
        return leave_changed_file(folder_fd, name, fd, header, how, copy_path);
    }
    if (open_error != 0) {
        ::close(target);
        return not_put_back(header.target, open_error, copy_path);
    }
    LastWrite last_write;
    const bool back = write_back(fd, header.header_bytes, header.content_bytes, last_write, target);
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

// Said once for each folder: every read would say it again.
void say_not_private(const std::string& folder, const std::string& why) {
    static std::string said;
    {
        std::lock_guard lock(notes_mutex);
        if (said == folder) return;
        said = folder;
    }
    report({folder, false,
            "Files left part-written by a save that was cut short are not put back: " + why +
                " (make it mode 0700)"});
}

// Walks the copies in the folder whose names start with `prefix` (all when empty).
std::vector<RestoredWrite> restore_in_folder(const std::string& prefix,
                                             const std::string& only_for) {
    std::vector<RestoredWrite> done;
    const std::string folder = kept_copy_folder();
    if (folder.empty()) return done;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return done;  // no copy was ever kept
    if (std::string why; !folder_is_private(folder, &why)) {
        say_not_private(folder, why);
        return done;
    }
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
            leftovers::remove_unowned(folder_fd, name);
        } else if (name.size() == prefix_bytes + 4 && leftovers::ends_with(name, complete_name)) {
            complete.push_back(name);
        }
    }
    for (const std::string& name : complete) {
        // Read-write: a restore stamps its own steps, so that a kill in it is finished later.
        const int fd = leftovers::claim_unowned(folder_fd, name, O_RDWR);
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

std::string recovered_folder() {
    const std::string folder = kept_copy_folder();
    return folder.empty() ? folder : folder + "/recovered";
}

void set_kept_copy_hook(KeptCopyHook hook) { step_hook = hook; }
void set_kept_copy_write_cut(KeptCopyWriteCut cut) { write_cut = cut; }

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
    const std::optional<FileState> before = file_state(fd);
    struct stat st {};
    if (!before || ::fstat(fd, &st) != 0) {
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
    // Nothing done to the file yet: it fits only while it stays exactly as it is now.
    WriteStamp kept;
    kept.done = true;
    kept.before = *before;
    kept.after = *before;
    last_write_ = {};
    std::string header(magic, sizeof magic);
    put_u64(header, static_cast<std::uint64_t>(st.st_dev));
    put_u64(header, static_cast<std::uint64_t>(st.st_ino));
    put_u64(header, static_cast<std::uint64_t>(st.st_size));
    const auto length = static_cast<std::uint32_t>(key.size());
    header.append(reinterpret_cast<const char*>(&length), sizeof length);
    header += kept.encode();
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
    if (content_bytes_ != static_cast<std::uint64_t>(st.st_size) || file_state(fd) != before) {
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

long KeptCopy::write(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    return stamped_write(fd_, last_write_, fd, data, size, offset);
}

bool KeptCopy::truncate(int fd, std::uint64_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return stamped_truncate(fd_, last_write_, fd, size);
}

bool KeptCopy::put_back(int fd, std::string& error) {
    if (fd_ < 0) return false;
    if (write_back(fd_, header_bytes_, content_bytes_, last_write_, fd)) {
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
