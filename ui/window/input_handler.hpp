#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/lifetime.hpp"
#include "core/camera.hpp"
#include "core/types.hpp"
#include "ui/window/cursor_readout.hpp"
#include "ui/window/tool_mode.hpp"

namespace quorvel {

class AnimationController;
class Axes;
class Axes3D;
class AxesBase;
class AxisLinkManager;
class DataInteraction;
class Figure;
class FigureRegistry;
class GestureRecognizer;
class ShortcutManager;
class TransitionEngine;
class UndoManager;


// Turns the mouse and keyboard events of one OS window into changes of the plot view: picks
// the axes under the cursor, runs the six tools, pans, zooms (wheel, box, right-drag), orbits
// and pans 3D axes, measures, starts rectangle and region selections, forwards clicks to the
// data interaction layer, starts animated view changes and inertial pans, pushes undo actions
// for 3D view changes and carries limit changes to linked axes.
//
// Every pointer it holds is non-owning; the window's UI context owns the objects. Cached axes
// never outlive their figure: the window tells the handler through clear_figure_cache before a
// figure closes, and every event first drops an active axes that left the figure. Undo actions
// that the handler pushes check that their figure is still open before touching it.
//
// Main thread only; no locks. Events never throw.
class InputHandler {
public:
    using Clock = std::chrono::steady_clock;
    // The time source of pan inertia; tests replace it to step time by hand.
    using ClockFn = Clock::time_point (*)();

    InputHandler();
    ~InputHandler();
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;

    // --- Set-up ------------------------------------------------------------------------
    // While a press is held (press_held), the figure and the axes given here wait for its
    // release: until then the press acts on the axes it landed on, whatever the window has
    // made active meanwhile.
    void set_figure(Figure* figure);
    // Both the 2D target and the picked plot.
    void set_active_axes(Axes* axes);
    void set_animation_controller(AnimationController* p) { animation_controller_ = p; }
    void set_gesture_recognizer(GestureRecognizer* p) { gesture_recognizer_ = p; }
    void set_data_interaction(DataInteraction* p) { data_interaction_ = p; }
    void set_transition_engine(TransitionEngine* p) { transition_engine_ = p; }
    void set_shortcut_manager(ShortcutManager* p) { shortcut_manager_ = p; }
    void set_undo_manager(UndoManager* p) { undo_manager_ = p; }
    void set_axis_link_manager(AxisLinkManager* p) { axis_link_manager_ = p; }
    // Finds the axes of the undo steps that its view resets record; without it they record
    // none, as a step could not find its axes again.
    void set_figure_registry(FigureRegistry* p) { figure_registry_ = p; }
    void set_save_callback(std::function<void()> callback) { save_callback_ = std::move(callback); }
    void set_canvas_height(float height) { canvas_height_ = height; }
    // While set, a left drag on 3D axes pans the camera instead of orbiting.
    void set_orbit_locked(bool locked) { orbit_locked_ = locked; }
    void set_tool_mode(ToolMode mode);
    void set_viewport(float x, float y, float w, float h) { viewport_ = Rect{x, y, w, h}; }
    void set_clock(ClockFn now) { now_ = now; }

    // --- Events (GLFW codes) ---------------------------------------------------------------
    // button 0 left, 1 right, 2 middle; action 1 press, 0 release, 2 repeat (ignored).
    void on_mouse_button(int button, int action, int mods, double x, double y);
    void on_mouse_move(double x, double y);
    // The pointer left the plots (out of the window, or onto the interface over them):
    // nothing is hovered any more (a drag keeps its state).
    void on_cursor_leave();
    // Wheel units as GLFW reports them; the horizontal offset is not used.
    void on_scroll(double x_offset, double y_offset, double cursor_x, double cursor_y);
    void on_key(int key, int action, int mods);

    void apply_box_zoom();
    void cancel_box_zoom();
    // Drops every cached pointer into `fig` and stops its view animations; null stands for the
    // current figure when it is unknown which one goes.
    void clear_figure_cache(const Figure* fig);
    // An axes about to leave its figure: nothing of it stays cached. The cached pointers are
    // checked at each read as well, so an axes freed unannounced is never reached.
    void forget_axes(const AxesBase* axes);
    // Advances the transition engine, then the animation controller.
    void update(float dt);
    bool has_active_animations() const;

    // --- Queries -------------------------------------------------------------------------
    Axes* hit_test_axes(double x, double y) const;
    AxesBase* hit_test_all_axes(double x, double y) const;
    // That axes' viewport; for null, a copy of `viewport` (valid until the next call).
    const Rect& viewport_for_axes(const AxesBase* axes) const;
    // A window point in the active axes' data; both 0 without active axes.
    void screen_to_data(double sx, double sy, double& x, double& y) const;

    Figure* figure() const { return figure_; }
    Axes* active_axes() const { return active_axes_; }
    AxesBase* active_plot() const { return active_plot_; }
    // The plot the user last worked in: pressed (a click, a pan, a zoom drag), zoomed with
    // the wheel, or pressed a key over; the window's aim when it shows another figure. Menus
    // and the palette act on it, not on the plots the pointer crossed on its way to them.
    // Before any, the active plot.
    AxesBase* plot_in_hand() const;
    // A key pressed while the pointer is over a plot works in that plot.
    void take_key_aim();
    ToolMode tool_mode() const { return tool_mode_; }
    const Rect& viewport() const { return viewport_; }
    int last_mods() const { return last_mods_; }
    const CursorReadout& cursor() const { return cursor_; }
    // Reads the data under the pointer's last position again. A frame calls it before it
    // shows the readout: the layout or the limits may have changed since the pointer last
    // moved, and the readout must name where the pointer is now, not where it was.
    void refresh_cursor();
    int drag_state() const { return drag_state_; }
    // A button pressed on a plot is still down: a pan, zoom, measure, selection or 3D drag
    // runs until its release.
    bool press_held() const;
    const BoxZoomRect& box_zoom() const { return box_zoom_; }
    // A box zoom is being dragged: Escape cancels it before any key binding sees the key.
    bool box_zoom_held() const;
    bool ctrl_box_zoom() const { return ctrl_box_zoom_; }
    bool selecting() const { return selecting_; }
    const BoxZoomRect& select_rect() const { return select_rect_; }
    bool roi_dragging() const { return roi_dragging_; }
    bool measure_dragging() const { return measure_dragging_; }
    int measure_state() const { return measure_state_; }
    Axes* measure_axes() const { return measure_axes_; }
    std::array<double, 2> measure_start() const { return measure_start_; }
    std::array<double, 2> measure_end() const { return measure_end_; }
    bool middle_panning() const { return middle_panning_; }
    bool right_zooming() const { return right_zooming_; }
    int zoom_axis() const { return zoom_axis_; }
    bool orbiting() const { return orbiting_; }
    bool panning_3d() const { return panning_3d_; }
    bool orbit_locked() const { return orbit_locked_; }
    float canvas_height() const { return canvas_height_; }

    // The minimum-span rule of every zoom: a range narrower than
    // max(16 * epsilon * largest magnitude, 1e-300) widens to that span about its centre.
    // Empty when the result would not be a finite, positive span.
    static std::optional<AxisLimits> zoom_range(double lo, double hi);

private:
    // Buttons.
    void button_event(int button, int action, int mods, double x, double y);
    bool pick_axes(double x, double y);
    void button_3d(Axes3D& axes, int button, int action, double x, double y);
    void record_axis_directions(Axes3D& axes);
    void button_middle_2d(int action, double x, double y);
    void button_right_2d(int action, double x, double y);
    void button_left_measure(int action, double x, double y);
    void press_left_2d(double x, double y);
    void release_left_2d(double x, double y);
    void release_pan(double x, double y);
    bool double_click_fit(double x, double y);
    void map_into_measure_axes(double x, double y, std::array<double, 2>& out);

    // Motion and scroll.
    void move_3d(double x, double y);
    void move_right_zoom(double x, double y);
    void track_hover(double x, double y);
    // The pointer at window point (x, y) over `hovered`: its data point and a pixel's span.
    void read_cursor(const Axes& hovered, double x, double y);
    void move_drags(double x, double y);

    // View changes shared by the paths above.
    void cancel_view_animations(Axes* axes);
    void animate_to_limits(Axes& axes, AxisLimits x, AxisLimits y, float duration);
    bool has_animator() const { return transition_engine_ != nullptr || animation_controller_ != nullptr; }
    // The reset view of `axes` (see ui/commands/standard/view_reset.hpp), gliding to the fit,
    // as one "Reset view" undo step. With `links` the axes linked to the first one take the
    // limits it goes to, as a double-click gives them, a live one among them the live view.
    void reset_views(const std::vector<Axes*>& axes, bool links);
    void propagate_limits(Axes& axes);
    void propagate_3d(Axes3D& axes);
    // Sets a range through the minimum-span rule; false (nothing set) when it is refused.
    static bool set_x_range(Axes& axes, double lo, double hi);
    static bool set_y_range(Axes& axes, double lo, double hi);
    // The figure and axes given while a press was held, once none is.
    void take_deferred_aim();
    bool in_figure(const AxesBase* axes) const;
    static bool figure_holds(const Figure& fig, const AxesBase* axes);
    void drop_stale_plot();
    // Ends every drag at once, as when the plot it runs on goes.
    void drop_drags();
    // A measurement belongs to its plot: it goes with it, never to be shown on another.
    void drop_measurement();
    // Undo records: a token that stays alive while the figure is open in this window.
    std::weak_ptr<void> figure_token(const Figure* fig);
    // Undo restores the given limits (and, with_camera, the camera); redo restores the limits
    // of now, or with_camera only the camera of now.
    void push_3d_undo(const char* description, Axes3D& axes, AxisLimits x, AxisLimits y,
                      AxisLimits z, const Camera& camera, bool with_camera);

    // The handler's calls into the data interaction layer (markers, series picking, regions,
    // crosshair); each does nothing without a data interaction.
    bool datatip_click(int button, double x, double y);
    void series_click(double x, double y);
    // Points the data interaction at the click, which may come before the frame that would
    // have moved its hover there.
    void point_data_interaction_at(double x, double y);
    void select_series_in_rect();
    void begin_region(double x, double y);
    void update_region(double x, double y);
    void finish_region();
    void dismiss_region();
    bool region_completed() const;
    void cancel_on_escape();
    bool crosshair_enabled() const;
    void set_crosshair(bool on);

    // Connections.
    // Checked at each read: the figure's axes may be removed between frames.
    Checked<Figure> figure_;
    Checked<Axes> active_axes_;
    Checked<AxesBase> active_plot_;
    Checked<AxesBase> in_hand_;
    struct DeferredAim {
        bool figure_due = false;
        Checked<Figure> figure;
        bool axes_due = false;
        Checked<Axes> axes;
    };
    DeferredAim deferred_aim_;
    AnimationController* animation_controller_ = nullptr;
    GestureRecognizer* gesture_recognizer_ = nullptr;
    DataInteraction* data_interaction_ = nullptr;
    TransitionEngine* transition_engine_ = nullptr;
    ShortcutManager* shortcut_manager_ = nullptr;
    UndoManager* undo_manager_ = nullptr;
    AxisLinkManager* axis_link_manager_ = nullptr;
    FigureRegistry* figure_registry_ = nullptr;
    std::function<void()> save_callback_;
    float canvas_height_ = 0.0f;
    bool orbit_locked_ = false;

    // Tool and view state.
    ToolMode tool_mode_ = ToolMode::Pan;
    Rect viewport_{0.0f, 0.0f, 1.0f, 1.0f};
    int last_mods_ = 0;
    CursorReadout cursor_;
    bool pointer_known_ = false;  // the pointer is in the window at `pointer_`
    double pointer_[2] = {0.0, 0.0};
    int drag_state_ = 0;

    // Pan and 3D drag.
    double press_x_ = 0.0;
    double press_y_ = 0.0;
    AxisLimits press_xlim_;
    AxisLimits press_ylim_;
    // A click puts the view back as it was at the press: a live plot that followed follows
    // again, and an axis that fitted its data fits it again (the limits it stored, or none).
    bool press_followed_ = false;
    bool press_follow_ = false;
    std::optional<AxisLimits> press_stored_xlim_;
    std::optional<AxisLimits> press_stored_ylim_;
    double sample_x_ = 0.0;
    double sample_y_ = 0.0;
    Clock::time_point sample_time_{};
    Clock::time_point press_time_{};

    // Box zoom.
    BoxZoomRect box_zoom_;
    bool ctrl_box_zoom_ = false;

    // Rectangle and region selection.
    bool selecting_ = false;
    BoxZoomRect select_rect_;
    Rect select_bounds_;  // the viewport of the plot the rectangle began in
    double select_press_x_ = 0.0;
    double select_press_y_ = 0.0;
    bool roi_dragging_ = false;

    // Measure.
    bool measure_dragging_ = false;
    int measure_state_ = 0;
    Checked<Axes> measure_axes_;
    double measure_press_x_ = 0.0;
    double measure_press_y_ = 0.0;
    std::array<double, 2> measure_start_{};
    std::array<double, 2> measure_end_{};
    bool saved_crosshair_ = false;

    // Middle-button pan.
    bool middle_panning_ = false;
    double middle_press_x_ = 0.0;
    double middle_press_y_ = 0.0;
    AxisLimits middle_press_xlim_;
    AxisLimits middle_press_ylim_;

    // Right-drag zoom.
    bool right_zooming_ = false;
    bool right_zoom_3d_ = false;
    int zoom_axis_ = 0;
    double right_press_x_ = 0.0;
    double right_press_y_ = 0.0;
    double right_last_x_ = 0.0;
    double right_last_y_ = 0.0;
    std::array<double, 2> zoom_anchor_{};
    std::array<std::array<float, 2>, 3> axis_dir_{{{1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}}};

    // 3D drag.
    bool orbiting_ = false;
    bool panning_3d_ = false;
    Checked<Axes3D> drag_axes_3d_;
    AxisLimits start_xlim_{0.0, 1.0};
    AxisLimits start_ylim_{0.0, 1.0};
    AxisLimits start_zlim_{0.0, 1.0};
    Camera start_camera_;

    std::unordered_map<const Figure*, std::shared_ptr<int>> figure_tokens_;
    ClockFn now_ = &Clock::now;
};

}  // namespace quorvel
