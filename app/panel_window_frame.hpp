#pragma once

namespace quorvel {

class WindowManager;
struct WindowContext;

// One ImGui frame's drawing of a detached panel window (a window with a panel draw callable):
// its own title bar with the window title and a close button, dragging the OS window by the
// title bar, and the panel's content in a window below it. The window's ImGui frame must be
// begun; a click on the close button asks the manager to close the window.
void draw_panel_window_frame(WindowContext& window, WindowManager& manager);

}  // namespace quorvel
