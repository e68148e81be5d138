/*
 * Carries out in-place writes and cuts on a target file so that the file's kept copy always
 * records the step under way. Each step is encoded as a WriteStamp and written to the copy's stamp
 * slot before the file is touched. Once the step is done, that stamp is replaced by a settled one
 * holding the new image. stamped_write and truncate share this order: record, guard check, act on
 * the file, note its state, settle. adopt checks the last recorded stamp against the target to
 * resume wherever a cut-short step stopped, and write_back then restores the previous content
 * through the same stamped writes. Two process-wide test hooks can observe each step and shorten
 * writes.
 */
#include "files/copy_steps.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files/exact_io.hpp"
#include "files/leftover_files.hpp"

namespace quorvel {
namespace {

// Shared by every CopySteps in the process; null leaves steps unobserved and writes whole.
KeptCopyHook step_hook = nullptr;
KeptCopyWriteCut write_cut = nullptr;

}  // namespace

void set_kept_copy_hook(KeptCopyHook hook) { step_hook = hook; }
void set_kept_copy_write_cut(KeptCopyWriteCut cut) { write_cut = cut; }

void kept_copy_step_reached(KeptCopyStep step) {
    if (step_hook != nullptr) step_hook(step);
}

// Overwrites the one stamp slot at copy_.stamp_at; recorded_ follows only after every byte went
// in, so adopt starts from the last stamp written whole.
bool CopySteps::record(const WriteStamp& stamp) {
    const std::string bytes = stamp.encode();
    if (!write_exact(copy_.fd, bytes.data(), bytes.size(), copy_.stamp_at)) return false;
    recorded_ = stamp;
    return true;
}

// Records just the current image, with the other stamp fields at their defaults, closing the step
// before it.
bool CopySteps::settle() {
    WriteStamp settled;
    settled.image = image_;
    return record(settled);
}

// Once stamped: the guard's last look at the file before the step touches it.
bool CopySteps::take_step(int target) {
    kept_copy_step_reached(KeptCopyStep::stamped);
    // With no guard every step goes ahead; ESTALE lets callers tell a refused step from an I/O
    // error.
    if (guard_ && !guard_(target)) {
        errno = ESTALE;
        return false;
    }
    return true;
}

long CopySteps::stamped_write(int target, const char* data, std::size_t size,
                              std::uint64_t offset, WriteStamp::Source source) {
    // Callers loop on the returned count for whatever lies past one stamp's worth.
    size = std::min(size, WriteStamp::max_write_bytes);
    if (size == 0) return 0;
    WriteStamp stamp;
    stamp.step = WriteStamp::Step::write;
    stamp.image = image_;
    stamp.offset = offset;
    stamp.length = size;
    stamp.source = source;
    // The stamp is on the copy before the guard runs, so a refusal or a kill from here on leaves a
    // copy naming this write.
    if (!record(stamp) || !take_step(target)) return -1;

    std::size_t asked = size;
    // A test cut makes pwrite put in fewer bytes, handled as any short pwrite: n is what went in.
    if (write_cut != nullptr) asked = std::min(asked, write_cut(offset, size));
    const ssize_t n = ::pwrite(target, data, asked, static_cast<off_t>(offset));
    if (n < 0) return -1;
    // Read straight after the act, before the hook and the settle, so it is the file as this write
    // left it.
    state_after_step_ = file_state(target);
    kept_copy_step_reached(KeptCopyStep::written);
    // The copy holds these bytes already, where the image reads them.
    image_ = stamp.image_after(static_cast<std::uint64_t>(n));
    // A failed settle fails the call although n bytes are on the file; the copy's stamp still
    // names the write.
    if (!settle()) return -1;
    return n;
}

long CopySteps::write_staged(int target, std::uint64_t offset, std::size_t size) {
    size = std::min(size, WriteStamp::max_write_bytes);
    block_.resize(size);
    // Staged bytes sit in the copy's image region at the same offset they take in the target.
    if (!read_exact(copy_.fd, block_.data(), size, copy_.image_at + offset)) return -1;
    return stamped_write(target, block_.data(), size, offset, WriteStamp::Source::staged);
}

bool CopySteps::truncate(int target, std::uint64_t size) {
    WriteStamp stamp;
    stamp.step = WriteStamp::Step::truncate;
    stamp.image = image_;
    stamp.length = size;
    // On disk before the cut: a cut file reads as no earlier state of it did.
    if (!record(stamp) || ::fdatasync(copy_.fd) != 0) return false;
    kept_copy_step_reached(KeptCopyStep::flushed);
    if (!take_step(target)) return false;
    if (::ftruncate(target, static_cast<off_t>(size)) != 0) return false;
    state_after_step_ = file_state(target);
    image_ = stamp.image_after(1);
    return settle();
}

CopySteps::Adopted CopySteps::adopt(int target) {
    const WriteStamp stamp = recorded_;
    const std::optional<std::uint64_t> reached = stamp.reached(target, copy_);
    if (!reached) return Adopted::file_changed;
    image_ = stamp.image;
    // Only a scratch-sourced write that got somewhere moves bytes; when it starts past the image's
    // end, the copy is first cut to end at the image, so the gap reads as the zeros ftruncate
    // leaves.
    if (*reached > 0 && stamp.step == WriteStamp::Step::write &&
        stamp.source == WriteStamp::Source::scratch) {
        // A copy of the earlier layout: the pieces that went in join the image, as the writer
        // would have put them.
        if (stamp.offset > image_.size &&
            ::ftruncate(copy_.fd, static_cast<off_t>(copy_.image_at + image_.size)) != 0)
            return Adopted::failed;
        // The reached bytes go from the scratch region into the image at the write's offset.
        if (!leftovers::copy_range(copy_.fd, copy_.scratch_at, copy_.fd,
                                   copy_.image_at + stamp.offset, *reached))
            return Adopted::failed;
    }
    // Whatever the source, the image moves past the reached part and is settled, so write_back
    // starts from it.
    image_ = stamp.image_after(*reached);
    return settle() ? Adopted::yes : Adopted::failed;
}

bool CopySteps::write_back(int target) {
    std::vector<char> block(WriteStamp::max_write_bytes);
    // Below the split the file holds the previous content already.
    for (std::uint64_t at = image_.split; at < copy_.content_bytes;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::uint64_t>(block.size(), copy_.content_bytes - at));
        if (!read_exact(copy_.fd, block.data(), want, copy_.content_at + at)) return false;
        for (std::size_t done = 0; done < want;) {
            const long w = stamped_write(target, block.data() + done, want - done, at + done,
                                         WriteStamp::Source::content);
            // EINTR retries the same piece, which records a fresh stamp first.
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                // A write that moved nothing reads as a full disk, as in write_exact.
                if (w == 0) errno = ENOSPC;
                return false;
            }
            done += static_cast<std::size_t>(w);
        }
        at += want;
    }
    // The final cut drops anything past the previous length: a 10-byte content over a 25-byte file
    // leaves 10 bytes. fsync then makes the restored file durable.
    return truncate(target, copy_.content_bytes) && ::fsync(target) == 0;
}

}  // namespace quorvel
