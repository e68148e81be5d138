// ImGuiIntegration::draw_theme_settings: the "Theme Settings" window, always centred.
#include <array>
#include <cctype>
#include <string>

#include <imgui.h>

#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {
namespace {

// The fixed window size is used both to centre the window and to size the shadow drawn behind it.
constexpr float window_w = 360.0f;
constexpr float window_h = 320.0f;

// "high_contrast" -> "High Contrast".
std::string caption_of(const std::string& name) {
    // Each character after the start or after an underscore is upper-cased; underscores become
    // spaces and other characters are kept as they are.
    std::string out;
    bool upper = true;
    for (const char ch : name) {
        if (ch == '_') {
            out += ' ';
            upper = true;
            continue;
        }
        // The cast to unsigned char keeps std::toupper defined for characters with the high bit
        // set.
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        upper = false;
    }
    return out;
}

// The name is the id passed to set_theme and compared with the current theme; the caption is only
// what the button shows.
struct ThemeEntry {
    std::string name;
    std::string caption;
};

const std::array<ThemeEntry, 4>& theme_entries() {
    // The static local builds the list once, on the first call, and later calls return the same
    // array.
    static const std::array<ThemeEntry, 4> entries = [] {
        std::array<ThemeEntry, 4> list;
        const char* names[] = {"night", "dark", "light", "high_contrast"};
        for (std::size_t i = 0; i < list.size(); ++i) list[i] = {names[i], caption_of(names[i])};
        return list;
    }();
    return entries;
}

}  // namespace

void ImGuiIntegration::draw_theme_settings() {
    // The flag gates the whole window and is cleared only at the end, once the window is closed.
    if (!show_theme_settings) return;
    ui::ThemeManager& themes = ui::ThemeManager::instance();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // For example, a 1280x720 display gives p = (460, 200); a display smaller than the window
    // gives negative coordinates.
    const ImVec2 p((display.x - window_w) / 2.0f, (display.y - window_h) / 2.0f);

    // ImGuiCond_Always re-applies position and size every frame, so the window cannot be moved or
    // resized.
    ImGui::SetNextWindowPos(p, ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(window_w, window_h), ImGuiCond_Always);
    // The soft shadow extends 4 px on each side, 2 px above and 10 px below the window, with alpha
    // 35 and rounding 18.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(p.x - 4, p.y - 2),
                                                  ImVec2(p.x + window_w + 4, p.y + window_h + 10),
                                                  IM_COL32(0, 0, 0, 35), 18.0f);

    // Colours are read again after a click: the theme may have changed under us.
    const ui::ThemeColors& colors = themes.colors();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24, 20));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.5f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(colors.bg_elevated, 0.98f));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(colors.border_subtle, 0.3f));
    ImGui::PushStyleColor(ImGuiCol_TitleBg, ui::to_vec4(colors.bg_elevated, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_TitleBgActive, ui::to_vec4(colors.bg_elevated, 1.0f));
    bool open = true;
    const bool visible = ImGui::Begin("Theme Settings", &open,
                                      ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                          ImGuiWindowFlags_NoSavedSettings);
    // Begin has already taken the window's background, border and title colours, so popping here
    // leaves the content with the normal style; the counts match the four colours and three vars
    // pushed above.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(3);

    if (visible) {
        // The spacers below set every gap: with the style's item spacing on top the content
        // would not fit the fixed height and Close would be clipped.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
        // rule reads the colours afresh on each call, so the lower rule already uses a theme
        // picked by a click in this frame.
        auto rule = [&] {
            ImGui::PushStyleColor(ImGuiCol_Separator, ui::to_vec4(themes.colors().border_subtle, 0.3f));
            ImGui::Separator();
            ImGui::PopStyleColor();
        };
        // The font is pushed and popped under the same null check, so the font stack stays
        // balanced.
        if (font_label != nullptr) ImGui::PushFont(font_label);
        ImGui::TextColored(ui::to_vec4(colors.text_primary), "Appearance");
        if (font_label != nullptr) ImGui::PopFont();
        ImGui::Dummy(ImVec2(0, 4));
        rule();
        ImGui::Dummy(ImVec2(0, 8));

        // The current theme is decided once per frame so that a click restyles the next one.
        const std::string current = themes.current_theme_name();
        // c is a copy, so every button in the loop keeps this frame's colours even after set_theme
        // runs partway through.
        const ui::ThemeColors c = themes.colors();
        for (const ThemeEntry& theme : theme_entries()) {
            const bool is_current = theme.name == current;
            // The part after "##" is only the ImGui id, so the id stays the same while the indent
            // changes; for example, the current dark theme gets "  Dark##theme_dark".
            const std::string label =
                (is_current ? "  " : "    ") + theme.caption + "##theme_" + theme.name;
            ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f);
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(16, 12));
            ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.5f));
            ImGui::PushStyleColor(ImGuiCol_Button, is_current ? ui::to_vec4(c.accent_muted, 0.35f)
                                                              : ui::to_vec4(c.bg_tertiary, 0.6f));
            ImGui::PushStyleColor(ImGuiCol_Text, is_current ? ui::to_vec4(c.accent)
                                                            : ui::to_vec4(c.text_primary));
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::to_vec4(c.accent_subtle, 0.5f));
            ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::to_vec4(c.accent_muted, 0.6f));
            // A width of -1 stretches the button across the content region.
            const bool clicked = ImGui::Button(label.c_str(), ImVec2(-1.0f, 0.0f));
            ImGui::PopStyleColor(4);
            ImGui::PopStyleVar(3);
            // The theme is changed only after the pops, so the style stacks are balanced first.
            if (clicked) themes.set_theme(theme.name);
            ImGui::Dummy(ImVec2(0, 2));
        }

        ImGui::Dummy(ImVec2(0, 8));
        rule();
        ImGui::Dummy(ImVec2(0, 4));
        const ui::ThemeColors& now = themes.colors();
        // The 90 px Close button is placed flush with the right edge of the content region.
        ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 90.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 999.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(20, 8));
        ImGui::PushStyleColor(ImGuiCol_Button, ui::to_vec4(now.bg_tertiary, 0.5f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::to_vec4(now.accent_subtle, 0.5f));
        if (ImGui::Button("Close", ImVec2(90.0f, 0.0f))) open = false;
        ImGui::PopStyleColor(2);
        // Three vars are popped: the two pushed for Close and the item spacing pushed at the start
        // of the content.
        ImGui::PopStyleVar(3);
    }
    // End must be called even when Begin returned false, which is why it sits outside the visible
    // branch.
    ImGui::End();
    // open is false if either the title bar's close button or Close was pressed.
    if (!open) show_theme_settings = false;
}

}  // namespace quorvel
