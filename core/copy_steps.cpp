/*
 * Carries out writes and truncations on a target file as stamped steps against a kept copy file
 * that holds a stamp, a scratch area, an image area and a content area. Each step records a stamp
 * describing it and the current image, acts on the target, updates the image area to match what
 * the target now holds, and records a settled stamp. `adopt` finishes that bookkeeping for a step
 * cut short, from how far the stamp says the target got. `write_back` puts the content area back
 * into the target through the same steps.
 */
#include "core/copy_steps.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/leftover_files.hpp"

namespace quorvel {
namespace {

// Where a copy keeps its stamp: among its leading bytes, within its first page.
constexpr std::uint64_t stamp_at = 8 + 3 * 8 + 4;

// Process-wide; null means no hook and no cut.
KeptCopyHook step_hook = nullptr;
KeptCopyWriteCut write_cut = nullptr;

// Retries after EINTR and partial writes until every byte is in; a write of zero bytes is reported
// as ENOSPC.
bool write_exact(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    const auto* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n =
            ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void set_kept_copy_hook(KeptCopyHook hook) { step_hook = hook; }
void set_kept_copy_write_cut(KeptCopyWriteCut cut) { write_cut = cut; }

void kept_copy_step_reached(KeptCopyStep step) {
    if (step_hook != nullptr) step_hook(step);
}

bool CopySteps::record(const WriteStamp& stamp) {
    const std::string bytes = stamp.encode();
    if (!write_exact(copy_.fd, bytes.data(), bytes.size(), stamp_at)) return false;
    // `recorded_` changes only once the stamp is in the copy, so `adopt` works from the last stamp
    // that got there.
    recorded_ = stamp;
    return true;
}

bool CopySteps::settle() {
    WriteStamp settled;
    settled.image = image_;
    return record(settled);
}

// The copy's image region follows the file's size: what a cut drops goes, and what it adds
// reads as zeros.
bool CopySteps::resize_image(std::uint64_t size) {
    // Shrinking only cuts the copy at the new image end. Growing first cuts at the old end so no
    // stale bytes remain, then extends: an image of 100 bytes grown to 150 reads zeros at 100 to
    // 149. Whatever the copy holds past the image is cut with it.
    const auto end = [&](std::uint64_t bytes) {
        return static_cast<off_t>(copy_.image_at + bytes);
    };
    if (size > image_.size && ::ftruncate(copy_.fd, end(image_.size)) != 0) return false;
    return ::ftruncate(copy_.fd, end(size)) == 0;
}

long CopySteps::stamped_write(int target, const char* data, std::size_t size,
                              std::uint64_t offset, WriteStamp::Source source) {
    // A longer request writes at most `max_write_bytes` and returns that shorter count.
    size = std::min(size, WriteStamp::max_write_bytes);
    if (size == 0) return 0;
    if (source == WriteStamp::Source::scratch) {
        // The image holds what the write goes over: previous content below the split moves
        // into it first (a write that did not start by cutting the file).
        if (image_.split > offset) {
            if (!leftovers::copy_range(copy_.fd, copy_.content_at + offset, copy_.fd,
                                       copy_.image_at + offset, image_.split - offset))
                return -1;
            // This is settled before the write's own stamp, so that stamp's image already has the
            // lowered split and `adopt` need not repeat the move.
            image_.split = offset;
            if (!settle()) return -1;
        }
        // The bytes reach scratch before the stamp names them, so `adopt` can find them there.
        if (!write_exact(copy_.fd, data, size, copy_.scratch_at)) return -1;
    }
    // The stamp comes first, then the target write: if the process stops between or during them,
    // the stamp tells `adopt` which step was under way.
    WriteStamp stamp;
    stamp.step = WriteStamp::Step::write;
    stamp.image = image_;
    stamp.offset = offset;
    stamp.length = size;
    stamp.source = source;
    if (!record(stamp)) return -1;
    kept_copy_step_reached(KeptCopyStep::stamped);

    std::size_t asked = size;
    if (write_cut != nullptr) asked = std::min(asked, write_cut(offset, size));
    const ssize_t n = ::pwrite(target, data, asked, static_cast<off_t>(offset));
    // No retry here; `write_back` retries on EINTR.
    if (n < 0) return -1;
    state_after_step_ = file_state(target);
    kept_copy_step_reached(KeptCopyStep::written);
    // A content-sourced write leaves scratch and the image area alone.
    if (n > 0 && source == WriteStamp::Source::scratch) {
        // Beyond the image's end the file reads as zeros up to the write; so must the image.
        if (offset > image_.size &&
            ::ftruncate(copy_.fd, static_cast<off_t>(copy_.image_at + image_.size)) != 0)
            return -1;
        if (!write_exact(copy_.fd, data, static_cast<std::size_t>(n), copy_.image_at + offset))
            return -1;
    }
    image_ = stamp.image_after(static_cast<std::uint64_t>(n));
    if (!settle()) return -1;
    return n;
}

long CopySteps::write(int target, const void* data, std::size_t size, std::uint64_t offset) {
    return stamped_write(target, static_cast<const char*>(data), size, offset,
                         WriteStamp::Source::scratch);
}

bool CopySteps::truncate(int target, std::uint64_t size) {
    WriteStamp stamp;
    stamp.step = WriteStamp::Step::truncate;
    stamp.image = image_;
    stamp.length = size;
    if (!record(stamp)) return false;
    kept_copy_step_reached(KeptCopyStep::stamped);
    if (::ftruncate(target, static_cast<off_t>(size)) != 0) return false;
    state_after_step_ = file_state(target);
    if (!resize_image(size)) return false;
    // Any positive amount counts as the truncation having been reached, as `adopt` also tests.
    image_ = stamp.image_after(1);
    return settle();
}

CopySteps::Adopted CopySteps::adopt(int target) {
    const WriteStamp stamp = recorded_;
    const std::optional<std::uint64_t> reached = stamp.reached(target, copy_);
    // When `reached` gives no answer, the result is `file_changed` and nothing in the copy is
    // touched.
    if (!reached) return Adopted::file_changed;
    // Starts from the image as stamped, then repeats what `truncate` or `stamped_write` would have
    // done after the target changed; both branches need a positive amount reached.
    image_ = stamp.image;
    if (*reached > 0 && stamp.step == WriteStamp::Step::truncate && !resize_image(stamp.length))
        return Adopted::failed;
    if (*reached > 0 && stamp.step == WriteStamp::Step::write &&
        stamp.source == WriteStamp::Source::scratch) {
        // The pieces that went in join the image, as the writer would have put them.
        if (stamp.offset > image_.size &&
            ::ftruncate(copy_.fd, static_cast<off_t>(copy_.image_at + image_.size)) != 0)
            return Adopted::failed;
        if (!leftovers::copy_range(copy_.fd, copy_.scratch_at, copy_.fd,
                                   copy_.image_at + stamp.offset, *reached))
            return Adopted::failed;
    }
    image_ = stamp.image_after(*reached);
    return settle() ? Adopted::yes : Adopted::failed;
}

bool CopySteps::write_back(int target) {
    std::vector<char> block(WriteStamp::max_write_bytes);
    // Below the split the file holds the previous content already.
    for (std::uint64_t at = image_.split; at < copy_.content_bytes;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::uint64_t>(block.size(), copy_.content_bytes - at));
        ssize_t n = 0;
        do {
            n = ::pread(copy_.fd, block.data(), want, static_cast<off_t>(copy_.content_at + at));
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            if (n == 0) errno = EIO;  // the copy is shorter than it says
            return false;
        }
        // `stamped_write` may take less than asked, so this loop resumes at the first byte not yet
        // written.
        for (ssize_t done = 0; done < n;) {
            const long w =
                stamped_write(target, block.data() + done, static_cast<std::size_t>(n - done),
                              at + static_cast<std::uint64_t>(done), WriteStamp::Source::content);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = ENOSPC;
                return false;
            }
            done += w;
        }
        at += static_cast<std::uint64_t>(n);
    }
    // The final truncate sets the target to the content's size, dropping anything past it, and
    // fsync makes the result durable.
    return truncate(target, copy_.content_bytes) && ::fsync(target) == 0;
}

}  // namespace quorvel
