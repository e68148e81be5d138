#include "files/put_back.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "core/logger.hpp"
#include "files/copy_folder.hpp"
#include "files/copy_format.hpp"
#include "files/copy_steps.hpp"
#include "files/leftover_files.hpp"
#include "files/put_back_notes.hpp"
#include "files/put_back_rule.hpp"

namespace quorvel {
namespace {

namespace notes = put_back_notes;
using notes::Left;

std::string errno_text(int code) { return std::strerror(code); }

// Closes what it holds.
struct OwnedFd {
    int fd = -1;
    OwnedFd() = default;
    explicit OwnedFd(int owned) : fd(owned) {}
    ~OwnedFd() {
        if (fd >= 0) ::close(fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
};

// What a walk of the copies' folder is for.
struct Lookup {
    std::string key;  // the file asked for; empty: every copy, over the file each records
    bool has_identity = false;  // the file asked for is there, with this device and inode
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    int locked_fd = -1;  // an open file of it whose lock the caller holds
};

// A complete copy, open as `fd` and locked for good.
struct ClaimedCopy {
    int folder_fd = -1;
    std::string folder;
    std::string name;
    int fd = -1;
    bool read_only = false;  // its mode or its file system lets it only be read

    std::string path() const { return folder + "/" + name; }
};

bool path_is_usable(const std::string& path) {
    return !path.empty() && path[0] == '/' && path.find('\0') == std::string::npos;
}

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// Removes the copy (still locked) once what it kept is elsewhere; why not, or empty.
std::string remove_copy(const ClaimedCopy& copy) {
    if (::unlinkat(copy.folder_fd, copy.name.c_str(), 0) != 0) return errno_text(errno);
    ::fsync(copy.folder_fd);
    return {};
}

// An open file that writes the copy, so that a put-back records its steps in it. A copy whose
// mode alone shuts its owner out is given write permission; -1 (errno set) when it cannot be
// written at all, a read-only file system say.
int open_for_steps(const ClaimedCopy& copy, mode_t& was) {
    struct stat st {};
    if (::fstat(copy.fd, &st) != 0) return -1;
    was = st.st_mode & 07777;
    if (!copy.read_only) return ::dup(copy.fd);
    if (::fchmod(copy.fd, was | S_IWUSR) != 0) return -1;
    const int fd = ::openat(copy.folder_fd, copy.name.c_str(),
                            O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev &&
        opened.st_ino == st.st_ino)
        return fd;
    const int code = fd >= 0 ? ESTALE : errno;
    if (fd >= 0) ::close(fd);
    ::fchmod(copy.fd, was);
    errno = code;
    return -1;
}

// Writes the previous content over the file as a whole: for a file the rule matched page by
// page after a restart, which it matches again after a kill in the middle of this.
bool write_back_whole(const CopyRegions& copy, int target) {
    return leftovers::copy_range(copy.fd, copy.content_at, target, 0, copy.content_bytes) &&
           ::ftruncate(target, static_cast<off_t>(copy.content_bytes)) == 0 &&
           ::fsync(target) == 0;
}

Left left_because(PutBackVerdict verdict) {
    switch (verdict) {
        case PutBackVerdict::foreign_bytes: return Left::foreign_bytes;
        case PutBackVerdict::no_records: return Left::no_records;
        default: return Left::changed_since;
    }
}

// The file (`shown` is its path as the notes name it) is not what its save left: it stays as
// it is, and the copy's content goes to the recovered folder; the copy is removed once that is
// on disk.
RestoredWrite leave_file(const ClaimedCopy& copy, const CopyHeader& header,
                         const std::string& shown, Left why) {
    std::string why_not;
    const std::string out = write_out_previous(header.regions, shown, why_not);
    RestoredWrite left{shown, false, {}};
    if (out.empty()) {
        left.note = notes::kept_in_copy(shown, why, copy.path(), why_not);
    } else {
        left.note = notes::written_out(shown, why, out);
        if (const std::string stuck = remove_copy(copy); !stuck.empty())
            left.note += notes::copy_not_removed(copy.path(), stuck);
    }
    notes::report(left);
    return left;
}

RestoredWrite not_put_back(const std::string& shown, const ClaimedCopy& copy,
                           const std::string& reason) {
    RestoredWrite left{shown, false, notes::cannot_put_back(shown, copy.path(), reason)};
    notes::report(left);
    return left;
}

// The file holds its previous content again: the copy goes.
std::optional<RestoredWrite> finish(const ClaimedCopy& copy, const std::string& shown,
                                    std::string note) {
    if (const std::string stuck = remove_copy(copy); !stuck.empty()) {
        note += notes::copy_not_removed(copy.path(), stuck);
        return notes::report_once({shown, true, std::move(note)});
    }
    RestoredWrite done{shown, true, std::move(note)};
    notes::report(done);
    return done;
}

// Puts the previous content back over `target` (open, locked; writable unless `open_error`),
// which the rule matched as `verdict`.
std::optional<RestoredWrite> put_back_over(const ClaimedCopy& copy, const CopyHeader& header,
                                           const std::string& shown, int target, int open_error,
                                           PutBackVerdict verdict) {
    if (open_error != 0) return not_put_back(shown, copy, errno_text(open_error));
    if (verdict == PutBackVerdict::left_by_save_before_restart) {
        if (!write_back_whole(header.regions, target))
            return not_put_back(shown, copy, errno_text(errno));
        return finish(copy, shown, notes::put_back(shown));
    }
    // Each step of the put-back is recorded, so that a kill in it is finished later; until the
    // copy can record them, the file stays untouched.
    mode_t was = 0;
    OwnedFd steps_fd(open_for_steps(copy, was));
    if (steps_fd.fd < 0)
        return not_put_back(shown, copy, "its copy cannot record the steps of putting it back: " +
                                             errno_text(errno));
    const auto restore_mode = [&] {
        if (copy.read_only) ::fchmod(copy.fd, was);
    };
    CopyRegions regions = header.regions;
    regions.fd = steps_fd.fd;
    CopySteps steps(regions, header.stamp->image, *header.stamp);
    switch (steps.adopt(target)) {
        case CopySteps::Adopted::yes:
            break;
        case CopySteps::Adopted::file_changed:
            // Changed between the decision and now by a writer that takes no lock.
            restore_mode();
            return leave_file(copy, header, shown, Left::changed_since);
        case CopySteps::Adopted::failed: {
            const int code = errno;
            restore_mode();
            return not_put_back(shown, copy, errno_text(code));
        }
    }
    if (!steps.write_back(target)) {
        const int code = errno;
        restore_mode();
        return not_put_back(shown, copy, errno_text(code));
    }
    return finish(copy, shown, notes::put_back(shown));
}

// Puts back, or writes out, the claimed copy, when it belongs to the file the walk is for.
std::optional<RestoredWrite> restore_copy(const ClaimedCopy& copy, const Lookup& lookup) {
    const bool own_name =
        lookup.key.empty() || starts_with(copy.name, leftovers::prefix(lookup.key));
    CopyHeader header;
    if (!read_copy_header(copy.fd, header)) {
        if (!own_name) return std::nullopt;  // another file's copy, as far as can be told
        RestoredWrite left{lookup.key, false, notes::unreadable_copy(copy.path())};
        notes::report(left);
        return left;
    }
    if (!path_is_usable(header.target)) {
        if (own_name)
            QUORVEL_LOG_WARN("files", "refused the kept copy {}: the path it records is not an "
                             "absolute path; it is left where it is and not used", copy.path());
        return std::nullopt;
    }
    // The file the copy is of: the one it names, or the one asked for under another name.
    std::string shown = header.target;
    const bool by_identity = !lookup.key.empty() && header.target != lookup.key;
    if (by_identity) {
        if (!lookup.has_identity || header.device != lookup.device || header.inode != lookup.inode)
            return std::nullopt;
        shown = lookup.key;
    }
    if (const std::string flaw = stamp_flaw(header); !flaw.empty()) {
        QUORVEL_LOG_WARN("files", "refused the kept copy {}: its record of a save of {} "
                         "describes {}, which no save writes; it is left where it is and "
                         "not used", copy.path(), header.target, flaw);
        return std::nullopt;
    }

    OwnedFd target(::open(shown.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const int open_error = target.fd < 0 ? errno : 0;
    if (target.fd < 0 && (open_error == ENOENT || open_error == ENOTDIR)) {
        if (by_identity) return std::nullopt;  // gone since it was looked at
        // Its folder may be on a drive not mounted yet, or the file moved aside for now.
        return notes::report_once({shown, false, notes::not_there(shown, copy.path())});
    }
    if (target.fd < 0 && (open_error == ELOOP || open_error == EISDIR))
        return by_identity ? std::nullopt
                           : std::optional(leave_file(copy, header, shown, Left::not_a_file));
    // A file that cannot be written may still be looked at, to tell what it holds.
    if (target.fd < 0)
        target.fd = ::open(shown.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (target.fd < 0) return not_put_back(shown, copy, errno_text(open_error));
    struct stat st {};
    if (::fstat(target.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return by_identity ? std::nullopt
                           : std::optional(leave_file(copy, header, shown, Left::not_a_file));
    if (by_identity && (static_cast<std::uint64_t>(st.st_dev) != header.device ||
                        static_cast<std::uint64_t>(st.st_ino) != header.inode))
        return std::nullopt;
    // One save or put-back of a file at a time: a save of it under way (by another name, say)
    // leaves this copy for later.
    struct stat held {};
    const bool already_held = lookup.locked_fd >= 0 && ::fstat(lookup.locked_fd, &held) == 0 &&
                              held.st_dev == st.st_dev && held.st_ino == st.st_ino;
    if (!already_held && leftovers::lock_within(target.fd, std::chrono::milliseconds(0)) ==
                             leftovers::FileLock::busy) {
        QUORVEL_LOG_INFO("files", "{} is being saved now; the copy of it left by a save that "
                         "was cut short stays in {} for later", shown, copy.path());
        return std::nullopt;
    }

    const PutBackVerdict verdict = decide_put_back(header, target.fd, current_boot());
    if (verdict == PutBackVerdict::holds_previous)
        return finish(copy, shown, notes::not_needed(shown));
    if (!puts_back(verdict)) return leave_file(copy, header, shown, left_because(verdict));
    return put_back_over(copy, header, shown, target.fd, open_error, verdict);
}

// Whether the copy `name` records the file with the lookup's device and inode.
bool records_identity(int folder_fd, const std::string& name, const Lookup& lookup) {
    return lookup.has_identity && copy_is_of(folder_fd, name, lookup.device, lookup.inode);
}

// Walks the copies in the folder that the lookup is for.
std::vector<RestoredWrite> restore_in_folder(const Lookup& lookup) {
    std::vector<RestoredWrite> done;
    const std::string folder = kept_copy_folder();
    if (folder.empty()) return done;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return done;  // no copy was ever kept
    if (std::string why; !folder_is_private(folder, &why)) {
        notes::report_folder_once(folder, notes::not_private(why));
        return done;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return done;
    const int folder_fd = ::dirfd(dir);
    const std::string prefix = lookup.key.empty() ? std::string() : leftovers::prefix(lookup.key);
    std::vector<std::string> named;   // complete copies under the file's own name
    std::vector<std::string> others;  // complete copies under other names
    std::vector<std::string> incomplete;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const bool own = starts_with(name, prefix);
        if (copy_names::is_incomplete(name)) {
            // Halves left by a kill while a copy was made: of this file, by name or by itself.
            if (own || records_identity(folder_fd, name, lookup)) incomplete.push_back(name);
        } else if (copy_names::is_complete(name)) {
            (own ? named : others).push_back(name);
        }
    }
    for (const std::string& name : incomplete) leftovers::remove_unowned(folder_fd, name);
    for (const std::string& name : others)
        if (records_identity(folder_fd, name, lookup)) named.push_back(name);
    for (const std::string& name : named) {
        // Read-write: a put-back records its own steps, so that a kill in it is finished later.
        ClaimedCopy copy{folder_fd, folder, name, -1, false};
        copy.fd = leftovers::claim_unowned(folder_fd, name, O_RDWR);
        if (copy.fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            copy.read_only = true;
            copy.fd = leftovers::claim_unowned(folder_fd, name, O_RDONLY);
        }
        if (copy.fd < 0) continue;  // put back by someone else, or its writer is still at work
        if (auto result = restore_copy(copy, lookup)) done.push_back(std::move(*result));
        ::close(copy.fd);
    }
    ::closedir(dir);
    return done;
}

}  // namespace

std::optional<RestoredWrite> restore_interrupted_write(const std::string& path, int locked_fd) {
    Lookup lookup;
    lookup.key = copy_names::key_of(path);
    lookup.locked_fd = locked_fd;
    struct stat st {};
    if (::stat(lookup.key.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        lookup.has_identity = true;
        lookup.device = static_cast<std::uint64_t>(st.st_dev);
        lookup.inode = static_cast<std::uint64_t>(st.st_ino);
    }
    std::vector<RestoredWrite> done = restore_in_folder(lookup);
    if (done.empty()) return std::nullopt;
    return std::move(done.front());
}

std::vector<RestoredWrite> restore_interrupted_writes() { return restore_in_folder({}); }

}  // namespace quorvel
