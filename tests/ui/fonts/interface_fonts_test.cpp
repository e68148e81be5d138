#include <gtest/gtest.h>
#include <imgui.h>

#include "harness/imgui_harness.hpp"
#include "render/plot_font.hpp"
#include "ui/fonts/icons.hpp"
#include "ui/fonts/interface_fonts.hpp"

namespace quorvel::ui {
namespace {

TEST(InterfaceFonts, FiveFontsInOrderEachWithIcons) {
    test::ImGuiHarness h(1280, 720, 1.0f / 60.0f, test::ImGuiHarness::Atlas::Own);
    const InterfaceFonts& f = h.fonts();
    const ImFont* fonts[] = {f.body, f.label, f.icon, f.title, f.menu};
    const float sizes[] = {16.0f, 11.5f, 20.0f, 20.0f, 14.0f};
    ImFontAtlas* atlas = h.io().Fonts;
    ASSERT_EQ(atlas->Fonts.Size, 5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(fonts[i], nullptr);
        EXPECT_EQ(atlas->Fonts[i], fonts[i]);
        EXPECT_FLOAT_EQ(fonts[i]->FontSize, sizes[i]);
        EXPECT_NE(fonts[i]->FindGlyphNoFallback('A'), nullptr);
        // Only the icons in use are baked: every one of them is a real glyph at each size.
        for (const std::uint16_t icon : icon_table) {
            const ImFontGlyph* glyph = fonts[i]->FindGlyphNoFallback(static_cast<ImWchar>(icon));
            ASSERT_NE(glyph, nullptr) << std::hex << icon << " at " << sizes[i] << " px";
            EXPECT_GT(glyph->X1 - glyph->X0, 1.0f) << std::hex << icon << " at " << sizes[i] << " px";
        }
    }
    // The font files are not kept in the atlas once baked (ImGui copies them per font).
    for (const ImFontConfig& config : atlas->ConfigData) EXPECT_EQ(config.FontData, nullptr);
    // Baking the icon font's whole span made a 2048 x 4096 atlas.
    EXPECT_LE(atlas->TexWidth * atlas->TexHeight, 1024 * 1024)
        << atlas->TexWidth << " x " << atlas->TexHeight;
}

// Each interface character outside Latin-1 has a glyph of its own in every font: the text
// font's where it has one, else a drawn block; never the missing-glyph fallback.
TEST(InterfaceFonts, NonLatinInterfaceCharactersAreNeverTheFallback) {
    test::ImGuiHarness h;
    unsigned char* alpha = nullptr;
    int w = 0;
    int hgt = 0;
    h.io().Fonts->GetTexDataAsAlpha8(&alpha, &w, &hgt);
    for (const ImFont* font : h.io().Fonts->Fonts) {
        for (const char32_t c : interface_extra_characters()) {
            const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
            ASSERT_NE(g, nullptr) << std::hex << static_cast<unsigned>(c);
            EXPECT_TRUE(g->Visible);
            EXPECT_GT(g->AdvanceX, 0.0f);
            if (!font_has_glyph(embedded_plot_font(), c)) {
                // A drawn block: its texels are fully covered.
                const int x = static_cast<int>((g->U0 + g->U1) / 2 * w);
                const int y = static_cast<int>((g->V0 + g->V1) / 2 * hgt);
                EXPECT_EQ(alpha[y * w + x], 0xFF);
            }
        }
    }
    // The text font lacks the full block: that one is drawn.
    EXPECT_FALSE(font_has_glyph(embedded_plot_font(), 0x2588));
    EXPECT_TRUE(font_has_glyph(embedded_plot_font(), 0x2014));
}

}  // namespace
}  // namespace quorvel::ui
