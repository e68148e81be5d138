#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "files/write_stamp.hpp"

namespace quorvel {

// For tests: called while a copy is made (after every block), once it is named complete
// (before the file itself is touched), whenever the copy is flushed to disk (what a power cut
// leaves of it), once a step on the file is stamped (before it is checked and taken) and once
// a write went in (before it is stamped done). Null (the default) calls nothing.
enum class KeptCopyStep { copying, complete, flushed, stamped, written };
using KeptCopyHook = void (*)(KeptCopyStep);
void set_kept_copy_hook(KeptCopyHook hook);
// Calls the hook, if any.
void kept_copy_step_reached(KeptCopyStep step);

// For tests: how many of the `size` bytes a write at `offset` puts in, as a write cut short
// by a kill would. Null (the default) puts them all.
using KeptCopyWriteCut = std::size_t (*)(std::uint64_t offset, std::size_t size);
void set_kept_copy_write_cut(KeptCopyWriteCut cut);

// The steps of an in-place write on a file, each recorded in the file's kept copy before it is
// taken and once it is done (see WriteStamp): the copy holds the bytes of the step under way
// and the image of the file as the last finished step left it. Both a save (KeptCopy) and the
// put-back of a save that was cut short step through a copy this way, so a kill in either
// leaves a copy that tells what was left. A cut is recorded on disk before it is taken: once
// the file is cut, its bytes alone no longer show that it was this writer's.
class CopySteps {
public:
    CopySteps() = default;
    // `recorded` is the stamp the copy holds; `image` the file as the last finished step left it.
    CopySteps(const CopyRegions& copy, const FileImage& image, const WriteStamp& recorded)
        : copy_(copy), image_(image), recorded_(recorded) {}

    // Called once a step is stamped, just before it touches the file: false stops the step
    // (errno ESTALE), leaving the file as it is. None by default.
    using Guard = std::function<bool(int target)>;
    void guard(Guard guard) { guard_ = std::move(guard); }

    // Writes the staged new content's bytes [offset, offset + size) (at most
    // WriteStamp::max_write_bytes) to `target`, as pwrite.
    long write_staged(int target, std::uint64_t offset, std::size_t size);
    // ftruncate on `target`.
    bool truncate(int target, std::uint64_t size);

    enum class Adopted { yes, file_changed, failed };
    // Takes the file as it is as the end of the last step, when it is exactly what the steps
    // recorded left at some moment (`file_changed` otherwise: nothing is touched then).
    Adopted adopt(int target);
    // Writes the previous content back over `target` from where it differs, step by stamped
    // step, and flushes it. Starts from an adopted file.
    bool write_back(int target);

    const CopyRegions& copy() const { return copy_; }
    const FileImage& image() const { return image_; }
    // The file's size and change time read right after the last step touched it.
    const std::optional<FileState>& state_after_step() const { return state_after_step_; }

private:
    // `data` is what the copy holds at `source` already: its previous content or the staged
    // new content.
    long stamped_write(int target, const char* data, std::size_t size, std::uint64_t offset,
                       WriteStamp::Source source);
    bool record(const WriteStamp& stamp);
    bool settle();
    bool take_step(int target);

    CopyRegions copy_;
    FileImage image_;
    WriteStamp recorded_;
    std::optional<FileState> state_after_step_;
    Guard guard_;
    std::vector<char> block_;
};

}  // namespace quorvel
