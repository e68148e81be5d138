// Resetting, fitting, zooming and restoring the view; the grid, border, legend and
// crosshair switches; the fullscreen canvas and the 2D/3D switch.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "anim/easing.hpp"
#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/commands/standard/view_reset.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/animation_controller.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// The length of the Reset View glide, passed as the duration to `animate_axis_limits`.
constexpr float reset_duration = 0.25f;

// The middle of the visible line and scatter data of the axes, per dimension; a dimension
// without finite data keeps the given centre.
void data_centre(const Axes& axes, double& cx, double& cy) {
    // The ranges start out inverted so that the first finite value sets both ends. If no finite
    // value is found, min stays above max and the checks at the end keep the caller's centre.
    double x_min = std::numeric_limits<double>::max();
    double x_max = -x_min;
    double y_min = x_min;
    double y_max = -x_min;
    auto widen = [](const std::vector<double>& values, double& lo, double& hi) {
        for (const double v : values) {
            if (!std::isfinite(v)) continue;
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
    };
    for (const auto& series : axes.series()) {
        // Only visible line and scatter series count. Any other series leaves `xs` null and is
        // skipped.
        if (!series || !series->visible) continue;
        const std::vector<double>* xs = nullptr;
        const std::vector<double>* ys = nullptr;
        if (const auto* line = dynamic_cast<const LineSeries*>(series.get())) {
            xs = &line->x;
            ys = &line->y;
        } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(series.get())) {
            xs = &scatter->x;
            ys = &scatter->y;
        }
        // X and y are widened separately, so a series whose x values are all non-finite can still
        // move the y centre.
        if (xs == nullptr || xs->empty()) continue;
        widen(*xs, x_min, x_max);
        widen(*ys, y_min, y_max);
    }
    // For example, finite x data of 2 and 8 gives `cx` = 5. With no finite x data, `cx` is left as
    // passed in.
    if (x_min <= x_max) cx = (x_min + x_max) / 2.0;
    if (y_min <= y_max) cy = (y_min + y_max) / 2.0;
}

// The 2D end of a mode switch keeps only the x and y limits of the 3D axes.
ModeTransition2DState state_2d(const Axes3D& axes) {
    ModeTransition2DState state;
    state.xlim = axes.x_limits();
    state.ylim = axes.y_limits();
    return state;
}

ModeTransition3DState state_3d(const Axes3D& axes, const Camera& camera) {
    ModeTransition3DState state;
    state.xlim = axes.x_limits();
    state.ylim = axes.y_limits();
    state.zlim = axes.z_limits();
    state.camera = camera;
    // The grid plane value is cast to the unsigned type the transition state stores.
    state.grid_planes = static_cast<std::uint32_t>(axes.grid_planes);
    return state;
}

// The 2D/3D switch acts only on this first 3D axes found in `all_axes`.
Axes3D* first_3d_axes(const Figure& figure) {
    for (const auto& base : figure.all_axes)
        if (auto* axes = dynamic_cast<Axes3D*>(base.get())) return axes;
    return nullptr;
}

// A reset through the window's animations: Reset View glides to the fit, Zoom to Fit fits at
// once; either stops a glide running on the axes.
ResetMotion window_motion(const CommandScope& scope, bool glide) {
    // Both lambdas hold the window's AnimationController by reference, so a motion must not be
    // used after the window UI context is gone.
    AnimationController& animations = scope.ui().anim_controller;
    ResetMotion motion;
    motion.stop = [&animations](Axes& axes) { animations.cancel_for_axes(&axes); };
    // With no glide, `target` also stays empty, and `reset_views` then auto-fits at once.
    if (!glide) return motion;
    motion.target = fitted_limits;
    motion.glide = [&animations](Axes& axes, AxisLimits x, AxisLimits y) {
        animations.animate_axis_limits(axes, x, y, reset_duration, ease::ease_out);
    };
    return motion;
}

// A figure has a plot if either list holds a non-null axes.
bool has_plot(const Figure& figure) {
    for (const auto& axes : figure.axes)
        if (axes) return true;
    for (const auto& axes : figure.all_axes)
        if (axes) return true;
    return false;
}

// Why a view command did nothing: the aimed-at plot is missing (an empty figure, or the
// welcome screen).
CommandResult no_plot(const char* nothing) {
    return CommandResult::failed(std::string(nothing) + ": no plot");
}
CommandResult figure_without_plot(const char* nothing) {
    return CommandResult::failed(std::string(nothing) + ": the figure has no plot");
}

}  // namespace

// The undo record holds each axes' view before the reset and the target where each glide will
// land, not the limits that happen to be on screen when the command returns.
CommandBody view_reset_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        Figure* figure = scope.current_figure();
        if (figure == nullptr) return no_current_figure();
        if (!has_plot(*figure)) return figure_without_plot("Nothing to reset");
        ViewChange change = reset_figure_views(*figure, scope.current_figure_ref(),
                                               window_motion(scope, true));
        push_view_change(scope.undo(), "Reset view", std::move(change.before),
                         std::move(change.after));
        return {};
    };
}

CommandBody view_autofit_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        // Acts on the plot under the input handler. A 3D axes is auto-fitted with no undo record;
        // a 2D one goes through `reset_views` with no target, so it is auto-fitted at once and
        // recorded.
        AxesBase* plot = scope.ui().input_handler.plot_in_hand();
        if (auto* axes_3d = dynamic_cast<Axes3D*>(plot)) {
            axes_3d->auto_fit();
            return {};
        }
        auto* axes = dynamic_cast<Axes*>(plot);
        if (axes == nullptr) return no_plot("Nothing to fit");
        ViewChange change = reset_views({axes}, scope.bindings.registry, window_motion(scope, false));
        push_view_change(scope.undo(), "Auto-fit axes", std::move(change.before),
                         std::move(change.after));
        return {};
    };
}

CommandBody view_toggle_grid_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        const FigureRef figure = scope.current_figure_ref();
        if (figure.get() == nullptr) return no_current_figure();
        if (!has_plot(*figure.get())) return figure_without_plot("No grid to toggle");
        // The 2D and 3D toggles each open their own undo group.
        undoable_toggle_grid_all(&scope.undo(), figure);
        undoable_toggle_3d_grid_all(&scope.undo(), figure);
        return {};
    };
}

CommandBody view_toggle_border_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        const FigureRef figure = scope.current_figure_ref();
        if (figure.get() == nullptr) return no_current_figure();
        if (!has_plot(*figure.get())) return figure_without_plot("No border to toggle");
        undoable_toggle_border_all(&scope.undo(), figure);
        undoable_toggle_3d_border_all(&scope.undo(), figure);
        return {};
    };
}

CommandBody view_toggle_crosshair_command(const CommandScope& scope) {
    // With no data interaction the command silently does nothing, and this body returns no result.
    return [scope] {
        DataInteraction* interaction = scope.ui().data_interaction.get();
        if (interaction == nullptr) return;
        const bool before = interaction->crosshair.enabled;
        interaction->crosshair.enabled = !before;
        // The record receives the state before and after the change, which is applied first.
        push_crosshair_change(scope.undo(), scope.ui(), before, !before);
    };
}

CommandBody view_toggle_legend_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        const FigureRef figure = scope.current_figure_ref();
        if (figure.get() == nullptr) return no_current_figure();
        // Unlike grid and border, the legend toggle does not require the figure to have a plot.
        undoable_toggle_legend(&scope.undo(), figure);
        return {};
    };
}

CommandBody view_fullscreen_command(const CommandScope& scope) {
    return [scope] {
        ImGuiIntegration* imgui = scope.ui().imgui.get();
        if (imgui == nullptr) return;
        LayoutManager& layout = imgui->layout_manager();
        const bool inspector = layout.is_inspector_visible();
        const bool rail = layout.is_nav_rail_expanded();
        // With either panel showing, both go; with both gone, both come back.
        const bool show = !inspector && !rail;
        // For example, with the inspector shown and the rail collapsed, `show` is false, so both
        // end up hidden. Undo then receives {true, false} and restores exactly that mixed state.
        layout.set_inspector_visible(show);
        layout.set_nav_rail_expanded(show);
        push_layout_change(scope.undo(), scope.ui(), "Toggle fullscreen", {inspector, rail},
                           {show, show});
    };
}

CommandBody view_home_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        Figure* figure = scope.current_figure();
        if (figure == nullptr) return no_current_figure();
        if (!has_plot(*figure)) return figure_without_plot("Nothing to restore");
        const FigureRef ref = scope.current_figure_ref();
        // Snapshot of the whole figure before any limits change, so one undo reverts every axes at
        // once.
        const ViewSnapshot before = capture_view(ref);
        // `home_limits` is keyed by the axes pointer. Each entry pairs the x limits (`first`) with
        // the y limits (`second`).
        const auto& home = scope.ui().home_limits;
        for (const auto& axes : figure->axes) {
            if (!axes) continue;
            if (const auto entry = home.find(axes.get()); entry != home.end()) {
                axes->xlim(entry->second.first.min, entry->second.first.max);
                axes->ylim(entry->second.second.min, entry->second.second.max);
            } else {
                // A 2D axes with no saved home view is auto-fitted instead.
                axes->auto_fit();
            }
        }
        for (const auto& base : figure->all_axes)
            if (auto* axes = dynamic_cast<Axes3D*>(base.get())) axes->auto_fit();
        push_view_change(scope.undo(), "Restore original view", before, capture_view(ref));
        return {};
    };
}

CommandBody view_zoom_command(const CommandScope& scope, bool zoom_in) {
    return [scope, zoom_in]() -> CommandResult {
        AxesBase* plot = scope.ui().input_handler.plot_in_hand();
        if (auto* axes_3d = dynamic_cast<Axes3D*>(plot)) {
            // A 3D axes zooms by a factor of 0.75 in or 1.25 out, with no undo record.
            axes_3d->zoom_limits(zoom_in ? 0.75f : 1.25f);
            return {};
        }
        auto* axes = dynamic_cast<Axes*>(plot);
        if (axes == nullptr) return no_plot("Nothing to zoom");
        const AxisLimits x = axes->x_limits();
        const AxisLimits y = axes->y_limits();
        // The centre starts at the middle of the current limits, and `data_centre` replaces it in
        // each dimension that has finite visible data.
        double cx = (x.min + x.max) / 2.0;
        double cy = (y.min + y.max) / 2.0;
        data_centre(*axes, cx, cy);
        // `half` is half of the new span as a fraction of the old one, so the span becomes 0.75
        // (in) or 1.25 (out) times its size. For example, x limits 0..10 with a data centre of 4
        // zoomed in give hx = 3.75 and new limits 0.25..7.75.
        const double half = zoom_in ? 0.375 : 0.625;
        const double hx = (x.max - x.min) * half;
        const double hy = (y.max - y.min) * half;
        const AxisLimits new_x{cx - hx, cx + hx};
        const AxisLimits new_y{cy - hy, cy + hy};
        // The axes found under the cursor is named in the undo record by the figure that holds it
        // in the registry.
        undoable_set_limits(&scope.undo(), figure_holding(scope.bindings.registry, *axes), *axes,
                            new_x, new_y);
        return {};
    };
}

CommandBody view_toggle_3d_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        Figure* figure = scope.current_figure();
        if (figure == nullptr) return no_current_figure();
        Axes3D* axes = first_3d_axes(*figure);
        if (axes == nullptr) return CommandResult::failed("No 3D axes");
        WindowUIContext& ui = scope.ui();
        // A second switch during the first would start from a view that is half way.
        if (ui.mode_transition.is_active())
            return CommandResult::failed("Still switching between 2D and 3D; try again when it ends");
        // An axes without a camera is treated as having a default Camera.
        const Camera current = axes->camera ? *axes->camera : Camera{};
        if (ui.is_3d_mode) {
            // The 3D camera is saved so that the next switch back to 3D starts from this camera.
            ui.saved_3d_camera = current;
            ui.mode_transition.begin_to_2d(state_3d(*axes, current), state_2d(*axes));
            ui.is_3d_mode = false;
            // Orbiting is locked while in 2D and unlocked again on the way back to 3D.
            ui.input_handler.set_orbit_locked(true);
        } else {
            ui.mode_transition.begin_to_3d(state_2d(*axes), state_3d(*axes, ui.saved_3d_camera));
            ui.is_3d_mode = true;
            ui.input_handler.set_orbit_locked(false);
        }
        return {};
    };
}

}  // namespace quorvel
