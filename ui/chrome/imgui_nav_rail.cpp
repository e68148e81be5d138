// ImGuiIntegration::draw_nav_rail: the column of tool and panel buttons down the left side.
#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "theme/theme_manager.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/widgets/widget_style.hpp"
#include "ui/window/input_handler.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

using ui::widgets::detail::StylePushes;

// The drawn shapes fit in this height: the pill runs from 3 to 53 and its glow from 2 to 54.5,
// before the lift.
constexpr float kButtonHeight = 56.0f;

ui::Color lerp_rgb(const ui::Color& a, const ui::Color& b, float t) {
    // The result keeps `a`'s alpha; t = 0 gives `a`, and t = 1 gives `b`'s colour with `a`'s
    // alpha.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

ImU32 packed(const ui::Color& rgb, float alpha) {
    // The alpha sums below can pass 1, e.g. the icon's 0.9 + 0.08 + 0.1 = 1.08 when fully hovered
    // and active, so they are clamped into [0, 1].
    return ui::pack(ui::Color{rgb.r, rgb.g, rgb.b, std::clamp(alpha, 0.0f, 1.0f)});
}

// Moves the stored value toward `target` by `rate` per second; a value not stored yet starts
// at the target, so a button shows its final look at once the first time it is drawn.
float animate(ImGuiStorage& storage, ImGuiID key, float target, float rate, float dt) {
    float value = storage.GetFloat(key, target);
    // At rate 16 and dt 1/60 the value closes about 27% of the gap per frame; on a 0.1 s frame 16
    // × 0.1 = 1.6 is capped at 1, so it lands on the target instead of overshooting.
    value += (target - value) * std::min(rate * dt, 1.0f);
    storage.SetFloat(key, value);
    return value;
}

// One rail button; returns whether it was clicked. A disabled button neither lights up nor
// reacts, and is drawn faded. `settling` is set while its look is still on the way to its
// target, which needs frames that no input may bring (a tool chosen by key).
bool nav_rail_button(const char* glyph_text, const char* caption, bool active, ImFont* icon_font,
                     ImFont* caption_font, float width, bool& settling, bool enabled = true) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    // Fixed sizes are used when a font is missing, so the layout maths still works.
    float a = icon_font != nullptr ? icon_font->FontSize : 20.0f;
    float cs = caption_font != nullptr ? 0.92f * caption_font->FontSize : 11.0f;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float px = pos.x;
    const float py = pos.y;

    // The caption scopes the button's id and both animation keys; by ImGui's id rules, two rail
    // buttons with the same caption would share one id and one animation state.
    ImGui::PushID(caption);
    ImGui::BeginDisabled(!enabled);
    ImGui::InvisibleButton("##btn", ImVec2(width, kButtonHeight));
    ImGui::EndDisabled();
    // Clicks and hover are gated on `enabled` as well as disabled in ImGui, so a greyed button can
    // neither fire nor light up.
    const bool clicked = enabled && ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const bool hovered = enabled && ImGui::IsItemHovered();
    const float dt = ImGui::GetIO().DeltaTime;
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const float hover_target = hovered ? 1.0f : 0.0f;
    const float active_target = active && enabled ? 1.0f : 0.0f;
    // Hover fades faster (16 per second) than the active highlight (12 per second).
    const float hv = animate(storage, ImGui::GetID("hover_anim"), hover_target, 16.0f, dt);
    const float ac = animate(storage, ImGui::GetID("active_anim"), active_target, 12.0f, dt);
    ImGui::PopID();
    // Anything more than 0.005 from its target counts as still moving and keeps frames coming.
    if (std::abs(hv - hover_target) > 0.005f || std::abs(ac - active_target) > 0.005f) settling = true;

    ImDrawList* list = ImGui::GetWindowDrawList();
    // Fully hovered and active, the button rises 1.5 + 0.75 = 2.25 pixels.
    const float lift = 1.5f * ac + 0.75f * hv;
    const ImVec2 pill_min(px + 7, py + 3 - lift);
    const ImVec2 pill_max(px + width - 7, py + 53 - lift);
    // The glow, pill fill and pill outline are drawn only once either animation is visible; the
    // glow sits 1.5 pixels outside the pill.
    if (std::max(hv, ac) > 0.01f) {
        const float g = 0.18f + 0.18f * ac + 0.08f * hv;
        list->AddRectFilled(ImVec2(px + 5.5f, py + 2 - lift), ImVec2(px + width - 5.5f, py + 54.5f - lift),
                            packed(lerp_rgb(c.accent_glow, c.accent, g),
                                   (0.06f + 0.06f * hv + 0.1f * ac) * c.glow_intensity),
                            9.0f);
        const ui::Color base = lerp_rgb(c.bg_secondary, c.bg_tertiary, 0.62f);
        const float k = 0.06f + 0.16f * ac + 0.1f * hv;
        list->AddRectFilled(pill_min, pill_max, packed(lerp_rgb(base, c.accent, k), 0.55f + 0.36f * ac + 0.18f * hv), 8.0f);
        list->AddRect(pill_min, pill_max, packed(lerp_rgb(c.border_subtle, c.border_strong, ac), 0.28f + 0.18f * hv + 0.24f * ac),
                      8.0f, 0, 1.0f);
    }
    // The active bar hugs the left edge; its soft strip behind is drawn only when the theme's glow
    // intensity is above zero.
    if (ac > 0.01f) {
        if (c.glow_intensity > 0.01f)
            list->AddRectFilled(ImVec2(px - 1, py + 9 - lift), ImVec2(px + 5, py + 47 - lift),
                                packed(c.accent_glow, (0.18f + 0.1f * ac) * c.accent_glow.a), 2.0f);
        list->AddRectFilled(ImVec2(px, py + 10 - lift), ImVec2(px + 3, py + 46 - lift),
                            packed(c.accent, 0.8f + 0.2f * ac), 1.0f);
    }

    // Disabled buttons draw the icon and caption at 40% of their alpha.
    const float fade = enabled ? 1.0f : 0.4f;
    const ui::Color c1 = lerp_rgb(c.text_secondary, c.text_primary, 0.78f * hv);
    const ImU32 icon_colour = packed(lerp_rgb(c1, c.accent_hover, 0.88f * ac), (0.9f + 0.08f * hv + 0.1f * ac) * fade);
    const ui::Color c2 = lerp_rgb(c.text_secondary, c.text_primary, 0.6f * hv);
    const ImU32 caption_colour = packed(lerp_rgb(c2, c.accent_hover, 0.8f * ac), (0.82f + 0.1f * hv + 0.08f * ac) * fade);

    cs *= 1.0f + 0.02f * hv + 0.03f * ac;
    a *= 1.0f + 0.04f * hv + 0.05f * ac;
    // Centres the icon, a 3-pixel gap and the caption in the button: with sizes 20 and 11 and no
    // animation, (56 − 34) × 0.5 = 11, so the icon's top is at py + 11 and the caption's at py +
    // 34.
    const float iy = std::floor(py + (kButtonHeight - (cs + a + 3.0f)) * 0.5f - 0.35f * lift);
    if (icon_font != nullptr) {
        const float w = icon_font->CalcTextSizeA(a, FLT_MAX, 0.0f, glyph_text).x;
        list->AddText(icon_font, a, ImVec2(std::floor(px + (width - w) * 0.5f), iy), icon_colour, glyph_text);
    }
    if (caption_font != nullptr) {
        const float w = caption_font->CalcTextSizeA(cs, FLT_MAX, 0.0f, caption).x;
        list->AddText(caption_font, cs, ImVec2(std::floor(px + (width - w) * 0.5f), std::floor(iy + a + 3.0f)),
                      caption_colour, caption);
    }
    return clicked;
}

void nav_rail_separator(float width) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    // The line gets 3 pixels of space above and below, and is inset 14 pixels from each side.
    ImGui::Dummy(ImVec2(0, 3));
    const float x = ImGui::GetWindowPos().x;
    const float y = std::floor(ImGui::GetCursorScreenPos().y);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x + 14, y), ImVec2(x + width - 14, y), ui::pack(c.border_subtle, 25), 1.0f);
    ImGui::Dummy(ImVec2(0, 3));
}

}  // namespace

void ImGuiIntegration::set_tool(ToolMode mode) {
    // With no input handler the call is ignored, and tool_mode then reports Pan.
    if (input_handler != nullptr) input_handler->set_tool_mode(mode);
}

ToolMode ImGuiIntegration::tool_mode() const {
    return input_handler != nullptr ? input_handler->tool_mode() : ToolMode::Pan;
}

void ImGuiIntegration::draw_nav_rail() {
    if (!has_layout() || !show_nav_rail) return;
    const Rect zone = layout_manager().nav_rail_rect();
    // A collapsed zone draws nothing at all, not even an empty window.
    if (zone.w < 1.0f || zone.h < 1.0f) return;
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();

    StylePushes style;
    style.var(ImGuiStyleVar_WindowPadding, ImVec2(0, 12));
    style.var(ImGuiStyleVar_WindowRounding, 0.0f);
    style.var(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    style.var(ImGuiStyleVar_WindowMinSize, ImVec2(0, 0));
    style.var(ImGuiStyleVar_WindowBorderSize, 0.0f);
    style.color(ImGuiCol_WindowBg, ui::to_vec4(c.bg_secondary, 0.98f));
    ImGui::SetNextWindowPos(ImVec2(zone.x, zone.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(zone.w, zone.h), ImGuiCond_Always);
    // The wheel scrolls the rail when a short window cannot show every button.
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
        ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin("##navrail", nullptr, flags)) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        // The full-screen clip lets the shadow fall outside the rail to its right; the four strips
        // grow by one pixel each, so the column nearest the edge is covered by all four (alphas
        // 25, 19, 12 and 6) and the farthest by the alpha-6 strip alone.
        list->PushClipRectFullScreen();
        const int alpha[4] = {25, 19, 12, 6};
        for (int d = 1; d <= 4; ++d)
            list->AddRectFilled(ImVec2(zone.x + zone.w, zone.y), ImVec2(zone.x + zone.w + d, zone.y + zone.h),
                                IM_COL32(0, 0, 0, alpha[d - 1]));
        list->PopClipRect();
        // A thin border line on the rail's own right edge, just inside the shadow.
        list->AddLine(ImVec2(zone.x + zone.w - 1, zone.y), ImVec2(zone.x + zone.w - 1, zone.y + zone.h),
                      ui::pack(c.border_subtle, 0.48f), 1.0f);

        const ui::IconFont& icons = ui::IconFont::instance();
        const float w = zone.w;
        // Gathers from every button drawn this frame whether any is still animating.
        bool settling = false;
        auto button = [&](ui::Icon icon, const char* caption, bool active, bool enabled = true) {
            return nav_rail_button(icons.get_icon_string(icon), caption, active, font_icon, font_label, w,
                                   settling, enabled);
        };
        auto tool = [&](ui::Icon icon, const char* caption, ToolMode mode) {
            // A tool button is lit from the input handler's current mode, so a tool chosen another
            // way still shows here.
            if (button(icon, caption, tool_mode() == mode)) set_tool(mode);
        };
        tool(ui::Icon::ArrowPointer, "Select", ToolMode::Select);
        tool(ui::Icon::Hand, "Pan", ToolMode::Pan);
        tool(ui::Icon::MagnifyingGlassPlus, "Zoom", ToolMode::BoxZoom);
        nav_rail_separator(w);
        tool(ui::Icon::RulerCombined, "Measure", ToolMode::Measure);
        tool(ui::Icon::Comment, "Annotate", ToolMode::Annotate);
        tool(ui::Icon::VectorSquare, "ROI", ToolMode::ROI);
        nav_rail_separator(w);

        const bool has_markers = data_interaction != nullptr && data_interaction->markers.size() > 0;
        // The button is lit while markers exist; clicking it clears them all.
        if (button(ui::Icon::LocationDot, "Markers", has_markers) && data_interaction != nullptr)
            data_interaction->clear_markers();
        if (button(ui::Icon::WandMagic, "Transform", transform_dialog.is_open()) &&
            !transform_dialog.is_open() && current_figure != nullptr) {
            transform_dialog.set_fonts(font_body, font_label, font_title);
            transform_dialog.open(current_figure);
        }
        nav_rail_separator(w);

        const bool data_shown = inspector_open && inspector_section == 3;
        // The same open-or-close rule as the View menu's Toggle Data Editor: it closes only when
        // section 3 is already showing.
        if (button(ui::Icon::Database, "Data", data_shown)) {
            LayoutManager& layout = layout_manager();
            if (data_shown) {
                inspector_open = false;
                layout.set_inspector_visible(false);
            } else {
                inspector_section = 3;
                inspector_open = true;
                layout.set_inspector_visible(true);
            }
        }
        if (button(ui::Icon::BarsStaggered, "Timeline", show_timeline)) show_timeline = !show_timeline;
        nav_rail_separator(w);

        // Commands this program does not register are shown, greyed.
        auto command = [&](ui::Icon icon, const char* caption, const char* id) {
            // Whether the id is registered is checked on every frame, and that result both greys
            // the button and guards the execute call.
            const bool known = command_registry != nullptr && command_registry->find(id) != nullptr;
            if (button(icon, caption, false, known) && known) command_registry->execute(id);
        };
        command(ui::Icon::Code, "Python", "python.toggle_console");
        command(ui::Icon::CircleQuestion, "Help", "help.show");
        // Animations move on only while frames are drawn, so a redraw is asked for until every
        // button has settled.
        if (settling && window_manager != nullptr) window_manager->request_redraw("rail");
    }
    // End is called whatever Begin returned, as ImGui requires.
    ImGui::End();
}

}  // namespace quorvel
