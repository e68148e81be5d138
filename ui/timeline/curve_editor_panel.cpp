/*
 * Draws the floating Curve Editor window for one frame: a themed window first placed near the
 * display centre, a toolbar of fit and reset icon buttons and grid and tangent toggles, a thin
 * separator, and the AnimationCurveEditor filling the rest with the timeline's playhead. Toolbar
 * clicks call straight into the editor; only the caller's open and fit_request flags carry state
 * between frames.
 */
#include "ui/timeline/curve_editor_panel.hpp"

#include <cmath>

#include <imgui.h>

#include "anim/animation_curve_editor.hpp"
#include "anim/keyframe_interpolator.hpp"
#include "anim/timeline_editor.hpp"
#include "theme/theme.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/timeline/panel_buttons.hpp"

namespace quorvel::curve_editor_panel {

namespace {

// The click comes back through the out parameter; IsItemHovered reads the button just drawn, so
// the tooltip belongs to it.
void icon_button_with_tooltip(const char* glyph, const char* tooltip, ImFont* icon_font,
                              const ui::ThemeColors& colors, bool& clicked) {
    clicked = panel_icon_button(glyph, false, false, icon_font, colors, 24.0f);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
}

}  // namespace

void draw(AnimationCurveEditor& editor, const TimelineEditor* timeline, ImFont* icon_font,
          const ui::ThemeColors& colors, bool& open, bool& fit_request) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // On first use a 560 × 380 window is centred horizontally with its centre at 40 % of the
    // height: on 1920 × 1080 it starts at (680, 242).
    ImGui::SetNextWindowPos(ImVec2(0.5f * display.x - 280.0f, 0.4f * display.y - 190.0f),
                            ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(560.0f, 380.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(400.0f, 280.0f),
                                        ImVec2(0.8f * display.x, 0.8f * display.y));

    const ui::Color& title = colors.bg_tertiary;
    const ui::Color& accent = colors.accent;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(colors.bg_secondary, 0.98f));
    ImGui::PushStyleColor(ImGuiCol_TitleBg, ui::to_vec4(title, 1.0f));
    // The focused title bar mixes 15 % accent into the title colour.
    ImGui::PushStyleColor(ImGuiCol_TitleBgActive,
                          ImVec4(0.85f * title.r + 0.15f * accent.r, 0.85f * title.g + 0.15f * accent.g,
                                 0.85f * title.b + 0.15f * accent.b, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.0f, 8.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);

    // Begin writes the close button into a local copy; open is updated only after End and the
    // pops.
    bool still_open = open;
    if (ImGui::Begin("Curve Editor", &still_open, ImGuiWindowFlags_NoCollapse)) {
        const KeyframeInterpolator* interpolator = editor.interpolator();
        // While no channel exists the request stays set, so the fit is retried in a later frame.
        if (fit_request && interpolator && interpolator->channel_count() > 0) {
            editor.fit_view();
            fit_request = false;
        }

        // Without an icon font the fit and reset buttons are left out; only the toggles show.
        if (icon_font) {
            const ui::IconFont& icons = ui::IconFont::instance();
            bool clicked = false;
            icon_button_with_tooltip(icons.get_icon_string(ui::Icon::Expand), "Fit View", icon_font,
                                     colors, clicked);
            if (clicked) editor.fit_view();
            ImGui::SameLine(0.0f, 4.0f);
            icon_button_with_tooltip(icons.get_icon_string(ui::Icon::House), "Reset View",
                                     icon_font, colors, clicked);
            if (clicked) editor.reset_view();
            ImGui::SameLine(0.0f, 16.0f);
        }

        bool grid = editor.show_grid();
        // The toggle flips the local copy, and the editor is told only on a click.
        if (panel_toggle_button(colors, "Grid", grid)) editor.set_show_grid(grid);
        ImGui::SameLine(0.0f, 4.0f);
        bool tangents = editor.show_tangents();
        if (panel_toggle_button(colors, "Tangents", tangents)) editor.set_show_tangents(tangents);

        ImGui::Spacing();
        const ImVec2 p = ImGui::GetCursorScreenPos();
        // Flooring snaps the line to a pixel row; the Dummy reserves that row so the editor starts
        // below it.
        const float y = std::floor(p.y);
        ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, y),
                                            ImVec2(p.x + ImGui::GetContentRegionAvail().x, y),
                                            ui::pack(colors.border_subtle, 40), 1.0f);
        ImGui::Dummy(ImVec2(0.0f, 1.0f));

        // The playhead is copied before drawing so the line matches the timeline in this frame.
        if (timeline) editor.set_playhead(timeline->playhead());
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        editor.draw(avail.x, avail.y);
    }
    // End and the three colour and three var pops run even when Begin returns false.
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(3);
    open = still_open;
}

}  // namespace quorvel::curve_editor_panel
