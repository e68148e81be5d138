#include "files/put_back_rule.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/exact_io.hpp"

namespace quorvel {
namespace {

// Whether every page of the file holds, at its offset, either the previous content or the new
// content the copy keeps: what a power cut leaves of a save or of its put-back, whose pages
// reach the disk in no particular order. A file shorter than both is such a file too: its
// last writes did not reach the disk.
bool made_of_previous_and_new(int file, const CopyRegions& copy) {
    struct stat mine {};
    struct stat kept {};
    if (::fstat(file, &mine) != 0 || ::fstat(copy.fd, &kept) != 0) return false;
    const auto size = static_cast<std::uint64_t>(mine.st_size);
    const auto copy_size = static_cast<std::uint64_t>(kept.st_size);
    const std::uint64_t new_bytes = copy_size > copy.image_at ? copy_size - copy.image_at : 0;
    if (size > std::max(copy.content_bytes, new_bytes)) return false;
    constexpr std::size_t page = WriteStamp::piece_bytes;
    std::vector<char> in_file(page);
    std::vector<char> in_copy(page);
    const auto copy_has = [&](std::uint64_t from, std::uint64_t at, std::size_t length) {
        return read_exact(copy.fd, in_copy.data(), length, from + at) &&
               std::memcmp(in_file.data(), in_copy.data(), length) == 0;
    };
    for (std::uint64_t at = 0; at < size; at += page) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(page, size - at));
        if (!read_exact(file, in_file.data(), length, at)) return false;
        const bool previous =
            at + length <= copy.content_bytes && copy_has(copy.content_at, at, length);
        const bool written = at + length <= new_bytes && copy_has(copy.image_at, at, length);
        if (!previous && !written) return false;
    }
    return true;
}

}  // namespace

PutBackVerdict decide_put_back(const CopyHeader& copy, int file, const BootId& now) {
    if (holds_image(file, copy.regions, previous_content(copy.regions)))
        return PutBackVerdict::holds_previous;
    if (!copy.stamp) return PutBackVerdict::no_records;
    if (copy.stamp->reached(file, copy.regions)) return PutBackVerdict::left_by_save;
    // Within one run of the machine the records are whole, whether or not they reached the
    // disk: the file is not what the save left. Across a restart (or where the run cannot be
    // told) they may stop short of what reached the disk of the file.
    const bool same_run = copy.boot && *copy.boot == now && now != BootId{};
    if (same_run) return PutBackVerdict::changed_since;
    return made_of_previous_and_new(file, copy.regions)
               ? PutBackVerdict::left_by_save_before_restart
               : PutBackVerdict::foreign_bytes;
}

}  // namespace quorvel
