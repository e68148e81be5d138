#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// PNG encoding of read-back frames. Pixels are 8-bit RGBA, rows top first, each row exactly
// 4 x width bytes; they are written unchanged (no flip, no colour conversion).
class ImageExporter {
public:
    // Replaces `path` as a whole (a failure leaves the previous file). False for a null
    // pointer, a zero size or any encoder or file error: `error` receives why, or, when null,
    // a WARN line says why the file could not be written.
    static bool write_png(const std::string& path, const unsigned char* rgba, unsigned int width,
                          unsigned int height, std::string* error = nullptr);
    // The complete PNG file in memory; empty for a null pointer or a zero size.
    static std::vector<std::uint8_t> write_png_to_memory(const unsigned char* rgba,
                                                         unsigned int width,
                                                         unsigned int height);
};

}  // namespace quorvel
