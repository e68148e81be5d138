// ImGuiIntegration::draw_status_bar: cursor readout, tool badge, zoom, frame rate and, where
// measured, GPU time along the bottom of the window.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include <imgui.h>

#include "theme/theme_manager.hpp"
#include "ui/chrome/status_bar_text.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_hosts.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"

namespace quorvel {
namespace {

// Text on a rounded badge that reaches `pad_x`, `pad_y` beyond it; the cursor stays on the line.
void badge_text(const std::string& text, ImU32 fill, ImU32 text_color, float pad_x, float pad_y) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(pos.x - pad_x, pos.y - pad_y),
                                              ImVec2(pos.x + size.x + pad_x, pos.y + size.y + pad_y),
                                              fill, 4.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, text_color);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

}  // namespace

void ImGuiIntegration::show_status_note(std::string text, bool is_error) {
    status_note = std::move(text);
    status_note_error = is_error;
    status_note_since = std::chrono::steady_clock::now();
}

void ImGuiIntegration::show_lasting_note(std::string text, bool is_error) {
    lasting_notes.push_back({std::move(text), is_error});
}

void ImGuiIntegration::draw_status_bar() {
    if (!layout_) return;
    const Rect zone = layout_->status_bar_rect();
    if (zone.w < 1.0f || zone.h < 1.0f) return;
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();

    ui::Color background = ui::lerp(colors.bg_primary, colors.bg_secondary, 0.45f);
    background.a = 1.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(background));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    ui::begin_host_window("##statusbar", zone);

    // A soft shadow above the bar, outside the window's own clip rectangle.
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PushClipRectFullScreen();
    const int shadow_alpha[4] = {20, 15, 10, 5};
    for (int i = 0; i < 4; ++i) {
        const float row = zone.y - static_cast<float>(i + 1);
        list->AddRectFilled(ImVec2(zone.x, row), ImVec2(zone.x + zone.w, row + 1),
                            IM_COL32(0, 0, 0, shadow_alpha[i]));
    }
    list->PopClipRect();
    list->AddLine(ImVec2(zone.x, zone.y), ImVec2(zone.x + zone.w, zone.y),
                  ui::pack(colors.border_subtle, 80), 1.0f);

    if (font_label != nullptr) ImGui::PushFont(font_label);
    // The readouts and badges take the bottom line; a note that does not fit beside them
    // takes the lines above it.
    const float line = LayoutManager::status_bar_height;
    const float row_top = zone.h - line;
    ImGui::SetCursorPosY(row_top + (line - ImGui::GetTextLineHeight()) / 2);

    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(colors.text_secondary));
    ImGui::TextUnformatted(ui::cursor_readout(cursor_valid, cursor_data_x, cursor_data_y, cursor_pixel_x, cursor_pixel_y).c_str());
    ImGui::PopStyleColor();
    ImGui::SameLine(0, 24);

    const ui::ToolBadge tool = ui::tool_badge(tool_mode(), colors);
    badge_text(tool.label, ui::pack(tool.color, 0.12f), ui::pack(tool.color), 4, 1);
    ImGui::SameLine(0, 12);

    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(colors.text_tertiary, 0.5f));
    ImGui::TextUnformatted("\xC2\xB7");
    ImGui::PopStyleColor();
    ImGui::SameLine(0, 12);

    badge_text(ui::zoom_readout(zoom_level), ui::pack(colors.bg_tertiary, 72),
               ui::pack(colors.text_secondary), 5, 1);

    const float right_block = std::max(ImGui::GetWindowWidth() - 172, 0.0f);
    if (!status_note.empty()) {
        const std::chrono::duration<double> age = std::chrono::steady_clock::now() - status_note_since;
        if (age.count() > status_note_seconds) status_note.clear();
    }
    const bool passing = !status_note.empty();
    float wanted_height = line;
    if (passing || !lasting_notes.empty()) {
        const std::string& note = passing ? status_note : lasting_notes.front().text;
        const bool is_error = passing ? status_note_error : lasting_notes.front().is_error;
        ImGui::SameLine(0, 24);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float inline_right = zone.x + right_block - 16;
        // A failure or a recovery must be read: when it does not fit before the frame-rate
        // badges it is wrapped over the whole width, in lines of its own above the readouts.
        // Other notes are cut there, ending in dots, and read whole under the pointer: a long
        // path loses its end, not the badges.
        const bool must_read = is_error || !passing;
        const float pad_x = 12.0f, pad_top = 5.0f, pad_bottom = 3.0f;
        const float wrap_width = std::max(zone.w - 2 * pad_x, 1.0f);
        const bool wraps = must_read && ImGui::CalcTextSize(note.c_str()).x > inline_right - at.x;
        ImVec2 note_min = at;
        ImVec2 note_max(inline_right, zone.y + zone.h);
        bool cut = false;
        if (wraps) {
            const float text_height = ImGui::CalcTextSize(note.c_str(), nullptr, false, wrap_width).y;
            wanted_height = line + pad_top + text_height + pad_bottom;
            note_min = ImVec2(zone.x + pad_x, zone.y + pad_top);
            note_max = ImVec2(zone.x + zone.w - pad_x, zone.y + row_top);
        }
        if (note_max.x > note_min.x && note_max.y > note_min.y) {
            ImGui::PushClipRect(ImVec2(note_min.x, zone.y), note_max, true);
            ImGui::PushStyleColor(ImGuiCol_Text,
                                  ui::to_vec4(is_error ? colors.error : colors.text_secondary));
            if (wraps) {
                // Drawn apart from the line of readouts, which keeps its place.
                ImGui::GetWindowDrawList()->AddText(
                    ImGui::GetFont(), ImGui::GetFontSize(), note_min,
                    ImGui::GetColorU32(ImGuiCol_Text), note.c_str(), nullptr, wrap_width);
            } else {
                // Cut where it must be, it says so: its end is in the tooltip.
                const std::string shown = ui::fit_with_dots(note, note_max.x - note_min.x, [](std::string_view text) {
                    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
                });
                // By text, not size: cut by exactly three bytes, it is as long as the dots.
                cut = shown != note;
                ImGui::TextUnformatted(shown.c_str());
            }
            ImGui::PopStyleColor();
            ImGui::PopClipRect();
            // A lasting or cut note says all of itself under the pointer; a click puts a
            // lasting one away.
            if ((!passing || cut) && ImGui::IsWindowHovered() &&
                ImGui::IsMouseHoveringRect(ImVec2(note_min.x, zone.y), note_max)) {
                // Above the bar, where the window's bottom edge cannot cut it.
                ImGui::SetNextWindowPos(ImVec2(note_min.x, zone.y - 4), ImGuiCond_Always, ImVec2(0, 1));
                ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 8));
                ImGui::BeginTooltip();
                ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
                ImGui::TextUnformatted(note.c_str());
                ImGui::PopTextWrapPos();
                if (!passing) {
                    const std::string more =
                        lasting_notes.size() > 1
                            ? "Click to dismiss; " + std::to_string(lasting_notes.size() - 1) +
                                  " more after this one"
                            : std::string("Click to dismiss");
                    ImGui::TextDisabled("%s", more.c_str());
                }
                ImGui::EndTooltip();
                ImGui::PopStyleVar();
                if (!passing && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) lasting_notes.pop_front();
            }
        }
    }
    // The bar is that high from the next frame's layout on.
    layout_->set_status_bar_lines_height(wanted_height);

    ImGui::SameLine(right_block);
    const int fps = static_cast<int>(ImGui::GetIO().Framerate);
    const ui::Color fps_color = ui::frame_rate_color(fps, colors);
    char text[48];
    std::snprintf(text, sizeof text, "%d fps", fps);
    badge_text(text, ui::pack(fps_color, 34), ui::pack(fps_color, 255), 5, 1);
    if (const std::string gpu = ui::gpu_readout(gpu_time_ms); !gpu.empty()) {
        ImGui::SameLine(0, 12);
        badge_text(gpu, ui::pack(colors.bg_tertiary, 58), ui::pack(colors.text_tertiary), 5, 1);
    }

    if (font_label != nullptr) ImGui::PopFont();
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
}

}  // namespace quorvel
