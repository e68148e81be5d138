#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/write_stamp.hpp"

namespace quorvel {

// How a kept copy lies on disk. Its leading bytes, at fixed offsets:
//
//   magic | device | inode | previous length | path length | boot | stamp | path
//     8       8       8            8                4          16     48
//
// then, each from a page boundary, the file's previous content and the image of its new
// content (at the same offsets as in the file). The stamp lies within the first page, so that
// a kill writes all of it or none. Device and inode find a cut save's copy from any name of
// its file; they never decide a put-back. `boot` names the run of the machine the save ran in:
// a copy from an earlier run may have lost records that had not reached the disk.
namespace copy_format {
inline constexpr char magic[8] = {'Q', 'V', 'K', 'E', 'P', 'T', '4', '\n'};
inline constexpr std::uint64_t device_at = 8;
inline constexpr std::uint64_t inode_at = device_at + 8;
inline constexpr std::uint64_t length_at = inode_at + 8;
inline constexpr std::uint64_t path_length_at = length_at + 8;
inline constexpr std::uint64_t boot_at = path_length_at + 4;
inline constexpr std::size_t boot_bytes = 16;
inline constexpr std::uint64_t stamp_at = boot_at + boot_bytes;
inline constexpr std::uint64_t path_at = stamp_at + WriteStamp::encoded_bytes;
inline constexpr std::uint64_t page_bytes = WriteStamp::piece_bytes;
}  // namespace copy_format

// The run of the machine (Linux's boot id); all zeros when it cannot be read.
using BootId = std::array<unsigned char, copy_format::boot_bytes>;
BootId current_boot();

// Copies by earlier versions: the first records no steps, the second records them coarsely,
// the third keeps the write under way in a scratch region rather than staging the new content.
enum class CopyVersion { unstamped, coarse, scratch, staged };

// What a copy's leading bytes say.
struct CopyHeader {
    CopyVersion version = CopyVersion::staged;
    std::string target;  // the file's path, its links followed
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The run of the machine the save ran in; nothing for copies that do not record it.
    std::optional<BootId> boot;
    CopyRegions regions;
    // Nothing for a copy that records no steps, or a stamp that cannot be read.
    std::optional<WriteStamp> stamp;
};

// Where a copy of `content_bytes` of previous content, for a path of `path_bytes`, holds what.
CopyRegions copy_regions(std::uint32_t path_bytes, std::uint64_t content_bytes);

// The leading bytes of a new copy of the file `target`, whose device and inode are given.
std::string encode_copy_header(const std::string& target, std::uint64_t device,
                               std::uint64_t inode, std::uint64_t content_bytes,
                               const BootId& boot, const WriteStamp& stamp);

// Whether the copy `name` in the folder open as `folder_fd` was made of the file with this
// device and inode, by its leading bytes alone (a copy still being written has them too). Only
// read, so that copies of other files are never locked by a look at them.
bool copy_is_of(int folder_fd, const std::string& name, std::uint64_t device,
                std::uint64_t inode);

// Why the copy's stamp was made by no save (empty when one may have made it, or there is none).
std::string stamp_flaw(const CopyHeader& header);

// Reads the leading bytes of the copy open as `fd` (a regular file of this user's, as long as
// its header says); false when they are not a copy's.
bool read_copy_header(int fd, CopyHeader& header);

}  // namespace quorvel
