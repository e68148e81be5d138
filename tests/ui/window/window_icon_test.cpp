// The window icon: box-filter scaling, slot rules, the embedded image and where copies are
// looked for.
#include "ui/window/window_icon.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h>

namespace quorvel {
namespace {

// A W x H image whose channels vary with position, so block averages differ everywhere.
std::vector<std::uint8_t> pattern(int width, int height) {
    // Four bytes per pixel in rows of width pixels; the product is taken in size_t so large images
    // do not overflow int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // Values wrap modulo 256 through the casts; for example x=3, y=2 gives RGBA 23, 6, 1,
            // 5.
            p[0] = static_cast<std::uint8_t>(x * 7 + y);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xff);
            p[3] = static_cast<std::uint8_t>((x + y) % 256);
        }
    return rgba;
}

// The average over a block, computed in double and truncated: the reference.
std::array<int, 4> block_average(const std::vector<std::uint8_t>& rgba, int width, int x0,
                                 int x1, int y0, int y1) {
    // Sums stay in double so 64x64 blocks of values up to 255 add exactly; the division is then
    // truncated toward zero, which the scaler's bytes must equal.
    std::array<double, 4> sum{};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 4; ++c) sum[c] += rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c];
    std::array<int, 4> out{};
    for (int c = 0; c < 4; ++c) out[c] = static_cast<int>(sum[c] / ((x1 - x0) * (y1 - y0)));
    return out;
}

std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<std::uint8_t> png;
    // stb hands the encoded file to the lambda in chunks, and each chunk is appended to the vector
    // passed as context; the stride is width*4 for tightly packed RGBA.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

TEST(WindowIcon, BoxFilterAveragesTruncatedBlocks) {
    const std::vector<std::uint8_t> source = pattern(1024, 1024);
    struct Case {
        int size;
        std::vector<int> block_sides;  // every side length a block may have
    };
    // Block sides follow from 1024/size: 64 and 32 divide exactly, while 1024/48 = 21.33 gives
    // rows of 21 or 22, e.g. [0,21), [21,42), [42,64).
    for (const Case& c : {Case{16, {64}}, Case{32, {32}}, Case{48, {21, 22}}}) {
        SCOPED_TRACE(c.size);
        const IconImage out = scale_icon(source.data(), 1024, 1024, c.size);
        ASSERT_EQ(out.width, c.size);
        ASSERT_EQ(out.rgba.size(), static_cast<std::size_t>(c.size) * c.size * 4);
        // Edges are the truncated float multiples of step, so the reference uses the same block
        // boundaries the scaled image is checked against.
        const float step = 1024.0f / static_cast<float>(c.size);
        for (int i = 0; i < c.size; ++i) {
            const int y0 = static_cast<int>(step * i), y1 = static_cast<int>(step * (i + 1));
            // Only row heights are checked against block_sides; column widths come from the same
            // formula.
            EXPECT_NE(std::find(c.block_sides.begin(), c.block_sides.end(), y1 - y0), c.block_sides.end());
            for (int j = 0; j < c.size; ++j) {
                const int x0 = static_cast<int>(step * j), x1 = static_cast<int>(step * (j + 1));
                const auto want = block_average(source, 1024, x0, x1, y0, y1);
                const std::uint8_t* got = &out.rgba[(static_cast<std::size_t>(i) * c.size + j) * 4];
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(got[ch], want[ch]) << "pixel " << j << "," << i << " channel " << ch;
            }
        }
    }
    // 48 px: 1024 / 48 = 21.33, so blocks start at 0, 21, 42, 64, ... and the last ends at 1024.
    const float step = 1024.0f / 48.0f;
    EXPECT_EQ(static_cast<int>(step * 3), 64);
    EXPECT_EQ(static_cast<int>(step * 48), 1024);
}

TEST(WindowIcon, AlphaIsAveragedLikeColourNotPremultiplied) {
    // One opaque white pixel and three transparent red ones make a 1 x 1 average.
    const std::vector<std::uint8_t> source = {255, 255, 255, 255, 255, 0, 0, 0,
                                              255, 0,   0,   0,   255, 0, 0, 0};
    const IconImage out = scale_icon(source.data(), 2, 2, 1);
    // Each channel is a plain mean: R is 255, and G, B and A are 255/4 = 63.75, truncated to 63;
    // weighting colour by alpha would give 255 for G and B, since only the white pixel is opaque.
    EXPECT_EQ(out.rgba, (std::vector<std::uint8_t>{255, 63, 63, 63}));
}

TEST(WindowIcon, BlocksThatCollapseStayTransparentBlack) {
    // 3 px scaled to 4: step 0.75, so column 0 spans [0, 0) and stays empty.
    const std::vector<std::uint8_t> source(3 * 3 * 4, 200);
    // Column and row 1 span [0.75 -> 0, 1.5 -> 1), which is source pixel 0 only, so pixel (1,1)
    // copies 200; pixel (0,0) covers no source pixel and stays zero.
    const IconImage out = scale_icon(source.data(), 3, 3, 4);
    const std::uint8_t* corner = &out.rgba[0];
    EXPECT_EQ((std::vector<std::uint8_t>(corner, corner + 4)), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    const std::uint8_t* inner = &out.rgba[(1 * 4 + 1) * 4];
    EXPECT_EQ(inner[0], 200);
    EXPECT_EQ(inner[3], 200);
}

TEST(WindowIcon, SlotsLargerThanTheSourceKeepItUnchanged) {
    struct Case {
        int width, height;
        bool scaled[3];  // 16, 32, 48
    };
    // A slot equal to the source side keeps the source (32x32 in slot 32), while a slot below the
    // width is scaled even though the height is smaller (40x20 in slot 32).
    for (const Case& c : {Case{32, 32, {true, false, false}}, Case{40, 20, {true, true, false}},
                          Case{1024, 1024, {true, true, true}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<std::uint8_t> source = pattern(c.width, c.height);
        // With an empty path list the encoded bytes are the only source.
        const std::vector<IconImage> images = build_window_icon(encode_png(source, c.width, c.height), {});
        ASSERT_EQ(images.size(), 3u);
        for (int slot = 0; slot < 3; ++slot) {
            const int size = window_icon_sizes[slot];
            if (c.scaled[slot]) {
                EXPECT_EQ(images[slot].width, size);
                // Scaled slots must equal scale_icon on the same pixels byte for byte.
                EXPECT_EQ(images[slot].rgba, scale_icon(source.data(), c.width, c.height, size).rgba);
            } else {
                EXPECT_EQ(images[slot].width, c.width);
                EXPECT_EQ(images[slot].height, c.height);
                EXPECT_EQ(images[slot].rgba, source);
            }
        }
    }
}

TEST(WindowIcon, EmbeddedIconIsTheFullSizeImage) {
    const std::vector<IconImage> images = build_window_icon(embedded_window_icon(), {});
    ASSERT_EQ(images.size(), 3u);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(images[slot].width, window_icon_sizes[slot]);
        EXPECT_EQ(images[slot].height, window_icon_sizes[slot]);
    }
    // Rounded corners: transparent at the corner, opaque in the middle.
    const IconImage& big = images[2];
    // Index 3 is the alpha of the top-left pixel; the second index is the alpha of pixel (24,24),
    // the centre of the 48 px slot.
    EXPECT_EQ(big.rgba[3], 0);
    EXPECT_EQ(big.rgba[(24 * 48 + 24) * 4 + 3], 255);
}

class IconFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent test runs from sharing a folder.
        dir = std::filesystem::temp_directory_path() /
              ("quorvel-icon-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "icons");
        // The fallback file holds the 32x32 pattern, so decoded pixels can be compared with
        // pattern(32, 32).
        const std::vector<std::uint8_t> png = encode_png(pattern(32, 32), 32, 32);
        std::ofstream(dir / "icons/quorvel_icon.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // The working directory is saved because a test may change it; TearDown restores it before
        // removing dir, so the process is not left inside a deleted folder.
        previous = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir, previous;
};

TEST_F(IconFolder, FallbackFileIsUsedWhenTheEmbeddedImageDoesNotDecode) {
    const std::vector<std::uint8_t> broken = {0x89, 'P', 'N', 'G', 0, 1, 2};
    // Paths are tried in order: the missing file is passed over and the second one decodes.
    const std::vector<IconImage> images =
        build_window_icon(broken, {dir / "missing.png", dir / "icons/quorvel_icon.png"});
    ASSERT_EQ(images.size(), 3u);
    // The 16 slot is scaled down, while the 32 slot keeps the 32x32 file unchanged.
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(images[1].width, 32);
    EXPECT_EQ(images[1].rgba, pattern(32, 32));
    // When no source decodes, the result is empty rather than partial.
    EXPECT_TRUE(build_window_icon(broken, {dir / "missing.png"}).empty());
}

TEST_F(IconFolder, FileInTheWorkingDirectoryIsNeverDecoded) {
    // With the working directory at dir, a relative icons/quorvel_icon.png would resolve to the
    // file SetUp wrote.
    std::filesystem::current_path(dir);
    const std::vector<std::filesystem::path> paths = window_icon_fallback_paths();
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        EXPECT_TRUE(path.is_absolute()) << path;
        // The grandparent of each candidate must not be dir, so no candidate is a file in
        // dir/icons.
        EXPECT_NE(path.parent_path().parent_path(), dir) << path;
    }
    // Empty embedded data forces the fallback paths; an empty result shows none of them reached
    // the written file.
    EXPECT_TRUE(build_window_icon({}, paths).empty())
        << "icons/quorvel_icon.png in the working directory must not be read";
}

TEST(WindowIconOnAWindow, OneWarningPerWindowWhenNothingDecodes) {
    // Without a display GLFW cannot initialise, so the test is skipped rather than failed.
    if (glfwInit() != GLFW_TRUE) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    // GLFW_NO_API creates the window without an OpenGL context.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    GLFWwindow* window = glfwCreateWindow(64, 64, "icon", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Capture starts after the window exists, so only output from set_window_icon is compared.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(set_window_icon(window, embedded_window_icon(), {}));
    // No embedded bytes and a path that does not exist make the call fail; the expected output
    // holds one warning for this call and none for the null window that follows.
    EXPECT_FALSE(set_window_icon(window, {}, {"/nonexistent/quorvel_icon.png"}));
    EXPECT_FALSE(set_window_icon(nullptr, embedded_window_icon(), {}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[quorvel] Warning: could not load window icon (quorvel_icon.png)\n");
    glfwDestroyWindow(window);
    glfwTerminate();
}

}  // namespace
}  // namespace quorvel
