// The inspector's dispatch by selection kind, its section frame and the lifetime check.
#include "ui/inspector/inspector.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "ui/inspector/inspector_internal.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui {

namespace {

bool figure_holds_axes(const Figure& figure, const AxesBase* axes) {
    if (axes == nullptr) return false;
    for (const auto& a : figure.axes)
        if (a.get() == axes) return true;
    for (const auto& a : figure.all_axes)
        if (a.get() == axes) return true;
    return false;
}

bool axes_holds_series(const AxesBase* axes, const Series* series) {
    if (axes == nullptr || series == nullptr) return false;
    const auto& list = axes->series();
    return std::any_of(list.begin(), list.end(), [&](const auto& s) { return s.get() == series; });
}

// Only pointer values are compared here; nothing the context names is read before it is
// found in the figure.
bool context_is_live(const SelectionContext& c, const Figure& figure) {
    if (c.axes != nullptr && !figure_holds_axes(figure, c.axes)) return false;
    if (c.axes_base != nullptr && !figure_holds_axes(figure, c.axes_base)) return false;
    if (c.series != nullptr) {
        const AxesBase* home = c.axes_base != nullptr ? c.axes_base : c.axes;
        if (!axes_holds_series(home, c.series)) return false;
    }
    for (const SelectedSeries& e : c.selected_series) {
        if (e.series == nullptr) continue;
        const AxesBase* home = e.axes_base != nullptr ? e.axes_base : e.axes;
        if (!figure_holds_axes(figure, home) || !axes_holds_series(home, e.series)) return false;
    }
    return true;
}

}  // namespace

void Inspector::set_fonts(ImFont* body, ImFont* heading, ImFont* title) {
    font_body_ = body;
    font_heading_ = heading;
    font_title_ = title;
}

void Inspector::draw(Figure& figure) {
    // A selection naming something that has left this figure (removed, or on a figure no
    // longer shown) is dropped before anything is drawn from it.
    if (!context_is_live(context_, figure)) context_.clear();

    switch (context_.kind) {
    case SelectionKind::None:
    case SelectionKind::Figure:
        draw_figure_properties(figure);
        break;
    case SelectionKind::Axes:
        if (context_.axes != nullptr) draw_axes_properties(*context_.axes, context_.axes_index);
        break;
    case SelectionKind::Series:
        draw_series_browser(figure);
        // The browser may have cleared the selection or removed the series.
        if (context_.kind == SelectionKind::Series && context_.series != nullptr &&
            context_is_live(context_, figure)) {
            widgets::section_spacing();
            widgets::separator();
            widgets::section_spacing();
            draw_series_properties(*context_.series);
        }
        break;
    case SelectionKind::SeriesList:
        draw_series_browser(figure);
        break;
    }
}

bool Inspector::begin_section(const char* title, int section, const char* group) {
    if (!widgets::section_header(title, &section_open_[static_cast<std::size_t>(section)],
                                 font_heading_))
        return false;
    if (!widgets::begin_animated_section(title)) return false;
    widgets::begin_group(group);
    return true;
}

void Inspector::end_section(bool spacing) {
    widgets::end_group();
    if (spacing) widgets::small_spacing();
    widgets::end_animated_section();
}

namespace inspector_detail {

void page_title(const char* text, ImFont* title_font) {
    if (title_font != nullptr) ImGui::PushFont(title_font);
    // A long series label ends in an ellipsis rather than at the panel's edge.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float height = ImGui::GetTextLineHeight();
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(theme().text_primary));
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), p, ImVec2(p.x + width, p.y + height),
                              p.x + width, p.x + width, text, nullptr, nullptr);
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(width, height));
    if (title_font != nullptr) ImGui::PopFont();
}

void page_rule() {
    widgets::section_spacing();
    widgets::separator();
    widgets::section_spacing();
}

}  // namespace inspector_detail

}  // namespace quorvel::ui
