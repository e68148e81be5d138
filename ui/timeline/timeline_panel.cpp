/*
 * Places and draws the timeline's bottom panel and eases its height. step_height moves the height
 * one frame, update_layout stores it in the layout, and draw reads that height back to size a
 * fixed, undecorated window between the navigation rail, the inspector and the status bar. Inside,
 * transport buttons and a playhead / duration read-out sit above a separator, and
 * TimelineEditor::draw fills the rest.
 */
#include "ui/timeline/timeline_panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "anim/timeline_editor.hpp"
#include "theme/theme.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/timeline/panel_buttons.hpp"

namespace quorvel::timeline_panel {

float step_height(float height, bool shown, float frame_time) {
    const float target = shown ? shown_height : 0.0f;
    // From 0 towards 200 with 1/60 s frames the fraction is 0.2: 40, then 72, and so on; frames of
    // 1/12 s or longer jump straight to the target. A NaN frame time fails the test and moves
    // nothing.
    const float fraction = frame_time > 0.0f ? std::min(slide_rate * frame_time, 1.0f) : 0.0f;
    height += (target - height) * fraction;
    // The snap lets the height reach 0 exactly, so draw's 1 px check hides the panel.
    if (std::fabs(target - height) < 0.5f) height = target;
    return height;
}

void update_layout(LayoutManager& layout, bool shown, float frame_time) {
    layout.set_bottom_panel_height(step_height(layout.bottom_panel_height(), shown, frame_time));
}

namespace {

// The thin accent-coloured line under the buttons, across the content width.
void separator_line(const ui::ThemeColors& colors) {
    ImGui::Spacing();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float y = std::floor(p.y);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, y),
                                        ImVec2(p.x + ImGui::GetContentRegionAvail().x, y),
                                        ui::pack(colors.border_subtle, 40), 1.0f);
    ImGui::Dummy(ImVec2(0.0f, 1.0f));
}

void transport_buttons(TimelineEditor& timeline, ImFont* icon_font, const ui::ThemeColors& colors) {
    const ui::IconFont& icons = ui::IconFont::instance();
    // The state is read once, so the play button's look reflects the state before any click in
    // this frame.
    const PlaybackState state = timeline.playback_state();
    constexpr float size = 32.0f;
    constexpr float gap = 6.0f;
    if (panel_icon_button(icons.get_icon_string(ui::Icon::BackwardStep), false, false, icon_font,
                          colors, size)) {
        timeline.step_backward();
    }
    ImGui::SameLine(0.0f, gap);
    if (panel_icon_button(icons.get_icon_string(ui::Icon::Stop), false, false, icon_font, colors,
                          size)) {
        timeline.stop();
    }
    ImGui::SameLine(0.0f, gap);
    const bool playing = state == PlaybackState::Playing;
    // While playing, the button shows Pause in primary style; while paused it shows Play, tinted
    // active.
    if (panel_icon_button(icons.get_icon_string(playing ? ui::Icon::Pause : ui::Icon::Play),
                          state == PlaybackState::Paused, playing, icon_font, colors, size)) {
        timeline.toggle_play();
    }
    ImGui::SameLine(0.0f, gap);
    if (panel_icon_button(icons.get_icon_string(ui::Icon::ForwardStep), false, false, icon_font,
                          colors, size)) {
        timeline.step_forward();
    }
}

}  // namespace

void draw(TimelineEditor& timeline, const LayoutManager* layout, ImFont* icon_font,
          const ui::ThemeColors& colors) {
    // Without a layout: 200 px tall, from x 48 to the display's right edge, ending 28 px above the
    // display bottom.
    float h = shown_height;
    float x0 = 48.0f;
    float right = 0.0f;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    float bottom = display.y - status_bar_height;
    float area_right = display.x;
    if (layout) {
        h = layout->bottom_panel_height();
        // The negated test also turns away NaN.
        if (!(h >= 1.0f)) return;
        // A host program may keep room around the interface: follow the zones.
        const Rect rail = layout->nav_rail_rect();
        const Rect status = layout->status_bar_rect();
        // The rail and inspector use their animated widths, so the panel tracks them while they
        // slide.
        x0 = rail.x + layout->nav_rail_animated_width();
        right = layout->is_inspector_visible() ? layout->inspector_animated_width() : 0.0f;
        bottom = status.y;
        area_right = status.x + status.w;
    }
    const float y0 = bottom - h;
    // With status.y 1052, h 200, a rail at x 0 and 48 wide, a 300 px inspector and a status bar
    // spanning 1920 px: y0 852, w 1572.
    const float w = area_right - x0 - right;

    // A 2 px accent line centred on the panel's top edge, on the background draw list so it lies
    // behind every window.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(x0, y0 - 1.0f), ImVec2(x0 + w, y0 + 1.0f),
                                                  ui::pack(colors.accent, 180));

    // Position and size are forced every frame, so the layout governs; the flags stop moving,
    // resizing and raising on focus.
    ImGui::SetNextWindowPos(ImVec2(x0, y0));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(colors.bg_secondary, 0.98f));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(colors.border_default, 0.3f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16.0f, 8.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                       ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin("##timeline_panel", nullptr, flags)) {
        if (icon_font) transport_buttons(timeline, icon_font, colors);

        char readout[64];
        std::snprintf(readout, sizeof readout, "%.2f / %.2f", timeline.playhead(),
                      timeline.duration());
        ImGui::SameLine(0.0f, 0.0f);
        // Pushes the read-out right so it ends 8 px from the content edge; with no room it stays
        // beside the buttons.
        const float shift =
            ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(readout).x - 8.0f;
        if (shift > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + shift);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(colors.text_secondary, 0.6f));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(readout);
        ImGui::PopStyleColor();

        separator_line(colors);
        // w − 32 removes the 16 px padding on each side; the height is whatever remains below the
        // separator.
        timeline.draw(w - 32.0f, ImGui::GetContentRegionAvail().y);
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
}

}  // namespace quorvel::timeline_panel
