#pragma once

namespace quorvel {

class FigureRegistry;
class VulkanBackend;
class WindowManager;
struct WindowContext;

// One frame of a window that shows no figure of its own: the tab-drag ghost window (the
// dragged figure in miniature) or a panel window (its frame and the panel). The window is
// the backend's active window and its ImGui context current. A swapchain the window's new
// size left behind is made again first. False when no frame could be had.
bool draw_aux_window(VulkanBackend& backend, WindowManager& manager, FigureRegistry& registry,
                     WindowContext& window, bool several_windows);

}  // namespace quorvel
