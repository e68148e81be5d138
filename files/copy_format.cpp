/*
 * Reads and writes the leading bytes of kept copies and works out where their regions lie. Four
 * layouts keep their first fields at the same offsets, and version_of tells them apart by the
 * first eight bytes. read_copy_header then reads the boot id and stamp only where the layout has
 * them, skips the coarse stamp, and places the content (and the scratch and image regions)
 * according to the version. Multi-byte fields are written and read in host byte order through raw
 * byte copies.
 */
#include "files/copy_format.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "files/exact_io.hpp"

namespace quorvel {
namespace {

using namespace copy_format;

// The magic of the copies of earlier versions. The second kind carries a stamp of this many
// bytes before its path; the third a stamp, with no boot before it.
constexpr char unstamped_magic[8] = {'Q', 'V', 'K', 'E', 'P', 'T', '1', '\n'};
constexpr char coarse_magic[8] = {'Q', 'V', 'K', 'E', 'P', 'T', '2', '\n'};
constexpr char scratch_magic[8] = {'Q', 'V', 'K', 'E', 'P', 'T', '3', '\n'};
// This is only skipped when read: coarse stamps are never decoded, so those copies carry no stamp.
constexpr std::size_t coarse_stamp_bytes = 2176;
// Up to the path's length: what every version has at the same offsets.
constexpr std::size_t common_bytes = path_length_at + 4;

std::uint64_t page_aligned(std::uint64_t offset) {
    // Rounds up to the next multiple of page_bytes. With pages of P bytes, P+1 becomes 2P, P stays
    // P and zero stays zero.
    return (offset + page_bytes - 1) / page_bytes * page_bytes;
}

void put_u64(std::string& out, std::uint64_t value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// memcpy reads from any alignment, which fields inside a char buffer need.
std::uint64_t get_u64(const char* at) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The version of the copy whose leading bytes are `common`; nothing when they are not a copy's.
std::optional<CopyVersion> version_of(const char* common) {
    // Matching uses the whole eight-byte magic. The magics all differ, so the order of this list
    // does not change the answer.
    const struct {
        const char* text;
        CopyVersion version;
    } kinds[] = {{magic, CopyVersion::staged},
                 {scratch_magic, CopyVersion::scratch},
                 {coarse_magic, CopyVersion::coarse},
                 {unstamped_magic, CopyVersion::unstamped}};
    for (const auto& kind : kinds)
        if (std::memcmp(common, kind.text, sizeof magic) == 0) return kind.version;
    return std::nullopt;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

BootId current_boot() {
    BootId boot{};
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return boot;
    char text[64] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    BootId read{};
    std::size_t digits = 0;
    // Non-hex characters are skipped and each pair of digits fills one byte, high half first, so
    // "a1" becomes 0xa1. With fewer than 32 digits, the zeroed value is returned instead of a
    // partly filled one.
    for (ssize_t i = 0; i < n && digits < 2 * boot_bytes; ++i) {
        const int value = hex_digit(text[i]);
        if (value < 0) continue;  // the dashes, the line's end
        read[digits / 2] = static_cast<unsigned char>(read[digits / 2] << 4 | value);
        ++digits;
    }
    return digits == 2 * boot_bytes ? read : boot;
}

CopyRegions copy_regions(std::uint32_t path_bytes, std::uint64_t content_bytes) {
    CopyRegions regions;
    regions.stamp_at = stamp_at;
    // The path ends the header, so the content starts at the first page boundary after it and the
    // image at the first boundary after the content. For example, with pages of P bytes and a
    // header ending at P+10, the content starts at 2P.
    regions.content_at = page_aligned(path_at + path_bytes);
    regions.content_bytes = content_bytes;
    regions.image_at = page_aligned(regions.content_at + content_bytes);
    return regions;
}

std::string encode_copy_header(const std::string& target, std::uint64_t device,
                               std::uint64_t inode, std::uint64_t content_bytes,
                               const BootId& boot, const WriteStamp& stamp) {
    std::string header(magic, sizeof magic);
    put_u64(header, device);
    put_u64(header, inode);
    put_u64(header, content_bytes);
    // Fields are appended in the order and widths that the copy_format offsets give, ending with
    // the path.
    const auto length = static_cast<std::uint32_t>(target.size());
    header.append(reinterpret_cast<const char*>(&length), sizeof length);
    header.append(reinterpret_cast<const char*>(boot.data()), boot.size());
    header += stamp.encode();
    header += target;
    return header;
}

bool copy_is_of(int folder_fd, const std::string& name, std::uint64_t device,
                std::uint64_t inode) {
    // O_NOFOLLOW refuses a link under a copy's name, and O_NONBLOCK keeps the open of a FIFO from
    // waiting; nothing is locked.
    const int fd =
        ::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char common[common_bytes];
    const bool read = read_exact(fd, common, sizeof common, 0);
    ::close(fd);
    // Any of the four versions counts, since all of them keep device and inode at the same
    // offsets.
    return read && version_of(common) && get_u64(common + device_at) == device &&
           get_u64(common + inode_at) == inode;
}

std::string stamp_flaw(const CopyHeader& header) {
    if (!header.stamp) return {};
    const WriteStamp& stamp = *header.stamp;
    // The stamp's own checks against the previous length come first.
    if (std::string flaw = stamp.flaw(header.regions.content_bytes); !flaw.empty()) return flaw;
    // Each layout has one place for a save's bytes.
    const bool scratch_layout = header.version == CopyVersion::scratch;
    // A write step must take its bytes from a region this layout has. A scratch source is allowed
    // only in the scratch layout, other non-content sources only outside it, and content in
    // either.
    if (stamp.step == WriteStamp::Step::write &&
        (stamp.source == WriteStamp::Source::scratch) != scratch_layout &&
        stamp.source != WriteStamp::Source::content)
        return "a write from a part this copy does not have";
    return {};
}

bool read_copy_header(int fd, CopyHeader& header) {
    char common[common_bytes];
    if (!read_exact(fd, common, sizeof common, 0)) return false;
    const std::optional<CopyVersion> version = version_of(common);
    if (!version) return false;
    header.version = *version;
    header.device = get_u64(common + device_at);
    header.inode = get_u64(common + inode_at);
    const std::uint64_t content_bytes = get_u64(common + length_at);
    std::uint32_t length = 0;
    std::memcpy(&length, common + path_length_at, sizeof length);
    // A zero or over-long path length marks bytes no save wrote, and the bound also limits the
    // allocation below.
    if (length == 0 || length > PATH_MAX) return false;

    std::uint64_t at = common_bytes;  // where the next field starts
    // Only the current layout records the boot id, between the path length and the stamp.
    if (header.version == CopyVersion::staged) {
        BootId boot{};
        if (!read_exact(fd, boot.data(), boot.size(), at)) return false;
        header.boot = boot;
        at += boot.size();
    }
    const bool stamped =
        header.version == CopyVersion::staged || header.version == CopyVersion::scratch;
    const std::uint64_t stamp_offset = at;
    if (stamped) {
        char stamp[WriteStamp::encoded_bytes];
        if (!read_exact(fd, stamp, sizeof stamp, at)) return false;
        // An unreadable stamp leaves header.stamp empty while the header still counts as read;
        // stamp_flaw then reports nothing.
        header.stamp = WriteStamp::decode(stamp, sizeof stamp);
        at += sizeof stamp;
    } else if (header.version == CopyVersion::coarse) {
        at += coarse_stamp_bytes;
    }
    header.target.assign(length, '\0');
    if (!read_exact(fd, header.target.data(), length, at)) return false;

    CopyRegions& regions = header.regions;
    // The current layout's offsets are fixed, so they come from copy_regions. The scratch layout
    // puts max_write_bytes of scratch after the page-aligned path and the content right after
    // that.
    if (header.version == CopyVersion::staged) {
        regions = copy_regions(length, content_bytes);
    } else if (header.version == CopyVersion::scratch) {
        regions.stamp_at = stamp_offset;
        regions.scratch_at = page_aligned(at + length);
        regions.content_at = regions.scratch_at + WriteStamp::max_write_bytes;
        regions.content_bytes = content_bytes;
        regions.image_at = page_aligned(regions.content_at + content_bytes);
    } else {
        // The content follows the path.
        regions.content_at = at + length;
        regions.content_bytes = content_bytes;
    }
    regions.fd = fd;
    struct stat st {};
    // The copy must be a regular file owned by the effective user, matching what folder_is_private
    // asks of its folder.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    const std::uint64_t content_end = regions.content_at + content_bytes;
    if (content_end < content_bytes) return false;  // wraps: no such copy
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Stamped layouts may hold an image after the content, so a longer file is allowed; older
    // layouts must end exactly where the content ends.
    return stamped ? size >= content_end : size == content_end;
}

}  // namespace quorvel
