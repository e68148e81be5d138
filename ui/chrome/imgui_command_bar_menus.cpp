// The rows of the command bar's dropdowns and what they do.
#include "ui/chrome/command_bar_menus.hpp"

#include <utility>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "data/knob_manager.hpp"
#include "data/transform_registry.hpp"
#include "ui/commands/command_registry.hpp"
#include "data/point_edit_choice.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/axis_link_manager.hpp"

namespace quorvel::command_bar {
namespace {

using Item = ImGuiIntegration::MenuItem;

// Value-initialised item with no label and no action, pushed between groups of rows as their
// divider.
Item separator() { return {}; }

// A row that runs a command; greyed when the window's registry does not hold it.
Item command_row(ImGuiIntegration& ui, std::string label, const std::string& id) {
    CommandRegistry* registry = ui.command_registry;
    // A missing registry and an unknown id both give a row with a null action, which is what greys
    // it; the id is checked when the menu is built, not when the row is clicked.
    if (registry == nullptr || registry->find(id) == nullptr) return {std::move(label), nullptr};
    // The lambda holds its own copy of the registry pointer and the id, so the row still works
    // after this function returns, as long as the registry outlives the menu.
    return {std::move(label), [registry, id] { registry->execute(id); }};
}

// Every 2D and 3D axes of the figure that exists.
std::size_t axes_count(const Figure& figure) {
    // Sums the non-null entries of both lists; a figure with one entry in `axes` and one in
    // `all_axes` counts as 2.
    std::size_t count = 0;
    for (const auto& axes : figure.axes) count += axes != nullptr;
    for (const auto& axes : figure.all_axes) count += axes != nullptr;
    return count;
}


}  // namespace

// Every row but Exit goes through command_row, so each row's availability follows the registry as
// it stands when this menu is built.
Menu file_menu(ImGuiIntegration& ui) {
    Menu menu;
    menu.push_back(command_row(ui, "New Figure", "figure.new"));
    menu.push_back(separator());
    menu.push_back(command_row(ui, "Export PNG", "file.export_png"));
    menu.push_back(command_row(ui, "Export SVG", "file.export_svg"));
    menu.push_back(command_row(ui, "Save Workspace", "file.save_workspace"));
    menu.push_back(command_row(ui, "Load Workspace", "file.load_workspace"));
    menu.push_back(separator());
    menu.push_back(command_row(ui, "Save Figure...", "file.save_figure"));
    menu.push_back(command_row(ui, "Load Figure...", "file.load_figure"));
    menu.push_back(separator());
    // Exit ends the run through the application's quit path.
    if (ui.quit_callback)
        menu.push_back({"Exit", [quit = ui.quit_callback] { quit(); }});
    else
        menu.push_back({"Exit", nullptr});
    // With no quit callback set, Exit is still listed but has a null action.
    return menu;
}

Menu data_menu(ImGuiIntegration& ui) {
    // The action holds `ui` by reference, so the integration must outlive the menu.
    return {{"Load from CSV...", [&ui] { ui.request_csv_file(); }}};
}

Menu view_menu(ImGuiIntegration& ui) {
    Menu menu;
    CommandRegistry* registry = ui.command_registry;
    // The registered command wins when it exists; otherwise the row toggles the layout itself and
    // copies the new visibility into `ui.inspector_open` so the two flags stay in step.
    if (registry != nullptr && registry->find("panel.toggle_inspector") != nullptr) {
        menu.push_back(command_row(ui, "Toggle Inspector", "panel.toggle_inspector"));
    } else {
        menu.push_back({"Toggle Inspector", [&ui] {
                            LayoutManager& layout = ui.layout_manager();
                            layout.set_inspector_visible(!layout.is_inspector_visible());
                            ui.inspector_open = layout.is_inspector_visible();
                        }});
    }
    // Only flips the flag; draw_nav_rail returns at once while it is false.
    menu.push_back({"Toggle Navigation Rail", [&ui] { ui.show_nav_rail = !ui.show_nav_rail; }});
    menu.push_back(command_row(ui, "Toggle 2D/3D View", "view.toggle_3d"));
    menu.push_back(command_row(ui, "Zoom to Fit", "view.autofit"));
    menu.push_back(command_row(ui, "Reset View", "view.reset"));
    menu.push_back(command_row(ui, "Toggle Grid", "view.toggle_grid"));
    menu.push_back(command_row(ui, "Toggle Legend", "view.toggle_legend"));
    menu.push_back({"Remove All Data Tips", [&ui] {
                        // Clearing is skipped when no data interaction is attached.
                        if (ui.data_interaction != nullptr) ui.data_interaction->clear_markers();
                    }});
    menu.push_back(separator());
    menu.push_back(command_row(ui, "Toggle Timeline", "panel.toggle_timeline"));
    menu.push_back(command_row(ui, "Toggle Curve Editor", "panel.toggle_curve_editor"));
    menu.push_back({"Toggle Parameters", [&ui] {
                        // Does nothing when there is no knob manager or it holds no knobs, so an
                        // empty parameter panel is never shown.
                        if (ui.knob_manager != nullptr && !ui.knob_manager->empty())
                            ui.knob_manager->panel_visible_ = !ui.knob_manager->panel_visible_;
                    }});
    menu.push_back({"Toggle Data Editor", [&ui] {
                        LayoutManager& layout = ui.layout_manager();
                        // Inspector section 3 is the same one the rail's Data button opens; a
                        // click closes it only when section 3 is both chosen and open, and
                        // otherwise switches to it and opens it, even if another section was
                        // showing.
                        if (ui.inspector_section == 3 && ui.inspector_open) {
                            ui.inspector_open = false;
                            layout.set_inspector_visible(false);
                        } else {
                            ui.inspector_section = 3;
                            ui.inspector_open = true;
                            layout.set_inspector_visible(true);
                        }
                    }});
    return menu;
}

// Each row hands its axis to link_all_axes; Link All passes XYZ, which that function narrows to XY
// for the 2D group.
Menu axes_menu(ImGuiIntegration& ui) {
    return {
        {"Link X Axes", [&ui] { link_all_axes(ui, LinkAxis::X); }},
        {"Link Y Axes", [&ui] { link_all_axes(ui, LinkAxis::Y); }},
        {"Link Z Axes", [&ui] { link_all_axes(ui, LinkAxis::Z); }},
        {"Link All Axes", [&ui] { link_all_axes(ui, LinkAxis::XYZ); }},
        separator(),
        {"Unlink All", [&ui] { unlink_all_axes(ui); }},
    };
}

Menu transforms_menu(ImGuiIntegration& ui) {
    Menu menu;
    // One row per transform name known when the menu is built; each lambda keeps its own copy of
    // the name.
    for (const std::string& name : TransformRegistry::instance().available_transforms()) {
        menu.push_back({name, [&ui, name] {
                            // The figure is checked again on click, since it may have changed or
                            // gone since the menu was built.
                            if (ui.current_figure == nullptr) return;
                            const EditApplied applied = apply_registry_transform(
                                *ui.current_figure, name, ui.undo_manager,
                                [&ui] { return ui.reachable_figures(); });
                            // The refusal text from apply_registry_transform is shown to the user
                            // as a status note.
                            if (!applied) ui.show_status_note(name + " not applied: " + applied.refusal, true);
                        }});
    }
    menu.push_back(separator());
    // Greyed when no figure is current at build time; the dialog's fonts are set right before each
    // open.
    if (ui.current_figure != nullptr) {
        menu.push_back({"Custom Formula...", [&ui] {
                            ui.transform_dialog.set_fonts(ui.font_body, ui.font_label, ui.font_title);
                            ui.transform_dialog.open(ui.current_figure);
                        }});
    } else {
        menu.push_back({"Custom Formula...", nullptr});
    }
    return menu;
}

Menu tools_menu(ImGuiIntegration& ui) {
    Menu menu;
    // Runs the same command as Export PNG in the File menu.
    menu.push_back(command_row(ui, "Screenshot (PNG)", "file.export_png"));
    menu.push_back(command_row(ui, "Undo", "edit.undo"));
    menu.push_back(command_row(ui, "Redo", "edit.redo"));
    menu.push_back(separator());
    menu.push_back({"Theme Settings", [&ui] { ui.show_theme_settings = !ui.show_theme_settings; }});
    menu.push_back(command_row(ui, "Command Palette", "app.command_palette"));
    menu.push_back(separator());
    // A fixed row with a null action, so it is always greyed.
    menu.push_back({" ROS2 Adapter (not available)", nullptr});
    return menu;
}

void link_all_axes(ImGuiIntegration& ui, LinkAxis axis) {
    AxisLinkManager* links = ui.axis_link_manager;
    Figure* figure = ui.current_figure;
    // Returns early when there is no link manager or figure, or when axes_count finds fewer than
    // two axes across both lists.
    if (links == nullptr || figure == nullptr || axes_count(*figure) <= 1) return;

    if (axis != LinkAxis::Z) {
        std::vector<Axes*> flat;
        for (const auto& axes : figure->axes)
            if (axes) flat.push_back(axes.get());
        // The size test counts null entries as well; when it passes, every non-null 2D axes goes
        // into one new group.
        if (figure->axes.size() >= 2) {
            const char* name = axis == LinkAxis::X ? "X Link" : axis == LinkAxis::Y ? "Y Link" : "XY Link";
            const LinkAxis group_axis = axis == LinkAxis::XYZ ? LinkAxis::XY : axis;
            const std::uint32_t group = links->create_group(name, group_axis);
            for (Axes* axes : flat) links->add_to_group(group, axes);
        }
    }
    std::vector<Axes3D*> cubes;
    for (const auto& axes : figure->all_axes)
        if (auto* cube = dynamic_cast<Axes3D*>(axes.get())) cubes.push_back(cube);
    if (cubes.size() >= 2) {
        const LinkAxis cube_axis = axis == LinkAxis::Z ? LinkAxis::Z : LinkAxis::XYZ;
        // Links form a star around the first cube: with three cubes, 0–1 and 0–2 are linked. Only
        // Z stays Z; X, Y and XYZ all link 3D axes on every axis.
        for (std::size_t i = 1; i < cubes.size(); ++i) links->link_3d(cubes[0], cubes[i], cube_axis);
    }
    switch (axis) {
        case LinkAxis::X: QUORVEL_LOG_INFO("axes_link", "Linked all axes on X"); break;
        case LinkAxis::Y: QUORVEL_LOG_INFO("axes_link", "Linked all axes on Y"); break;
        case LinkAxis::Z: QUORVEL_LOG_INFO("axes_link", "Linked all 3D axes on Z"); break;
        default: QUORVEL_LOG_INFO("axes_link", "Linked all axes on X+Y+Z"); break;
    }
}

void unlink_all_axes(ImGuiIntegration& ui) {
    AxisLinkManager* links = ui.axis_link_manager;
    if (links == nullptr) return;
    std::vector<std::uint32_t> ids;
    // The ids are gathered first so that removing groups does not change the container while it is
    // being walked.
    for (const auto& [id, group] : links->groups()) ids.push_back(id);
    for (std::uint32_t id : ids) links->remove_group(id);
    if (ui.current_figure != nullptr) {
        // 3D links are dropped only for the current figure's cubes; with no current figure only
        // groups and the shared cursor are cleared.
        for (const auto& axes : ui.current_figure->all_axes)
            if (auto* cube = dynamic_cast<Axes3D*>(axes.get())) links->remove_from_all_3d(cube);
    }
    links->clear_shared_cursor();
    QUORVEL_LOG_INFO("axes_link", "Unlinked all axes");
}

EditApplied apply_registry_transform(Figure& figure, const std::string& name, UndoManager* undo,
                                     ReachableFigures reach) {
    // An unknown name yields a zero result whose refusal text quotes the name back.
    const std::optional<PointEdit> edit = transform_choice(name);
    if (!edit) return {0, "no transform is called \"" + name + "\""};
    std::vector<Series*> targets;
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        for (const auto& series : axes->series()) {
            // Only visible series on non-null 2D axes are edited; series on 3D axes in `all_axes`
            // are left alone.
            if (series && series->visible) targets.push_back(series.get());
        }
    }
    std::vector<Axes*> fitted;
    // Every non-null 2D axes is passed on for fitting, including axes that have no visible series.
    for (const auto& axes : figure.axes)
        if (axes) fitted.push_back(axes.get());
    // This test comes after both lists are built; a figure with no visible series is refused
    // without touching undo.
    if (targets.empty()) return {0, "the figure shows no series"};
    // Kept with each series, so that a view refilling its points applies it again.
    const EditApplied applied = apply_point_edit_and_fit(
        targets, *edit, reach ? std::move(reach) : figure_alone(figure), undo, fitted);
    if (applied) {
        QUORVEL_LOG_INFO("transform", "Applied transform: {}", name);
    } else {
        QUORVEL_LOG_WARN("transform", "Transform {} not applied: {}", name, applied.refusal);
    }
    return applied;
}

}  // namespace quorvel::command_bar
