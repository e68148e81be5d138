/*
 * Loops pread and pwrite until every requested byte moves, retrying on EINTR and resuming short
 * transfers where they stopped.
 */
#include "files/exact_io.hpp"

#include <cerrno>

#include <sys/types.h>
#include <unistd.h>

namespace quorvel {

bool read_exact(int fd, void* out, std::size_t size, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(out);
    for (std::size_t done = 0; done < size;) {
        // Each pass asks only for what is left: after 4 of 10 bytes it reads 6 at offset plus 4.
        const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;  // shorter than the caller knows it to be
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_exact(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    const auto* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n =
            ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Without this, a zero-byte write would loop forever, since done never advances.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace quorvel
