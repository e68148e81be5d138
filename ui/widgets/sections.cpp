// Section headers with animated bodies, separators, groups, spacing and text rows.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ui/fonts/icon_font.hpp"
#include "ui/widgets/fitted_text.hpp"
#include "ui/widgets/widget_style.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui::widgets {
namespace {

constexpr float header_height = 36.0f;
// A moving body is a child of t times this height, so a taller body is clipped during the
// animation.
constexpr float max_animated_height = 600.0f;

// Whether each open animated section is a clipped child (moving) or a plain group (at rest).
std::vector<bool>& open_sections() {
    // One stack shared by every window: begin_animated_section pushes only when it returns true
    // and end_animated_section pops, so calls must nest in strict pairs.
    static std::vector<bool> stack;
    return stack;
}

// Brightens each channel by `add`, capped at 1, and replaces the alpha.
ImVec4 lifted(const Color& c, float add, float alpha) {
    return {std::min(c.r + add, 1.0f), std::min(c.g + add, 1.0f), std::min(c.b + add, 1.0f), alpha};
}

}  // namespace

// Draws a full-width 36 px selectable, then moves the cursor back into it for the chevron and
// label, and leaves the cursor just below. A null `open` makes a static header that always returns
// true; otherwise it returns true while open or while the collapse still shows (t above 0.01), so
// the body keeps drawing as it closes.
bool section_header(const char* label, bool* open, ImFont* font, const char* tail) {
    const ThemeColors& c = detail::theme();
    ImGui::PushID(label);
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // The state is keyed by the full label, so begin_animated_section must receive the same string
    // to read the same t.
    SectionAnimState& anim = get_section_anim(label);

    ImGui::PushStyleColor(ImGuiCol_Header, to_vec4(c.section_header_bg));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, lifted(c.section_header_bg, 0.02f, 0.8f));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, lifted(c.section_header_bg, 0.04f, 0.9f));
    if (ImGui::Selectable("##hdr", false, 0, ImVec2(width, header_height)) && open != nullptr) {
        *open = !*open;
        anim.target_open = *open;
    }
    ImGui::PopStyleColor(3);

    Icon chevron = Icon::ChevronDown;
    if (open != nullptr) {
        // Picks up changes to *open made outside this header, so the animation follows them too.
        if (*open != anim.seen_open) {
            anim.target_open = *open;
            anim.seen_open = *open;
        }
        // The chevron flips halfway through the animation, not at the click.
        chevron = anim.t > 0.5f ? Icon::ChevronDown : Icon::ChevronRight;
    }

    // Chevron and label sit on the header, vertically centred in it.
    ImGui::SetCursorScreenPos(ImVec2(p.x + 8.0f, p.y + (header_height - ImGui::GetTextLineHeight()) / 2));
    IconFont& icons = IconFont::instance();
    ImFont* icon_font = icons.get_font(16.0f);
    if (icon_font != nullptr) ImGui::PushFont(icon_font);
    ImGui::TextColored(to_vec4(c.text_tertiary, 0.8f), "%s", icons.get_icon_string(chevron));
    if (icon_font != nullptr) ImGui::PopFont();
    ImGui::SameLine(0.0f, 8.0f);
    // Like every ImGui label, text from "##" on is an identifier and is not shown.
    const char* hidden = std::strstr(label, "##");
    // `shown` is the byte count before "##": for "Layers##left" it is 6 and the header reads
    // LAYERS.
    const std::size_t shown = hidden != nullptr ? static_cast<std::size_t>(hidden - label) : std::strlen(label);
    const auto upper = [](std::string_view text) {
        std::string out(text);
        for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return out;
    };
    if (font != nullptr) ImGui::PushFont(font);
    // A label too long for the header is cut with an ellipsis; the tail stays whole after it.
    const std::string kept = tail != nullptr ? upper(tail) : std::string();
    // Room for the label runs from the cursor after the chevron to 8 px short of the right edge,
    // less the tail: p.x 0, width 300, cursor at 40 and a 50 px tail give 202. Negative room is
    // clamped to 0.
    const float room = p.x + width - 8.0f - ImGui::GetCursorScreenPos().x - ImGui::CalcTextSize(kept.c_str()).x;
    const std::string text = fit_to_width(upper(std::string_view(label, shown)), std::max(room, 0.0f)) + kept;
    ImGui::TextColored(to_vec4(c.text_secondary), "%s", text.c_str());
    if (font != nullptr) ImGui::PopFont();

    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + header_height));
    ImGui::PopID();
    return open == nullptr || anim.t > 0.01f || *open;
}

bool begin_animated_section(const char* id) {
    const float t = get_section_anim(id).t;
    // Nothing is pushed when this returns false, so the caller calls end_animated_section only
    // after true.
    if (t <= 0.01f) return false;
    // Scaling the style alpha by t fades the body in and out with the animation.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, t * ImGui::GetStyle().Alpha);
    if (t < 0.99f) {
        // While it moves the body is a clipped child of the animated height.
        ImGui::BeginChild(id, ImVec2(0, t * max_animated_height), false,
                          ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
        open_sections().push_back(true);
    } else {
        // At rest the body takes its natural height (ImGui 1.86 has no auto-resizing child).
        ImGui::PushID(id);
        ImGui::BeginGroup();
        open_sections().push_back(false);
    }
    return true;
}

void end_animated_section() {
    auto& stack = open_sections();
    // An end without a matching begin does nothing.
    if (stack.empty()) return;
    const bool child = stack.back();
    stack.pop_back();
    if (child) {
        ImGui::EndChild();
    } else {
        ImGui::EndGroup();
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

void separator() {
    ImGui::PushStyleColor(ImGuiCol_Separator, to_vec4(detail::theme().border_subtle, 0.3f));
    ImGui::Separator();
    ImGui::PopStyleColor();
}

void separator_label(const char* text, ImFont* font) {
    const ThemeColors& c = detail::theme();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    if (font != nullptr) ImGui::PushFont(font);
    const ImVec2 size = ImGui::CalcTextSize(text);
    // The text is centred with a rule on each side, 8 px clear of it: width 200 and text 40 give
    // half 80, a left rule 0..72 and a right rule 128..200. A rule without room is skipped; h is
    // floored to a whole pixel.
    const float half = (w - size.x) / 2;
    const float h = std::floor(p.y + size.y / 2);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 rule = pack(c.border_subtle);
    if (half > 8.0f) dl->AddLine(ImVec2(p.x, h), ImVec2(p.x + half - 8.0f, h), rule, 1.0f);
    const float right_start = p.x + half + size.x + 8.0f;
    if (right_start < p.x + w) dl->AddLine(ImVec2(right_start, h), ImVec2(p.x + w, h), rule, 1.0f);
    // The text goes through the cursor so it takes layout space and leaves the cursor below it.
    ImGui::SetCursorScreenPos(ImVec2(p.x + half, p.y));
    ImGui::TextColored(to_vec4(c.text_tertiary), "%s", text);
    if (font != nullptr) ImGui::PopFont();
}

// Must be closed by end_group, which undoes the same 12 px indent and ID.
void begin_group(const char* id) {
    ImGui::PushID(id);
    ImGui::Indent(12.0f);
}

void end_group() {
    ImGui::Unindent(12.0f);
    ImGui::PopID();
}

void small_spacing() { ImGui::Spacing(); }

void section_spacing() {
    ImGui::Spacing();
    ImGui::Spacing();
}

namespace {

void labelled_row(const char* label, const char* value, float column) {
    const ThemeColors& c = detail::theme();
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::TextColored(to_vec4(c.text_secondary), "%s", label);
    // The value starts at `column` times the available width: 0.45 of 300 px puts it at 135.
    ImGui::SameLine(avail * column);
    ImGui::TextColored(to_vec4(c.text_primary), "%s", value);
}

}  // namespace

void info_row(const char* label, const char* value) { labelled_row(label, value, 0.45f); }
void info_row_mono(const char* label, const char* value) { labelled_row(label, value, 0.45f); }

void stat_row(const char* label, const char* value, const char* unit) {
    if (unit == nullptr) {
        labelled_row(label, value, 0.40f);
        return;
    }
    char buffer[128];
    // Value and unit are joined by a space; snprintf cuts the result at 127 bytes.
    std::snprintf(buffer, sizeof buffer, "%s %s", value, unit);
    labelled_row(label, buffer, 0.40f);
}

void stat_row_colored(const char* label, const char* value, const quorvel::Color& color,
                      const char* unit) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddCircleFilled(
        ImVec2(p.x + 4.0f, p.y + ImGui::GetTextLineHeight() / 2), 4.0f, detail::pack_plot(color));
    // The dot of radius 4 is centred on the first text line; the 12 px Dummy reserves its space
    // before the row continues on the same line.
    ImGui::Dummy(ImVec2(12.0f, 0.0f));
    ImGui::SameLine();
    stat_row(label, value, unit);
}

}  // namespace quorvel::ui::widgets
