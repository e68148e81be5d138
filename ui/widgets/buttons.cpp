// Buttons: the full-width button and the two icon buttons.
#include <imgui_internal.h>

#include "ui/fonts/icon_font.hpp"
#include "ui/widgets/widget_style.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui::widgets {
namespace {

// ImGui 1.86 has no hover delays: the short one (0.15 s) is measured on the hovered item.
constexpr float short_hover_delay = 0.15f;

// Shows `tooltip` for the item submitted just before the call, so callers run it after their
// button and after popping its font; a null tooltip shows nothing. It waits until the item has
// been hovered for short_hover_delay, and the pushed padding, rounding and colours stay in effect
// while SetTooltip builds the tooltip, being popped when `style` leaves scope.
void tooltip_if_hovered(const char* tooltip) {
    if (tooltip == nullptr || !ImGui::IsItemHovered()) return;
    if (ImGui::GetCurrentContext()->HoveredIdTimer < short_hover_delay) return;
    const ThemeColors& c = detail::theme();
    detail::StylePushes style;
    style.var(ImGuiStyleVar_WindowPadding, ImVec2(12, 8));
    style.var(ImGuiStyleVar_WindowRounding, 8.0f);
    style.color(ImGuiCol_PopupBg, to_vec4(c.bg_elevated, 0.95f));
    style.color(ImGuiCol_Border, to_vec4(c.border_subtle, 0.3f));
    ImGui::SetTooltip("%s", tooltip);
}

}  // namespace

// Spans the remaining content width (-1) at ImGui's default frame height and returns true on the
// frame it is clicked; `style` pops the colours after Button returns.
bool button_field(const char* label) {
    const ThemeColors& c = detail::theme();
    detail::StylePushes style;
    style.var(ImGuiStyleVar_FrameRounding, 8.0f);
    style.color(ImGuiCol_Button, to_vec4(c.bg_tertiary, 0.6f));
    style.color(ImGuiCol_ButtonHovered, to_vec4(c.accent_subtle, 0.5f));
    style.color(ImGuiCol_ButtonActive, to_vec4(c.accent_muted, 0.7f));
    style.color(ImGuiCol_Text, to_vec4(c.text_primary));
    return ImGui::Button(label, ImVec2(-1.0f, 0.0f));
}

bool icon_button_small(const char* glyph_text, const char* tooltip, bool active) {
    const ThemeColors& c = detail::theme();
    ImFont* font = IconFont::instance().get_font(16.0f);
    // Without the icon font the glyph is drawn in the current font; the pop below uses the same
    // null test, so the font stack stays balanced.
    if (font != nullptr) ImGui::PushFont(font);
    bool clicked = false;
    {
        // This inner scope pops the button colours before the tooltip, so the tooltip does not
        // take them.
        detail::StylePushes style;
        style.var(ImGuiStyleVar_FrameRounding, 8.0f);
        style.var(ImGuiStyleVar_FramePadding, ImVec2(4, 4));
        style.color(ImGuiCol_Button, active ? to_vec4(c.accent, 0.15f) : ImVec4(0, 0, 0, 0));
        style.color(ImGuiCol_Text, active ? to_vec4(c.accent, 1.0f) : to_vec4(c.text_primary, 0.55f));
        style.color(ImGuiCol_ButtonHovered, to_vec4(c.bg_tertiary, 0.7f));
        // The glyph text is also the button's ID in the current ID scope.
        clicked = ImGui::Button(glyph_text, ImVec2(24, 24));
    }
    if (font != nullptr) ImGui::PopFont();
    tooltip_if_hovered(tooltip);
    return clicked;
}

bool icon_button(const char* id, Icon icon, const char* tooltip, bool active) {
    const ThemeColors& c = detail::theme();
    // The label is the icon's string, which can repeat between buttons, so `id` keeps each
    // button's ID distinct.
    ImGui::PushID(id);
    IconFont& icons = IconFont::instance();
    ImFont* font = icons.get_font(20.0f);
    if (font != nullptr) ImGui::PushFont(font);
    bool clicked = false;
    {
        detail::StylePushes style;
        style.var(ImGuiStyleVar_FrameRounding, 8.0f);
        style.var(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
        style.var(ImGuiStyleVar_FrameBorderSize, 0.0f);
        style.color(ImGuiCol_Button, active ? to_vec4(c.accent, 0.15f) : ImVec4(0, 0, 0, 0));
        style.color(ImGuiCol_Text, active ? to_vec4(c.accent, 1.0f) : to_vec4(c.text_primary, 0.7f));
        style.color(ImGuiCol_ButtonHovered, to_vec4(c.bg_tertiary, 0.7f));
        style.color(ImGuiCol_ButtonActive, to_vec4(c.accent, 0.25f));
        clicked = ImGui::Button(icons.get_icon_string(icon), ImVec2(32, 32));
    }
    if (font != nullptr) ImGui::PopFont();
    if (active) {
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        // An active button gets a dot of radius 2 centred under it, 3 px below its bottom edge:
        // for a button spanning x 100..132 and y 50..82 the dot sits at (116, 85).
        ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2((min.x + max.x) / 2, max.y + 3.0f), 2.0f,
                                                    pack(c.accent, 0.9f));
    }
    tooltip_if_hovered(tooltip);
    ImGui::PopID();
    return clicked;
}

}  // namespace quorvel::ui::widgets
