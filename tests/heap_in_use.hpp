#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count; GCC installs no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quorvel::test {

// The bytes allocated and not yet freed, whichever allocator serves this build: what a
// test or benchmark reads to tell what a step keeps.
inline double heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);  // small blocks and mapped ones
#endif
}

}  // namespace quorvel::test
