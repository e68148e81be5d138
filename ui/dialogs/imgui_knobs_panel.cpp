// ImGuiIntegration::draw_knobs_panel: the floating " Parameters" window with one control per
// knob of the window's knob manager.
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include <imgui.h>

#include "data/knob_manager.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_combo.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"

namespace quorvel {
namespace {

// The panel's width, and its distance from the canvas's top-right corner, on first placement.
constexpr float panel_width = 260.0f;
constexpr float panel_margin = 12.0f;

// As set_value clamps: above the upper bound gives it, below the lower one gives that (the
// lower one wins when the bounds cross).
float clamp_to_bounds(float v, const Knob& knob) {
    // With bounds 0 to 10, 12 gives 10 and -3 gives 0. With min 5 and max 2, 7 becomes 2 and then
    // 5.
    if (v > knob.max_val) v = knob.max_val;
    if (v < knob.min_val) v = knob.min_val;
    return v;
}

// Toward zero, kept inside int's range (a float bound may lie just beyond it).
int to_int(float v) {
    // NaN has no integer value, so it reads as 0.
    if (std::isnan(v)) return 0;
    // Large values are capped so the cast below never gets a float outside int's range. For
    // example, 3e9 gives 2147483520.
    if (v >= 2147483520.0f) return 2147483520;
    // This is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    if (v <= -2147483648.0f) return -2147483647 - 1;
    // The cast truncates: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(v);
}

// ImGui's sliders refuse (and its prebuilt library aborts on) float bounds beyond half the
// float range; a knob defined with such bounds still gets a working slider.
float slider_bound(float v) {
    if (std::isnan(v)) return 0.0f;
    // For example, bounds of -FLT_MAX and FLT_MAX become -FLT_MAX/2 and FLT_MAX/2. Bounds within
    // that range pass unchanged.
    return v < -FLT_MAX / 2 ? -FLT_MAX / 2 : v > FLT_MAX / 2 ? FLT_MAX / 2 : v;
}

ImVec4 scaled(const ui::Color& c, float factor, float alpha) {
    // The red, green and blue channels are scaled and the alpha is replaced. A factor of 0.3 gives
    // the dark accent used for the active title bar.
    return {c.r * factor, c.g * factor, c.b * factor, alpha};
}

// One control; true when it changed the knob's value this frame.
bool draw_knob_control(Knob& knob) {
    switch (knob.type) {
    case KnobType::Float: {
        // The control works on a copy, so the change can be told after clamping.
        float v = knob.value;
        // A positive step makes a drag control moving at that speed. A step of zero or less makes
        // a slider.
        if (knob.step > 0.0f)
            ImGui::DragFloat("##v", &v, knob.step, knob.min_val, knob.max_val, "%.3f");
        else
            ImGui::SliderFloat("##v", &v, slider_bound(knob.min_val), slider_bound(knob.max_val),
                               "%.3f");
        // Clamping here keeps the stored value within the knob's bounds whatever the widget
        // returned.
        v = clamp_to_bounds(v, knob);
        // The comparison comes after clamping, so pushing past a bound the value already sits at
        // counts as no change.
        const bool changed = v != knob.value;
        knob.value = v;
        return changed;
    }
    case KnobType::Int: {
        const int before = to_int(knob.value);
        int v = before;
        ImGui::SliderInt("##v", &v, to_int(knob.min_val), to_int(knob.max_val), "%d");
        // The truncated value is written back even without a change. A stored 2.7 becomes 2.0 and
        // is not reported.
        knob.value = static_cast<float>(v);
        return v != before;
    }
    case KnobType::Bool: {
        // Values of 0.5 and above read as ticked. A stored 0.7 is written back as 1.0 without
        // being reported as a change.
        const bool before = knob.value >= 0.5f;
        bool ticked = before;
        ImGui::Checkbox("##v", &ticked);
        knob.value = ticked ? 1.0f : 0.0f;
        return ticked != before;
    }
    case KnobType::Choice: {
        const int before = to_int(knob.value);
        // A value outside the list shows an empty preview and marks no entry as selected.
        const bool in_list = before >= 0 && static_cast<std::size_t>(before) < knob.choices.size();
        const char* preview = in_list ? knob.choices[static_cast<std::size_t>(before)].c_str() : "";
        int chosen = before;
        if (ui::begin_combo("##v", preview)) {
            for (std::size_t j = 0; j < knob.choices.size(); ++j) {
                const bool selected = static_cast<int>(j) == before;
                if (ImGui::Selectable(knob.choices[j].c_str(), selected)) chosen = static_cast<int>(j);
                if (selected) ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }
        // With no pick, the stored value is left exactly as it was.
        if (chosen == before) return false;
        knob.value = static_cast<float>(chosen);
        return true;
    }
    }
    return false;
}

}  // namespace

void ImGuiIntegration::draw_knobs_panel() {
    // Nothing is drawn without a manager, without knobs, or while the panel is hidden.
    if (knob_manager == nullptr || knob_manager->empty() || !knob_manager->panel_visible_) return;
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();

    // Without a layout, the canvas is the display's width at the top-left corner.
    Rect canvas{0.0f, 0.0f, ImGui::GetIO().DisplaySize.x, 0.0f};
    if (layout_) canvas = layout_->canvas_rect();
    // The position applies only the first time the window is used, after which it stays where it
    // is dragged.
    ImGui::SetNextWindowPos(ImVec2(canvas.x + canvas.w - panel_width - panel_margin, canvas.y + panel_margin),
                            ImGuiCond_FirstUseEver, ImVec2(0, 0));
    // A height of 0 lets auto-resize fit the controls.
    ImGui::SetNextWindowSize(ImVec2(panel_width, 0), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.92f);
    // The collapsed state kept by the manager is applied each time the window appears.
    ImGui::SetNextWindowCollapsed(knob_manager->panel_collapsed_, ImGuiCond_Appearing);

    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16, 12));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowTitleAlign, ImVec2(0, 0.5f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_vec4(colors.bg_elevated, 0.92f));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(colors.border_subtle, 0.4f));
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_vec4(colors.text_primary));
    ImGui::PushStyleColor(ImGuiCol_TitleBg, ui::to_vec4(colors.bg_tertiary, 0.95f));
    ImGui::PushStyleColor(ImGuiCol_TitleBgActive, scaled(colors.accent, 0.3f, 0.95f));
    ImGui::PushStyleColor(ImGuiCol_TitleBgCollapsed, ui::to_vec4(colors.bg_tertiary, 0.7f));
    // These counts must match the pushes above (four vars, six colours). Adding a push means
    // changing them.
    constexpr int window_vars = 4;
    constexpr int window_colors = 6;

    bool open = true;
    ImGui::Begin(" Parameters", &open,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    // Closing hides the panel through the manager, so the check at the top returns early from the
    // next frame.
    if (!open) knob_manager->panel_visible_ = false;
    const bool collapsed = ImGui::IsWindowCollapsed();
    if (collapsed != knob_manager->panel_collapsed_) knob_manager->panel_collapsed_ = collapsed;
    // The early return must end the window and pop its styles, just as the normal path does.
    if (!open || collapsed) {
        ImGui::End();
        ImGui::PopStyleColor(window_colors);
        ImGui::PopStyleVar(window_vars);
        return;
    }

    // These six colours and the two vars below style only the controls. They are popped before
    // End.
    ImGui::PushStyleColor(ImGuiCol_SliderGrab, ui::to_vec4(colors.accent));
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, scaled(colors.accent, 0.85f, colors.accent.a));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ui::to_vec4(colors.bg_tertiary, 0.6f));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ui::to_vec4(colors.bg_tertiary, 0.8f));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ui::to_vec4(colors.bg_tertiary, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_CheckMark, ui::to_vec4(colors.accent));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabRounding, 4.0f);

    bool any_changed = false;
    // By index: a callback may add knobs (the deque keeps earlier ones in place).
    for (std::size_t i = 0; i < knob_manager->knobs().size(); ++i) {
        Knob& knob = knob_manager->knobs()[i];
        if (i > 0) ImGui::Spacing();
        // Every control has the label "##v", so the index is what tells their IDs apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TextColored(ui::to_vec4(colors.text_primary, 0.9f), "%s", knob.name.c_str());
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (draw_knob_control(knob)) {
            // Copies: the callback may remove this very knob.
            const std::string name = knob.name;
            const float value = knob.value;
            const std::function<void(float)> on_change = knob.on_change;
            if (on_change) on_change(value);
            // The manager is told with the copied name and value, after the callback has run.
            knob_manager->mark_dirty(name, value);
            any_changed = true;
        }
        ImGui::PopID();
    }

    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(6);
    // This is raised once per frame, however many knobs changed.
    if (any_changed) knob_manager->notify_any_changed();
    ImGui::End();
    // These pops come after End because those styles applied to the window itself.
    ImGui::PopStyleColor(window_colors);
    ImGui::PopStyleVar(window_vars);
}

}  // namespace quorvel
