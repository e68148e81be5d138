#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "process_support.hpp"
#include "render/image_exporter.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

Decoded decode(const std::vector<std::uint8_t>& png) {
    Decoded d;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &d.width,
                                            &d.height, &channels, 4);
    if (pixels == nullptr) return d;
    EXPECT_EQ(channels, 4);  // written with an alpha channel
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
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    test::TempDir temp;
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
    EXPECT_EQ(d.rgba, pixels);
    // The in-memory form is the same file.
    EXPECT_EQ(ImageExporter::write_png_to_memory(pixels.data(), 3, 2), file);
}

TEST_F(ImageExporterTest, OnePixelKeepsItsAlpha) {
    const std::uint8_t pixel[4] = {255, 0, 0, 128};
    const Decoded d = decode(ImageExporter::write_png_to_memory(pixel, 1, 1));
    EXPECT_EQ(d.rgba, (std::vector<std::uint8_t>{255, 0, 0, 128}));
}

TEST_F(ImageExporterTest, BadArgumentsWriteNothing) {
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    struct Case {
        const std::uint8_t* data;
        unsigned width, height;
    };
    for (const Case c : {Case{pixel, 0, 1}, Case{pixel, 1, 0}, Case{nullptr, 1, 1}}) {
        const fs::path path = dir / "bad.png";
        EXPECT_FALSE(ImageExporter::write_png(path.string(), c.data, c.width, c.height));
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(ImageExporter::write_png_to_memory(c.data, c.width, c.height).empty());
    }
}

TEST_F(ImageExporterTest, UnwritablePathIsAFailure) {
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(
        ImageExporter::write_png((dir / "missing" / "x.png").string(), pixel, 1, 1));
    EXPECT_FALSE(ImageExporter::write_png(dir.string(), pixel, 1, 1));  // a folder
}

TEST_F(ImageExporterTest, WriteErrorAfterOpeningIsAFailure) {
    // A file that opens but takes no bytes, as a full disk does.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(ImageExporter::write_png("/dev/full", pixel, 1, 1));
}

}  // namespace
}  // namespace quorvel
