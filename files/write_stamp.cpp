/*
 * Encodes, checks and matches the write stamps an in-place writer keeps in its copy. encode and
 * decode turn a stamp into a fixed 48-byte record in host byte order, sealed by an FNV-1a
 * checksum, and flaw rejects stamps no writer could have made. reached then compares the target
 * file byte by byte with the copy's regions, through ByteCheck, to find how far the stamped step
 * went, and image_after turns that distance into the image the file then holds. holds_image is
 * reached applied to a settled stamp, and reached expects a stamp in which flaw found nothing.
 */
#include "files/write_stamp.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "files/exact_io.hpp"

namespace quorvel {
namespace {

// Seed of the checksum in both encode and decode; the two must use the same one, or every stored
// stamp fails to decode.
constexpr std::uint64_t checksum_seed = 0x51564b5354414d50ull;
// The largest offset a file can have.
constexpr std::uint64_t max_file_bytes = std::numeric_limits<off_t>::max();
// Bytes are compared in blocks of this size.
constexpr std::size_t block_bytes = std::size_t{64} << 10;

// Appends each value's bytes in host order and width with no padding, so the record's layout is
// fixed only by the order of the put calls in encode.
class Encoder {
public:
    template <typename T>
    void put(T value) {
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Reads values back in the same order and widths. It checks no bounds, so decode uses it only
// after the size has matched encoded_bytes.
class Decoder {
public:
    explicit Decoder(const char* at) : at_(at) {}
    template <typename T>
    T get() {
        T value{};
        std::memcpy(&value, at_, sizeof value);
        at_ += sizeof value;
        return value;
    }

private:
    const char* at_;
};

// Where piece `index` of a write at `offset` ends: at the next page boundary of the file, or
// at the end of the write.
std::uint64_t piece_end(std::uint64_t offset, std::uint64_t length, std::uint32_t index) {
    // Example with 4096-byte pages: offset 5000 and length 10000 give piece ends 8192, 12288 and
    // then 15000, where the write's own end comes before the next boundary.
    constexpr std::uint64_t page = WriteStamp::piece_bytes;
    return std::min(offset + length, (offset / page + 1 + index) * page);
}

// Compares ranges of the target file with what the copy holds; a range that cannot be read
// whole does not match.
class ByteCheck {
public:
    // The two block-sized buffers are allocated once and reused by every comparison this check
    // makes.
    ByteCheck(int target, const CopyRegions& copy)
        : target_(target), copy_(copy), mine_(block_bytes), theirs_(block_bytes) {}

    // The target's [at, at + length) against the copy's bytes from `copy_at` on.
    bool copy_holds(std::uint64_t at, std::uint64_t length, std::uint64_t copy_at) {
        // Compares at most 64 KiB at a time, so memory stays fixed whatever the length. A short
        // read of either file counts as a mismatch.
        for (std::uint64_t done = 0; done < length;) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(block_bytes, length - done));
            if (!read_exact(target_, mine_.data(), n, at + done) ||
                !read_exact(copy_.fd, theirs_.data(), n, copy_at + done) ||
                std::memcmp(mine_.data(), theirs_.data(), n) != 0)
                return false;
            done += n;
        }
        return true;
    }
    // The target's [at, at + length) against the same range of `image`.
    bool image_holds(const FileImage& image, std::uint64_t at, std::uint64_t length) {
        // A range reaching past the image cannot hold it. The test is written as length > size -
        // at so that at + length cannot overflow.
        if (at > image.size || length > image.size - at) return false;
        const std::uint64_t end = at + length;
        // Below split the image is the previous content, and above it the staged new content, both
        // kept at the file's own offsets. For example, split 100, at 60 and length 80 check [60,
        // 100) against the content region and [100, 140) against the image region.
        const std::uint64_t split = std::min(image.split, end);
        if (at < split && !copy_holds(at, split - at, copy_.content_at + at)) return false;
        const std::uint64_t from = std::max(at, split);
        return from >= end || copy_holds(from, end - from, copy_.image_at + from);
    }
    // Whether the target's range is all zero bytes, as it reads back after a hole or a cut that
    // grew the file.
    bool zeros(std::uint64_t at, std::uint64_t length) {
        for (std::uint64_t done = 0; done < length;) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(block_bytes, length - done));
            if (!read_exact(target_, mine_.data(), n, at + done)) return false;
            for (std::size_t i = 0; i < n; ++i)
                if (mine_[i] != 0) return false;
            done += n;
        }
        return true;
    }

private:
    int target_;
    const CopyRegions& copy_;
    std::vector<char> mine_;
    std::vector<char> theirs_;
};

}  // namespace

// Each byte is XORed in and the hash is then multiplied by the 64-bit FNV prime, so every byte and
// its position affect the result.
std::uint64_t stamp_hash(const void* data, std::size_t size, std::uint64_t seed) {
    std::uint64_t hash = seed;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// A settled stamp matches only a file that is exactly image, and then reached returns 0. Nothing
// means the size or some byte differs.
bool holds_image(int target, const CopyRegions& copy, const FileImage& image) {
    WriteStamp settled;
    settled.image = image;
    return settled.reached(target, copy).has_value();
}

// Takes st_ctim, the nanosecond change time. A failing fstat gives nothing rather than a zeroed
// state.
std::optional<FileState> file_state(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    FileState state;
    state.size = static_cast<std::uint64_t>(st.st_size);
    state.ctime_sec = st.st_ctim.tv_sec;
    state.ctime_nsec = st.st_ctim.tv_nsec;
    return state;
}

// Lays out step, source, split, size, offset and length (40 bytes), then the checksum of those 40
// bytes, which makes encoded_bytes 48.
std::string WriteStamp::encode() const {
    Encoder e;
    e.put(static_cast<std::uint32_t>(step));
    e.put(static_cast<std::uint32_t>(source));
    e.put(image.split);
    e.put(image.size);
    e.put(offset);
    e.put(length);
    std::string& bytes = e.bytes();
    e.put(stamp_hash(bytes.data(), bytes.size(), checksum_seed));
    return std::move(bytes);
}

// Refuses any other size, a checksum mismatch, and a step or source beyond the last enumerator.
// Whether the numeric fields make sense is left to flaw.
std::optional<WriteStamp> WriteStamp::decode(const char* bytes, std::size_t size) {
    if (size != encoded_bytes) return std::nullopt;
    std::uint64_t checksum = 0;
    // The checksum is the last 8 bytes. memcpy copies it out because the buffer need not be
    // aligned.
    std::memcpy(&checksum, bytes + size - sizeof checksum, sizeof checksum);
    if (stamp_hash(bytes, size - sizeof checksum, checksum_seed) != checksum) return std::nullopt;
    Decoder d(bytes);
    WriteStamp stamp;
    const auto step = d.get<std::uint32_t>();
    const auto source = d.get<std::uint32_t>();
    if (step > static_cast<std::uint32_t>(Step::write) ||
        source > static_cast<std::uint32_t>(Source::staged))
        return std::nullopt;
    stamp.step = static_cast<Step>(step);
    stamp.source = static_cast<Source>(source);
    stamp.image.split = d.get<std::uint64_t>();
    stamp.image.size = d.get<std::uint64_t>();
    stamp.offset = d.get<std::uint64_t>();
    stamp.length = d.get<std::uint64_t>();
    return stamp;
}

std::string WriteStamp::flaw(std::uint64_t content_bytes) const {
    if (image.size > max_file_bytes) return "a file larger than any file can be";
    // Bytes below split are read from the content region, so split may pass neither the image's
    // size nor the previous content the copy holds.
    if (image.split > image.size || image.split > content_bytes)
        return "more previous content than the copy holds";
    switch (step) {
        case Step::settled:
            return {};
        case Step::truncate:
            return length > max_file_bytes ? "a cut to a size larger than any file can be"
                                           : std::string();
        case Step::write:
            // length is bounded first, so the offset > max_file_bytes - length test that follows
            // cannot wrap.
            if (length == 0 || length > max_write_bytes)
                return "a write of " + std::to_string(length) + " bytes in one step";
            if (offset > max_file_bytes - length) return "a write that runs past the largest file";
            // A write of previous content must start at or below split and lie inside the content
            // the copy holds, since its bytes are read from content_at + offset.
            if (source == Source::content &&
                (offset > image.split || offset + length > content_bytes))
                return "a write of previous content the copy does not hold";
            // Any other source may write only at or above split, because bytes below split count
            // as previous content, which such a write would replace without a record.
            if (source != Source::content && image.split > offset)
                return "a write over previous content it does not record";
            return {};
    }
    // Reached only when step holds a value outside the enum, which decode never yields.
    return "an unknown step";
}

// A write that reached r bytes grows the size to offset + r when that is larger. For example,
// image {0, 8192} with a write at 4096 that reached 8192 gives size 12288. A cut keeps split only
// up to length, and a write of previous content also raises split to the write's end.
FileImage WriteStamp::image_after(std::uint64_t reached) const {
    if (reached == 0 || step == Step::settled) return image;
    if (step == Step::truncate) return {std::min(image.split, length), length};
    const std::uint64_t end = offset + reached;
    FileImage after{image.split, std::max(image.size, end)};
    if (source == Source::content) after.split = std::max(image.split, end);
    return after;
}

std::optional<std::uint64_t> WriteStamp::reached(int target, const CopyRegions& copy) const {
    // Only a regular file that fstat can read is judged.
    struct stat st {};
    if (::fstat(target, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    ByteCheck check(target, copy);

    if (step == Step::settled) {
        if (size == image.size && check.image_holds(image, 0, size)) return 0;
        return std::nullopt;
    }
    if (step == Step::truncate) {
        if (size == image.size && check.image_holds(image, 0, size)) return 0;
        // A cut that was taken leaves the image up to the new length and zeros past the old end.
        // Cutting a 100-byte image to 150 checks [0, 100) against the image and [100, 150) for
        // zeros; cutting it to 40 checks only [0, 40).
        const std::uint64_t kept = std::min(length, image.size);
        if (size == length && check.image_holds(image, 0, kept) && check.zeros(kept, length - kept))
            return 1;
        return std::nullopt;
    }

    // A write: the image with its first k pieces put in, for some k (0 when it had not begun).
    std::vector<std::uint64_t> ends{offset};
    for (std::uint32_t i = 0; ends.back() < offset + length; ++i)
        ends.push_back(piece_end(offset, length, i));
    const std::size_t pieces = ends.size() - 1;
    // The size the file has with k pieces in; putting pieces in can grow the file but never shrink
    // it.
    const auto size_with = [&](std::size_t k) {
        return k == 0 ? image.size : std::max(image.size, ends[k]);
    };
    bool any = false;
    // A size that no prefix of pieces gives rules out the stamp before any bytes are read.
    for (std::size_t k = 0; k <= pieces && !any; ++k) any = size_with(k) == size;
    if (!any) return std::nullopt;

    // Below the write the file holds the image, whatever part of it went in.
    if (!check.image_holds(image, 0, std::min(offset, image.size))) return std::nullopt;
    // How many leading pieces hold the write's bytes.
    const auto source_of = [&](std::uint64_t at) {
        // Maps a file offset inside the write to where the copy keeps that byte. Scratch holds
        // only the write, from its first byte, while the content and image regions hold bytes at
        // the file's own offsets.
        switch (source) {
            case Source::scratch: return copy.scratch_at + (at - offset);
            case Source::content: return copy.content_at + at;
            case Source::staged: break;
        }
        return copy.image_at + at;
    };
    std::size_t written = 0;
    // Counts pieces from the first while each lies within the current size and matches its source
    // byte for byte. A kill leaves a prefix, so the count stops at the first piece that fails.
    while (written < pieces && ends[written + 1] <= size &&
           check.copy_holds(ends[written], ends[written + 1] - ends[written],
                            source_of(ends[written])))
        ++written;
    // Between the image's end and a write that starts beyond it: zeros.
    const bool gap_zero = offset <= image.size || check.zeros(image.size, offset - image.size);
    // Beyond the write's end, the image again.
    const std::uint64_t write_end = offset + length;
    // Past write_end the file can hold only image bytes. image_holds refuses a tail beyond
    // image.size, so a file longer than both the image and the write fails here.
    const bool tail_kept =
        write_end >= size || check.image_holds(image, write_end, size - write_end);
    if (!tail_kept) return std::nullopt;

    // Beyond the pieces put in, the rest of the write's range still holds the image.
    bool rest_kept = true;
    // Walks k from all pieces down to none and returns at the first fit, so the largest k wins.
    // rest_kept accumulates: the ranges of every piece above k, clipped to the size, must still
    // hold the image because those pieces count as not yet written. The result is the number of
    // bytes put in, ends[k] - offset.
    for (std::size_t k = pieces;; --k) {
        if (k < pieces && rest_kept) {
            const std::uint64_t from = ends[k];
            const std::uint64_t to = std::min(ends[k + 1], size);
            if (from < to) rest_kept = check.image_holds(image, from, to - from);
        }
        if (size_with(k) == size && rest_kept && k <= written && (k == 0 || gap_zero))
            return ends[k] - offset;
        // k is unsigned, so the loop has to stop here instead of testing k < 0.
        if (k == 0) break;
    }
    return std::nullopt;
}

}  // namespace quorvel
