// ImGuiIntegration::draw_axes_context_menu: the right-click menu of an axes (linking,
// link groups, and the series clipboard for the line under the pointer or the selection).
#include <algorithm>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "data/series_clipboard.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/imgui_keys.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {
namespace {

const ImVec4 danger_text(0.9f, 0.35f, 0.35f, 1.0f);

const char* link_axis_text(LinkAxis axis) {
    return axis == LinkAxis::X ? "X" : axis == LinkAxis::Y ? "Y" : "XY";
}

// Subplot number of an axes: its place in the 2D list, or in the 3D list for 3D axes;
// 0 when the figure does not hold it.
int subplot_number(const Figure& figure, const AxesBase* axes) {
    for (std::size_t i = 0; i < figure.axes.size(); ++i)
        if (figure.axes[i].get() == axes) return static_cast<int>(i) + 1;
    for (std::size_t i = 0; i < figure.all_axes.size(); ++i)
        if (figure.all_axes[i].get() == axes) return static_cast<int>(i) + 1;
    return 0;
}

bool holds_axes(const Figure& figure, const AxesBase* axes) {
    return axes != nullptr && subplot_number(figure, axes) > 0;
}

bool entry(const std::string& label, float width = 200.0f) {
    return ImGui::Selectable(label.c_str(), false, 0, ImVec2(width, 24.0f));
}

void separator(const ui::ThemeColors& colors) {
    ImGui::Dummy(ImVec2(0, 2));
    ImGui::PushStyleColor(ImGuiCol_Separator, ui::to_vec4(colors.border_subtle, 0.3f));
    ImGui::Separator();
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0, 2));
}

std::string counted(const char* verb, std::size_t n) {
    return n == 1 ? std::string("  ") + verb + " Series"
                  : std::string("  ") + verb + " " + std::to_string(n) + " Series";
}

}  // namespace

void ImGuiIntegration::draw_axes_context_menu(Figure& /*active*/) {
    if (input_handler == nullptr || axis_link_manager == nullptr) return;
    const ImGuiIO& io = ImGui::GetIO();
    const float mx = io.MousePos.x, my = io.MousePos.y;

    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && !io.WantCaptureMouse) {
        // In a split window the handler aims at the pane under the pointer, so the axes it
        // finds may belong to another pane's figure than the active one: keep the figure it
        // searched, which the menu then acts on.
        context_pending_axes = input_handler->hit_test_all_axes(mx, my);
        context_pending_figure = context_pending_axes != nullptr ? input_handler->figure() : nullptr;
        context_pending = context_pending_axes != nullptr;
        context_press_x = mx;
        context_press_y = my;
    }
    if (context_pending) {
        const float dx = mx - context_press_x, dy = my - context_press_y;
        if (ImGui::IsMouseDown(ImGuiMouseButton_Right) && dx * dx + dy * dy > 16.0f) {
            // A right drag is a zoom gesture, not a menu.
            context_pending = false;
            context_pending_axes = nullptr;
            context_pending_figure = nullptr;
        } else if (ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
            Figure* owner = context_pending_figure.get();
            if (!io.WantCaptureMouse && owner != nullptr &&
                holds_axes(*owner, context_pending_axes)) {
                context_axes = context_pending_axes;
                context_figure = owner;
                pick_series_under_menu(*owner);
                ImGui::OpenPopup("##axes_context_menu");
            }
            context_pending = false;
            context_pending_axes = nullptr;
            context_pending_figure = nullptr;
        }
    }

    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.5f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ui::to_vec4(colors.bg_elevated, 0.97f));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::to_vec4(colors.border_subtle, 0.4f));
    if (ImGui::BeginPopup("##axes_context_menu")) {
        Figure* owner = context_figure.get();
        if (owner != nullptr && holds_axes(*owner, context_axes))
            draw_axes_context_entries(*owner);
        else
            ImGui::CloseCurrentPopup();  // its plot left while it was open: nothing to act on
        // Keyboard navigation is off, so ImGui itself would not close the menu on Escape, and
        // the next right-click would only close it.
        if (ui::key_pressed(ImGuiKey_Escape, false)) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(4);
}

void ImGuiIntegration::pick_series_under_menu(Figure& figure) {
    context_series.reset();
    context_series_axes.reset();
    if (data_interaction == nullptr) return;
    // Searched where the press landed, in the clicked plot's own figure: the hover of the
    // last frame belongs to the active figure, which may be another pane's.
    CursorReadout press;
    press.valid = true;
    press.screen_x = context_press_x;
    press.screen_y = context_press_y;
    const NearestPointResult near = data_interaction->find_nearest(press, figure);
    if (!near.found || near.series == nullptr || near.distance > 40.0f) return;
    auto pick = [&](auto& list, bool two_d) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            AxesBase* axes = list[i].get();
            if (axes == nullptr) continue;
            const auto& series = axes->series();
            for (std::size_t j = 0; j < series.size(); ++j) {
                if (series[j].get() != near.series) continue;
                if (tool_mode() != ToolMode::Select) {
                    // The menu acts on this line, whatever the selection holds.
                    context_series = series[j].get();
                    context_series_axes = axes;
                    return true;
                }
                select_series_no_toggle(&figure, two_d ? static_cast<Axes*>(axes) : nullptr,
                                        static_cast<int>(i), series[j].get(), static_cast<int>(j));
                if (selection.kind == ui::SelectionKind::Series) selection.axes_base = axes;
                return true;
            }
        }
        return false;
    };
    if (!pick(figure.axes, true)) pick(figure.all_axes, false);
}

// The series the menu's entries act on: the line the press was on (with any tool but Select)
// while it is still in its plot of this figure, else the selected series of this figure (a
// selection made in another pane is not what a menu opened here copies or deletes).
std::vector<ui::SelectedSeries> ImGuiIntegration::context_menu_series(const Figure& figure) const {
    std::vector<ui::SelectedSeries> entries;
    Series* line = context_series.get();
    AxesBase* owner = context_series_axes.get();
    if (line != nullptr && owner != nullptr && holds_axes(figure, owner)) {
        for (const auto& series : owner->series()) {
            if (series.get() != line) continue;
            entries.push_back({line, owner, dynamic_cast<Axes*>(owner)});
            return entries;
        }
    }
    if (selection.kind == ui::SelectionKind::Series)
        for (const ui::SelectedSeries& e : selection.selected_series)
            if (e.series != nullptr && holds_axes(figure, e.axes_base != nullptr ? e.axes_base : e.axes))
                entries.push_back(e);
    return entries;
}

void ImGuiIntegration::draw_axes_context_entries(Figure& figure) {
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    auto* a2 = dynamic_cast<Axes*>(context_axes.get());
    auto* a3 = dynamic_cast<Axes3D*>(context_axes.get());
    const int n = subplot_number(figure, context_axes);
    const bool several = figure.axes.size() + figure.all_axes.size() >= 2;

    std::string title = n > 0 ? "Subplot " + std::to_string(n) : std::string("Axes");
    if (a3 != nullptr) title += " (3D)";
    if (font_label != nullptr) ImGui::PushFont(font_label);
    ImGui::TextColored(ui::to_vec4(colors.text_secondary, 0.7f), "%s", title.c_str());
    if (font_label != nullptr) ImGui::PopFont();
    separator(colors);

    ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ui::to_vec4(colors.accent_subtle, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.0f, 0.5f));

    const ui::IconFont& icons = ui::IconFont::instance();
    const std::string link = icons.get_icon_string(ui::Icon::Link);
    const std::string unlink = icons.get_icon_string(ui::Icon::LinkSlash);
    auto link_2d = [&](LinkAxis axis, const char* what) {
        for (const auto& other : figure.axes)
            if (other && other.get() != a2) axis_link_manager->link(a2, other.get(), axis);
        QUORVEL_LOG_INFO("axes_link", "Linked {} of subplot {}", what, n);
    };
    if (a2 != nullptr && several) {
        if (entry(link + "  Link X-Axis")) link_2d(LinkAxis::X, "X-axis");
        if (entry(link + "  Link Y-Axis")) link_2d(LinkAxis::Y, "Y-axis");
        if (entry(link + "  Link Both Axes")) link_2d(LinkAxis::XY, "both axes");
    }
    if (a3 != nullptr && several && entry(link + "  Link 3D Axes (XYZ)", 220.0f)) {
        for (const auto& other : figure.all_axes)
            if (auto* o = dynamic_cast<Axes3D*>(other.get()); o != nullptr && o != a3)
                axis_link_manager->link_3d(a3, o, LinkAxis::XYZ);
        QUORVEL_LOG_INFO("axes_link", "Linked 3D axes of subplot {}", n);
    }
    if (several) separator(colors);

    const bool linked = a2 != nullptr && axis_link_manager->is_linked(a2);
    if (linked) {
        for (const std::uint32_t id : axis_link_manager->groups_for(a2)) {
            const LinkGroup* group = axis_link_manager->group(id);
            if (group == nullptr) continue;
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const auto& c = group->color;
            ImGui::GetWindowDrawList()->AddCircleFilled(
                ImVec2(at.x + 8, at.y + 10), 5.0f, ui::pack(ui::Color{c[0], c[1], c[2], 1.0f}));
            ImGui::Dummy(ImVec2(20, 0));
            ImGui::SameLine();
            ImGui::TextColored(ui::to_vec4(colors.text_secondary, 0.8f), "%s (%s, %zu axes)",
                               group->name.c_str(), link_axis_text(group->axis),
                               group->members.size());
        }
        separator(colors);
        ImGui::PushStyleColor(ImGuiCol_Text, danger_text);
        const bool chosen = entry(unlink + "  Unlink This Subplot");
        ImGui::PopStyleColor();
        if (chosen) {
            axis_link_manager->unlink(a2);
            if (a3 != nullptr) axis_link_manager->remove_from_all_3d(a3);
            QUORVEL_LOG_INFO("axes_link", "Unlinked subplot {}", n);
        }
    }
    if (several) {
        ImGui::PushStyleColor(ImGuiCol_Text, danger_text);
        const bool chosen = entry(unlink + "  Unlink All");
        ImGui::PopStyleColor();
        if (chosen) {
            // This figure's links only: another pane's figure keeps its own.
            axis_link_manager->remove_figure_axes(figure);
            axis_link_manager->clear_shared_cursor();
            QUORVEL_LOG_INFO("axes_link", "Unlinked all axes");
        }
    }

    bool offered = several || linked;
    if (series_clipboard != nullptr) {
        const std::vector<ui::SelectedSeries> entries = context_menu_series(figure);
        const bool on_line = !entries.empty() && context_series.is(entries.front().series);
        const std::size_t c = entries.size();
        if (c >= 1 || series_clipboard->has_data()) {
            if (offered) separator(colors);  // the title's own separator stands above it
            offered = true;
        }
        if (c >= 1) {
            std::vector<const Series*> chosen;
            for (const ui::SelectedSeries& e : entries) chosen.push_back(e.series);
            const std::string copy = icons.get_icon_string(ui::Icon::Copy);
            const std::string cut = icons.get_icon_string(ui::Icon::Scissors);
            const std::string trash = icons.get_icon_string(ui::Icon::Trash);
            if (entry(copy + counted("Copy", c), 220.0f)) {
                if (c == 1)
                    series_clipboard->copy(*entries.front().series);
                else
                    series_clipboard->copy_multi(chosen);
            }
            bool cut_out = false;
            if (entry(cut + counted("Cut", c), 220.0f)) {
                if (c == 1)
                    series_clipboard->cut(*entries.front().series);
                else
                    series_clipboard->cut_multi(chosen);
                cut_out = true;
            }
            ImGui::PushStyleColor(ImGuiCol_Text, danger_text);
            const bool deleted = entry(trash + counted("Delete", c), 220.0f);
            ImGui::PopStyleColor();
            if (cut_out || deleted) {
                if (!on_line) selection.clear();  // a removed line leaves the selection itself
                // A cut lives on in the clipboard; a delete is a step that undo gives back.
                std::vector<DeletedSeries> leaving;
                for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                    AxesBase* owner = it->axes_base != nullptr ? it->axes_base : it->axes;
                    if (owner != nullptr) leaving.push_back(DeletedSeries::of(&figure, *owner, *it->series));
                }
                delete_series(deleted ? undo_manager : nullptr, this, std::move(leaving));
            }
        }
        if (series_clipboard->has_data()) {
            const std::size_t count = series_clipboard->count();
            const std::string label = std::string(icons.get_icon_string(ui::Icon::Clone)) +
                                      (count < 2 ? std::string("  Paste Series")
                                                 : "  Paste " + std::to_string(count) + " Series");
            if (entry(label, 220.0f)) series_clipboard->paste_all(*context_axes);
        }
    }
    if (!offered) {
        // A menu of its title alone would look broken: it says what a right-click offers.
        ImGui::TextColored(ui::to_vec4(colors.text_secondary, 0.7f), "%s",
                           series_clipboard != nullptr
                               ? "Right-click a line to copy, cut or delete it"
                               : "Nothing to do on this plot");
    }
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
}

}  // namespace quorvel
