#include "render/image_exporter.hpp"

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include <zlib.h>

#include "core/logger.hpp"
#include "files/atomic_file.hpp"

namespace {

// stb's PNG writer deflates with zlib instead of its own compressor, which takes several
// times as long. zlib's run-length strategy suits filtered plot images (flat areas filter to
// runs of zeros): it is the fastest and here also the smallest. stb's filter choice and
// compression level stay as they are (the level means nothing to that strategy).
unsigned char* zlib_compress(unsigned char* data, int size, int* out_size, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return nullptr;
    const uLong bound = deflateBound(&stream, static_cast<uLong>(size));
    auto* out = static_cast<unsigned char*>(std::malloc(bound));  // stb frees it
    if (out == nullptr) {
        deflateEnd(&stream);
        return nullptr;
    }
    stream.next_in = data;
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(bound);
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    deflateEnd(&stream);
    if (!done) {
        std::free(out);
        return nullptr;
    }
    *out_size = static_cast<int>(stream.total_out);
    return out;
}

unsigned int zlib_crc32(unsigned char* data, int size) {
    return static_cast<unsigned int>(crc32(0, data, static_cast<uInt>(size)));
}

}  // namespace

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_ZLIB_COMPRESS zlib_compress
#define STBIW_CRC32 zlib_crc32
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
// a full disk would pass for success. The file is replaced as a whole.
bool ImageExporter::write_png(const std::string& path, const unsigned char* rgba,
                              unsigned int width, unsigned int height, std::string* error) {
    const std::vector<std::uint8_t> png = write_png_to_memory(rgba, width, height);
    if (png.empty()) {
        if (error != nullptr) *error = "there was no image to encode";
        return false;
    }
    std::string why;
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    if (write_file_atomically(path, bytes, &why)) return true;
    if (error != nullptr) {
        *error = std::move(why);
    } else {
        QUORVEL_LOG_WARN("export", "cannot write {}: {}", path, why);
    }
    return false;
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
