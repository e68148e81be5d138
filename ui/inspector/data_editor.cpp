// The data editor's frame: title, axes and series selectors, one table per series.
#include "ui/inspector/data_editor.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"
#include "core/surface_series.hpp"
#include "ui/imgui/imgui_combo.hpp"
#include "ui/inspector/data_editor_internal.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui {

using namespace data_editor_detail;

namespace {

// The figure's 2D axes in order, then its 3D axes; empty slots left out.
std::vector<AxesBase*> editor_axes(Figure& figure) {
    // The position in this list is what selected_axes_ indexes. Axes that are in both containers
    // are listed once, at their first position, and null slots are skipped.
    std::vector<AxesBase*> list;
    for (const auto& a : figure.axes)
        if (a) list.push_back(a.get());
    for (const auto& a : figure.all_axes)
        if (a && std::find(list.begin(), list.end(), a.get()) == list.end()) list.push_back(a.get());
    return list;
}

std::string axes_caption(const AxesBase& axes, std::size_t position) {
    char text[256];
    // The position is shown 1-based. For example, the first axes with an empty title in 3D reads
    // "Axes 1: Untitled (3D)". A title too long for the buffer is cut by snprintf.
    std::snprintf(text, sizeof text, "Axes %zu: %s%s", position + 1,
                  axes.title().empty() ? "Untitled" : axes.title().c_str(),
                  dynamic_cast<const Axes3D*>(&axes) != nullptr ? " (3D)" : "");
    return text;
}

const char* label_or_unnamed(const Series& series) {
    // The returned pointer points into the series' own string.
    return series.label_text.empty() ? "Unnamed" : series.label_text.c_str();
}

// The combos of the two selectors: frame rounding 4 and padding 12 x 8, full width.
struct SelectorStyle {
    // Pushing in the constructor and popping in the destructor keeps the push and pop balanced on
    // every path, including the early return when the combo stays closed. The width set here
    // applies to the combo that follows.
    SelectorStyle() {
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 8));
        ImGui::SetNextItemWidth(-FLT_MIN);
    }
    ~SelectorStyle() { ImGui::PopStyleVar(2); }
};

void selector_caption(const char* text, ImFont* font) {
    if (font != nullptr) ImGui::PushFont(font);
    ImGui::TextColored(to_vec4(theme().text_secondary), "%s", text);
    if (font != nullptr) ImGui::PopFont();
    widgets::small_spacing();
}

void faint_text(const char* text) {
    ImGui::TextColored(to_vec4(theme().text_secondary, 0.7f), "%s", text);
}

}  // namespace

std::size_t data_editor_detail::point_count(const Series& series) {
    // Counts the x values of 2D and 3D line and scatter series; every other kind counts 0.
    if (const auto* s = dynamic_cast<const LineSeries*>(&series)) return s->x.size();
    if (const auto* s = dynamic_cast<const ScatterSeries*>(&series)) return s->x.size();
    if (const auto* s = dynamic_cast<const LineSeries3D*>(&series)) return s->x.size();
    if (const auto* s = dynamic_cast<const ScatterSeries3D*>(&series)) return s->x.size();
    return 0;
}

const char* series_kind_name(const Series* series) {
    // A null series casts to null at every step and gets "Unknown".
    if (dynamic_cast<const LineSeries*>(series) != nullptr) return "Line";
    if (dynamic_cast<const ScatterSeries*>(series) != nullptr) return "Scatter";
    if (dynamic_cast<const LineSeries3D*>(series) != nullptr) return "Line3D";
    if (dynamic_cast<const ScatterSeries3D*>(series) != nullptr) return "Scatter3D";
    if (dynamic_cast<const SurfaceSeries*>(series) != nullptr) return "Surface";
    if (dynamic_cast<const MeshSeries*>(series) != nullptr) return "Mesh";
    return "Unknown";
}

void DataEditor::set_fonts(ImFont* body, ImFont* heading, ImFont* title) {
    font_body_ = body;
    font_heading_ = heading;
    font_title_ = title;
}

void DataEditor::set_highlighted_point(const Series* series, std::size_t index) {
    // Stored as given, with no check that the index lies within the series.
    highlighted_series_ = series;
    highlighted_index_ = index;
}

void DataEditor::draw(Figure& figure) {
    // Recorded for the other members to use while this frame is drawn.
    figure_ = &figure;
    if (font_title_ != nullptr) ImGui::PushFont(font_title_);
    ImGui::TextColored(to_vec4(theme().text_primary), "Data Editor");
    if (font_title_ != nullptr) ImGui::PopFont();
    widgets::small_spacing();
    widgets::separator();
    widgets::section_spacing();

    const std::vector<AxesBase*> list = editor_axes(figure);
    if (list.empty()) {
        faint_text("No axes in this figure.");
        return;
    }
    // Runs before the selector and the index checks so that the stored indices match the current
    // list.
    follow_choice(list);
    if (list.size() >= 2) draw_axes_selector(figure);
    const bool chosen_fits = selected_axes_ >= 0 && static_cast<std::size_t>(selected_axes_) < list.size();
    // An index of -1, or one beyond the list, falls back to the first axes.
    AxesBase& axes = *list[chosen_fits ? static_cast<std::size_t>(selected_axes_) : 0];

    widgets::small_spacing();
    // An axes with no series gets no selector and ends with the message below.
    if (!axes.series().empty()) draw_series_selector(axes);
    widgets::small_spacing();
    widgets::separator();
    widgets::section_spacing();

    const auto& series = axes.series();
    if (series.empty()) {
        faint_text("No series in this axes.");
        return;
    }
    const bool is_3d = dynamic_cast<Axes3D*>(&axes) != nullptr;
    auto draw_table = [&](Series& s, int index) {
        // A 3D axes gets 3D tables for all its series. A 2D axes gets them only for series of a 3D
        // kind.
        const bool table_3d = is_3d || dynamic_cast<LineSeries3D*>(&s) != nullptr ||
                              dynamic_cast<ScatterSeries3D*>(&s) != nullptr;
        if (table_3d) {
            draw_data_table_3d(s, index);
        } else {
            draw_data_table_2d(s, index);
        }
    };

    // A valid, non-null chosen series is drawn alone. Otherwise every series gets its own section.
    const bool one = selected_series_ >= 0 && static_cast<std::size_t>(selected_series_) < series.size() &&
                     series[static_cast<std::size_t>(selected_series_)] != nullptr;
    if (one) {
        draw_table(*series[static_cast<std::size_t>(selected_series_)], selected_series_);
        return;
    }
    for (std::size_t i = 0; i < series.size(); ++i) {
        Series* s = series[i].get();
        if (s == nullptr) continue;
        // A long name is cut rather than the kind and the count after it.
        const std::string header = std::string(label_or_unnamed(*s)) + "##series_" + std::to_string(i);
        char tail[64];
        std::snprintf(tail, sizeof tail, " (%s) [%zu pts]", series_kind_name(s), point_count(*s));
        bool open = true;  // the sections of all series stay open
        // end_animated_section is called only after begin_animated_section has succeeded.
        if (widgets::section_header(header.c_str(), &open, font_heading_, tail) &&
            widgets::begin_animated_section(header.c_str())) {
            draw_table(*s, static_cast<int>(i));
            widgets::end_animated_section();
        }
        widgets::small_spacing();
    }
}

void DataEditor::draw_axes_selector(Figure& figure) {
    // Rebuilds the list itself. draw calls this only when there are at least two axes, so
    // list[current] exists.
    const std::vector<AxesBase*> list = editor_axes(figure);
    selector_caption("SUBPLOT", font_heading_);
    const bool fits = selected_axes_ >= 0 && static_cast<std::size_t>(selected_axes_) < list.size();
    const std::size_t current = fits ? static_cast<std::size_t>(selected_axes_) : 0;
    SelectorStyle style;
    if (!begin_combo("##axes_select", axes_caption(*list[current], current).c_str())) return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        char item[320];
        std::snprintf(item, sizeof item, "%s (%zu series)", axes_caption(*list[i], i).c_str(),
                      list[i]->series().size());
        // Choosing an axes also clears the series choice, so the series combo returns to "All
        // Series".
        if (ImGui::Selectable(item, i == current)) choose_axes(list, static_cast<int>(i));
        if (i == current) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

void DataEditor::draw_series_selector(AxesBase& axes) {
    const auto& series = axes.series();
    selector_caption("SERIES", font_heading_);
    const bool named = selected_series_ >= 0 && static_cast<std::size_t>(selected_series_) < series.size() &&
                       series[static_cast<std::size_t>(selected_series_)] != nullptr;
    char preview[256];
    if (named) {
        const Series& s = *series[static_cast<std::size_t>(selected_series_)];
        std::snprintf(preview, sizeof preview, "%s (%s)", label_or_unnamed(s), series_kind_name(&s));
    } else {
        std::snprintf(preview, sizeof preview, "All Series (%zu)", series.size());
    }
    SelectorStyle style;
    if (!begin_combo("##series_select", preview)) return;
    char item[256];
    std::snprintf(item, sizeof item, "All Series (%zu)", series.size());
    // Checked whenever no single series is chosen; picking it stores -1.
    if (ImGui::Selectable(item, selected_series_ < 0)) choose_series(axes, -1);
    ImGui::Separator();
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series* s = series[i].get();
        if (s == nullptr) continue;
        const quorvel::Color& c = s->color;
        // The colour's float components go straight into the ImGui colour.
        ImGui::TextColored(ImVec4(c.r, c.g, c.b, c.a), "\xE2\x96\x88");  // a block in the colour
        ImGui::SameLine();
        // The ##s_ suffix keeps the item ids unique when labels repeat.
        std::snprintf(item, sizeof item, "%s (%s, %zu pts)##s_%zu", label_or_unnamed(*s),
                      series_kind_name(s), point_count(*s), i);
        if (ImGui::Selectable(item, selected_series_ == static_cast<int>(i)))
            choose_series(axes, static_cast<int>(i));
    }
    ImGui::EndCombo();
}

void DataEditor::follow_choice(const std::vector<AxesBase*>& list) {
    // Matches the stored handle against the current list, because axes may have been added,
    // removed or reordered since the choice. If the handle gives null, the choice is cleared. If
    // it is live but absent, it belongs to another figure and the selection is left alone.
    if (selected_axes_ >= 0) {
        const auto at = std::find(list.begin(), list.end(), chosen_axes_.get());
        if (at != list.end()) {
            selected_axes_ = static_cast<int>(at - list.begin());
        } else if (chosen_axes_.get() == nullptr) {
            choose_axes(list, -1);  // the subplot went
        } else {
            return;  // another figure is shown
        }
    }
    // -1 means all series, so there is nothing to follow.
    if (selected_series_ < 0) return;
    // list is not empty here, because draw returns before calling this on an empty list.
    const AxesBase* shown = list[selected_axes_ >= 0 ? static_cast<std::size_t>(selected_axes_) : 0];
    if (chosen_series_axes_.get() == nullptr) {
        // Passing -1 clears the index and both handles, whichever axes is passed.
        choose_series(*list.front(), -1);  // its subplot went
        return;
    }
    if (!chosen_series_axes_.is(shown)) return;  // another figure is shown
    const auto& series = shown->series();
    const auto at = std::find_if(series.begin(), series.end(),
                                 [&](const auto& s) { return chosen_series_.is(s.get()); });
    // A chosen series that has left its axes falls back to all series.
    selected_series_ = at != series.end() ? static_cast<int>(at - series.begin()) : -1;
}

void DataEditor::choose_axes(const std::vector<AxesBase*>& list, int index) {
    const bool fits = index >= 0 && static_cast<std::size_t>(index) < list.size();
    // Any out-of-range index, -1 included, clears the axes choice. The series choice is cleared in
    // every case.
    selected_axes_ = fits ? index : -1;
    chosen_axes_ = fits ? Checked<AxesBase>(list[static_cast<std::size_t>(index)]) : Checked<AxesBase>();
    selected_series_ = -1;
    chosen_series_ = {};
    chosen_series_axes_ = {};
}

void DataEditor::choose_series(AxesBase& axes, int index) {
    const auto& series = axes.series();
    const bool fits = index >= 0 && static_cast<std::size_t>(index) < series.size();
    selected_series_ = fits ? index : -1;
    // Keeps handles to the series and to its axes as well as the index, so follow_choice can find
    // them again after reordering.
    chosen_series_ = fits ? Checked<const Series>(series[static_cast<std::size_t>(index)].get())
                          : Checked<const Series>();
    chosen_series_axes_ = fits ? Checked<AxesBase>(&axes) : Checked<AxesBase>();
}

}  // namespace quorvel::ui
