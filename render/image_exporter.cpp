#include "render/image_exporter.hpp"

#include <climits>
#include <fstream>

#include <stb/stb_image_write.h>

namespace quorvel {
namespace {

// stb takes sizes and the row stride as int.
bool encodable(const unsigned char* rgba, unsigned int width, unsigned int height) {
    return rgba != nullptr && width != 0 && height != 0 && width <= INT_MAX / 4 &&
           height <= INT_MAX;
}

void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// Encoded in memory and written here: stb's own file writer does not check its writes, so
// a full disk would pass for success.
bool ImageExporter::write_png(const std::string& path, const unsigned char* rgba,
                              unsigned int width, unsigned int height) {
    const std::vector<std::uint8_t> png = write_png_to_memory(rgba, width, height);
    if (png.empty()) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    file.close();  // a failed write or flush sets the failbit
    return !file.fail();
}

std::vector<std::uint8_t> ImageExporter::write_png_to_memory(const unsigned char* rgba,
                                                             unsigned int width,
                                                             unsigned int height) {
    std::vector<std::uint8_t> png;
    if (!encodable(rgba, width, height)) return png;
    const int w = static_cast<int>(width);
    stbi_write_png_to_func(append_bytes, &png, w, static_cast<int>(height), 4, rgba, 4 * w);
    return png;
}

}  // namespace quorvel
