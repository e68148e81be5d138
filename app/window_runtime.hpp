#pragma once

#include "app/frame_clock.hpp"
#include "core/figure_registry.hpp"
#include "core/types.hpp"

namespace quorvel {

class Backend;
class DockSystem;
class Figure;
class FigureManager;
class FigureRegistry;
class SplitViewManager;
class FrameProfiler;
class FrameScheduler;
class Renderer;
class WindowManager;
struct FrameState;
struct WindowUIContext;

// The per-window work of a tick: `update` advances the window's timeline, view transition,
// input animations and figure frame callbacks, recreates the swapchain once a resize has
// settled, runs the window's interface (build_ui, or build_empty_ui without a figure), keeps
// tabs and split panes in step with the figure manager and lays the subplots out; `render`
// draws the active figure (or every pane's figure) and the interface into the current
// target and presents it. Keeps no state of its own; a context without an ImGui layer (the
// headless one) skips the interface steps.
class WindowRuntime {
public:
    // A resize is carried out once no new size has arrived for this long.
    static constexpr double resize_settle_s = 0.050;

    WindowRuntime(Backend& backend, Renderer& renderer, FigureRegistry& registry,
                  FrameClock& clock = FrameClock::steady())
        : backend_(backend), renderer_(renderer), registry_(registry), clock_(&clock) {}

    // True when another frame should follow: the figures or panes changed after the
    // interface was built in this frame (what it drew is out of date), or input is left
    // that no frame has shown yet.
    bool update(WindowUIContext& ctx, FrameState& state, FrameScheduler& scheduler,
                bool advance, float frame_time, FrameProfiler* profiler,
                WindowManager* window_manager);
    // True when a frame was drawn and presented.
    bool render(WindowUIContext& ctx, FrameState& state, FrameProfiler* profiler);

private:
    // The figure the window shows: its figure manager's active one (else the frame state's,
    // looked up again), written into the frame state.
    Figure* sync_active_figure(WindowUIContext& ctx, FrameState& state, FrameScheduler& scheduler);
    // Puts the window and the renderer on the removal notices of every figure it holds.
    void watch_removals(WindowUIContext& ctx, Figure* active);
    // Swapchain recreation once the last resize is 50 ms old.
    void apply_settled_resize(WindowUIContext& ctx, Figure* figure);
    // After a present or begin_frame reported the swapchain out of date.
    bool recreate_out_of_date(WindowUIContext& ctx, FrameState& state, const char* what);
    // Interface requests of the frame: view reset, sliding windows, cursor, zoom level, queued
    // series removals.
    void apply_interface_requests(WindowUIContext& ctx, Figure* figure);
    // Both return whether they changed a pane (its figures or the one it shows).
    bool sync_panes(WindowUIContext& ctx, FigureId noted_split_active);
    static bool drop_closed_figures(FigureManager& fm, DockSystem& dock);
    // Widens the figure's text room to what its labels take now (see settle_text_room).
    void fit_text_room(Figure& figure) const;
    // Lays out the shown figures, first widening their text room to their labels when
    // `fit_text`; returns the height the active figure's rows scroll in.
    float lay_out(WindowUIContext& ctx, Figure* figure, bool fit_text);
    // Where the figure of a window without a split is laid out and drawn; needs an interface.
    static Rect single_pane_area(WindowUIContext& ctx);

    Backend& backend_;
    Renderer& renderer_;
    FigureRegistry& registry_;
    FrameClock* clock_;
};

}  // namespace quorvel
