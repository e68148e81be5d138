/*
 * Builds and tears down a window's WindowUIContext bundle. init_window_ui trims a fresh figure
 * manager to one figure, creates the ImGui context without disturbing the caller's current context
 * or active window, wires every member to the others, connects hooks, registers commands, runs the
 * application hook and hands the bundle to the window. The other methods then add or remove
 * figures, purge references to a leaving figure, and shut the ImGui layer down.
 */
#include "ui/window/window_ui_builder.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "core/logger.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/standard/standard_commands.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/imgui_clipboard.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/tab_bar.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// Deleter stored in each window's WindowUIContextPtr; it frees the bundle init_window_ui releases
// from its unique_ptr.
void destroy_bundle(WindowUIContext* ui) { delete ui; }

// An axes counts when it appears, by address, in either figure.axes or figure.all_axes.
bool holds_axes(const Figure& figure, const AxesBase* axes) {
    for (const auto& a : figure.axes)
        if (a.get() == axes) return true;
    for (const auto& a : figure.all_axes)
        if (a.get() == axes) return true;
    return false;
}

}  // namespace

WindowUIContext* WindowUiBuilder::ui_of(WindowContext& window) { return window.ui_ctx.get(); }

bool WindowUiBuilder::init_window_ui(WindowManager& manager, WindowContext& window,
                                     std::uint64_t figure_id) {
    FigureRegistry* registry = manager.registry();
    // Without a registry no bundle is built and the window gets no interface.
    if (registry == nullptr) return false;
    auto ui = std::make_unique<WindowUIContext>();

    // The figure manager starts with every registered figure; the window keeps its own only.
    ui->fig_manager_owned = std::make_unique<FigureManager>(*registry);
    ui->fig_manager = ui->fig_manager_owned.get();
    // The id list is copied because remove_figure may change ordered_ids during the loop; ids 1,
    // 2, 3 with figure_id 2 leave only 2.
    const std::vector<FigureId> all = ui->fig_manager->ordered_ids;
    for (const FigureId id : all)
        if (id != figure_id) ui->fig_manager->remove_figure(id);
    ui->tab_bar = std::make_unique<TabBar>();
    ui->fig_manager->set_tab_bar(ui->tab_bar.get());
    ui->imgui = make_imgui_integration();

    VulkanBackend* backend = manager.backend();
    // With no OS window or no backend the ImGui layer is not initialized, but the rest of the
    // bundle is still built.
    if (window.glfw_window != nullptr && backend != nullptr) {
        ImGuiContext* previous_context = ImGui::GetCurrentContext();
        WindowContext* previous_window = backend->active_window();
        backend->set_active_window(&window);
        const bool ok = ui->imgui->init(*backend, window.glfw_window, false);
        // The context init made current is captured before the backend's active window and the
        // caller's context are put back.
        ImGuiContext* created = ImGui::GetCurrentContext();
        backend->set_active_window(previous_window);
        if (!ok) {
            QUORVEL_LOG_ERROR("window_manager", "init_window_ui: ImGui init failed for window {}",
                              window.id);
            // On failure the unique_ptr frees the partial bundle and window.ui_ctx is left
            // untouched.
            ImGui::SetCurrentContext(previous_context);
            return false;
        }
        window.imgui_context = created;
        use_program_clipboard(created, window.glfw_window);
        // A null previous context is not restored, so the new context stays current when none was
        // before.
        if (previous_context != nullptr) ImGui::SetCurrentContext(previous_context);
    }

    ImGuiIntegration& imgui = *ui->imgui;
    imgui.set_dock_system(&ui->dock_system);
    imgui.set_tab_bar(ui->tab_bar.get());
    imgui.set_command_palette(&ui->cmd_palette);
    imgui.set_command_registry(&ui->cmd_registry);
    imgui.set_shortcut_manager(&ui->shortcut_mgr);
    imgui.set_undo_manager(&ui->undo_mgr);
    imgui.set_axis_link_manager(&ui->axis_link_mgr);
    imgui.set_input_handler(&ui->input_handler);
    imgui.set_timeline_editor(&ui->timeline_editor);
    imgui.set_curve_editor(&ui->curve_editor);
    imgui.set_knob_manager(&ui->knob_manager);
    imgui.set_box_zoom_overlay(&ui->box_zoom_overlay);
    // The ImGui layer only receives pointers into the bundle and to the manager's series
    // clipboard, so those must outlive it.
    imgui.set_series_clipboard(&manager.series_clipboard());

    ui->tab_drag_controller.set_window_manager(&manager);
    ui->tab_drag_controller.set_dock_system(&ui->dock_system);
    ui->tab_drag_controller.set_home_window_id(window.id);
    imgui.set_tab_drag_controller(&ui->tab_drag_controller);
    imgui.set_window_id(window.id);
    imgui.set_window_manager(&manager);

    // One DataInteraction is shared by the ImGui layer and the input handler.
    ui->data_interaction = std::make_unique<DataInteraction>();
    imgui.set_data_interaction(ui->data_interaction.get());
    InputHandler& input = ui->input_handler;
    input.set_data_interaction(ui->data_interaction.get());
    input.set_animation_controller(&ui->anim_controller);
    input.set_gesture_recognizer(&ui->gesture_recognizer);
    input.set_shortcut_manager(&ui->shortcut_mgr);
    input.set_undo_manager(&ui->undo_mgr);
    input.set_axis_link_manager(&ui->axis_link_mgr);
    input.set_figure_registry(registry);
    ui->box_zoom_overlay.set_input_handler(&input);
    ui->data_interaction->set_axis_link_manager(&ui->axis_link_mgr);

    connect_hooks(manager, window, *ui);

    ui->timeline_editor.set_interpolator(&ui->keyframe_interpolator);
    ui->curve_editor.set_interpolator(&ui->keyframe_interpolator);
    ui->shortcut_mgr.set_command_registry(&ui->cmd_registry);
    // Defaults are registered only after the shortcut manager has its command registry.
    ui->shortcut_mgr.register_defaults();
    ui->cmd_palette.set_registry(&ui->cmd_registry);

    Figure* figure = registry->get(figure_id);
    // An id missing from the registry leaves active_figure null; the bundle is still built and
    // handed over.
    if (figure != nullptr) {
        input.set_figure(figure);
        // Input starts on the figure's first axes and its viewport, only when that entry is
        // non-null.
        if (!figure->axes.empty() && figure->axes.front()) {
            Axes* axes = figure->axes.front().get();
            input.set_active_axes(axes);
            input.set_viewport(axes->viewport.x, axes->viewport.y, axes->viewport.w,
                               axes->viewport.h);
        }
        ui->removals.watch(*figure);
    }
    ui->active_figure = figure;
    ui->active_figure_id = figure_id;
    ui->glfw_window = window.glfw_window;

    register_window_commands(manager, *ui);
    // The application hook sees the finished bundle, after commands, just before ownership passes
    // to the window.
    if (on_window_ui_) on_window_ui_(*ui);
    QUORVEL_LOG_INFO("imgui", "Created ImGui context for window {}", window.id);
    window.ui_ctx = WindowUIContextPtr(ui.release(), WindowUIContextDeleter{&destroy_bundle});
    return true;
}

void WindowUiBuilder::register_window_commands(WindowManager& manager, WindowUIContext& ui) {
    // The current-figure slots are passed by address, so commands follow later switches; the fifth
    // slot is null.
    register_standard_commands(CommandBindings{&ui, manager.registry(), &ui.active_figure,
                                               &ui.active_figure_id, nullptr, &manager});
}

std::uint64_t WindowUiBuilder::add_window_figures(WindowContext& window,
                                                  std::span<const std::uint64_t> figures) {
    WindowUIContext* ui = ui_of(window);
    // With no bundle, no figure manager or an empty list, the window's current active id is
    // returned.
    if (ui == nullptr || ui->fig_manager == nullptr || figures.empty()) return window.active_figure_id;
    FigureManager& fm = *ui->fig_manager;
    // Starts at 1: the first id is only switched to, not added. For figures 4, 7, 9 it adds 7 and
    // 9 with a default FigureState, then switches to 4.
    for (std::size_t i = 1; i < figures.size(); ++i) {
        fm.add_figure(figures[i], FigureState{});
        if (Figure* figure = fm.get_figure(figures[i])) ui->removals.watch(*figure);
    }
    fm.switch_to(figures.front());
    // The caller gets the manager's active id after the switch, not figures.front() itself.
    return fm.active_id;
}

void WindowUiBuilder::remove_window_figure(WindowContext& window, std::uint64_t figure) {
    if (WindowUIContext* ui = ui_of(window); ui != nullptr && ui->fig_manager != nullptr)
        ui->fig_manager->remove_figure(figure);
}

void WindowUiBuilder::clear_figure_caches(WindowContext& window, const Figure& figure) {
    WindowUIContext* ui = ui_of(window);
    if (ui == nullptr) return;
    // Every reference the bundle holds to this figure or its axes is dropped: caches, animations,
    // link groups, home limits, the active figure and the ImGui targets.
    if (ui->data_interaction != nullptr) ui->data_interaction->forget_figure(figure);
    ui->input_handler.clear_figure_cache(&figure);
    // Animations started outside the handler (view commands) stop too.
    ui->anim_controller.cancel_for_figure(figure);
    // Links are per window: a figure that leaves (closed or moved) leaves its groups.
    ui->axis_link_mgr.remove_figure_axes(figure);
    std::erase_if(ui->home_limits, [&](const auto& entry) { return holds_axes(figure, entry.first); });
    if (ui->active_figure == &figure) {
        ui->active_figure = nullptr;
        // Clearing the active figure also marks the cached data extent invalid.
        ui->data_extent_valid = false;
    }
    if (ImGuiIntegration* imgui = ui->imgui.get()) {
        imgui->selection.forget_figure(&figure);
        imgui->inspector.context().forget_figure(&figure);
        imgui->transform_dialog.forget_figure(&figure);
        std::erase_if(imgui->pending_series_removals,
                      [&](const auto& entry) { return holds_axes(figure, entry.axes); });
        if (imgui->current_figure == &figure) imgui->current_figure = nullptr;
        if (holds_axes(figure, imgui->context_axes)) imgui->context_axes = nullptr;
        if (holds_axes(figure, imgui->context_pending_axes)) {
            imgui->context_pending_axes = nullptr;
            imgui->context_pending = false;
        }
    }
}

void WindowUiBuilder::shutdown_window_ui(WindowContext& window) {
    // Only the ImGui layer is shut down; the bundle itself stays owned by window.ui_ctx.
    if (WindowUIContext* ui = ui_of(window); ui != nullptr && ui->imgui != nullptr)
        ui->imgui->shutdown();
}

}  // namespace quorvel
