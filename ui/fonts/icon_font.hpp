#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "theme/color.hpp"
#include "ui/fonts/icons.hpp"

struct ImFont;
struct ImVec4;

namespace quorvel::ui {

// The process-wide icon service: icon value to UTF-8 glyph text, and the interface font that
// best fits a requested icon size. Fonts are looked up in the current ImGui context's atlas
// on every call, so each window gets its own fonts and nothing points into the atlas of a
// window that has closed.
class IconFont {
public:
    static IconFont& instance();

    // Builds the icon map and marks the service ready; later calls return true at once.
    bool initialize();
    bool is_initialized() const { return initialized_; }
    void build_icon_map();

    // Null before initialize() or without a current context. Otherwise the current atlas's
    // font for the size class: up to 16 the 16 px font, up to 20 the (last) 20 px font, up
    // to 24 an 18 px font, above 24 the largest font (the first of equal sizes). A class
    // without its font gives ImGui's current font.
    ImFont* get_font(float size) const;
    // The glyph's UTF-8 text, or "?" for a value that is not an icon (or before the map is
    // built). The pointer lives as long as the process.
    const char* get_icon_string(Icon icon) const;
    // Draws the glyph as coloured text in the font chosen for `size`, drawn at that font's
    // own size; nothing before initialize() or without a font.
    void draw(Icon icon, float size, const Color& color) const;
    void draw(Icon icon, float size, const ImVec4& color) const;
    // The glyph's width measured at `size`; `size` itself when no font can measure it.
    float get_width(Icon icon, float size) const;
    bool has_icon(Icon icon);
    // Every known icon (99), filled once; the same vector on every call.
    const std::vector<Icon>& get_all_icons();

private:
    IconFont();

    bool initialized_ = false;
    std::unordered_map<Icon, std::uint32_t> icon_map_;
    std::unordered_map<std::uint32_t, std::string> glyph_strings_;
};

// The UTF-8 encoding of a code point below 0x10000 (one to three bytes).
std::string encode_utf8(std::uint32_t code_point);

}  // namespace quorvel::ui
