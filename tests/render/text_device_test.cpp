// The plot text renderer on the Vulkan device: glyphs reach the pixels where the layout
// puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <span>
#include <vector>

#include "backend_test_support.hpp"
#include "render/plot_font.hpp"
#include "render/text_renderer.hpp"

namespace quorvel {
namespace {

using test::Rgba;

constexpr std::uint32_t width = 240;
constexpr std::uint32_t height = 160;

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
    int w() const { return x1 - x0 + 1; }
    int h() const { return y1 - y0 + 1; }
};

class TextOnDevice : public test::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        ASSERT_TRUE(backend.init(true));
        ASSERT_TRUE(backend.create_offscreen_framebuffer(width, height));
        const std::span<const std::uint8_t> font = embedded_plot_font();
        ASSERT_TRUE(text.init(backend, font.data(), font.size()));
    }
    void TearDown() override {
        text.shutdown(backend);
        BackendTest::TearDown();
    }

    // Draws what `queue` adds in one frame over black and reads the picture back.
    template <typename Queue>
    std::vector<Rgba> render(Queue&& queue) {
        std::vector<Rgba> pixels(std::size_t{width} * height);
        EXPECT_TRUE(backend.begin_frame());
        backend.begin_render_pass(Color{0, 0, 0, 1});
        queue();
        text.flush_depth(backend, width, height);
        text.flush(backend, width, height);
        backend.end_render_pass();
        backend.end_frame();
        EXPECT_TRUE(backend.readback_framebuffer(pixels[0].data(), width, height));
        return pixels;
    }

    // The box of the pixels whose channel `c` is lit.
    static Box lit(const std::vector<Rgba>& pixels, int c, int x0 = 0, int y0 = 0,
                   int x1 = width, int y1 = height) {
        Box box;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (pixels[y * width + x][c] < 64) continue;
                box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
                ++box.count;
            }
        return box;
    }

    TextRenderer text;
};

TEST_F(TextOnDevice, GlyphsCoverTheLaidOutLineInItsColour) {
    const std::uint32_t red = pack_rgba8(1, 0, 0, 1);
    const std::uint32_t green = pack_rgba8(0, 1, 0, 1);
    const auto pixels = render([&] {
        text.draw_text("Hello 42", 20, 20, FontSize::Large, red);
        text.draw_text_depth("depth", 120, 100, 0.5f, FontSize::Medium, green,
                             TextAlign::Center, TextVAlign::Middle);
    });

    const TextExtent line = text.measure_text("Hello 42", FontSize::Large);
    const Box r = lit(pixels, 0);
    ASSERT_GT(r.count, 100);
    EXPECT_GE(r.x0, 20 - 1);
    EXPECT_LE(r.x1, 20 + static_cast<int>(line.width) + 1);
    EXPECT_GE(r.y0, 20);
    EXPECT_LE(r.y1, 20 + static_cast<int>(line.height));
    EXPECT_GT(r.w(), line.width * 0.8f);  // the whole line, not a glyph or two
    EXPECT_EQ(lit(pixels, 1, 0, 0, width, 60).count, 0);  // red only: no green, no blue
    EXPECT_EQ(lit(pixels, 2).count, 0);

    // The depth-tested line, centred on its anchor.
    const Box g = lit(pixels, 1);
    ASSERT_GT(g.count, 30);
    EXPECT_NEAR((g.x0 + g.x1) / 2.0, 120, 3);
    EXPECT_NEAR((g.y0 + g.y1) / 2.0, 100, 5);
}

TEST_F(TextOnDevice, RotatedLabelStandsUpright) {
    const auto pixels = render([&] {
        text.draw_text_rotated("Amplitude", 60, 80, -std::numbers::pi_v<float> / 2,
                               FontSize::Medium, pack_rgba8(1, 1, 1, 1), TextAlign::Center,
                               TextVAlign::Middle);
    });
    const Box box = lit(pixels, 0);
    const float w = text.measure_text("Amplitude", FontSize::Medium).width;
    ASSERT_GT(box.count, 50);
    EXPECT_GT(box.h(), 3 * box.w());
    EXPECT_NEAR(box.h(), w, w * 0.2);
    EXPECT_NEAR((box.x0 + box.x1) / 2.0, 60, 3);
    EXPECT_NEAR((box.y0 + box.y1) / 2.0, 80, 4);
}

TEST_F(TextOnDevice, SuperscriptAndUnknownCharactersReachThePixels) {
    // "m/s" alone and "m/s²" drawn at the same place; then one character outside the atlas.
    const auto plain = render([&] {
        text.draw_text("m/s", 20, 20, FontSize::Large, pack_rgba8(1, 0, 0, 1));
    });
    const auto squared = render([&] {
        text.draw_text("m/s\xC2\xB2", 20, 20, FontSize::Large, pack_rgba8(1, 0, 0, 1));
        text.draw_text("\xE4\xB8\xAD", 20, 100, FontSize::Large, pack_rgba8(0, 1, 0, 1));
    });
    const int end_of_s = 20 + static_cast<int>(text.measure_text("m/s", FontSize::Large).width);
    EXPECT_EQ(lit(plain, 0, end_of_s, 0, width, 80).count, 0);
    // The ² lies right of the "s", in the upper part of the line.
    const Box two = lit(squared, 0, end_of_s, 0, width, 80);
    ASSERT_GT(two.count, 8);
    const float baseline = 20 + text.size_table(FontSize::Large).ascent;
    EXPECT_LT(two.y1, baseline - 3);
    // The character without a glyph shows as the replacement, not as nothing.
    EXPECT_GT(lit(squared, 1, 0, 90, width, height).count, 20);
}

}  // namespace
}  // namespace quorvel
