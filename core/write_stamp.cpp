/*
 * Records, as a fixed-size block with a checksum, what an in-place writer is about to do or has
 * just done to a file, and later checks whether the file is still what that step left. for_write
 * hashes a write's bytes in pieces split at the file's page boundaries, encode and decode turn a
 * stamp into bytes and back, and fits compares the file's current size and change time from fstat
 * with the recorded states. fits then rereads file ranges with pread to confirm the stamped bytes
 * are still there.
 */
#include "core/write_stamp.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace quorvel {
namespace {

// Seed of the checksum that closes an encoded stamp, apart from the default seed used for piece
// and prior hashes.
constexpr std::uint64_t checksum_seed = 0x51564b5354414d50ull;

// Appends each value's raw bytes in host byte order and size, so encode and decode agree only on
// the same layout.
class Encoder {
public:
    template <typename T>
    void put(T value) {
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void put(const FileState& state) {
        put(state.size);
        put(state.ctime_sec);
        put(state.ctime_nsec);
    }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Reads values back in Encoder's order, with memcpy because the input need not be aligned and with
// no bounds check, so decode checks the total size first.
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
    FileState state() {
        FileState s;
        s.size = get<std::uint64_t>();
        s.ctime_sec = get<std::int64_t>();
        s.ctime_nsec = get<std::int64_t>();
        return s;
    }

private:
    const char* at_;
};

// Orders change times by seconds, then nanoseconds; equal times are not older.
bool older(const FileState& a, const FileState& b) {
    return a.ctime_sec < b.ctime_sec || (a.ctime_sec == b.ctime_sec && a.ctime_nsec < b.ctime_nsec);
}

// Where piece `index` of a write at `offset` ends: at the next page boundary of the file, or
// at the end of the write.
std::uint64_t piece_end(std::uint64_t offset, std::uint64_t length, std::uint32_t index) {
    constexpr std::uint64_t page = WriteStamp::piece_bytes;
    // Example, offset 5000, length 10000: piece 0 ends at 8192, piece 1 at 12288, piece 2 at the
    // write's end, 15000.
    return std::min(offset + length, (offset / page + 1 + index) * page);
}

bool read_range(int fd, std::uint64_t offset, std::uint64_t length, std::vector<char>& out) {
    out.resize(static_cast<std::size_t>(length));
    for (std::uint64_t done = 0; done < length;) {
        const ssize_t n = ::pread(fd, out.data() + done, static_cast<std::size_t>(length - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // An error, or end of file before length bytes, fails the whole range.
        if (n <= 0) return false;
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

// How many leading pieces of the write hold the bytes it wrote.
std::uint32_t matching_pieces(const WriteStamp& stamp, int fd, std::uint64_t file_size) {
    std::vector<char> bytes;
    std::uint64_t start = stamp.offset;
    for (std::uint32_t i = 0; i < stamp.piece_count; ++i) {
        const std::uint64_t end = piece_end(stamp.offset, stamp.length, i);
        // A piece past the file's end, unreadable or hashing differently ends the match; pieces
        // are read back to back from the write's offset.
        if (end > file_size || !read_range(fd, start, end - start, bytes) ||
            stamp_hash(bytes.data(), bytes.size()) != stamp.pieces[i])
            return i;
        start = end;
    }
    return stamp.piece_count;
}

bool prior_intact(const WriteStamp& stamp, int fd, std::uint64_t file_size) {
    // An empty prior range, or one the file is now too short to hold, counts as not intact.
    if (stamp.prior_length == 0 || stamp.prior_offset + stamp.prior_length > file_size)
        return false;
    std::vector<char> bytes;
    return read_range(fd, stamp.prior_offset, stamp.prior_length, bytes) &&
           stamp_hash(bytes.data(), bytes.size()) == stamp.prior_hash;
}

}  // namespace

std::uint64_t stamp_hash(const void* data, std::size_t size, std::uint64_t seed) {
    std::uint64_t hash = seed;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::optional<FileState> file_state(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    FileState state;
    state.size = static_cast<std::uint64_t>(st.st_size);
    state.ctime_sec = st.st_ctim.tv_sec;
    state.ctime_nsec = st.st_ctim.tv_nsec;
    return state;
}

WriteStamp WriteStamp::for_write(const FileState& before, std::uint64_t offset, const void* data,
                                 std::size_t size) {
    WriteStamp stamp;
    stamp.step = Step::write;
    stamp.before = before;
    stamp.offset = offset;
    // Clamping bounds the pieces: a 1 MiB write starting mid-page spans 257, which is max_pieces.
    stamp.length = std::min(size, max_write_bytes);
    const auto* bytes = static_cast<const char*>(data);
    std::uint64_t start = offset;
    while (start < offset + stamp.length) {
        const std::uint64_t end = piece_end(offset, stamp.length, stamp.piece_count);
        stamp.pieces[stamp.piece_count++] =
            stamp_hash(bytes + (start - offset), static_cast<std::size_t>(end - start));
        start = end;
    }
    return stamp;
}

std::string WriteStamp::encode() const {
    Encoder e;
    // Four 32-bit words, the two states, six 64-bit fields, every slot of pieces used or not, then
    // the checksum: exactly encoded_bytes.
    e.put(static_cast<std::uint32_t>(step));
    e.put(static_cast<std::uint32_t>(done ? 1 : 0));
    e.put(piece_count);
    e.put(std::uint32_t{0});
    e.put(before);
    e.put(after);
    e.put(offset);
    e.put(length);
    e.put(written);
    e.put(prior_offset);
    e.put(prior_length);
    e.put(prior_hash);
    for (std::uint64_t piece : pieces) e.put(piece);
    std::string& bytes = e.bytes();
    e.put(stamp_hash(bytes.data(), bytes.size(), checksum_seed));
    return std::move(bytes);
}

std::optional<WriteStamp> WriteStamp::decode(const char* bytes, std::size_t size) {
    // A block of the wrong size, such as a torn write, is refused before any field is read.
    if (size != encoded_bytes) return std::nullopt;
    std::uint64_t checksum = 0;
    std::memcpy(&checksum, bytes + size - sizeof checksum, sizeof checksum);
    if (stamp_hash(bytes, size - sizeof checksum, checksum_seed) != checksum) return std::nullopt;
    Decoder d(bytes);
    WriteStamp stamp;
    const auto step = d.get<std::uint32_t>();
    // Range checks come after the checksum, so a block that hashes right but holds impossible
    // values still fails.
    if (step > static_cast<std::uint32_t>(Step::write)) return std::nullopt;
    stamp.step = static_cast<Step>(step);
    stamp.done = d.get<std::uint32_t>() != 0;
    stamp.piece_count = d.get<std::uint32_t>();
    d.get<std::uint32_t>();
    if (stamp.piece_count > max_pieces) return std::nullopt;
    stamp.before = d.state();
    stamp.after = d.state();
    stamp.offset = d.get<std::uint64_t>();
    stamp.length = d.get<std::uint64_t>();
    stamp.written = d.get<std::uint64_t>();
    stamp.prior_offset = d.get<std::uint64_t>();
    stamp.prior_length = d.get<std::uint64_t>();
    stamp.prior_hash = d.get<std::uint64_t>();
    for (std::uint64_t& piece : stamp.pieces) piece = d.get<std::uint64_t>();
    return stamp;
}

bool WriteStamp::fits(int fd) const {
    const std::optional<FileState> now = file_state(fd);
    if (!now) return false;
    // A finished step needs the state read right after it; any later change moves the change time.
    if (done) {
        if (*now != after) return false;
        if (step != Step::write) return true;
        // The pieces the write put in whole are still there.
        WriteStamp whole = *this;
        whole.piece_count = 0;
        // Only pieces wholly inside the bytes written are checked. Example: offset 5000, length
        // 10000, written 7000 reaches 12000; piece 0 ends at 8192 and counts, piece 1 ends at
        // 12288 and does not.
        while (whole.piece_count < piece_count &&
               piece_end(offset, length, whole.piece_count) <= offset + written)
            ++whole.piece_count;
        return matching_pieces(whole, fd, now->size) == whole.piece_count;
    }
    // The bytes of the last write done are still there: what tells our file from another
    // of the same size and change time (one clock tick can hold both).
    const bool prior_kept =
        now->size == 0 || prior_length == 0 || prior_intact(*this, fd, now->size);
    if (*now == before) return prior_kept;  // the step had not begun
    // A change time earlier than the one before the step cannot come from it.
    if (older(*now, before)) return false;
    switch (step) {
        case Step::kept:
            return false;
        case Step::truncate:
            return now->size == length;
        case Step::write: {
            const std::uint32_t matched = matching_pieces(*this, fd, now->size);
            // After k whole pieces the file holds at least its old size and reaches the end of
            // piece k - 1; any matched k giving the current size is a place the write could have
            // stopped.
            for (std::uint32_t k = 1; k <= matched; ++k) {
                if (now->size == std::max(before.size, piece_end(offset, length, k - 1)))
                    return true;
            }
            // Cut before its first byte, with the times already moved on.
            return now->size == before.size && (now->size == 0 || (prior_length > 0 && prior_kept));
        }
    }
    // Reached only with a step value outside the three enumerators.
    return false;
}

}  // namespace quorvel
