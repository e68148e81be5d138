// The ImGui style of the current theme: fixed shapes and sizes, and colours derived from
// the presented theme colours. Written against Dear ImGui 1.86: fields and colour slots
// of later versions are absent there, and four slots carry their older names
// (TabActive, TabUnfocused, TabUnfocusedActive, NavHighlight).

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "theme/theme_manager.hpp"

namespace quorvel::ui {
namespace {

void apply_fixed_style(ImGuiStyle& style) {
    style.WindowPadding = ImVec2(20.0f, 16.0f);
    style.WindowRounding = 12.0f;
    style.WindowBorderSize = 0.0f;
    style.WindowMinSize = ImVec2(32.0f, 32.0f);
    style.WindowTitleAlign = ImVec2(0.5f, 0.5f);
    style.ChildRounding = 8.0f;
    style.ChildBorderSize = 0.0f;
    style.PopupRounding = 12.0f;
    style.PopupBorderSize = 1.0f;
    style.FramePadding = ImVec2(12.0f, 10.0f);
    style.FrameRounding = 8.0f;
    style.FrameBorderSize = 0.0f;
    style.ItemSpacing = ImVec2(12.0f, 12.0f);
    style.ItemInnerSpacing = ImVec2(10.0f, 8.0f);
    style.IndentSpacing = 24.0f;
    style.ScrollbarSize = 6.0f;
    style.ScrollbarRounding = 999.0f;
    style.GrabMinSize = 16.0f;
    style.GrabRounding = 999.0f;
    style.TabRounding = 6.0f;
    style.TabBorderSize = 0.0f;
    style.TabMinWidthForCloseButton = 0.0f;
    style.ButtonTextAlign = ImVec2(0.5f, 0.5f);
    style.SelectableTextAlign = ImVec2(0.0f, 0.0f);
    style.DisplaySafeAreaPadding = ImVec2(0.0f, 0.0f);
    style.AntiAliasedLines = true;
    style.AntiAliasedLinesUseTex = true;
    style.AntiAliasedFill = true;
}

// Builds slot colours, converting r, g, b to linear light when the theme asks for it.
class SlotWriter {
public:
    SlotWriter(ImGuiStyle& style, bool linearize) : style_(style), linearize_(linearize) {}

    // r, g, b of `c` with the given alpha.
    void rgb(ImGuiCol slot, const Color& c, float alpha) { write(slot, c.r, c.g, c.b, alpha); }
    // r, g, b and a of `c`.
    void all(ImGuiCol slot, const Color& c) { write(slot, c.r, c.g, c.b, c.a); }
    // r, g, b of x + (y - x) * t with the given alpha.
    void mix(ImGuiCol slot, const Color& x, const Color& y, float t, float alpha) {
        rgb(slot, lerp(x, y, t), alpha);
    }
    // A constant black whose zeros are never converted.
    void black(ImGuiCol slot, float alpha) {
        style_.Colors[slot] = ImVec4(0.0f, 0.0f, 0.0f, alpha);
    }

private:
    void write(ImGuiCol slot, float r, float g, float b, float a) {
        if (linearize_) {
            r = srgb_to_linear(r);
            g = srgb_to_linear(g);
            b = srgb_to_linear(b);
        }
        style_.Colors[slot] = ImVec4(r, g, b, a);
    }

    ImGuiStyle& style_;
    bool linearize_;
};

void apply_colors(ImGuiStyle& style, const ThemeColors& c, const Theme& theme) {
    SlotWriter w(style, theme.linearize_colors);
    const float window_alpha = theme.opacity_panel >= 0.0f ? theme.opacity_panel
                                                           : c.bg_secondary.a;
    w.rgb(ImGuiCol_Text, c.text_primary, 1.0f);
    w.rgb(ImGuiCol_TextDisabled, c.text_tertiary, 1.0f);
    w.rgb(ImGuiCol_WindowBg, c.bg_secondary, window_alpha);
    w.black(ImGuiCol_ChildBg, 0.0f);
    w.all(ImGuiCol_PopupBg, c.tooltip_bg);
    w.all(ImGuiCol_Border, c.border_default);
    w.black(ImGuiCol_BorderShadow, 0.15f);
    w.rgb(ImGuiCol_FrameBg, c.input_bg, 1.0f);
    w.mix(ImGuiCol_FrameBgHovered, c.input_bg, c.accent, 0.1f, 1.0f);
    w.mix(ImGuiCol_FrameBgActive, c.input_bg, c.accent, 0.2f, 1.0f);
    w.rgb(ImGuiCol_TitleBg, c.bg_secondary, 1.0f);
    w.mix(ImGuiCol_TitleBgActive, c.bg_secondary, c.bg_elevated, 0.55f, 1.0f);
    w.rgb(ImGuiCol_TitleBgCollapsed, c.bg_tertiary, 1.0f);
    w.mix(ImGuiCol_MenuBarBg, c.bg_primary, c.bg_secondary, 0.28f, 1.0f);
    w.all(ImGuiCol_ScrollbarBg, c.scrollbar_track);
    w.all(ImGuiCol_ScrollbarGrab, c.scrollbar_thumb);
    w.rgb(ImGuiCol_ScrollbarGrabHovered, c.text_secondary, 1.0f);
    w.rgb(ImGuiCol_ScrollbarGrabActive, c.accent, 1.0f);
    w.rgb(ImGuiCol_CheckMark, c.accent, 1.0f);
    w.rgb(ImGuiCol_Button, c.bg_tertiary, 0.92f);
    w.mix(ImGuiCol_ButtonHovered, c.bg_tertiary, c.accent, 0.16f, 0.98f);
    w.mix(ImGuiCol_ButtonActive, c.bg_tertiary, c.accent, 0.28f, 1.0f);
    w.mix(ImGuiCol_Header, c.bg_secondary, c.bg_tertiary, 0.72f, 0.92f);
    w.mix(ImGuiCol_HeaderHovered, c.bg_tertiary, c.accent, 0.14f, 0.96f);
    w.mix(ImGuiCol_HeaderActive, c.bg_tertiary, c.accent, 0.24f, 1.0f);
    w.all(ImGuiCol_Separator, c.border_subtle);
    w.all(ImGuiCol_SeparatorHovered, c.border_default);
    w.rgb(ImGuiCol_SeparatorActive, c.accent, 1.0f);
    w.rgb(ImGuiCol_ResizeGrip, c.border_default, 1.0f);
    w.rgb(ImGuiCol_ResizeGripHovered, c.accent, 1.0f);
    w.rgb(ImGuiCol_ResizeGripActive, c.accent, 1.0f);
    w.mix(ImGuiCol_TabHovered, c.bg_tertiary, c.accent, 0.14f, 0.92f);
    w.mix(ImGuiCol_Tab, c.bg_secondary, c.bg_tertiary, 0.35f, 0.78f);
    w.mix(ImGuiCol_TabActive, c.bg_tertiary, c.accent, 0.22f, 1.0f);
    w.rgb(ImGuiCol_TabUnfocused, c.bg_secondary, 0.45f);
    w.mix(ImGuiCol_TabUnfocusedActive, c.bg_tertiary, c.accent, 0.22f, 0.72f);
    w.rgb(ImGuiCol_PlotLines, c.accent, 1.0f);
    w.rgb(ImGuiCol_PlotLinesHovered, c.accent_hover, 1.0f);
    w.rgb(ImGuiCol_PlotHistogram, c.accent, 1.0f);
    w.rgb(ImGuiCol_PlotHistogramHovered, c.accent_hover, 1.0f);
    w.rgb(ImGuiCol_TableHeaderBg, c.bg_tertiary, 1.0f);
    w.rgb(ImGuiCol_TableBorderStrong, c.border_default, 1.0f);
    w.rgb(ImGuiCol_TableBorderLight, c.border_subtle, 1.0f);
    w.black(ImGuiCol_TableRowBg, 0.0f);
    w.rgb(ImGuiCol_TableRowBgAlt, c.bg_tertiary, 0.5f);
    w.rgb(ImGuiCol_DragDropTarget, c.accent, 0.7f);
    w.rgb(ImGuiCol_NavHighlight, c.focus_ring, 0.8f);
    w.rgb(ImGuiCol_NavWindowingHighlight, c.accent, 0.75f);
    w.black(ImGuiCol_NavWindowingDimBg, 0.4f);
    w.rgb(ImGuiCol_ModalWindowDimBg, c.bg_overlay, 0.5f);
    // SliderGrab, SliderGrabActive and TextSelectedBg keep what the context had.
}

}  // namespace

void ThemeManager::apply_to_imgui() {
    if (current_theme == nullptr || ImGui::GetCurrentContext() == nullptr) return;
    ImGuiStyle& style = ImGui::GetStyle();
    std::array<ImVec4, ImGuiCol_COUNT> shown{};
    std::copy(std::begin(style.Colors), std::end(style.Colors), shown.begin());
    apply_fixed_style(style);
    apply_colors(style, colors(), *current_theme);
    // A theme chosen inside a frame (from a menu, the palette) finds colours pushed over the
    // style; popped, they would put the old theme's colours back. The outermost push of each
    // slot restores the new colour instead, and the slot shows what was pushed until then.
    std::array<bool, ImGuiCol_COUNT> pushed{};
    for (ImGuiColorMod& mod : ImGui::GetCurrentContext()->ColorStack) {
        if (pushed[mod.Col]) continue;
        pushed[mod.Col] = true;
        mod.BackupValue = style.Colors[mod.Col];
        style.Colors[mod.Col] = shown[mod.Col];
    }
}

}  // namespace quorvel::ui
