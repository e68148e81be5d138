#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "ui/window/window_ui_setup.hpp"

namespace quorvel {

struct WindowUIContext;

// Builds each window's WindowUIContext: its figure manager holding only the window's own
// figure, tab bar, ImGui layer, data interaction, input handling, key bindings and commands,
// tied together by the hooks between them. The window manager calls it for every window
// that gets an interface (set it with WindowManager::set_ui_setup).
class WindowUiBuilder final : public WindowUiSetup {
public:
    bool init_window_ui(WindowManager& manager, WindowContext& window,
                        std::uint64_t figure) override;
    std::uint64_t add_window_figures(WindowContext& window,
                                     std::span<const std::uint64_t> figures) override;
    void remove_window_figure(WindowContext& window, std::uint64_t figure) override;
    void clear_figure_caches(WindowContext& window, const Figure& figure) override;
    void shutdown_window_ui(WindowContext& window) override;

    // The bundle of a window, null when it has none.
    static WindowUIContext* ui_of(WindowContext& window);

    // What the application adds to every window's interface once it is built (its quit
    // path, where imported data go): every window, the first, later figure groups, torn-off
    // figures and new windows alike, gets it. Set before the first window is made.
    using WindowUiHook = std::function<void(WindowUIContext&)>;
    void set_on_window_ui(WindowUiHook hook) { on_window_ui_ = std::move(hook); }

private:
    // The hooks between the bundle's figure manager, tab bar, split view, ImGui layer and
    // tab drag controller (window_ui_hooks.cpp).
    static void connect_hooks(WindowManager& manager, WindowContext& window, WindowUIContext& ui);
    // The window's standard commands, bound to the bundle, the registry, the bundle's
    // current-figure slots and the manager.
    static void register_window_commands(WindowManager& manager, WindowUIContext& ui);

    WindowUiHook on_window_ui_;
};

}  // namespace quorvel
