#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

// The size and change time of a file. Only a writer between two of its own steps uses it, as a
// quick sign that someone else touched the file: what a save or a put-back decides is decided
// by bytes (a change time moves only at timer ticks).
struct FileState {
    std::uint64_t size = 0;
    std::int64_t ctime_sec = 0;
    std::int64_t ctime_nsec = 0;

    friend bool operator==(const FileState&, const FileState&) = default;
};

// The state of the file open as `fd`; nothing when it cannot be looked at.
std::optional<FileState> file_state(int fd);

// The content of a file being written in place, as its kept copy holds it: the copy's
// previous content below `split`, then the copy's image of the new content (held at the same
// offsets as in the file) up to `size`.
struct FileImage {
    std::uint64_t split = 0;
    std::uint64_t size = 0;

    friend bool operator==(const FileImage&, const FileImage&) = default;
};

// Where a kept copy (an open file) holds what its stamp refers to, as offsets in it (see
// copy_format.hpp for how they are laid out).
struct CopyRegions {
    int fd = -1;
    std::uint64_t stamp_at = 0;    // the stamp of the step under way
    std::uint64_t content_at = 0;  // the file's previous content
    std::uint64_t content_bytes = 0;
    std::uint64_t scratch_at = 0;  // copies of the earlier layout: the bytes of the write under way
    std::uint64_t image_at = 0;    // the image of the new content, from file offset 0
};

// What an in-place writer is doing to its file, recorded in its kept copy before each step and
// again once the step is done. Before a step the copy already holds, byte for byte, the file
// as the last finished step left it (`image`) and the bytes the step writes, so a put-back
// tells what the writer left from anything else by the file's bytes alone, whatever happened
// to its mode, owner, times, inode or device number since. The file is what the writer left
// when its bytes are exactly
// - `image`, when no step is under way (`settled`), and otherwise
// - `image` (the step not begun), or
// - a cut: `image` cut or grown to `length` bytes (a cut is taken whole or not at all), or
// - a write: `image` with the leading pieces of the write put in. A write cut short by a
//   kill stops at a page boundary of the file, so a part of it ends at a multiple of
//   `piece_bytes` (or is the whole write).
// Nothing else fits: a file edited since, saved again (even at the same size and with the same
// last bytes) or cut anywhere else stays as it is.
struct WriteStamp {
    enum class Step : std::uint32_t { settled = 0, truncate = 1, write = 2 };
    // Where a write's bytes are kept: the copy's scratch region (copies of the earlier layout),
    // its previous content at the same offsets (a put-back writes the previous content back),
    // or the new content staged in its image region at the same offsets (a save's writes).
    enum class Source : std::uint32_t { scratch = 0, content = 1, staged = 2 };

    // Pieces of a write end at multiples of this within the file.
    static constexpr std::uint64_t piece_bytes = 4096;
    // The most one stamped write may carry.
    static constexpr std::size_t max_write_bytes = std::size_t{1} << 20;
    // Encoded, a stamp is far shorter than a page, so that a kill puts all of it or none.
    static constexpr std::size_t encoded_bytes = 2 * 4 + 4 * 8 + 8;

    Step step = Step::settled;
    FileImage image;  // the file before the step; with no step under way, the file
    // write: the bytes [offset, offset + length) of the file, from `source`;
    // truncate: the size asked for, in `length`.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    Source source = Source::scratch;

    std::string encode() const;
    // Nothing when the bytes are not a whole stamp (a torn write, say).
    static std::optional<WriteStamp> decode(const char* bytes, std::size_t size);
    // Why no writer made this stamp for a copy holding `content_bytes` of previous content (a
    // range past the largest file, say); empty when one may have.
    std::string flaw(std::uint64_t content_bytes) const;

    // When the file open as `target` holds exactly what the writer left at some moment: how
    // far the step went (for a write, how many of its bytes are in the file; for a cut, 1
    // when it was taken). The stamp must have no flaw.
    std::optional<std::uint64_t> reached(int target, const CopyRegions& copy) const;
    // The file once the step went `reached` far.
    FileImage image_after(std::uint64_t reached) const;
};

// Whether the file open as `target` holds exactly `image`, as the copy keeps it.
bool holds_image(int target, const CopyRegions& copy, const FileImage& image);
// The file as it was before its save: the copy's previous content, whole.
inline FileImage previous_content(const CopyRegions& copy) {
    return {copy.content_bytes, copy.content_bytes};
}

// FNV-1a over bytes: the checksum of an encoded stamp.
std::uint64_t stamp_hash(const void* data, std::size_t size,
                         std::uint64_t seed = 0xcbf29ce484222325ull);

}  // namespace quorvel
