#pragma once

#include <functional>
#include <vector>

#include "app/frame_state.hpp"
#include "core/figure_registry.hpp"

namespace quorvel {

class WindowManager;
struct WindowContext;

// What carrying out the queued figure detaches and moves needs of the OS windows. Each entry
// may be empty. make_window_request_queries fills it from a window manager; tests inject
// stand-in windows.
struct WindowRequestQueries {
    // Open windows (not closing), in the manager's order.
    std::function<std::vector<WindowContext*>()> open_windows;
    // A new window showing the request's figure (WindowManager::detach_figure); null on failure.
    std::function<WindowContext*(const PendingDetach&)> detach_figure;
    // The window lost its last figure: hide it now and close it between frames.
    std::function<void(WindowContext&)> close_emptied_window;
    // The figure left the window: its links, markers, selection and animations there go.
    std::function<void(WindowContext&, FigureId)> figure_left;
    // The figure joined the window: its series are watched there.
    std::function<void(WindowContext&, FigureId)> figure_joined;
};

WindowRequestQueries make_window_request_queries(WindowManager& manager);

// Carries out the queued detaches, then the queued moves, each in request order, and empties
// both lists. Runs between frames, after every window was drawn. `state` follows the source
// window of a detach.
void carry_out_window_requests(const WindowRequestQueries& windows, FigureRegistry& registry,
                               std::vector<PendingDetach>& detaches,
                               std::vector<PendingMove>& moves, FrameState& state);

}  // namespace quorvel
