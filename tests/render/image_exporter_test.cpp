/*
 * Tests ImageExporter's PNG output, both written to a file and returned in memory. Each image is
 * decoded back with stb_image and compared pixel for pixel, and its chunks are walked with zlib to
 * check every CRC and the inflated size. Bad arguments, unwritable paths, a device and a failing
 * write hook must each make the write return false and leave no new file. Each test works in its
 * own temporary folder from the fixture, and the global write hook is reset to null before any
 * later write.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <zlib.h>

#include "files/atomic_file.hpp"
#include "process_support.hpp"
#include "render/image_exporter.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// A width and height of 0 with empty rgba mark an image stb_image could not decode.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

Decoded decode(const std::vector<std::uint8_t>& png) {
    Decoded d;
    int channels = 0;
    // Asking for 4 channels makes stb_image return RGBA, while channels reports what the file
    // itself holds.
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &d.width,
                                            &d.height, &channels, 4);
    if (pixels == nullptr) return d;
    EXPECT_EQ(channels, 4);  // written with an alpha channel
    // The size is widened to size_t before multiplying, so 1280 x 720 x 4 = 3,686,400 cannot
    // overflow int.
    d.rgba.assign(pixels, pixels + static_cast<std::size_t>(d.width) * d.height * 4);
    stbi_image_free(pixels);
    return d;
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder per test: other builds may run the same tests at the same time.
class ImageExporterTest : public ::testing::Test {
protected:
    // An empty path means the temporary folder was not made, so the test stops here.
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    test::TempDir temp;
    // temp must stay declared above dir, because members are initialised in declaration order.
    const fs::path& dir = temp.path();
};

TEST_F(ImageExporterTest, PixelsRoundTripUnchangedWithTheFirstRowOnTop) {
    // 3 x 2: a red, green, blue top row and a translucent bottom row.
    const std::vector<std::uint8_t> pixels{
        255, 0, 0, 255,   0, 255, 0, 255,   0, 0, 255, 255,
        10,  20, 30, 0,   40, 50, 60, 128,  255, 255, 255, 1,
    };
    const fs::path path = dir / "rows.png";
    ASSERT_TRUE(ImageExporter::write_png(path.string(), pixels.data(), 3, 2));
    const std::vector<std::uint8_t> file = read_file(path);
    const Decoded d = decode(file);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    // The whole buffer is compared, so a flipped row order would put the translucent row first and
    // fail here, and alpha values of 0, 1 and 128 must survive unchanged.
    EXPECT_EQ(d.rgba, pixels);
    // The in-memory form is the same file.
    EXPECT_EQ(ImageExporter::write_png_to_memory(pixels.data(), 3, 2), file);
}

// Walks the chunks of a PNG file: every CRC must hold, and the joined IDAT data must
// inflate to exactly one filter byte and 4 x width bytes a row. Returns false on the first
// fault (reported).
bool well_formed_png(const std::vector<std::uint8_t>& png, std::uint32_t width,
                     std::uint32_t height) {
    static const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) {
        ADD_FAILURE() << "no PNG signature";
        return false;
    }
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
               std::uint32_t{png[at + 2]} << 8 | png[at + 3];
    };
    std::vector<std::uint8_t> idat;
    bool ended = false;
    for (std::size_t at = 8; at < png.size() && !ended;) {
        // Every chunk needs at least 12 bytes: 4 for the length, 4 for the type and 4 for the CRC.
        if (png.size() - at < 12) {
            ADD_FAILURE() << "chunk cut short at " << at;
            return false;
        }
        const std::uint32_t length = be32(at);
        // Subtracting from the remaining size, rather than adding length to at, cannot overflow on
        // a huge 32-bit length.
        if (png.size() - at - 12 < length) {
            ADD_FAILURE() << "chunk longer than the file at " << at;
            return false;
        }
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        // The CRC covers the type and the data, not the length field.
        const uLong crc = crc32(0, &png[at + 4], length + 4);
        if (crc != be32(at + 8 + length)) {
            ADD_FAILURE() << "bad CRC of chunk " << type;
            return false;
        }
        if (type == "IDAT") idat.insert(idat.end(), &png[at + 8], &png[at + 8 + length]);
        ended = type == "IEND";
        at += 12 + length;
    }
    // Each row is one filter byte plus 4 bytes a pixel; for 1280 x 720 that is 720 x 5121 =
    // 3,687,120.
    const std::size_t raw_size = std::size_t{height} * (1 + 4 * std::size_t{width});
    // The spare byte lets a stream that is too long show up as a wrong size or Z_BUF_ERROR instead
    // of fitting exactly.
    std::vector<std::uint8_t> raw(raw_size + 1);
    uLongf inflated = raw.size();
    const int result = uncompress(raw.data(), &inflated, idat.data(), idat.size());
    EXPECT_TRUE(ended) << "no IEND chunk";
    EXPECT_EQ(result, Z_OK) << "IDAT does not inflate";
    EXPECT_EQ(inflated, raw_size);
    return ended && result == Z_OK && inflated == raw_size;
}

TEST_F(ImageExporterTest, PlotSizedPictureIsAValidPngOfTheSamePixels) {
    // Flat areas, thin lines, a gradient and noise, as in a figure with an image in it.
    constexpr std::uint32_t width = 1280, height = 720;
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 255);
    // A linear congruential generator seeded with 1 gives the same noise on every run.
    std::uint32_t state = 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
            // Grey grid lines fall every 160 columns and every 90 rows.
            if (x % 160 == 0 || y % 90 == 0) {
                p[0] = p[1] = p[2] = 200;
            } else if (y > 600) {
                // x / 5 stays within 0 to 255 for x below 1280, and y - 600 within 1 to 119.
                p[0] = static_cast<std::uint8_t>(x / 5);
                p[1] = static_cast<std::uint8_t>(y - 600);
            } else if (x > 1000 && y < 200) {
                state = state * 1664525u + 1013904223u;
                // All four bytes of the state go into the pixel, alpha included, in host byte
                // order.
                std::memcpy(p, &state, 4);
            }
        }
    }
    const std::vector<std::uint8_t> png =
        ImageExporter::write_png_to_memory(pixels.data(), width, height);
    EXPECT_TRUE(well_formed_png(png, width, height));
    const Decoded d = decode(png);
    EXPECT_EQ(d.width, 1280);
    EXPECT_EQ(d.height, 720);
    // EXPECT_TRUE keeps a mismatch from printing millions of bytes.
    EXPECT_TRUE(d.rgba == pixels);
}

TEST_F(ImageExporterTest, OnePixelKeepsItsAlpha) {
    const std::uint8_t pixel[4] = {255, 0, 0, 128};
    const std::vector<std::uint8_t> png = ImageExporter::write_png_to_memory(pixel, 1, 1);
    EXPECT_TRUE(well_formed_png(png, 1, 1));
    const Decoded d = decode(png);
    EXPECT_EQ(d.rgba, (std::vector<std::uint8_t>{255, 0, 0, 128}));
}

TEST_F(ImageExporterTest, BadArgumentsWriteNothing) {
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    struct Case {
        const std::uint8_t* data;
        unsigned width, height;
    };
    // The three cases are zero width, zero height and null pixel data.
    for (const Case c : {Case{pixel, 0, 1}, Case{pixel, 1, 0}, Case{nullptr, 1, 1}}) {
        const fs::path path = dir / "bad.png";
        EXPECT_FALSE(ImageExporter::write_png(path.string(), c.data, c.width, c.height));
        EXPECT_FALSE(fs::exists(path));
        // An empty vector is how the in-memory form reports failure.
        EXPECT_TRUE(ImageExporter::write_png_to_memory(c.data, c.width, c.height).empty());
    }
}

TEST_F(ImageExporterTest, UnwritablePathIsAFailure) {
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(
        ImageExporter::write_png((dir / "missing" / "x.png").string(), pixel, 1, 1));
    // This path names the test folder itself.
    EXPECT_FALSE(ImageExporter::write_png(dir.string(), pixel, 1, 1));  // a folder
}

TEST_F(ImageExporterTest, ADeviceIsNeverReplaced) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(ImageExporter::write_png("/dev/full", pixel, 1, 1));
    // The device must still be a character file, not replaced by a regular one.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// The image replaces the previous file as a whole; a write that fails on the way, as on a
// full disk, leaves the previous file and no temporary one.
bool fail_every_write(std::uint64_t) { return false; }

TEST_F(ImageExporterTest, AFailedWriteLeavesThePreviousImage) {
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    const fs::path path = dir / "shot.png";
    {
        std::ofstream(path, std::ios::binary) << "previous";
    }
    // The hook is global and returns false, so every write fails; it is cleared on the next line
    // before any assertion can return early.
    set_atomic_file_write_hook(&fail_every_write);
    const bool written = ImageExporter::write_png(path.string(), pixel, 1, 1);
    set_atomic_file_write_hook(nullptr);
    EXPECT_FALSE(written);
    const std::vector<std::uint8_t> bytes = read_file(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "previous");
    // Only shot.png is left in the folder, so no temporary file remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    ASSERT_TRUE(ImageExporter::write_png(path.string(), pixel, 1, 1));
    // After a successful write, the file is the same size as the in-memory PNG.
    EXPECT_EQ(read_file(path).size(), ImageExporter::write_png_to_memory(pixel, 1, 1).size());
}

}  // namespace
}  // namespace quorvel
