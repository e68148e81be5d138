#pragma once

namespace quorvel {

class Backend;
class Figure;
class FigureRegistry;
class FrameProfiler;
class FrameScheduler;
class Renderer;
class WindowManager;
struct FrameState;
struct WindowUIContext;

// The per-window work of a tick: `update` advances the window's timeline, view transition
// and the active figure's frame callback and lays the figure out; `render` draws it into the
// current target and presents it. Keeps no state of its own.
//
// This build serves contexts without an interface layer (the headless context): panes,
// the ImGui frame, series-removal hooks of the interface and swapchain recreation join
// with those parts.
class WindowRuntime {
public:
    WindowRuntime(Backend& backend, Renderer& renderer, FigureRegistry& registry)
        : backend_(backend), renderer_(renderer), registry_(registry) {}

    void update(WindowUIContext& ctx, FrameState& state, FrameScheduler& scheduler,
                bool advance, float frame_time, FrameProfiler* profiler,
                WindowManager* window_manager);
    // True when a frame was drawn and presented.
    bool render(WindowUIContext& ctx, FrameState& state, FrameProfiler* profiler);

private:
    // The figure the window shows: its figure manager's active one (else the frame state's,
    // looked up again), written into the frame state.
    Figure* sync_active_figure(WindowUIContext& ctx, FrameState& state, FrameScheduler& scheduler);

    Backend& backend_;
    Renderer& renderer_;
    FigureRegistry& registry_;
};

}  // namespace quorvel
