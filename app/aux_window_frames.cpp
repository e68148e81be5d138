/*
 * Draws one frame of a window that shows no figure of its own: the tab-drag ghost or a panel
 * window. draw_aux_window first lets follow_size remake the swapchain when the window or its
 * interface flags a size change. It then starts an ImGui frame and builds one of two things: the
 * preview of the figure that dragged_figure finds being dragged, or the panel window's interface.
 * Last it records and submits one render pass that draws the ImGui output.
 */
#include "app/aux_window_frames.hpp"

#include <imgui.h>

#include "core/figure_registry.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/panel_window_frame.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// The figure whose tab some window is dragging, null when none is.
Figure* dragged_figure(WindowManager& manager, FigureRegistry& registry) {
    for (WindowContext* window : manager.active_windows()) {
        if (window->is_preview || !window->ui_ctx) continue;
        const TabDragController& drag = window->ui_ctx->tab_drag_controller;
        if (drag.state() == TabDragController::State::Dragging) return registry.get(drag.figure_id());
    }
    return nullptr;
}

// The ghost is resized by the drag itself, so its swapchain follows at once.
void follow_size(VulkanBackend& backend, WindowContext& window, WindowUIContext& ui) {
    if (!window.swapchain_dirty && !window.swapchain_invalidated && !ui.needs_resize) return;
    std::uint32_t width = 0, height = 0;
    // A failed query or a zero side, as of a minimised window, returns with every flag still set,
    // so the remake is tried again on the next frame.
    if (!backend.query_window_framebuffer_size(window, width, height) || width == 0 || height == 0)
        return;
    backend.recreate_swapchain(width, height);
    window.swapchain_dirty = false;
    window.swapchain_invalidated = false;
    ui.needs_resize = false;
    ui.imgui->on_swapchain_recreated(backend);
}

}  // namespace

bool draw_aux_window(VulkanBackend& backend, WindowManager& manager, FigureRegistry& registry,
                     WindowContext& window, bool several_windows) {
    WindowUIContext* ui = window.ui_ctx.get();
    if (ui == nullptr || !ui->imgui || !ui->imgui->is_initialized()) return false;
    ImGuiIntegration& imgui = *ui->imgui;
    follow_size(backend, window, *ui);

    imgui.new_frame();
    Color clear{0.0f, 0.0f, 0.0f, 1.0f};
    if (window.is_preview) {
        imgui.build_preview_ui(window.title, dragged_figure(manager, registry));
        // The ghost is cleared to full transparency; every other window clears to opaque black.
        clear = Color{0.0f, 0.0f, 0.0f, 0.0f};
    } else {
        build_panel_window_ui(manager, window);
    }
    if (!backend.begin_frame()) {
        // The ImGui frame begun above must still be ended when no swapchain image could be had, or
        // the next new_frame would find a frame left open.
        ImGui::EndFrame();
        return false;
    }
    backend.begin_render_pass(clear);
    imgui.render(backend);
    backend.end_render_pass();
    backend.end_frame();
    // When several windows are drawn, the device is waited on before returning, so the next
    // window's frame starts on an idle device.
    if (several_windows) backend.wait_idle();
    return true;
}

}  // namespace quorvel
