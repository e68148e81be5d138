/*
 * Themed ImGui buttons shared by the timeline and curve editor panels. Each function pushes the
 * colours and frame style it needs, draws one ImGui::Button, and pops exactly what it pushed, so
 * callers place them with SameLine like any widget.
 */
#include "ui/timeline/panel_buttons.hpp"

#include <imgui.h>

#include "theme/theme.hpp"
#include "ui/imgui/imgui_color.hpp"

namespace quorvel {

using ui::to_vec4;

bool panel_icon_button(const char* label, bool active, bool primary, ImFont* font,
                       const ui::ThemeColors& colors, float size) {
    ImGui::PushFont(font);
    ImVec4 button, hovered, pressed, text;
    // primary wins over active; a pressed primary button is the accent darkened to 80 %.
    if (primary) {
        const ui::Color& a = colors.accent;
        button = to_vec4(a, 0.9f);
        hovered = to_vec4(a, 1.0f);
        pressed = ImVec4(a.r * 0.8f, a.g * 0.8f, a.b * 0.8f, 1.0f);
        text = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    } else if (active) {
        button = to_vec4(colors.accent_muted, 0.35f);
        hovered = to_vec4(colors.accent_subtle, 0.5f);
        pressed = to_vec4(colors.accent_muted, 0.6f);
        text = to_vec4(colors.accent, 1.0f);
    } else {
        button = ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
        hovered = to_vec4(colors.text_secondary, 0.1f);
        pressed = to_vec4(colors.text_secondary, 0.2f);
        text = to_vec4(colors.text_secondary, 0.85f);
    }
    ImGui::PushStyleColor(ImGuiCol_Button, button);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, pressed);
    ImGui::PushStyleColor(ImGuiCol_Text, text);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f);
    // Zero padding with a size × size frame keeps the glyph centred in the square.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    const bool clicked = ImGui::Button(label, ImVec2(size, size));
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(4);
    ImGui::PopFont();
    return clicked;
}

bool panel_toggle_button(const ui::ThemeColors& colors, const char* label, bool& flag) {
    // The state is read once so the style matches the flag as it was before this click flips it.
    const bool on = flag;
    ImGui::PushStyleColor(ImGuiCol_Button,
                          on ? to_vec4(colors.accent, 0.15f) : ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, to_vec4(colors.accent_subtle, 0.3f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, to_vec4(colors.accent_muted, 0.4f));
    ImGui::PushStyleColor(ImGuiCol_Text,
                          on ? to_vec4(colors.accent, 1.0f) : to_vec4(colors.text_secondary, 0.7f));
    // The border colour is pushed only when off, so the count is tracked to pop exactly what was
    // pushed; off shows a 1 px outline, on a filled tint.
    int pushed_colors = 4;
    if (!on) {
        ImGui::PushStyleColor(ImGuiCol_Border, to_vec4(colors.border_subtle, 0.3f));
        ++pushed_colors;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 4.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, on ? 0.0f : 1.0f);
    const bool clicked = ImGui::Button(label);
    // The caller's flag is flipped in place; the caller copies it back where it is stored.
    if (clicked) flag = !flag;
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(pushed_colors);
    return clicked;
}

}  // namespace quorvel
