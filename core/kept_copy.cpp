#include "core/kept_copy.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "core/leftover_files.hpp"
#include "core/logger.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr const char* incomplete_suffix = ".part";
constexpr const char* complete_name = "kept";  // after the ".<hash>." prefix
// Leading bytes of a copy: this text; the file's device, inode and length when the copy was
// made (the length is that of the previous content; device and inode are only recorded,
// never used to decide); the length of its path; the stamp of the writer's last step; the
// path. Then, each from a page boundary: room for the bytes of one write, the previous
// content, and the image of the new content.
constexpr char magic[8] = {'Q', 'V', 'K', 'E', 'P', 'T', '3', '\n'};
// Copies of earlier versions: their records cannot tell by bytes what their save left. The
// second kind carries a stamp of this many bytes before its path.
constexpr char unstamped_magic[8] = {'Q', 'V', 'K', 'E', 'P', 'T', '1', '\n'};
constexpr char coarse_magic[8] = {'Q', 'V', 'K', 'E', 'P', 'T', '2', '\n'};
constexpr std::size_t coarse_stamp_bytes = 2176;
constexpr std::size_t fixed_header_bytes = sizeof magic + 3 * 8 + 4;
constexpr std::uint64_t page_bytes = WriteStamp::piece_bytes;
// Before (and after) the random part: ".<16 hex>." and ".part".
constexpr std::size_t prefix_bytes = 18;
constexpr std::size_t incomplete_bytes = prefix_bytes + 16 + 5;

std::uint64_t page_aligned(std::uint64_t offset) {
    return (offset + page_bytes - 1) / page_bytes * page_bytes;
}

// Where a copy of this format with a path of `path_bytes` holds what its stamp refers to.
CopyRegions regions_of(std::uint32_t path_bytes, std::uint64_t content_bytes) {
    CopyRegions regions;
    regions.scratch_at = page_aligned(fixed_header_bytes + WriteStamp::encoded_bytes + path_bytes);
    regions.content_at = regions.scratch_at + WriteStamp::max_write_bytes;
    regions.content_bytes = content_bytes;
    regions.image_at = page_aligned(regions.content_at + content_bytes);
    return regions;
}

void after_copy_block() { kept_copy_step_reached(KeptCopyStep::copying); }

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

bool read_exact(int fd, void* out, std::size_t size, std::uint64_t offset) {
    return ::pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

struct CopyHeader {
    std::string target;
    CopyRegions regions;
    // Nothing for a copy of an earlier version, or a stamp that cannot be read.
    std::optional<WriteStamp> stamp;
};

bool read_header(int fd, CopyHeader& header) {
    char fixed[fixed_header_bytes];
    if (!read_exact(fd, fixed, sizeof fixed, 0)) return false;
    const bool stamped = std::memcmp(fixed, magic, sizeof magic) == 0;
    const bool coarse = std::memcmp(fixed, coarse_magic, sizeof magic) == 0;
    if (!stamped && !coarse && std::memcmp(fixed, unstamped_magic, sizeof magic) != 0)
        return false;
    const std::uint64_t content_bytes = get_u64(fixed + 24);
    std::uint32_t length = 0;
    std::memcpy(&length, fixed + 32, sizeof length);
    if (length == 0 || length > PATH_MAX) return false;
    std::uint64_t path_at = sizeof fixed;
    if (stamped) {
        char stamp[WriteStamp::encoded_bytes];
        if (!read_exact(fd, stamp, sizeof stamp, path_at)) return false;
        header.stamp = WriteStamp::decode(stamp, sizeof stamp);
        path_at += sizeof stamp;
    } else if (coarse) {
        path_at += coarse_stamp_bytes;
    }
    header.target.assign(length, '\0');
    if (!read_exact(fd, header.target.data(), length, path_at)) return false;
    if (stamped) {
        header.regions = regions_of(length, content_bytes);
    } else {
        // The content follows the path.
        header.regions.content_at = path_at + length;
        header.regions.content_bytes = content_bytes;
    }
    header.regions.fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    const std::uint64_t content_end = header.regions.content_at + content_bytes;
    if (content_end < content_bytes) return false;  // wraps: no such copy
    const auto size = static_cast<std::uint64_t>(st.st_size);
    return stamped ? size >= content_end : size == content_end;
}

std::mutex notes_mutex;
std::vector<RestoredWrite> pending_notes;
// Notes that every read would repeat, said once.
std::set<std::string> told_notes;

void report(const RestoredWrite& done) {
    QUORVEL_LOG_WARN("files", "{}", done.note);
    std::lock_guard lock(notes_mutex);
    constexpr std::size_t kept_notes = 32;
    if (pending_notes.size() == kept_notes) pending_notes.erase(pending_notes.begin());
    pending_notes.push_back(done);
}

// Reports `done` unless the same was told already in this run.
std::optional<RestoredWrite> report_once(RestoredWrite done) {
    {
        std::lock_guard lock(notes_mutex);
        if (!told_notes.insert(done.note).second) return std::nullopt;
    }
    report(done);
    return done;
}

// A copy that stays where it is because the file cannot take it back.
RestoredWrite not_put_back(const std::string& target, int code, const std::string& copy_path) {
    RestoredWrite left{target, false,
                       copy_path + " keeps the previous content of " + target +
                           ": a save of it was cut short and that content cannot be put back (" +
                           errno_text(code) + ")"};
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

// Writes the previous content a copy holds to a plain file of the recovered folder (written,
// flushed, then named, never over another file): its path, or empty with `why` set.
std::string write_out(const CopyRegions& copy, const std::string& target, std::string& why) {
    const std::string folder = recovered_folder();
    if (!prepare_folder(folder, why)) return {};
    const std::string prefix = leftovers::prefix(target);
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
    const bool written =
        leftovers::copy_range(copy.fd, copy.content_at, fd, 0, copy.content_bytes) &&
        ::fsync(fd) == 0;
    std::string path;
    if (written) {
        const std::string base = folder + "/" + recovered_stem(target) + "." + time_text();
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

// Removes the copy `name` (still locked) once what it kept is elsewhere; why not, or empty.
std::string remove_copy(int folder_fd, const std::string& name) {
    if (::unlinkat(folder_fd, name.c_str(), 0) != 0) return errno_text(errno);
    ::fsync(folder_fd);
    return {};
}

// Why a file stays as it is, as the notes say it.
constexpr const char* does_not_match =
    "the file does not match what a save of it that was cut short left";
constexpr const char* not_a_file = "the path is no longer a file";
constexpr const char* cannot_tell =
    "whether the file is what a save of it that was cut short left cannot be told (the copy "
    "records no steps of that save)";

// The file is not what its save left (`why_left`, one of the above): it stays as it is, and
// the copy's content goes to the recovered folder; the copy is removed once that is on disk.
RestoredWrite leave_file(int folder_fd, const std::string& name, const CopyHeader& header,
                         const std::string& why_left, const std::string& copy_path) {
    std::string why;
    const std::string out = write_out(header.regions, header.target, why);
    RestoredWrite left{header.target, false, {}};
    // Where the previous content is comes first: the status bar shows the start of a note.
    if (out.empty()) {
        left.note = copy_path + " keeps the previous content of " + header.target + ": " +
                    why_left + ", so it stays as it is (the content could not be written out: " +
                    why + ")";
    } else {
        left.note = out + " holds the previous content of " + header.target + ": " + why_left +
                    ", so it stays as it is";
        if (const std::string stuck = remove_copy(folder_fd, name); !stuck.empty())
            left.note += "; its copy " + copy_path + " cannot be removed (" + stuck + ")";
    }
    report(left);
    return left;
}

bool path_is_usable(const std::string& path) {
    return !path.empty() && path[0] == '/' && path.find('\0') == std::string::npos;
}

// Whether the file open as `target` holds exactly the previous content the copy keeps.
bool holds_previous_content(int target, const CopyRegions& copy) {
    WriteStamp previous;
    previous.image = {copy.content_bytes, copy.content_bytes};
    return previous.reached(target, copy).has_value();
}

// Writes the previous content over the file as a whole, for a copy that cannot record steps.
bool write_back_unstamped(const CopyRegions& copy, int target) {
    return leftovers::copy_range(copy.fd, copy.content_at, target, 0, copy.content_bytes) &&
           ::ftruncate(target, static_cast<off_t>(copy.content_bytes)) == 0 &&
           ::fsync(target) == 0;
}

// Puts back the complete copy `name` (open and locked as `fd`; read-write unless `read_only`)
// over the file it names, when the file holds what the cut save left. `only_for` (when not
// empty) skips a copy of any other file; `locked_fd` is an open file whose lock the caller
// holds.
std::optional<RestoredWrite> restore_copy(int folder_fd, const std::string& folder,
                                          const std::string& name, int fd, bool read_only,
                                          const std::string& only_for, int locked_fd) {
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
    if (header.stamp) {
        if (const std::string flaw = header.stamp->flaw(header.regions.content_bytes);
            !flaw.empty()) {
            QUORVEL_LOG_WARN("files", "refused the kept copy {}: its record of a save of {} "
                             "describes {}, which no save writes; it is left where it is and "
                             "not used", copy_path, header.target, flaw);
            return std::nullopt;
        }
    }

    int target = ::open(header.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int open_error = target < 0 ? errno : 0;
    if (target < 0 && (open_error == ENOENT || open_error == ENOTDIR)) {
        // Its folder may be on a drive not mounted yet, or the file moved aside for now.
        return report_once({header.target, false,
                            copy_path + " keeps the previous content of " + header.target +
                                ", which is not there now (a save of it was cut short); the "
                                "copy stays for a later start"});
    }
    if (target < 0 && (open_error == ELOOP || open_error == EISDIR))
        return leave_file(folder_fd, name, header, not_a_file, copy_path);
    // A file that cannot be written may still be looked at, to tell what it holds.
    if (target < 0)
        target = ::open(header.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (target < 0) return not_put_back(header.target, open_error, copy_path);
    struct stat st {};
    if (::fstat(target, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(target);
        return leave_file(folder_fd, name, header, not_a_file, copy_path);
    }
    // One save or restore of a file at a time: a save of it under way (by another name, say)
    // leaves this copy for later.
    struct stat held {};
    const bool already_held = locked_fd >= 0 && ::fstat(locked_fd, &held) == 0 &&
                              held.st_dev == st.st_dev && held.st_ino == st.st_ino;
    if (!already_held &&
        leftovers::lock_within(target, std::chrono::milliseconds(0)) == leftovers::FileLock::busy) {
        ::close(target);
        QUORVEL_LOG_INFO("files", "{} is being saved now; the copy of it left by a save that "
                         "was cut short stays in {} for later", header.target, copy_path);
        return std::nullopt;
    }

    const auto finish = [&](std::string note) {
        ::close(target);
        if (const std::string stuck = remove_copy(folder_fd, name); !stuck.empty()) {
            note += "; its copy " + copy_path + " cannot be removed (" + stuck + ")";
            return report_once({header.target, true, std::move(note)});
        }
        RestoredWrite done{header.target, true, std::move(note)};
        report(done);
        return std::optional<RestoredWrite>(std::move(done));
    };
    if (holds_previous_content(target, header.regions))
        return finish(header.target + " already holds its previous content; the copy kept by "
                      "a save of it that was cut short is not needed");
    const std::string put_back_note =
        "Previous content of " + header.target + " put back: a save of it was cut short";
    const auto fail = [&](int code) {
        ::close(target);
        return std::optional<RestoredWrite>(not_put_back(header.target, code, copy_path));
    };

    if (!header.stamp) {
        ::close(target);
        return leave_file(folder_fd, name, header, cannot_tell, copy_path);
    }
    if (read_only) {
        // The copy cannot record the steps of putting it back: it goes back whole.
        if (!header.stamp->reached(target, header.regions)) {
            ::close(target);
            return leave_file(folder_fd, name, header, does_not_match, copy_path);
        }
        if (open_error != 0) return fail(open_error);
        if (!write_back_unstamped(header.regions, target)) return fail(errno);
        return finish(put_back_note);
    }
    CopySteps steps(header.regions, header.stamp->image, *header.stamp);
    switch (steps.adopt(target)) {
        case CopySteps::Adopted::file_changed:
            ::close(target);
            return leave_file(folder_fd, name, header, does_not_match, copy_path);
        case CopySteps::Adopted::failed:
            return fail(errno);
        case CopySteps::Adopted::yes:
            break;
    }
    if (open_error != 0) return fail(open_error);
    if (!steps.write_back(target)) return fail(errno);
    return finish(put_back_note);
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
            "Files whose saves were cut short are not put back: " + why + " (make it mode 0700)"});
}

// Walks the copies in the folder whose names start with `prefix` (all when empty).
std::vector<RestoredWrite> restore_in_folder(const std::string& prefix,
                                             const std::string& only_for, int locked_fd) {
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
        // A copy that may only be read is still put back (whole) or written out.
        bool read_only = false;
        int fd = leftovers::claim_unowned(folder_fd, name, O_RDWR);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            read_only = true;
            fd = leftovers::claim_unowned(folder_fd, name, O_RDONLY);
        }
        if (fd < 0) continue;  // put back by someone else, or its writer is still at work
        if (auto result = restore_copy(folder_fd, folder, name, fd, read_only, only_for, locked_fd))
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
    const auto previous_bytes = static_cast<std::uint64_t>(st.st_size);
    CopyRegions regions = regions_of(static_cast<std::uint32_t>(key.size()), previous_bytes);
    regions.fd = fd_;
    // Nothing done to the file yet: it is what the save left only while it holds its previous
    // content.
    WriteStamp kept;
    kept.image = {previous_bytes, previous_bytes};
    std::string header(magic, sizeof magic);
    put_u64(header, static_cast<std::uint64_t>(st.st_dev));
    put_u64(header, static_cast<std::uint64_t>(st.st_ino));
    put_u64(header, previous_bytes);
    const auto length = static_cast<std::uint32_t>(key.size());
    header.append(reinterpret_cast<const char*>(&length), sizeof length);
    header += kept.encode();
    header += key;
    const auto fail = [&](const char* what) {
        error = std::string(what) + " " + target + " in " + folder + ": " + errno_text(errno);
        ::unlink(incomplete.c_str());
        close_copy();
        return false;
    };
    if (::pwrite(fd_, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return fail("cannot keep a copy of");
    std::uint64_t copied = 0;
    if (!leftovers::copy_content(fd, 0, fd_, regions.content_at, copied, &after_copy_block) ||
        ::fsync(fd_) != 0)
        return fail("cannot keep a copy of");
    if (copied != previous_bytes || file_state(fd) != before) {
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
    target_ = target;
    steps_ = CopySteps(regions, kept.image, kept);
    known_ = *before;
    changed_under_ = false;
    kept_copy_step_reached(KeptCopyStep::complete);
    return true;
}

bool KeptCopy::unchanged(int fd) {
    if (changed_under_) return false;
    const std::optional<FileState> now = file_state(fd);
    if (now && *now == known_) return true;
    // Its size or times moved: only its bytes tell whether someone else wrote it.
    WriteStamp last;
    last.image = steps_.image();
    if (now && last.reached(fd, steps_.copy())) {
        known_ = *now;
        return true;
    }
    changed_under_ = true;
    return false;
}

long KeptCopy::write(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    if (!unchanged(fd)) {
        errno = ESTALE;
        return -1;
    }
    const long n = steps_.write(fd, data, size, offset);
    if (n > 0 && steps_.state_after_step()) known_ = *steps_.state_after_step();
    return n;
}

bool KeptCopy::truncate(int fd, std::uint64_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (!unchanged(fd)) {
        errno = ESTALE;
        return false;
    }
    const bool done = steps_.truncate(fd, size);
    if (done && steps_.state_after_step()) known_ = *steps_.state_after_step();
    return done;
}

bool KeptCopy::put_back(int fd, std::string& error) {
    if (fd_ < 0) return false;
    switch (steps_.adopt(fd)) {
        case CopySteps::Adopted::yes:
            if (steps_.write_back(fd)) {
                drop();
                return true;
            }
            break;
        case CopySteps::Adopted::failed:
            break;
        case CopySteps::Adopted::file_changed: {
            // Someone else wrote the file meanwhile: theirs stays, ours is written out.
            std::string why;
            const std::string out = write_out(steps_.copy(), target_, why);
            if (out.empty()) {
                error = "the file stays as it is (it does not hold what this save left); its "
                        "previous content is kept in " + path_ + " (" + why + ")";
                close_copy();
            } else {
                error = "the file stays as it is (it does not hold what this save left); its "
                        "previous content is in " + out;
                drop();
            }
            return false;
        }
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

std::optional<RestoredWrite> restore_interrupted_write(const std::string& path, int locked_fd) {
    const std::string key = key_of(path);
    std::vector<RestoredWrite> done = restore_in_folder(leftovers::prefix(key), key, locked_fd);
    if (done.empty()) return std::nullopt;
    return std::move(done.front());
}

std::vector<RestoredWrite> restore_interrupted_writes() {
    return restore_in_folder({}, {}, -1);
}

std::vector<RestoredWrite> take_restore_notes() {
    std::lock_guard lock(notes_mutex);
    return std::exchange(pending_notes, {});
}

}  // namespace quorvel
