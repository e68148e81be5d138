/*
 * Shortens text to a width: fit_with_dots binary-searches the longest prefix that, with the dots
 * appended, measures within the width, and fit_to_width supplies a measure in ImGui's current font
 * plus the font's ellipsis mark when it has that glyph. Text that already fits comes back
 * unchanged.
 */
#include "ui/widgets/fitted_text.hpp"

#include <imgui.h>

namespace quorvel::ui {

std::string fit_with_dots(std::string_view text, float width,
                          const std::function<float(std::string_view)>& measure,
                          std::string_view dots) {
    if (measure(text) <= width) return std::string(text);
    // The longest prefix that fits with the dots, cut only before a character's first byte.
    std::size_t low = 0;
    std::size_t high = text.size();
    while (low < high) {
        // Rounding mid up keeps the loop finite when high is low + 1; the search relies on measure
        // growing with length, so after it a prefix of 3 in "abcdef" means "abc" plus dots fits
        // but "abcd" plus dots does not.
        const std::size_t mid = (low + high + 1) / 2;
        if (measure(std::string(text.substr(0, mid)) + std::string(dots)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    while (low > 0 && low < text.size() && (static_cast<unsigned char>(text[low]) & 0xC0) == 0x80) --low;
    // Stepping back over UTF-8 continuation bytes only shortens the prefix, so it still fits; with
    // no prefix left the result is the dots alone, or empty when even they do not fit.
    if (low == 0 && measure(dots) > width) return {};
    return std::string(text.substr(0, low)) + std::string(dots);
}

std::string fit_to_width(std::string_view text, float width) {
    const ImFont* font = ImGui::GetFont();
    const bool has_ellipsis = font != nullptr && font->FindGlyphNoFallback(0x2026) != nullptr;
    return fit_with_dots(text, width,
                         [](std::string_view part) {
                             return ImGui::CalcTextSize(part.data(), part.data() + part.size()).x;
                         },
                         has_ellipsis ? "\xE2\x80\xA6" : "...");
}

}  // namespace quorvel::ui
