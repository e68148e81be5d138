#pragma once

#include <cstdint>
#include <span>

namespace quorvel {

class Figure;
class WindowManager;
struct WindowContext;

// What the window manager needs of a window's interface (the per-window UI bundle, its
// figure manager, ImGui layer and per-figure caches), which is built elsewhere. Without one,
// windows simply have no interface.
class WindowUiSetup {
public:
    virtual ~WindowUiSetup() = default;

    // Builds the window's UI bundle showing `figure` (no_figure for none); false on failure.
    virtual bool init_window_ui(WindowManager& manager, WindowContext& window,
                                std::uint64_t figure) = 0;
    // Adds further figures to a new window's tabs, in order, then shows the first of all
    // `figures`; returns the window's active figure afterwards.
    virtual std::uint64_t add_window_figures(WindowContext& window,
                                             std::span<const std::uint64_t> figures) = 0;
    // Takes a figure out of the window's interface before the figure is destroyed.
    virtual void remove_window_figure(WindowContext& window, std::uint64_t figure) = 0;
    // Forgets every per-window reference to a figure that is about to disappear (hover,
    // markers, input handler, selection, inspector).
    virtual void clear_figure_caches(WindowContext& window, const Figure& figure) = 0;
    // Shuts the window's ImGui layer down; the window is the backend's active window meanwhile.
    virtual void shutdown_window_ui(WindowContext& window) = 0;
};

}  // namespace quorvel
