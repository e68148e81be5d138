#include "ui/fonts/interface_fonts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <imgui.h>

#include "render/plot_font.hpp"
#include "ui/fonts/icons.hpp"

// stb_truetype with internal linkage, only to ask which glyphs a font holds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

static_assert(sizeof(ImWchar) == sizeof(std::uint16_t), "ImGui is built with 16-bit ImWchar");

namespace quorvel::ui {
namespace {

constexpr std::array<char32_t, 6> extra_characters = {0x2014, 0x2192, 0x221A,
                                                      0x2713, 0x2717, 0x2588};

constexpr std::array<std::uint16_t, 15> text_ranges = {
    0x0020, 0x00FF,  // Basic Latin and Latin-1
    0x2014, 0x2014,  // em dash
    0x2192, 0x2192,  // rightwards arrow
    0x221A, 0x221A,  // square root
    0x2588, 0x2588,  // full block
    0x2713, 0x2713,  // check mark
    0x2717, 0x2717,  // ballot x
    0};

// One single-glyph range per distinct icon the interface draws: baking the font's whole
// span at five sizes made an atlas eight times larger and cost most of the start-up.
constexpr auto icon_ranges = [] {
    std::array<std::uint16_t, icon_table.size()> glyphs = icon_table;
    std::sort(glyphs.begin(), glyphs.end());
    std::array<std::uint16_t, 2 * icon_table.size() + 1> ranges{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (i > 0 && glyphs[i] == glyphs[i - 1]) continue;
        ranges[count++] = glyphs[i];
        ranges[count++] = glyphs[i];
    }
    return ranges;  // zero after the last pair
}();

constexpr std::array<float, 5> font_sizes = {16.0f, 11.5f, 20.0f, 20.0f, 14.0f};

}  // namespace

std::span<const char32_t> interface_extra_characters() { return extra_characters; }
const std::uint16_t* interface_text_glyph_ranges() { return text_ranges.data(); }
const std::uint16_t* interface_icon_glyph_ranges() { return icon_ranges.data(); }

bool font_has_glyph(std::span<const std::uint8_t> data, char32_t code_point) {
    if (data.empty()) return false;
    const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    stbtt_fontinfo info{};
    if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) return false;
    return stbtt_FindGlyphIndex(&info, static_cast<int>(code_point)) != 0;
}

InterfaceFonts load_interface_fonts(ImFontAtlas& atlas) {
    const std::span<const std::uint8_t> text = embedded_plot_font();
    const std::span<const std::uint8_t> icons = embedded_icon_font();
    if (text.empty() || icons.empty()) return {};

    std::vector<char32_t> missing;
    for (const char32_t c : extra_characters) {
        if (!font_has_glyph(text, c)) missing.push_back(c);
    }

    // ImGui takes non-const pointers but, without ownership, never writes through them.
    void* text_data = const_cast<std::uint8_t*>(text.data());
    void* icon_data = const_cast<std::uint8_t*>(icons.data());
    const auto* text_glyphs = reinterpret_cast<const ImWchar*>(text_ranges.data());
    const auto* icon_glyphs = reinterpret_cast<const ImWchar*>(icon_ranges.data());

    struct Block {
        int rect = -1;
    };
    std::vector<Block> blocks;
    std::array<ImFont*, 5> fonts{};
    for (std::size_t i = 0; i < font_sizes.size(); ++i) {
        const float size = font_sizes[i];
        ImFontConfig text_config;
        text_config.FontDataOwnedByAtlas = false;
        text_config.OversampleH = 4;
        text_config.OversampleV = 2;
        text_config.PixelSnapH = true;
        fonts[i] = atlas.AddFontFromMemoryTTF(text_data, static_cast<int>(text.size()), size,
                                              &text_config, text_glyphs);
        ImFontConfig icon_config;
        icon_config.FontDataOwnedByAtlas = false;
        icon_config.MergeMode = true;
        icon_config.PixelSnapH = true;
        // Icons sit on whole pixels: horizontal oversampling only widens their atlas cells.
        icon_config.OversampleH = 1;
        icon_config.OversampleV = 1;
        icon_config.GlyphMinAdvanceX = 0.0f;
        atlas.AddFontFromMemoryTTF(icon_data, static_cast<int>(icons.size()), size, &icon_config,
                                   icon_glyphs);
        if (fonts[i] == nullptr) return {};
        // A character the text font lacks becomes a solid block of the text's cap height.
        const int width = static_cast<int>(std::lround(size * 0.55f));
        const int height = static_cast<int>(std::lround(size * 0.75f));
        const ImVec2 offset(std::round(size * 0.05f), std::round(size * 0.2f));
        for (const char32_t c : missing) {
            blocks.push_back({atlas.AddCustomRectFontGlyph(fonts[i], static_cast<ImWchar>(c), width,
                                                           height, size * 0.65f, offset)});
        }
    }
    if (!atlas.Build()) return {};
    // ImGui copied the font file for each of the ten fonts; the glyphs are baked now and
    // nothing builds this atlas again, so the copies (3.4 MiB a window) can go.
    for (ImFontConfig& config : atlas.ConfigData) {
        if (config.FontDataOwnedByAtlas && config.FontData != nullptr) ImGui::MemFree(config.FontData);
        config.FontData = nullptr;
        config.FontDataSize = 0;
    }

    unsigned char* pixels = nullptr;
    int tex_width = 0;
    int tex_height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &tex_width, &tex_height);
    for (const Block& block : blocks) {
        const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(block.rect);
        if (r == nullptr || pixels == nullptr) continue;
        for (int y = 0; y < r->Height; ++y) {
            for (int x = 0; x < r->Width; ++x) {
                pixels[(r->Y + y) * tex_width + r->X + x] = 0xFF;
            }
        }
    }
    return {fonts[0], fonts[1], fonts[2], fonts[3], fonts[4]};
}

}  // namespace quorvel::ui
