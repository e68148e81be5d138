#include <set>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "harness/imgui_harness.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/fonts/interface_fonts.hpp"

namespace quorvel::ui {
namespace {

TEST(IconFont, Utf8Encoding) {
    const struct {
        std::uint32_t cp;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xF015, "\xEF\x80\x95"},
        {0xFFFF, "\xEF\xBF\xBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_utf8(c.cp), c.bytes) << std::hex << c.cp;
}

TEST(IconFont, LookupAndUnknownValues) {
    IconFont& icons = IconFont::instance();
    EXPECT_TRUE(icons.has_icon(Icon::House));  // builds the map on first use
    EXPECT_STREQ(icons.get_icon_string(Icon::House), "\xEF\x80\x95");
    EXPECT_STREQ(icons.get_icon_string(Icon::Eye), encode_utf8(0xF06E).c_str());
    EXPECT_STREQ(icons.get_icon_string(static_cast<Icon>(0x0041)), "?");
    EXPECT_FALSE(icons.has_icon(static_cast<Icon>(0x0041)));
    // Roles that share a glyph give the same text.
    EXPECT_STREQ(icons.get_icon_string(Icon::Grid), icons.get_icon_string(Icon::TableCells));
}

TEST(IconFont, AllIconsAreTheDistinctValuesInOneVector) {
    IconFont& icons = IconFont::instance();
    const std::vector<Icon>& all = icons.get_all_icons();
    EXPECT_EQ(all.size(), 99u);
    EXPECT_EQ(&all, &icons.get_all_icons());
    const std::set<Icon> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 99u);
    for (const std::uint16_t v : icon_table) EXPECT_TRUE(distinct.contains(static_cast<Icon>(v)));
}

// Every icon the interface uses is a real glyph of the embedded icon font, inside the ranges
// merged into the interface fonts.
TEST(IconFont, EveryIconValueIsAGlyphOfTheIconFont) {
    const auto font = embedded_icon_font();
    ASSERT_GT(font.size(), 100000u);
    const std::uint16_t* r = interface_icon_glyph_ranges();
    for (const std::uint16_t v : icon_table) {
        EXPECT_TRUE(font_has_glyph(font, v)) << std::hex << v;
        bool in_range = false;
        for (const std::uint16_t* p = r; p[0] != 0; p += 2) in_range = in_range || (v >= p[0] && v <= p[1]);
        EXPECT_TRUE(in_range) << std::hex << v;
    }
    EXPECT_FALSE(font_has_glyph(font, 0x4E00));  // not a glyph of this font
}

TEST(IconFont, FontsComeFromTheCurrentContextBySizeClass) {
    test::ImGuiHarness h;
    IconFont& icons = IconFont::instance();
    ASSERT_TRUE(icons.initialize());
    const InterfaceFonts& f = h.fonts();
    ASSERT_NE(f.body, nullptr);
    h.frame([&] {
        EXPECT_EQ(icons.get_font(12.0f), f.body);
        EXPECT_EQ(icons.get_font(16.0f), f.body);
        EXPECT_EQ(icons.get_font(16.5f), f.title);  // the later of the two 20 px fonts
        EXPECT_EQ(icons.get_font(20.0f), f.title);
        // No 18 px font: the class falls back to the current font, never a null.
        EXPECT_EQ(icons.get_font(24.0f), ImGui::GetFont());
        EXPECT_EQ(icons.get_font(24.1f), f.icon);  // largest, first of equal sizes
        EXPECT_GT(icons.get_width(Icon::House, 16.0f), 4.0f);
        EXPECT_LT(icons.get_width(Icon::House, 16.0f), 24.0f);
    });
}

// A second window's context gets its own fonts, and they stay valid after the first
// window's context is gone.
TEST(IconFont, EachContextGetsItsOwnAtlasFonts) {
    IconFont& icons = IconFont::instance();
    using Atlas = test::ImGuiHarness::Atlas;
    auto first = std::make_unique<test::ImGuiHarness>(1280.0f, 720.0f, 1.0f / 60.0f, Atlas::Own);
    test::ImGuiHarness second(640, 480, 1.0f / 60.0f, Atlas::Own);
    first->make_current();
    ImFont* from_first = icons.get_font(16.0f);
    EXPECT_EQ(from_first, first->fonts().body);
    first.reset();
    second.make_current();
    EXPECT_EQ(icons.get_font(16.0f), second.fonts().body);
    EXPECT_TRUE(icons.initialize());  // a second call keeps the service as it was
    second.frame([&] { icons.draw(Icon::House, 16.0f, Color{1, 1, 1, 1}); });
    EXPECT_GT(second.vertex_count(), 0u);
}

TEST(IconFont, WithoutAContextThereIsNoFontAndWidthIsTheSize) {
    ImGuiContext* saved = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(nullptr);
    EXPECT_EQ(IconFont::instance().get_font(16.0f), nullptr);
    EXPECT_FLOAT_EQ(IconFont::instance().get_width(Icon::House, 17.0f), 17.0f);
    ImGui::SetCurrentContext(saved);
}

}  // namespace
}  // namespace quorvel::ui
