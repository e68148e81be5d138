#pragma once

#include <cstdint>
#include <span>

struct ImFont;
struct ImFontAtlas;

namespace quorvel::ui {

// The icon font (Font Awesome 6 Free Solid), embedded at build time.
std::span<const std::uint8_t> embedded_icon_font();

// The five interface fonts of a window, each Inter with the icon font merged in.
struct InterfaceFonts {
    ImFont* body = nullptr;   // 16 px, ImGui's default font
    ImFont* label = nullptr;  // 11.5 px
    ImFont* icon = nullptr;   // 20 px
    ImFont* title = nullptr;  // 20 px
    ImFont* menu = nullptr;   // 14 px
};

// Characters outside Latin-1 that interface texts use: — → √ ✓ ✗ █.
std::span<const char32_t> interface_extra_characters();

// Glyph ranges (pairs, zero-terminated) of the text font and of the merged icon font.
const std::uint16_t* interface_text_glyph_ranges();
const std::uint16_t* interface_icon_glyph_ranges();

// Whether a TrueType/OpenType font holds a glyph for the code point.
bool font_has_glyph(std::span<const std::uint8_t> font_data, char32_t code_point);

// Adds the five fonts to `atlas` (sizes 16, 11.5, 20, 20, 14, in that order) and builds the
// atlas; the caller makes `body` the default (io.FontDefault). An interface character that the text font lacks is
// drawn as a filled block of its own instead of the missing-glyph box. The atlas does not own
// the font data (it stays in the program image). Returns all nulls when a font cannot be read.
InterfaceFonts load_interface_fonts(ImFontAtlas& atlas);

}  // namespace quorvel::ui
