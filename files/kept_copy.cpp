#include "files/kept_copy.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "files/copy_folder.hpp"
#include "files/copy_format.hpp"
#include "files/exact_io.hpp"
#include "files/leftover_files.hpp"
#include "files/put_back_notes.hpp"

namespace quorvel {
namespace {

void after_copy_block() { kept_copy_step_reached(KeptCopyStep::copying); }

std::string errno_text(int code) { return std::strerror(code); }

}  // namespace

KeptCopy::~KeptCopy() { close_copy(); }

void KeptCopy::close_copy() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool KeptCopy::keep(const std::string& target, int fd, std::string& error) {
    const std::string folder = kept_copy_folder();
    std::string why;
    if (!prepare_private_folder(folder, why)) {
        error = "cannot keep a copy of " + target + ": " + why;
        return false;
    }
    const std::optional<FileState> before = file_state(fd);
    struct stat st {};
    if (!before || ::fstat(fd, &st) != 0) {
        error = "cannot look at " + target + ": " + errno_text(errno);
        return false;
    }
    const std::string key = copy_names::key_of(target);
    // A copy of this file kept by a cut save under another of its names, and not put back:
    // the file may be what that save left, which must not be kept as its previous content.
    if (const std::string other = find_other_copy_of(key, st.st_dev, st.st_ino); !other.empty()) {
        error = put_back_notes::earlier_copy_stays(target, other);
        return false;
    }
    const std::string prefix = leftovers::prefix(key);
    std::string incomplete;
    fd_ = leftovers::create_locked(folder, prefix, copy_names::incomplete_suffix, 0600,
                                   incomplete);
    if (fd_ < 0) {
        error = "cannot keep a copy of " + target + " in " + folder + ": " + errno_text(errno);
        return false;
    }
    const auto previous_bytes = static_cast<std::uint64_t>(st.st_size);
    CopyRegions regions = copy_regions(static_cast<std::uint32_t>(key.size()), previous_bytes);
    regions.fd = fd_;
    // Nothing done to the file yet: it is what the save left only while it holds its previous
    // content.
    WriteStamp kept;
    kept.image = previous_content(regions);
    const std::string header = encode_copy_header(key, static_cast<std::uint64_t>(st.st_dev),
                                                  static_cast<std::uint64_t>(st.st_ino),
                                                  previous_bytes, current_boot(), kept);
    // A copy that could not be kept leaves nothing behind.
    const auto give_up = [&](std::string why) {
        error = std::move(why);
        ::unlink(incomplete.c_str());
        close_copy();
        return false;
    };
    const auto fail = [&](const char* what) {
        return give_up(std::string(what) + " " + target + " in " + folder + ": " +
                       errno_text(errno));
    };
    if (!write_exact(fd_, header.data(), header.size(), 0)) return fail("cannot keep a copy of");
    std::uint64_t copied = 0;
    if (!leftovers::copy_content(fd, 0, fd_, regions.content_at, copied, &after_copy_block) ||
        ::fsync(fd_) != 0)
        return fail("cannot keep a copy of");
    kept_copy_step_reached(KeptCopyStep::flushed);
    if (copied != previous_bytes || file_state(fd) != before)
        return give_up(target + " changed while a copy of it was made");
    // Complete only now: a second name, taken only when no other copy of the file has it.
    const std::string complete = folder + "/" + prefix + copy_names::complete_suffix;
    if (::link(incomplete.c_str(), complete.c_str()) != 0) {
        if (errno == EEXIST) {
            const int other = ::open(complete.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            const bool busy = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0;
            if (other >= 0) ::close(other);
            return give_up(busy ? put_back_notes::save_in_progress(target)
                                : put_back_notes::earlier_copy_stays(target, complete));
        }
        return fail("cannot name the copy of");
    }
    ::unlink(incomplete.c_str());
    leftovers::flush_folder(folder);
    path_ = complete;
    target_ = target;
    steps_ = CopySteps(regions, kept.image, kept);
    steps_.guard([this](int file) { return unchanged(file); });
    known_ = *before;
    touched_ = false;
    interference_ = Interference::none;
    kept_copy_step_reached(KeptCopyStep::complete);
    return true;
}

bool KeptCopy::stage(const void* data, std::size_t size, std::uint64_t offset) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return write_exact(fd_, data, size, steps_.copy().image_at + offset);
}

bool KeptCopy::unchanged(int fd) {
    if (interference_ != Interference::none) return false;
    if (!leftovers::path_names(target_, fd)) {
        interference_ = Interference::replaced;
        return false;
    }
    const std::optional<FileState> now = file_state(fd);
    if (now && *now == known_) return true;
    // Its size or times moved: only its bytes tell whether someone else wrote it.
    if (now && holds_image(fd, steps_.copy(), steps_.image())) {
        known_ = *now;
        return true;
    }
    interference_ = Interference::changed;
    return false;
}

// A step went in: the file is as long as the step made it, or someone else changed it
// meanwhile (a change of the same size shows at the end, by bytes).
bool KeptCopy::after_step() {
    const std::optional<FileState>& state = steps_.state_after_step();
    if (!state || state->size != steps_.image().size) {
        interference_ = Interference::changed;
        errno = ESTALE;
        return false;
    }
    known_ = *state;
    return true;
}

bool KeptCopy::begin_rewrite(int fd) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // However long the new content took to prepare, the file is cut only while it still holds
    // exactly the previous content at its path (a same-size change within one tick of its
    // change time shows only in its bytes).
    if (!leftovers::path_names(target_, fd)) {
        interference_ = Interference::replaced;
        errno = ESTALE;
        return false;
    }
    const std::optional<FileState> now = file_state(fd);
    if (!now || !holds_image(fd, steps_.copy(), previous_content(steps_.copy()))) {
        interference_ = Interference::changed;
        errno = ESTALE;
        return false;
    }
    known_ = *now;
    touched_ = true;
    return steps_.truncate(fd, 0) && after_step();
}

long KeptCopy::rewrite(int fd, std::uint64_t offset, std::size_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    const long n = steps_.write_staged(fd, offset, size);
    if (n > 0 && !after_step()) return -1;
    return n;
}

bool KeptCopy::holds_new_content(int fd, std::uint64_t size) {
    if (!leftovers::path_names(target_, fd)) {
        interference_ = Interference::replaced;
        return false;
    }
    const FileImage written{0, size};
    if (steps_.image() != written || !holds_image(fd, steps_.copy(), written)) {
        interference_ = Interference::changed;
        return false;
    }
    return true;
}

bool KeptCopy::put_back(int fd, std::string& error) {
    if (fd_ < 0) return false;
    if (!touched_) {
        // The file was never written: there is nothing to put back.
        drop();
        return true;
    }
    // Putting back is this save's own step: no longer checked against its own last one.
    steps_.guard(nullptr);
    // Someone else's file stays: the previous content is written out. Empty when it cannot
    // be: the copy stays then, named in `error`.
    const auto write_out = [&] {
        std::string why;
        std::string out = write_out_previous(steps_.copy(), target_, why);
        if (out.empty()) {
            error = put_back_notes::save_kept_copy(path_, why);
            close_copy();
        }
        return out;
    };
    if (!leftovers::path_names(target_, fd)) {
        // The file now at the path, if any, is someone else's and stays. Other names of the
        // file written over see it whole again.
        const bool nothing_there = leftovers::nothing_at(target_);
        const std::string out = write_out();
        if (out.empty()) return false;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0 &&
            steps_.adopt(fd) == CopySteps::Adopted::yes)
            steps_.write_back(fd);
        error = nothing_there ? put_back_notes::save_left_no_file(out)
                              : put_back_notes::save_left_replacement(out);
        drop();
        return false;
    }
    switch (steps_.adopt(fd)) {
        case CopySteps::Adopted::yes:
            if (steps_.write_back(fd)) {
                drop();
                return true;
            }
            break;
        case CopySteps::Adopted::failed:
            break;
        case CopySteps::Adopted::file_changed:
            // Someone else wrote the file meanwhile: theirs stays, ours is written out.
            if (const std::string out = write_out(); !out.empty()) {
                error = put_back_notes::save_left_file(out);
                drop();
            }
            return false;
    }
    error = put_back_notes::save_kept_copy(path_, errno_text(errno));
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

}  // namespace quorvel
