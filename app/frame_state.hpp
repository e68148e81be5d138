#pragma once

#include <cstdint>
#include <string>

#include "core/figure_registry.hpp"

namespace quorvel {

class Figure;

// The active figure of a tick, shared by the frame driver, the window runtime and App::step.
struct FrameState {
    Figure* active_figure = nullptr;
    FigureId active_figure_id = INVALID_FIGURE_ID;
    bool has_animation = false;        // the figure has a frame callback
    bool imgui_frame_started = false;  // an ImGui frame was begun and not yet rendered
};

// A request, queued during a frame, to move a figure into a new OS window.
struct PendingDetach {
    FigureId figure_id = INVALID_FIGURE_ID;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string title;
    int screen_x = 0;
    int screen_y = 0;
};

// A request, queued during a frame, to move a figure into another existing window.
struct PendingMove {
    FigureId figure_id = INVALID_FIGURE_ID;
    // 0: the window that shows target_figure_id when the move is carried out.
    std::uint32_t target_window_id = 0;
    int drop_zone = 0;  // the DropZone values: 0 none, 1 left, 2 right, 3 top, 4 bottom, 5 centre
    float drop_x = 0.0f;
    float drop_y = 0.0f;
    FigureId target_figure_id = INVALID_FIGURE_ID;  // none: the target window's active figure
};

}  // namespace quorvel
