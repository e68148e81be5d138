#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorvel::adapters::px4 {

// Uninitialised memory for a whole file read into memory, or null when there is not
// enough. Large buffers are asked for in 2 MiB pages: filling a log of hundreds of
// megabytes page by page costs more page faults than reading it.
std::shared_ptr<std::uint8_t[]> allocate_file_image(std::size_t size);

}  // namespace quorvel::adapters::px4
