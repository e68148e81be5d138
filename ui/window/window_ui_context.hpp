#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "anim/animation_curve_editor.hpp"
#include "anim/keyframe_interpolator.hpp"
#include "anim/mode_transition.hpp"
#include "anim/timeline_editor.hpp"
#include "core/camera.hpp"
#include "core/figure_registry.hpp"
#include "core/removal_watch.hpp"
#include "core/types.hpp"
#include "data/knob_manager.hpp"
#include "ui/chrome/command_palette.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/commands/shortcut_manager.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/interaction/box_zoom_overlay.hpp"
#include "ui/window/animation_controller.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/gesture_recognizer.hpp"
#include "ui/window/held_key_events.hpp"
#include "ui/window/input_handler.hpp"
#include "ui/window/svg_export_request.hpp"
#include "ui/window/tab_drag_controller.hpp"

namespace quorvel {

class Axes;
class DataInteraction;
class Figure;
class ImGuiIntegration;
class TabBar;

// One window's interface components, or the one set of a headless run. A plain aggregate:
// construction only gives every member its default; whoever creates the window wires the
// members together (the window set-up, or the runtime for the headless context). Members
// point at one another, so a context is never moved or copied.
//
// Members are destroyed in reverse order: the input handler first, the ImGui layer last; the
// ImGui layer must not call into the others from its destructor. The four components held
// through unique owners are made by the window set-up; a headless context has a figure
// manager only, and code running on it must accept the other three as null.
struct WindowUIContext {
    WindowUIContext();
    ~WindowUIContext();
    WindowUIContext(const WindowUIContext&) = delete;
    WindowUIContext& operator=(const WindowUIContext&) = delete;
    WindowUIContext(WindowUIContext&&) = delete;
    WindowUIContext& operator=(WindowUIContext&&) = delete;

    std::unique_ptr<ImGuiIntegration> imgui;  // absent in a headless context
    std::unique_ptr<DataInteraction> data_interaction;
    std::unique_ptr<TabBar> tab_bar;
    BoxZoomOverlay box_zoom_overlay;
    FigureManager* fig_manager = nullptr;  // the one below, once created
    std::unique_ptr<FigureManager> fig_manager_owned;
    DockSystem dock_system;
    // Shared by the tab-activation and pane-activation hooks so neither sets the other off.
    bool tab_sync_guard = false;
    AxisLinkManager axis_link_mgr;
    TimelineEditor timeline_editor;
    KeyframeInterpolator keyframe_interpolator;
    AnimationCurveEditor curve_editor;
    ModeTransition mode_transition;
    // Limits recorded at the runtime start; the target of the reset-view request.
    std::unordered_map<Axes*, std::pair<AxisLimits, AxisLimits>> home_limits;
    CommandRegistry cmd_registry;
    ShortcutManager shortcut_mgr;
    UndoManager undo_mgr;
    CommandPalette cmd_palette;
    TabDragController tab_drag_controller;
    KnobManager knob_manager;
    // The window's current figure as of the last tick; the standard commands read both slots.
    Figure* active_figure = nullptr;
    FigureId active_figure_id = INVALID_FIGURE_ID;
    // Cached x extent of the line and scatter data of the active figure's first axes.
    double data_x_min = 0.0;
    double data_x_max = 0.0;
    const Axes* data_extent_axes = nullptr;  // whose extent it is; only compared
    std::uint64_t data_extent_series_count = 0;
    bool data_extent_valid = false;
    bool data_extent_held = false;  // the axes is a paused live plot: its extent is kept
    AnimationController anim_controller;
    GestureRecognizer gesture_recognizer;
    InputHandler input_handler;
    // Keys typed right after a click, waiting for the frames that show it (see the window
    // manager's route_held_keys).
    HeldKeyEvents held_keys;
    // A framebuffer resize waiting for its swapchain recreation (after 50 ms of quiet).
    bool needs_resize = false;
    std::uint32_t new_width = 0;
    std::uint32_t new_height = 0;
    std::chrono::steady_clock::time_point resize_requested_at{};
    void* glfw_window = nullptr;
    // The 2D/3D switch ("view.toggle_3d"): the window shows its figure in 3D, and the camera
    // it had before; the control servers report the flag.
    bool is_3d_mode = false;
    Camera saved_3d_camera;
    // SVG files this window's commands asked for since the runtime last wrote them, in the
    // order asked.
    std::vector<SvgExportRequest> svg_exports;
    // PNG files this window's commands asked for: how many so far, and the latest one's
    // absolute path. The figure holds the request itself (its PNG is the next frame of its
    // window); one who waits for the file compares the count.
    std::uint64_t png_exports_asked = 0;
    std::string last_png_export;
    // Held by callbacks that may outlive the window; declared late, so it expires before
    // anything else goes.
    std::shared_ptr<WindowUIContext*> alive_token = std::make_shared<WindowUIContext*>(this);
    // Hears every series and axes that leave a figure of this window (the runtime shows it
    // each figure once per frame) and drops what the members hold of them. Declared last:
    // its registrations end before any member goes.
    RemovalWatch removals;
};

}  // namespace quorvel
