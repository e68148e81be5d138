#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

// Positioned reads and writes that move every byte asked for, through short transfers and
// signals: a save and its copy are only ever compared or written whole.

// False on an error, or when the file ends first (errno EIO).
bool read_exact(int fd, void* out, std::size_t size, std::uint64_t offset);
// False on an error; a write that takes no byte is a full disk (errno ENOSPC).
bool write_exact(int fd, const void* data, std::size_t size, std::uint64_t offset);

}  // namespace quorvel
