#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "anim/keyframe_interpolator.hpp"
#include "anim/mode_transition.hpp"
#include "anim/timeline_editor.hpp"
#include "app/figure_registry.hpp"
#include "core/types.hpp"
#include "data/knob_manager.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/commands/shortcut_manager.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/figure_manager.hpp"

namespace quorvel {

class Axes;
class Figure;

// One window's interface components, or the one set of a headless run. A plain aggregate:
// construction only gives every member its default; whoever creates the window wires the
// members together. Members point at one another, so a context is never moved or copied.
//
// The components that are not built yet (ImGui layer, data interaction, tab bar, box-zoom
// overlay, palette, curve editor, input handling) join in the
// order of their table; code running on a headless context finds them absent. A headless
// context has a figure manager and nothing else created on the heap.
struct WindowUIContext {
    WindowUIContext() { home_limits.max_load_factor(1.0f); }
    WindowUIContext(const WindowUIContext&) = delete;
    WindowUIContext& operator=(const WindowUIContext&) = delete;

    FigureManager* fig_manager = nullptr;  // the one below, once created
    std::unique_ptr<FigureManager> fig_manager_owned;
    DockSystem dock_system;
    bool tab_sync_guard = false;
    AxisLinkManager axis_link_mgr;
    TimelineEditor timeline_editor;
    KeyframeInterpolator keyframe_interpolator;
    ModeTransition mode_transition;
    // Limits recorded at the runtime start; the target of the reset-view request.
    std::unordered_map<Axes*, std::pair<AxisLimits, AxisLimits>> home_limits;
    CommandRegistry cmd_registry;
    ShortcutManager shortcut_mgr;
    UndoManager undo_mgr;
    KnobManager knob_manager;
    Figure* active_figure = nullptr;  // as of the last tick
    FigureId active_figure_id = INVALID_FIGURE_ID;
    float data_x_min = 0.0f;
    float data_x_max = 0.0f;
    std::uint64_t data_extent_series_count = 0;
    bool data_extent_valid = false;
    bool needs_resize = false;
    std::uint32_t new_width = 0;
    std::uint32_t new_height = 0;
    std::chrono::steady_clock::time_point resize_requested_at{};
    void* glfw_window = nullptr;
    // The window shows its figure in 3D ("view.toggle_3d"); the control servers report it.
    bool is_3d_mode = false;
};

}  // namespace quorvel
