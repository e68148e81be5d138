/*
 * A process-wide singleton turns each value of icon_table into its UTF-8 glyph text and picks an
 * atlas font for a requested icon size. initialize() fills the icon map and the glyph-text map;
 * has_icon and get_all_icons also fill them if they are empty. The font is looked up again in the
 * current ImGui context on each call. Drawing and measuring both go through get_font, which gives
 * null before initialize() or without a current context.
 */
#include "ui/fonts/icon_font.hpp"

#include <cfloat>

#include <imgui.h>

namespace quorvel::ui {

// A value from 0x800 up takes the three-byte branch, e.g. 0xF015 gives EF 80 95.
std::string encode_utf8(std::uint32_t v) {
    std::string out;
    if (v < 0x80) {
        out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (v >> 6)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | ((v >> 12) & 0x0F)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
    return out;
}

IconFont& IconFont::instance() {
    static IconFont font;
    return font;
}

IconFont::IconFont() {
    icon_map_.max_load_factor(1.0f);
    glyph_strings_.max_load_factor(1.0f);
}

bool IconFont::initialize() {
    if (initialized_) return true;
    build_icon_map();
    initialized_ = true;
    return true;
}

void IconFont::build_icon_map() {
    // Clearing first means a rebuild keeps no entries from an earlier build.
    icon_map_.clear();
    glyph_strings_.clear();
    for (const std::uint16_t v : icon_table) {
        // Duplicate values in icon_table become one entry in each map.
        icon_map_[static_cast<Icon>(v)] = v;
        glyph_strings_[v] = encode_utf8(v);
    }
}

namespace {

// The atlas font for one size class, by the same rules as the first window's set-up: a
// later match of a size band replaces an earlier one; the largest font keeps the first of
// equal sizes.
ImFont* atlas_font_for(float size) {
    ImFont* font_16 = nullptr;
    ImFont* font_18 = nullptr;
    ImFont* font_20 = nullptr;
    ImFont* largest = nullptr;
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (ImFont* font : atlas->Fonts) {
        const float s = font->FontSize;
        if (s >= 15.5f && s <= 16.5f) font_16 = font;
        if (s >= 19.5f && s <= 20.5f) font_20 = font;
        if (s >= 17.5f && s <= 18.5f) font_18 = font;
        if (largest == nullptr || s > largest->FontSize) largest = font;
    }
    // The bands do not follow size order, e.g. 12 gives the 16 px font, 18 the 20 px font and 22
    // the 18 px font.
    ImFont* chosen = size <= 16.0f ? font_16 : size <= 20.0f ? font_20 : size <= 24.0f ? font_18 : largest;
    return chosen != nullptr ? chosen : ImGui::GetFont();
}

}  // namespace

ImFont* IconFont::get_font(float size) const {
    if (!initialized_ || ImGui::GetCurrentContext() == nullptr) return nullptr;
    return atlas_font_for(size);
}

const char* IconFont::get_icon_string(Icon icon) const {
    const auto it = glyph_strings_.find(static_cast<std::uint32_t>(icon));
    // The literal "?" has static storage, so the fallback pointer stays valid.
    return it != glyph_strings_.end() ? it->second.c_str() : "?";
}

void IconFont::draw(Icon icon, float size, const Color& color) const {
    ImFont* font = get_font(size);
    if (font == nullptr) return;
    ImGui::PushFont(font);
    ImGui::TextColored(ImVec4(color.r, color.g, color.b, color.a), "%s", get_icon_string(icon));
    ImGui::PopFont();
}

void IconFont::draw(Icon icon, float size, const ImVec4& color) const {
    draw(icon, size, Color{color.x, color.y, color.z, color.w});
}

float IconFont::get_width(Icon icon, float size) const {
    const ImFont* font = get_font(size);
    // With no font the width is the size itself, e.g. 24 for size 24.
    if (font == nullptr) return size;
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, get_icon_string(icon)).x;
}

bool IconFont::has_icon(Icon icon) {
    // This fills the maps but leaves initialized_ false, so get_font still returns null.
    if (icon_map_.empty()) build_icon_map();
    return icon_map_.contains(icon);
}

const std::vector<Icon>& IconFont::get_all_icons() {
    if (icon_map_.empty()) build_icon_map();
    // The vector is filled only once, in the map's iteration order, and a later rebuild does not
    // refresh it.
    static std::vector<Icon> all;
    if (all.empty()) {
        all.reserve(icon_map_.size());
        for (const auto& entry : icon_map_) all.push_back(entry.first);
    }
    return all;
}

}  // namespace quorvel::ui
