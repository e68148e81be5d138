#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

// The size and change time of a file: what a writer of the file can see of it.
struct FileState {
    std::uint64_t size = 0;
    std::int64_t ctime_sec = 0;
    std::int64_t ctime_nsec = 0;

    friend bool operator==(const FileState&, const FileState&) = default;
};

// The state of the file open as `fd`; nothing when it cannot be looked at.
std::optional<FileState> file_state(int fd);

// The last write a writer did to its file: its range and the hash of its bytes.
struct LastWrite {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t hash = 0;
};

// What an in-place writer is doing to its file, recorded in its kept copy before each step
// (and again once the step is done), so that a later restore can tell what that writer left
// from what anyone did to the file after it.
//
// The rule: the change time cannot be set by anyone, and every change of the file (content,
// size, owner, mode, links) moves it on. So the file is what the writer left when
// - the step is done and the file's size and change time are the ones read right after it
//   (and the bytes that step wrote are still there: a change within one clock tick of ours
//   that kept the size is caught by them), or
// - the step was cut short (a kill inside the call): the file is as it was just before the
//   step, or its change time is not older and its size and bytes are what a part of the
//   step leaves. A write cut short stops at a page boundary of the file, so the bytes the
//   step writes are kept as hashes of the pieces between page boundaries, and a part of it
//   is some leading pieces. The bytes of the write done before the step must still be there
//   too when the file looks untouched by it, since one clock tick (the change time's real
//   resolution on many systems) can hold the step and a change made after it.
// Anything else is a change made since (a chmod after a finished step included): the file is
// left as it is. What this cannot see: after a kill inside a step, a later change that leaves
// the size and the bytes of that step and of the write before it exactly as they were (a
// chmod, or a same-size edit elsewhere in the file).
struct WriteStamp {
    enum class Step : std::uint32_t { kept = 0, truncate = 1, write = 2 };

    // Pieces of a write end at multiples of this within the file.
    static constexpr std::uint64_t piece_bytes = 4096;
    // The most one stamped write may carry.
    static constexpr std::size_t max_write_bytes = std::size_t{1} << 20;
    static constexpr std::size_t max_pieces = max_write_bytes / piece_bytes + 1;
    // Encoded, a stamp fits in one page, so that a single write puts all of it or none.
    static constexpr std::size_t encoded_bytes = 4 * 4 + 2 * 3 * 8 + 6 * 8 + 8 * max_pieces + 8;

    Step step = Step::kept;
    bool done = false;
    FileState before;  // just before the step
    FileState after;   // right after it, once `done`
    // write: the bytes [offset, offset + length) and, once done, how many went in;
    // truncate: the size asked for, in `length`.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t written = 0;
    std::uint32_t piece_count = 0;
    std::uint64_t pieces[max_pieces] = {};
    // The last write done before this step: its range and the hash of its bytes
    // (`stamp_hash`).
    std::uint64_t prior_offset = 0;
    std::uint64_t prior_length = 0;
    std::uint64_t prior_hash = 0;

    // A step about to write `size` bytes (at most `max_write_bytes`) at `offset`.
    static WriteStamp for_write(const FileState& before, std::uint64_t offset, const void* data,
                                std::size_t size);
    std::string encode() const;
    // Nothing when the bytes are not a whole stamp (a torn write, say).
    static std::optional<WriteStamp> decode(const char* bytes, std::size_t size);

    // Whether the file open as `fd` (readable) is what this step left of it.
    bool fits(int fd) const;
};

// FNV-1a over bytes: the hashes of a stamp.
std::uint64_t stamp_hash(const void* data, std::size_t size,
                         std::uint64_t seed = 0xcbf29ce484222325ull);

}  // namespace quorvel
