#pragma once

namespace quorvel {

class WindowManager;
struct WindowContext;

// The whole interface of a panel window, inside an ImGui frame begun for it: the window's
// own frame (background, title bar with the title, close button) and the panel's content
// below the title bar. A click on the close button closes the window; dragging the title bar
// moves the OS window.
void build_panel_window_ui(WindowManager& manager, WindowContext& window);

}  // namespace quorvel
