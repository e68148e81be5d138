// The colour field: a swatch that opens a picker popover with the data palette.
#include <algorithm>

#include "ui/widgets/widget_style.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui::widgets {

// Draws a 28x28 swatch with the label beside it; clicking it opens a popover whose ID lives under
// PushID(label), so each field has its own. Returns true only on frames where the picker or a
// palette entry changed `color`.
bool color_field(const char* label, quorvel::Color& color) {
    const ThemeColors& c = detail::theme();
    ImGui::PushID(label);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("##swatch", ImVec2(28, 28))) ImGui::OpenPopup("##color_popover");
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + 28, p.y + 28);
    // A translucent colour is drawn over a 2x2 checker of 14 px squares so its alpha shows.
    if (color.a < 1.0f) {
        dl->AddRectFilled(p, q, IM_COL32(102, 102, 102, 255), 8.0f);
        dl->AddRectFilled(ImVec2(p.x + 14, p.y), ImVec2(p.x + 28, p.y + 14), IM_COL32(153, 153, 153, 255));
        dl->AddRectFilled(ImVec2(p.x, p.y + 14), ImVec2(p.x + 14, p.y + 28), IM_COL32(153, 153, 153, 255));
    }
    dl->AddRectFilled(p, q, detail::pack_plot(color), 8.0f);
    dl->AddRect(p, q, pack(c.border_subtle, 0.5f), 8.0f, 0, 1.0f);
    if (hovered) {
        // The hover ring sits 1 px outside the swatch, with rounding 9 to follow its 8 px corners.
        dl->AddRect(ImVec2(p.x - 1, p.y - 1), ImVec2(p.x + 29, p.y + 29), pack(c.accent, 0.6f), 9.0f, 0, 1.5f);
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);

    bool changed = false;
    // These pushes last until the function returns, so they style the popup window that BeginPopup
    // opens.
    detail::StylePushes style;
    style.var(ImGuiStyleVar_WindowRounding, 12.0f);
    style.var(ImGuiStyleVar_WindowPadding, ImVec2(12, 12));
    style.color(ImGuiCol_PopupBg, to_vec4(c.bg_elevated));
    style.color(ImGuiCol_Border, to_vec4(c.border_subtle, 0.5f));
    if (ImGui::BeginPopup("##color_popover")) {
        // The picker edits a copy; `color` is written back only when ColorPicker4 reports a
        // change.
        float rgba[4] = {color.r, color.g, color.b, color.a};
        if (ImGui::ColorPicker4("##picker", rgba,
                                ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_AlphaPreviewHalf |
                                    ImGuiColorEditFlags_DisplayHex | ImGuiColorEditFlags_PickerHueWheel |
                                    ImGuiColorEditFlags_InputRGB)) {
            color = {rgba[0], rgba[1], rgba[2], rgba[3]};
            changed = true;
        }
        const DataPalette& palette = ThemeManager::instance().current_data_palette();
        if (!palette.colors.empty()) {
            ImGui::Spacing();
            ImGui::TextColored(to_vec4(c.text_tertiary, 0.7f), "Palette");
            const std::size_t n = std::min<std::size_t>(palette.colors.size(), 10);
            for (std::size_t i = 0; i < n; ++i) {
                const Color& pc = palette.colors[i];
                if (i > 0) ImGui::SameLine(0.0f, 3.0f);
                // Every palette button is named "##pal", so the index keeps their IDs apart.
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::ColorButton("##pal", to_vec4(pc), 0, ImVec2(16, 16))) {
                    // A palette pick replaces only red, green and blue: a colour at alpha 0.5
                    // stays at 0.5.
                    color = {pc.r, pc.g, pc.b, color.a};
                    changed = true;
                }
                ImGui::PopID();
            }
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return changed;
}

}  // namespace quorvel::ui::widgets
