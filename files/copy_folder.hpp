#pragma once

#include <cstdint>
#include <string>

#include "files/write_stamp.hpp"

namespace quorvel {

// The per-user folder that holds copies of files being written in place:
// `$XDG_STATE_HOME/quorvel`, else `~/.local/state/quorvel`. Unlike the temporary folder it
// outlives a reboot, so a copy left by a save cut short by a crash or a power cut is still
// there to be put back or written out. Empty when neither can be named.
std::string kept_copy_folder();

// Where the previous content of a file that does not hold what its cut save left is written
// out, as a plain file named after the file and the time: `recovered` in the copies' folder.
std::string recovered_folder();

// Copies are written back over the user's files: the folder must be the user's own, shut to
// everyone else, so that nobody can plant one. False, with `why`, when it is not.
bool folder_is_private(const std::string& folder, std::string* why);
// Creates `folder` (mode 0700) and its parents when missing; false, with `why`, unless it is
// then private.
bool prepare_private_folder(const std::string& folder, std::string& why);

// The names of copies: ".<hash of the key>.kept" once complete (22 bytes, whatever the path),
// ".<hash>.<random>.part" while written.
namespace copy_names {
inline constexpr const char* incomplete_suffix = ".part";
inline constexpr const char* complete_suffix = "kept";  // after the ".<hash>." prefix
inline constexpr std::size_t prefix_bytes = 18;          // ".<16 hex>."
inline constexpr std::size_t complete_bytes = prefix_bytes + 4;
inline constexpr std::size_t incomplete_bytes = prefix_bytes + 16 + 5;
// The path every copy of the file at `path` records: its folder with links resolved, and its
// own name (links followed to the file itself where it exists).
std::string key_of(const std::string& path);
bool is_complete(const std::string& name);
bool is_incomplete(const std::string& name);
}  // namespace copy_names

// A complete copy in the copies' folder recorded for the file with this device and inode under
// another name than `key`: its path, or empty when there is none.
std::string find_other_copy_of(const std::string& key, std::uint64_t device, std::uint64_t inode);

// Writes the previous content a copy holds to a plain file of the recovered folder (written,
// flushed, then named, never over another file): its path, or empty with `why` set.
std::string write_out_previous(const CopyRegions& copy, const std::string& target,
                               std::string& why);

}  // namespace quorvel
