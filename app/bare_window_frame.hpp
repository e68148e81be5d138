#pragma once

namespace quorvel {

class FigureRegistry;
class FrameClock;
class Renderer;
class VulkanBackend;
struct WindowContext;

// One frame of a figure window that has no interface of its own: its assigned figure alone,
// at the window's size, with no menus or panels. A window whose interface could not be made
// is drawn this way rather than left blank.
//
// A pending resize is carried out once it has been quiet for 50 ms; a swapchain the back end
// reports out of date is made again and the frame tried once more. Leaves the window the
// back end's active window. False when nothing was drawn: the window is closing, its figure
// is not registered, or no frame could be had (a minimised window, say).
bool draw_bare_window(VulkanBackend& backend, Renderer& renderer, FigureRegistry& registry,
                      WindowContext& window, FrameClock& clock);

}  // namespace quorvel
