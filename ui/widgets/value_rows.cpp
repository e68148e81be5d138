// Labelled value rows: slider, drags, combo, text, checkbox and toggle.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "ui/imgui/imgui_combo.hpp"
#include "ui/widgets/widget_style.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui::widgets {
namespace {

// Offset from the row's start where every value control begins.
constexpr float control_column = 80.0f;

// The shared frame of a value row: label, control column, hover-lit frame background, full
// remaining width; `control` draws the control under `inner` and returns whether it changed.
template <typename Control>
bool value_row(const char* label, const char* inner, float rounding,
               void (*extra_style)(detail::StylePushes&), Control&& control) {
    // Everything runs under PushID(label), so controls in different rows sharing an inner name
    // such as "##drag" do not clash.
    const ThemeColors& c = detail::theme();
    ImGui::PushID(label);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(to_vec4(c.text_secondary), "%s", label);
    // Right edge of the label text, used to keep a wide label from being overlapped.
    const float label_end = ImGui::GetItemRectMax().x;
    ImGui::SameLine(control_column);
    // A label wider than the label column pushes its control right instead of under it.
    if (ImGui::GetCursorScreenPos().x < label_end + 4.0f)
        ImGui::SetCursorScreenPos(ImVec2(label_end + 4.0f, ImGui::GetCursorScreenPos().y));
    bool changed = false;
    {
        detail::StylePushes style;
        style.var(ImGuiStyleVar_FrameRounding, rounding);
        if (extra_style != nullptr) extra_style(style);
        // The hover ID is computed under PushID(label), so each row keeps its own hover state; t
        // lifts the frame by up to 0.03 per channel, so a 0.10 channel becomes 0.13 at t = 1.
        const ImGuiID id = ImGui::GetID(inner);
        const float t = widget_hover_t(id);
        const ImVec4 frame(c.bg_tertiary.r + 0.03f * t, c.bg_tertiary.g + 0.03f * t,
                           c.bg_tertiary.b + 0.03f * t, c.bg_tertiary.a);
        style.color(ImGuiCol_FrameBg, frame);
        // FrameBgHovered matches FrameBg so the only hover change is the gradual lift from t.
        style.color(ImGuiCol_FrameBgHovered, frame);
        // Item width -1 stretches the control to the right edge.
        ImGui::PushItemWidth(-1.0f);
        changed = control(inner);
        ImGui::PopItemWidth();
        // Recorded right after the control, so IsItemHovered refers to the control just drawn.
        update_widget_hover(id, ImGui::IsItemHovered());
        draw_focus_ring_if_needed();
    }
    ImGui::PopID();
    return changed;
}

// Extra slider style: pill-shaped grab and frame, 2 px vertical padding, and accent grab colours.
void slider_style(detail::StylePushes& s) {
    const ThemeColors& c = detail::theme();
    s.var(ImGuiStyleVar_GrabRounding, 999.0f);
    s.var(ImGuiStyleVar_FramePadding, ImVec2(0, 2));
    s.var(ImGuiStyleVar_GrabMinSize, 14.0f);
    s.color(ImGuiCol_FrameBgActive, to_vec4(c.accent, 0.18f));
    s.color(ImGuiCol_SliderGrab, to_vec4(c.accent));
    s.color(ImGuiCol_SliderGrabActive, to_vec4(c.accent_hover, 1.0f));
}

void combo_style(detail::StylePushes& s) { s.var(ImGuiStyleVar_PopupRounding, 12.0f); }

}  // namespace

bool slider_field(const char* label, float& value, float min, float max, const char* format) {
    return value_row(label, "##slider", 999.0f, slider_style, [&](const char* inner) {
        // When min is not below max (NaN included) the slider is drawn plain, which also keeps the
        // fill fraction below from dividing by zero.
        if (!(min < max)) return ImGui::SliderFloat(inner, &value, min, max, format, 0);
        // ImGui writes the value across the middle of the frame, where the fill track goes:
        // its own text is hidden and the value is written again on a plate over the track.
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
        const bool changed = ImGui::SliderFloat(inner, &value, min, max, format, 0);
        ImGui::PopStyleColor();
        // The filled part of the track, and a value bubble while dragging.
        const ThemeColors& c = detail::theme();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 r0 = ImGui::GetItemRectMin();
        const ImVec2 r1 = ImGui::GetItemRectMax();
        const float cy = (r0.y + r1.y) / 2;
        // s is the clamped fill fraction: range 0..10, value 2.5 and a 200 px frame give s 0.25
        // and a fill 50 px long.
        const float s = std::clamp((value - min) / (max - min), 0.0f, 1.0f);
        const float fill_end = r0.x + (r1.x - r0.x) * s;
        dl->AddRectFilled(ImVec2(r0.x, cy - 2), ImVec2(fill_end, cy + 2), pack(c.accent, 0.6f), 999.0f);
        char shown[32];
        // `format` goes to snprintf, so it must take exactly one float; output is cut at 31 bytes.
        std::snprintf(shown, sizeof shown, format, value);
        const ImVec2 shown_size = ImGui::CalcTextSize(shown);
        // The plate is centred in the frame, 4 px wider than the text on each side.
        const ImVec2 text_pos((r0.x + r1.x - shown_size.x) / 2, cy - shown_size.y / 2);
        dl->AddRectFilled(ImVec2(text_pos.x - 4, text_pos.y), ImVec2(text_pos.x + shown_size.x + 4, text_pos.y + shown_size.y),
                          pack(c.bg_tertiary), 4.0f);
        dl->AddText(text_pos, pack(c.text_primary), shown);
        if (ImGui::IsItemActive()) {
            char text[32];
            std::snprintf(text, sizeof text, format, value);
            const ImVec2 size = ImGui::CalcTextSize(text);
            const float bw = size.x + 16.0f;
            const float bh = size.y + 8.0f;
            // The bubble centres on the fill end but stays inside the slider, 4 px above it; if
            // wider than the slider the left edge wins. Slider 0..200, fill end 10 and bubble
            // width 40 give left 0.
            const float left = std::max(r0.x, std::min(fill_end - bw / 2, r1.x - bw));
            const float top = r0.y - bh - 4.0f;
            dl->AddRectFilled(ImVec2(left, top), ImVec2(left + bw, top + bh), pack(c.bg_elevated, 0.95f), 4.0f);
            dl->AddRect(ImVec2(left, top), ImVec2(left + bw, top + bh), pack(c.border_subtle, 0.3f), 4.0f, 0, 1.0f);
            dl->AddText(ImVec2(left + 8.0f, top + 4.0f), pack(c.text_primary, 1.0f), text);
        }
        return changed;
    });
}

bool drag_field(const char* label, float& value, float speed, float min, float max, const char* format) {
    return value_row(label, "##drag", 8.0f, nullptr, [&](const char* inner) {
        return ImGui::DragFloat(inner, &value, speed, min, max, format);
    });
}

bool drag_field2(const char* label, float& first, float& second, float speed, const char* format) {
    return value_row(label, "##drag2", 8.0f, nullptr, [&](const char* inner) {
        // Works on a copy so `first` and `second` change only when the drag reports a change.
        float values[2] = {first, second};
        // Bounds 0 and 0 leave the values unclamped.
        if (!ImGui::DragFloat2(inner, values, speed, 0.0f, 0.0f, format)) return false;
        first = values[0];
        second = values[1];
        return true;
    });
}

bool drag_field2(const char* label, double& first, double& second, float speed, const char* format) {
    return value_row(label, "##drag2", 8.0f, nullptr, [&](const char* inner) {
        double values[2] = {first, second};
        if (!ImGui::DragScalarN(inner, ImGuiDataType_Double, values, 2, speed, nullptr, nullptr,
                                format))
            return false;
        first = values[0];
        second = values[1];
        return true;
    });
}

bool int_drag_field(const char* label, int& value, int speed, int min, int max, const char* format) {
    return value_row(label, "##idrag", 4.0f, nullptr, [&](const char* inner) {
        return ImGui::DragInt(inner, &value, static_cast<float>(speed), min, max, format);
    });
}

bool combo_field(const char* label, int& index, const char* const* items, int count) {
    return value_row(label, "##combo", 8.0f, combo_style, [&](const char* inner) {
        // An index outside 0..count-1 shows an empty preview.
        const char* preview = index >= 0 && index < count ? items[index] : "";
        if (!begin_combo(inner, preview)) return false;
        bool changed = false;
        for (int i = 0; i < count; ++i) {
            // The index ID keeps items with the same text distinct.
            ImGui::PushID(i);
            const bool selected = i == index;
            // Clicking the item already chosen is not reported as a change.
            if (ImGui::Selectable(items[i], selected) && !selected) {
                index = i;
                changed = true;
            }
            // Gives keyboard focus to the current item when the list opens.
            if (selected) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
        return changed;
    });
}

bool text_field(const char* label, std::string& text) {
    return value_row(label, "##text", 8.0f, nullptr, [&](const char* inner) {
        std::array<char, 256> buffer{};
        // At most 255 bytes, never ending inside a UTF-8 character.
        std::size_t n = std::min<std::size_t>(text.size(), buffer.size() - 1);
        while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        std::memcpy(buffer.data(), text.data(), n);
        // `text` is replaced only after an edit, so a string longer than 255 bytes stays whole
        // until the user types in it; after that only the buffer's contents are kept.
        if (!ImGui::InputText(inner, buffer.data(), buffer.size())) return false;
        text = buffer.data();
        return true;
    });
}

// Unlike the rows, ImGui draws the label right of the box, and the label is also the checkbox ID
// under PushID(label).
bool checkbox_field(const char* label, bool& value) {
    const ThemeColors& c = detail::theme();
    ImGui::PushID(label);
    bool changed = false;
    {
        detail::StylePushes style;
        style.var(ImGuiStyleVar_FrameRounding, 8.0f);
        style.color(ImGuiCol_FrameBg, to_vec4(c.bg_tertiary));
        style.color(ImGuiCol_CheckMark, to_vec4(c.accent));
        changed = ImGui::Checkbox(label, &value);
        draw_focus_ring_if_needed();
    }
    ImGui::PopID();
    return changed;
}

bool toggle_field(const char* label, bool& value) {
    const ThemeColors& c = detail::theme();
    ImGui::PushID(label);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(to_vec4(c.text_secondary), "%s", label);
    // The 34x18 switch is placed by SameLine 36 px short of the available width, near the right
    // edge.
    ImGui::SameLine(ImGui::GetContentRegionAvail().x - 36.0f);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##toggle", ImVec2(34, 18));
    // A click flips the value and is the return value, so true means it changed.
    if (clicked) value = !value;
    const ImGuiID anim_id = ImGui::GetID("##toggle_anim");
    const float t = widget_hover_t(anim_id);
    // The on/off state, not hovering, drives t here, so it moves the switch between off and on.
    update_widget_hover(anim_id, value);
    // t blends the track from bg_tertiary at 0 to accent at 1 and slides the white knob's centre
    // from p.x + 9 to p.x + 25, keeping it 2 px inside the 18 px track.
    const Color track{c.bg_tertiary.r + (c.accent.r - c.bg_tertiary.r) * t,
                      c.bg_tertiary.g + (c.accent.g - c.bg_tertiary.g) * t,
                      c.bg_tertiary.b + (c.accent.b - c.bg_tertiary.b) * t,
                      c.bg_tertiary.a + (c.accent.a - c.bg_tertiary.a) * t};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + 34, p.y + 18), pack(track), 9.0f);
    dl->AddCircleFilled(ImVec2(p.x + 9 + 16 * t, p.y + 9), 7.0f, IM_COL32(255, 255, 255, 255));
    ImGui::PopID();
    return clicked;
}

}  // namespace quorvel::ui::widgets
