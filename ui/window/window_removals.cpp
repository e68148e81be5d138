/*
 * Strips a series or an axes from one window's bundle: keyframe bindings, data interaction, ImGui
 * selection, inspector and queued series removals, and for an axes also animations, input state,
 * axis link groups, home limits and the context menu targets. Every match is by address, and a
 * null pointer does nothing.
 */
#include "ui/window/window_removals.hpp"

#include <algorithm>

#include "core/axes.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {

void forget_series_in(WindowUIContext& ui, const Series* series) {
    if (series == nullptr) return;
    ui.keyframe_interpolator.unbind_owner(series);
    if (ui.data_interaction != nullptr) ui.data_interaction->forget_series(series);
    if (ImGuiIntegration* imgui = ui.imgui.get()) {
        imgui->selection.forget_series(series);
        imgui->inspector.context().forget_series(series);
        // Queued removals are matched through the series pointer each entry holds.
        std::erase_if(imgui->pending_series_removals,
                      [&](const auto& entry) { return entry.series.get() == series; });
    }
}

void forget_axes_in(WindowUIContext& ui, const AxesBase* axes) {
    if (axes == nullptr) return;
    // Every step compares the address only: the axes may already be freed.
    ui.keyframe_interpolator.unbind_owner(axes);
    ui.anim_controller.cancel_for_axes(axes);
    ui.input_handler.forget_axes(axes);
    ui.axis_link_mgr.remove_axes(axes);
    std::erase_if(ui.home_limits, [&](const auto& entry) {
        // Both sides are cast to void pointers so the key is matched purely as an address.
        return static_cast<const void*>(entry.first) == static_cast<const void*>(axes);
    });
    if (ui.data_interaction != nullptr) ui.data_interaction->forget_axes(axes);
    if (ImGuiIntegration* imgui = ui.imgui.get()) {
        imgui->selection.forget_axes(axes);
        imgui->inspector.context().forget_axes(axes);
        std::erase_if(imgui->pending_series_removals, [&](const auto& entry) {
            // Entries whose axes pointer is empty are dropped as well, not only those on this
            // axes.
            return static_cast<const void*>(entry.axes.get()) == axes || !entry.axes;
        });
        if (imgui->context_axes.get() == axes) imgui->context_axes.reset();
        // The pending flag is cleared together with its target, so it is never left set with a
        // reset axes.
        if (imgui->context_pending_axes.get() == axes) {
            imgui->context_pending_axes.reset();
            imgui->context_pending = false;
        }
    }
}

}  // namespace quorvel
