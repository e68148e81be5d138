#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/frame_clock.hpp"
#include "app/frame_scheduler.hpp"
#include "app/frame_profiler.hpp"
#include "app/frame_state.hpp"
#include "app/redraw_tracker.hpp"
#include "app/resource_monitor.hpp"
#include "app/window_runtime.hpp"

namespace quorvel {

class Animator;
class Backend;
class CommandQueue;
class FigureRegistry;
class FrameScheduler;
class Renderer;
class WindowManager;
struct WindowUIContext;

// Runs one frame of the program: the frame clock, queued commands, the decision whether
// to draw, the windows or the headless context, pacing, and when the loop ends. Drawing is
// event driven: a tick draws when something asked for it, when an animation frame is due,
// and always in a headless run.
//
// The OS-window steps (drawing every window, queued detaches and moves, the event wait and
// window closes) run only with a window manager and are wired with it; without one a tick
// never waits for events, so a windowed run without windows must not reach it (App::
// init_runtime turns such a run headless).
class SessionRuntime {
public:
    SessionRuntime(Backend& backend, Renderer& renderer, FigureRegistry& registry,
                   FrameClock& clock = FrameClock::steady());

    // One frame; returns the frame state as it stands at the end.
    FrameState tick(FrameScheduler& scheduler, Animator& animator, CommandQueue& commands,
                    bool headless, WindowUIContext* headless_ctx, WindowManager* window_manager,
                    FrameState& state);

    void queue_detach(PendingDetach request) { pending_detaches_.push_back(std::move(request)); }
    void queue_move(const PendingMove& request) { pending_moves_.push_back(request); }
    const std::vector<PendingDetach>& pending_detaches() const { return pending_detaches_; }
    const std::vector<PendingMove>& pending_moves() const { return pending_moves_; }

    bool running = true;  // false ends the main loop
    RedrawTracker redraw_tracker;

    const std::optional<FrameClock::TimePoint>& render_deadline() const { return deadline_; }
    // True when the last tick drew a frame of the headless context into the off-screen target.
    bool drew_headless_frame() const { return drew_headless_; }
    // True when the last tick drew (and handed to the screen, for a window) a frame of the
    // window or headless context that `ui` belongs to.
    bool drew_frame_of(const WindowUIContext* ui) const;

private:
    // What the window pass saw: whether any shown figure is animated, and the highest frame
    // rate among them.
    struct WindowsPass {
        bool animated = false;
        float animated_fps = 0.0f;
    };
    // Updates and draws every open figure window; the first one's frame state becomes the
    // caller's.
    WindowsPass draw_windows(WindowManager& manager, FrameScheduler& scheduler, bool render,
                             bool advance, float frame_time, FrameState& state);
    // Polls when frames are wanted, else sleeps in the event wait until input, a wake-up or
    // the animation deadline.
    void wait_for_events(WindowManager& manager, FrameScheduler::Mode mode);

    Backend& backend_;
    Renderer& renderer_;
    FigureRegistry& registry_;
    WindowRuntime window_runtime_;
    std::vector<PendingDetach> pending_detaches_;
    std::vector<PendingMove> pending_moves_;
    std::optional<FrameClock::TimePoint> deadline_;
    float accumulated_frame_time_ = 0.0f;
    ResourceMonitor resource_monitor_;
    FrameProfiler profiler_;
    FrameClock* clock_;
    bool drew_headless_ = false;
    std::vector<const WindowUIContext*> drawn_;  // contexts the last tick drew
};

}  // namespace quorvel
