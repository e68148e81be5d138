#pragma once

// Pieces shared by the atomic file writer and the restore of interrupted in-place writes:
// fixed-length hashed names, files locked for as long as their writer lives, and copying
// between open files.
#include <chrono>
#include <cstdint>
#include <string>

namespace quorvel::leftovers {

std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);
bool ends_with(const std::string& text, const char* suffix);

// 16 lowercase hex digits.
std::string hex16(std::uint64_t value);
// ".<hash of key>.": what every leftover of one target starts with.
std::string prefix(const std::string& key);
// 16 hex digits no one else is likely to pick; callers create names with it exclusively and
// try again on a clash.
std::string random_part();

// Takes an exclusive flock for good. False while another process holds it. A file system
// without locks takes none (`unsupported` then says so).
bool lock_for_life(int fd, bool* unsupported = nullptr);

// Takes an exclusive flock on the file open as `fd`, waiting up to `wait` for whoever holds
// it to let go.
enum class FileLock { taken, busy, unsupported };
FileLock lock_within(int fd, std::chrono::milliseconds wait);

// Creates `folder`/`prefix`<random>`suffix` exclusively, locked for as long as it is open;
// the name goes to `created`. -1 with errno on failure.
int create_locked(const std::string& folder, const std::string& prefix, const char* suffix,
                  unsigned mode, std::string& created);

// Copies `from` (from byte `from_offset` to its end) into `to` at `to_offset`, and cuts `to`
// just after; `copied` counts the bytes. `after_block`, when set, is called after every block.
bool copy_content(int from, std::uint64_t from_offset, int to, std::uint64_t to_offset,
                  std::uint64_t& copied, void (*after_block)() = nullptr);
// Copies exactly `length` bytes of `from` at `from_offset` to `to` at `to_offset` (one file may
// be both, with ranges apart); false, with errno set, when fewer could be read or written.
bool copy_range(int from, std::uint64_t from_offset, int to, std::uint64_t to_offset,
                std::uint64_t length);

// Opens the leftover `name` of the folder open as `folder_fd` with `access` (O_RDONLY,
// O_WRONLY or O_RDWR) and takes its lock for good: -1 when it is gone, not a file, or its
// writer is still at work. Once locked it is still under its name, so no other cleaner
// removed or replaced it meanwhile.
int claim_unowned(int folder_fd, const std::string& name, int access);
// Removes the leftover `name` when it can be claimed (opened for reading or, failing that,
// for writing).
void remove_unowned(int folder_fd, const std::string& name);

// Removes the leftovers of one target in `folder` (named `prefix`<random>`suffix`, as
// `create_locked` names them) whose writer is gone: their lock can be taken.
void remove_stale(const std::string& folder, const std::string& prefix, const char* suffix);

void flush_folder(const std::string& folder);

// Whether `path` (a link there not followed) names the file open as `fd`.
bool path_names(const std::string& path, int fd);
// Whether nothing is at `path` now (a dangling link counts as something).
bool nothing_at(const std::string& path);

// `folder`/`name` with the folder's links resolved: one name per file, whatever path led
// to it.
std::string absolute_key(const std::string& folder, const std::string& name);

}  // namespace quorvel::leftovers
