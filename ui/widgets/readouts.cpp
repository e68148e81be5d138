// Read-outs: colour swatch, progress bar, badge and sparkline.
#include <algorithm>

#include "ui/widgets/widget_style.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui::widgets {

// Fills a size x size square at the cursor and reserves it with Dummy so layout moves past the
// drawing.
void color_swatch(const quorvel::Color& color, float size) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + size, p.y + size), detail::pack_plot(color), 4.0f);
    ImGui::Dummy(ImVec2(size, size));
}

void progress_bar(const char* label, float fraction, const char* overlay) {
    const ThemeColors& c = detail::theme();
    ImGui::PushID(label);
    ImGui::TextColored(to_vec4(c.text_secondary), "%s", label);
    {
        detail::StylePushes style;
        style.var(ImGuiStyleVar_FrameRounding, 4.0f);
        style.color(ImGuiCol_FrameBg, to_vec4(c.bg_tertiary));
        style.color(ImGuiCol_PlotHistogram, to_vec4(c.accent));
        ImGui::ProgressBar(fraction, ImVec2(-1.0f, 0.0f), overlay);
    }
    ImGui::PopID();
}

void badge(const char* text, const quorvel::Color& background, const quorvel::Color& foreground) {
    const ThemeColors& c = detail::theme();
    // A colour with red, green and blue all zero counts as unset, whatever its alpha, and falls
    // back to the theme's accent colours.
    const ImU32 fill = detail::has_rgb(background) ? detail::pack_plot(background) : pack(c.accent_muted);
    const ImU32 ink = detail::has_rgb(foreground) ? detail::pack_plot(foreground) : pack(c.accent);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::CalcTextSize(text);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The pill pads the text 8 px each side and 2 px top and bottom, and radius 999 rounds its
    // ends fully: text 40x13 gives a 56x17 pill.
    dl->AddRectFilled(p, ImVec2(p.x + size.x + 16, p.y + size.y + 4), fill, 999.0f);
    dl->AddText(ImVec2(p.x + 8, p.y + 2), ink, text);
    // The draw list does not move the cursor, so it is set 2 px below the pill and the zero-height
    // Dummy records the pill's width.
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + size.y + 6));
    ImGui::Dummy(ImVec2(size.x + 16, 0));
}

void sparkline(const char* id, std::span<const float> values, float width, float height,
               const quorvel::Color& color) {
    if (values.empty()) return;
    ImGui::PushID(id);
    // A negative width takes all the available width; an empty span has already returned and
    // reserves no space.
    if (width < 0.0f) width = ImGui::GetContentRegionAvail().x;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float base = p.y + height;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const float min = *lo;
    float range = *hi - *lo;
    // A flat series would divide by zero; with range 1 every point maps to the base line.
    if (range < 1e-10f) range = 1.0f;
    const ThemeColors& c = detail::theme();
    const ImU32 line = detail::has_rgb(color) ? detail::pack_plot(color)
                                              : pack(c.accent);
    // The fill is the line colour with its alpha set to 38 of 255 (0.15 times 255, truncated).
    const ImU32 fill = (line & ~IM_COL32_A_MASK) | (static_cast<ImU32>(0.15f * 255.0f) << IM_COL32_A_SHIFT);
    const std::size_t n = values.size();
    // Points are spread evenly: 5 values over 100 px are 25 px apart; a single value draws no
    // segment.
    const float step = n > 1 ? width / static_cast<float>(n - 1) : width;
    auto point = [&](std::size_t i) {
        return ImVec2(p.x + static_cast<float>(i) * step, base - (values[i] - min) / range * height);
    };
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The area under a curve is not convex: fill it one quad per segment, down to the base,
    // without anti-aliased fringes, which would show as seams between neighbouring quads.
    const ImDrawListFlags flags = dl->Flags;
    dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const ImVec2 a = point(i);
        const ImVec2 b = point(i + 1);
        dl->AddQuadFilled(ImVec2(a.x, base), a, b, ImVec2(b.x, base), fill);
    }
    // Restoring the saved flags keeps anti-aliasing for the line and later drawing.
    dl->Flags = flags;
    for (std::size_t i = 0; i + 1 < n; ++i) dl->AddLine(point(i), point(i + 1), line, 1.5f);
    ImGui::Dummy(ImVec2(width, height));
    ImGui::PopID();
}

}  // namespace quorvel::ui::widgets
