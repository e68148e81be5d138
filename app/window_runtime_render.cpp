// WindowRuntime::render: the window's figures and interface into its swapchain, with the
// out-of-date swapchain recreated and the frame tried again once.
#include <vector>

#include "app/frame_state.hpp"
#include "app/window_runtime.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "render/backend.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_ui_context.hpp"

#include <imgui.h>

namespace quorvel {

// Returns true only when the active Vulkan window is flagged invalidated and a nonzero size is
// found. Any other back end, no window, or a minimised window leaves the flag set and returns
// false.
bool WindowRuntime::recreate_out_of_date(WindowUIContext& ctx, FrameState& state, const char* what) {
    auto* vulkan = dynamic_cast<VulkanBackend*>(&backend_);
    WindowContext* window = vulkan != nullptr ? vulkan->active_window() : nullptr;
    if (window == nullptr || !window->swapchain_invalidated) return false;
    std::uint32_t width = 0, height = 0;
    // The framebuffer query is used first; if it fails or reports a zero side, the size recorded
    // by the last resize event is used instead.
    if (!vulkan->query_window_framebuffer_size(*window, width, height) || width == 0 || height == 0) {
        width = window->pending_width;
        height = window->pending_height;
    }
    if (width == 0 || height == 0) return false;  // minimised: nothing to draw into
    QUORVEL_LOG_DEBUG("resize", "{}: {}x{}", what, width, height);
    window->swapchain_invalidated = false;
    backend_.recreate_swapchain(width, height);
    window->swapchain_dirty = false;
    // The active figure takes the size the new swapchain reports, not the size that was asked for.
    if (state.active_figure != nullptr) {
        state.active_figure->width = backend_.swapchain_width();
        state.active_figure->height = backend_.swapchain_height();
    }
    // Any pending settled resize is dropped, since the swapchain was just rebuilt for the window's
    // current size.
    ctx.needs_resize = false;
    if (ctx.imgui != nullptr) ctx.imgui->on_swapchain_recreated(*vulkan);
    return true;
}

bool WindowRuntime::render(WindowUIContext& ctx, FrameState& state, FrameProfiler* profiler) {
    ImGuiIntegration* imgui = ctx.imgui.get();
    // If begin_frame fails, an ImGui frame already begun is ended first. The frame is retried only
    // once, and only after a successful recreation.
    if (!backend_.begin_frame(profiler)) {
        if (state.imgui_frame_started) {
            ImGui::EndFrame();
            state.imgui_frame_started = false;
        }
        if (!recreate_out_of_date(ctx, state, "OUT_OF_DATE, recreating")) return false;
        if (!backend_.begin_frame(profiler)) return false;
    }
    renderer_.flush_pending_deletions();
    renderer_.begin_render_pass();

    // The renderer's selection is refreshed every frame; without an ImGui layer, or with nothing
    // picked, it is cleared so no highlight lingers.
    if (imgui != nullptr && !imgui->selection.selected_series.empty()) {
        std::vector<const Series*> selected;
        for (const auto& entry : imgui->selection.selected_series) selected.push_back(entry.series);
        renderer_.set_selected_series(selected);
    } else {
        renderer_.clear_selected_series();
    }

    const std::uint32_t width = backend_.swapchain_width();
    const std::uint32_t height = backend_.swapchain_height();
    // A headless context always draws plot content; with an interface, the canvas or plot-content
    // toggle must be on.
    const bool draw_plot = imgui == nullptr || imgui->show_canvas || imgui->show_plot_content;
    // Each figure's plots and text stay inside the pane that shows it.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    if (draw_plot && state.active_figure != nullptr) {
        // In a split, each pane's figure gets the full swapchain size but is drawn and clipped to
        // its pane bounds. A pane whose figure id is no longer registered is skipped.
        if (ctx.dock_system.split_view.is_split()) {
            for (const PaneInfo& pane : ctx.dock_system.get_pane_infos()) {
                Figure* figure = registry_.get(pane.figure_id);
                if (figure == nullptr) continue;
                figure->width = width;
                figure->height = height;
                renderer_.render_figure_content(*figure, pane.bounds);
                renderer_.render_text(w, h, pane.bounds);
            }
        } else {
            // Without an interface the figure fills the whole target; for example, a 1280x720
            // swapchain gives Rect{0, 0, 1280, 720}.
            const Rect area = ctx.imgui != nullptr ? single_pane_area(ctx) : Rect{0.0f, 0.0f, w, h};
            state.active_figure->width = width;
            state.active_figure->height = height;
            renderer_.render_figure_content(*state.active_figure, area);
            renderer_.render_text(w, h, area);
        }
    }
    // A final text pass without a pane rectangle follows the per-pane ones.
    if (draw_plot) renderer_.render_text(w, h);
    // ImGui draw data is recorded only for a frame that was begun, and only on a Vulkan back end;
    // the started flag is cleared either way.
    if (state.imgui_frame_started && imgui != nullptr) {
        if (auto* vulkan = dynamic_cast<VulkanBackend*>(&backend_)) imgui->render(*vulkan);
        state.imgui_frame_started = false;
    }
    renderer_.end_render_pass();
    backend_.end_frame(profiler);
    // An out-of-date present rebuilds the swapchain for the next frame, yet this frame still
    // counts as drawn.
    recreate_out_of_date(ctx, state, "Post-present OUT_OF_DATE, recreating");
    return true;
}

}  // namespace quorvel
