// ImGuiIntegration::draw_command_bar: the strip along the top of a window with the wordmark,
// the Home button, the six dropdown menus and the display read-out.
#include <cmath>
#include <cstdio>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/logger.hpp"
#include "theme/theme_manager.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/widgets/widget_style.hpp"

namespace quorvel {
namespace {

using ui::widgets::detail::StylePushes;

// ImGui 1.86 has no hover delays; the short one is measured on the hovered item.
constexpr float kShortHoverDelay = 0.15f;

// Blends the two colours channel by channel, with the alpha forced to 1. At t 0.5 it gives the
// midpoint of a and b.
ui::Color mix(const ui::Color& a, const ui::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

ImVec4 with_alpha(const ui::Color& c, float alpha) { return ui::to_vec4(c, alpha); }

// "QUORVEL", one letter at a time, shading from the text colour towards the accent.
void draw_wordmark(ImFont* font, float cx, float cy) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImFont* title = font != nullptr ? font : ImGui::GetFont();
    // Letters are drawn at 92% of the font size, starting 37 px right of cx. This leaves room for
    // the logo that draw_command_bar places from cx+1 to cx+29.
    const float size = title->FontSize * 0.92f;
    static constexpr char kWord[] = "QUORVEL";
    constexpr int kLetters = 7;
    ImDrawList* list = ImGui::GetWindowDrawList();
    float x = cx + 37.0f;
    float letters_width = 0.0f;
    for (int k = 0; k < kLetters; ++k) {
        // The accent share rises from 0.25 on the first letter to 0.60 on the seventh.
        const float t = 0.25f + 0.35f * static_cast<float>(k) / 6.0f;
        const ui::Color colour = mix(c.text_primary, c.accent, t);
        const char* letter = kWord + k;
        list->AddText(title, size, ImVec2(x, cy - size * 0.5f), ui::pack(colour, 245), letter, letter + 1);
        const float width = title->CalcTextSizeA(title->FontSize, FLT_MAX, 0.0f, letter, letter + 1).x;
        letters_width += width;
        x += width + 2.6f;
    }
    // Reserves the drawn width in the layout: the letters, six 2.6 px gaps and 4 px more. SameLine
    // after it then places the next item past the wordmark.
    ImGui::Dummy(ImVec2(37.0f + letters_width + 6.0f * 2.6f + 4.0f, size));
}

}  // namespace

void ImGuiIntegration::draw_command_bar() {
    // Without a layout manager there is no rectangle for the bar, so nothing is drawn for it this
    // frame.
    if (!has_layout()) {
        QUORVEL_LOG_WARN("ui", "draw_command_bar called but layout_manager_ is null");
        return;
    }
    QUORVEL_LOG_TRACE("ui", "Drawing command bar");
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    const Rect zone = layout_manager().command_bar_rect();
    ImGui::SetNextWindowPos(ImVec2(zone.x, zone.y));
    ImGui::SetNextWindowSize(ImVec2(zone.w, zone.h));
    StylePushes style;
    style.var(ImGuiStyleVar_WindowPadding, ImVec2(20, 8));
    style.var(ImGuiStyleVar_WindowRounding, 0.0f);
    style.var(ImGuiStyleVar_ItemSpacing, ImVec2(12, 0));
    style.color(ImGuiCol_WindowBg, ui::to_vec4(mix(c.bg_primary, c.bg_secondary, 0.26f)));
    style.color(ImGuiCol_Border, with_alpha(c.border_subtle, 0.3f));
    style.var(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // NoBringToFrontOnFocus keeps a click on the bar from raising it above other windows.
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;

    if (ImGui::Begin("##commandbar", nullptr, flags)) {
        QUORVEL_LOG_TRACE("ui", "Command bar window began successfully");
        const float line_avail = ImGui::GetContentRegionAvail().x;

        // A shadow under the bar, outside the window's own clip rectangle.
        const ImVec2 wpos = ImGui::GetWindowPos();
        const ImVec2 wsize = ImGui::GetWindowSize();
        const float bottom = wpos.y + wsize.y;
        ImDrawList* list = ImGui::GetWindowDrawList();
        // The shadow lies below the window's own rectangle, so the clip is widened to the full
        // screen while it is drawn.
        list->PushClipRectFullScreen();
        // Four bands of growing depth stack on each other. The first pixel below the bar is the
        // darkest, and the shade thins out to 7 px.
        const float depth[4] = {1, 3, 5, 7};
        const int alpha[4] = {25, 19, 12, 6};
        for (int i = 0; i < 4; ++i)
            list->AddRectFilled(ImVec2(wpos.x, bottom), ImVec2(wpos.x + wsize.x, bottom + depth[i]),
                                IM_COL32(0, 0, 0, alpha[i]));
        list->PopClipRect();
        const float rule_y = std::floor(bottom) - 1.0f;
        list->AddLine(ImVec2(wpos.x, rule_y), ImVec2(wpos.x + wsize.x, rule_y), ui::pack(c.border_subtle, 80), 1.0f);

        const float cy = wpos.y + wsize.y * 0.5f;
        const float cx = ImGui::GetCursorScreenPos().x;
        // The logo is drawn only once its texture exists. It is 28 px square and centred on the
        // bar's height.
        if (corner_logo().texture_id != nullptr)
            list->AddImage(corner_logo().texture_id, ImVec2(cx + 1, cy - 14), ImVec2(cx + 29, cy + 14));
        draw_wordmark(font_title, cx, cy);
        ImGui::SameLine();

        draw_toolbar_button(
            ui::IconFont::instance().get_icon_string(ui::Icon::House),
            [this] {
                QUORVEL_LOG_DEBUG("ui_button", "Home button clicked - setting reset_view flag");
                // Only the flag is set here; the view itself is reset wherever
                // reset_view_requested is read.
                reset_view_requested = true;
                QUORVEL_LOG_DEBUG("ui_button", "Reset view flag set successfully");
            },
            "Reset View (Home)", false);
        ImGui::SameLine();

        draw_menubar_menu("File", command_bar::file_menu(*this));
        ImGui::SameLine();
        draw_menubar_menu("Data", command_bar::data_menu(*this));
        ImGui::SameLine();
        draw_menubar_menu("View", command_bar::view_menu(*this));
        ImGui::SameLine();
        draw_menubar_menu("Axes", command_bar::axes_menu(*this));
        ImGui::SameLine();
        draw_menubar_menu("Transforms", command_bar::transforms_menu(*this));
        ImGui::SameLine();
        draw_menubar_menu("Tools", command_bar::tools_menu(*this));
        // The right edge of the last menu button. The read-out may not reach past it.
        const float menus_end = ImGui::GetItemRectMax().x;

        // Puts the cursor 220 px left of the content's right edge. The full read-out's width from
        // there fixes where the pill ends.
        ImGui::SameLine(ImGui::GetStyle().WindowPadding.x + line_avail - 220.0f);
        if (font_label != nullptr) ImGui::PushFont(font_label);
        const ImGuiIO& io = ImGui::GetIO();
        const float start = ImGui::GetCursorScreenPos().x;
        // The pill ends where the whole read-out would; on a bar too narrow for it beside the
        // menus it is shortened to the frame rate, or left out, but never drawn over them.
        char full[128];
        std::snprintf(full, sizeof full, "Display: %dx%d | FPS: %.0f | GPU",
                      static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y),
                      static_cast<double>(io.Framerate));
        char brief[32];
        std::snprintf(brief, sizeof brief, "FPS: %.0f", static_cast<double>(io.Framerate));
        const float end = start + ImGui::CalcTextSize(full).x;
        const char* readout = nullptr;
        // Takes the first text whose pill, right-aligned at end, keeps 8 px clear of the menus.
        // With end 1000, full width 300 and menus_end 650, the left edge is 692 ≥ 658, so the full
        // text is used.
        for (const char* candidate : {full, brief}) {
            if (end - ImGui::CalcTextSize(candidate).x - 8 >= menus_end + 8) {
                readout = candidate;
                break;
            }
        }
        if (readout != nullptr) {
            // Centred on the bar's height, like the menu buttons beside it.
            const ImVec2 t = ImGui::CalcTextSize(readout);
            // Text on this line is drawn lower by the line's text offset (the buttons' padding).
            const ImVec2 p(end - t.x, std::floor(cy - t.y * 0.5f));
            // The cursor is placed higher by the line's text offset, so that TextUnformatted draws
            // at p.y, centred on the bar.
            ImGui::SetCursorScreenPos(ImVec2(p.x, p.y - ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset));
            list->AddRectFilled(ImVec2(p.x - 8, p.y - 3), ImVec2(p.x + t.x + 8, p.y + t.y + 3),
                                ui::pack(c.bg_tertiary, 0.92f), 8.0f);
            list->AddRect(ImVec2(p.x - 8, p.y - 3), ImVec2(p.x + t.x + 8, p.y + t.y + 3),
                          ui::pack(c.border_subtle, 0.55f), 8.0f, 0, 1.0f);
            ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(c.text_secondary));
            ImGui::TextUnformatted(readout);
            ImGui::PopStyleColor();
        }
        if (font_label != nullptr) ImGui::PopFont();
    }
    ImGui::End();
}

// open_menu_name is shared by every menu on the bar. Clicking a button opens its popup, and
// hovering another button while a menu is open switches to that one. Both ends of this are handled
// in the same call.
void ImGuiIntegration::draw_menubar_menu(const char* name, const std::vector<MenuItem>& items) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    const bool open = open_menu_name == name;
    if (font_menu != nullptr) ImGui::PushFont(font_menu);
    {
        StylePushes button;
        button.color(ImGuiCol_Text, with_alpha(c.text_primary, open ? 1.0f : 0.88f));
        button.color(ImGuiCol_Button, open ? with_alpha(c.bg_tertiary, 0.95f) : ImVec4(0, 0, 0, 0));
        button.color(ImGuiCol_ButtonHovered, with_alpha(c.accent_subtle, 0.78f));
        button.color(ImGuiCol_ButtonActive, with_alpha(c.accent_muted, 0.95f));
        button.var(ImGuiStyleVar_FramePadding, ImVec2(16, 8));
        button.var(ImGuiStyleVar_FrameRounding, 8.0f);

        // The bar itself: a fast move along it may skip a frame's worth of buttons.
        const ImVec2 bar_min = ImGui::GetWindowPos();
        const ImVec2 bar_max(bar_min.x + ImGui::GetWindowWidth(), bar_min.y + ImGui::GetWindowHeight());
        const ImVec2 b = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::Button(name);
        const ImVec2 bsize = ImGui::GetItemRectSize();
        // The open popup would otherwise block hover on the bar's buttons, and switching menus by
        // hover needs it.
        const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup);
        if (clicked) {
            QUORVEL_LOG_DEBUG("menu", "Click open: {}", std::string(name));
            ImGui::OpenPopup(name);
            open_menu_name = name;
        }
        if (hovered && !open_menu_name.empty() && open_menu_name != name) {
            QUORVEL_LOG_DEBUG("menu", "Hover switch: {} -> {}", open_menu_name, std::string(name));
            ImGui::OpenPopup(name);
            open_menu_name = name;
        }

        // Each popup opens 2 px below its own button.
        ImGui::SetNextWindowPos(ImVec2(b.x, b.y + bsize.y + 2));
        StylePushes popup;
        popup.var(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
        popup.var(ImGuiStyleVar_PopupRounding, 12.0f);
        popup.var(ImGuiStyleVar_PopupBorderSize, 0.5f);
        popup.var(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
        popup.color(ImGuiCol_PopupBg, with_alpha(c.bg_elevated, 0.97f));
        popup.color(ImGuiCol_Border, with_alpha(c.border_subtle, 0.4f));
        if (ImGui::BeginPopup(name)) {
            // Set on every frame the popup is open, so the name follows the popup ImGui really
            // shows.
            open_menu_name = name;
            const ImVec2 p = ImGui::GetWindowPos();
            const ImVec2 ps = ImGui::GetWindowSize();
            const ImVec2 m = ImGui::GetIO().MousePos;
            auto near = [&m](ImVec2 min, ImVec2 max) {
                return m.x >= min.x - 20 && m.x <= max.x + 20 && m.y >= min.y - 20 && m.y <= max.y + 20;
            };
            const bool near_button = near(b, ImVec2(b.x + bsize.x, b.y + bsize.y));
            const bool near_popup = near(p, ImVec2(p.x + ps.x, p.y + ps.y));
            // Over the bar the menu stays, so that moving to a button further along
            // switches to its menu (the next button's hover check comes after this one).
            const bool on_bar = m.x >= bar_min.x && m.x < bar_max.x && m.y >= bar_min.y && m.y < bar_max.y;
            bool closed = false;
            // Auto-close happens when the pointer is more than 20 px from both the button and the
            // popup and is off the bar, and no item is held.
            if (!near_button && !near_popup && !on_bar && !ImGui::IsAnyItemActive()) {
                QUORVEL_LOG_DEBUG("menu", "Auto-close: {}", std::string(name));
                ImGui::CloseCurrentPopup();
                open_menu_name.clear();
                closed = true;
            }

            // A soft shadow is drawn on the background list in four layers, each offset further
            // and fainter. The popup is drawn over it.
            ImDrawList* back = ImGui::GetBackgroundDrawList();
            back->AddRectFilled(ImVec2(p.x + 1.2f, p.y + 2), ImVec2(p.x + ps.x + 2, p.y + ps.y + 4), IM_COL32(0, 0, 0, 25), 14.0f);
            back->AddRectFilled(ImVec2(p.x + 2.4f, p.y + 4), ImVec2(p.x + ps.x + 4, p.y + ps.y + 8), IM_COL32(0, 0, 0, 19), 16.0f);
            back->AddRectFilled(ImVec2(p.x + 3.6f, p.y + 6), ImVec2(p.x + ps.x + 6, p.y + ps.y + 12), IM_COL32(0, 0, 0, 14), 18.0f);
            back->AddRectFilled(ImVec2(p.x + 4.8f, p.y + 8), ImVec2(p.x + ps.x + 8, p.y + ps.y + 16), IM_COL32(0, 0, 0, 9), 20.0f);

            const float row_height = ImGui::GetTextLineHeight() + 10.0f;
            for (const MenuItem& item : items) {
                // An empty label marks a separator with 2 px of space above and below.
                if (item.label.empty()) {
                    ImGui::Dummy(ImVec2(0, 2));
                    ImGui::PushStyleColor(ImGuiCol_Separator, with_alpha(c.border_subtle, 0.3f));
                    ImGui::Separator();
                    ImGui::PopStyleColor();
                    ImGui::Dummy(ImVec2(0, 2));
                    continue;
                }
                StylePushes row;
                row.var(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.0f, 0.5f));
                if (item.callback) {
                    row.color(ImGuiCol_Text, ui::to_vec4(c.text_primary));
                    row.color(ImGuiCol_Header, ImVec4(0, 0, 0, 0));
                    row.color(ImGuiCol_HeaderHovered, with_alpha(c.accent_subtle, 0.5f));
                    row.color(ImGuiCol_HeaderActive, with_alpha(c.accent_muted, 0.7f));
                    // A click in the same frame the popup auto-closed runs nothing.
                    if (ImGui::Selectable(item.label.c_str(), false, 0, ImVec2(0, row_height)) && !closed) {
                        // The row's action may change this menu's own state (open_menu_name);
                        // the copy keeps it alive while it runs.
                        const std::function<void()> action = item.callback;
                        // The name is cleared before the action runs, so any menu the action opens
                        // is not overwritten afterwards.
                        open_menu_name.clear();
                        action();
                    }
                } else {
                    row.color(ImGuiCol_Text, ui::to_vec4(c.text_tertiary));
                    // Items without a callback are shown disabled, in the tertiary text colour.
                    ImGui::Selectable(item.label.c_str(), false, ImGuiSelectableFlags_Disabled, ImVec2(0, row_height));
                }
            }
            ImGui::EndPopup();
        } else if (open_menu_name == name) {
            open_menu_name.clear();
        }
    }
    if (font_menu != nullptr) ImGui::PopFont();
}

void ImGuiIntegration::draw_toolbar_button(const char* glyph_text, const std::function<void()>& callback,
                                           const char* tooltip, bool active) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    if (font_icon != nullptr) ImGui::PushFont(font_icon);
    bool clicked = false;
    {
        StylePushes style;
        style.color(ImGuiCol_Button, active ? with_alpha(c.accent, 0.15f) : ImVec4(0, 0, 0, 0));
        style.color(ImGuiCol_Text, active ? with_alpha(c.accent, 1.0f) : with_alpha(c.text_primary, 0.8f));
        style.color(ImGuiCol_ButtonHovered, with_alpha(c.bg_tertiary, 0.7f));
        style.color(ImGuiCol_ButtonActive, with_alpha(c.accent, 0.25f));
        style.var(ImGuiStyleVar_FramePadding, ImVec2(8, 8));
        style.var(ImGuiStyleVar_FrameRounding, 8.0f);
        clicked = ImGui::Button(glyph_text);
    }
    if (font_icon != nullptr) ImGui::PopFont();
    // The callback runs after the button's style and icon font are popped, so anything it draws
    // uses the normal style.
    if (clicked && callback) callback();
    // The tooltip is only requested once the button has been hovered for 0.15 s, measured by
    // ImGui's hover timer. It is drawn later from pending_tooltip.
    if (tooltip != nullptr && ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kShortHoverDelay)
        pending_tooltip = tooltip;
}

}  // namespace quorvel
