#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/figure_registry.hpp"

namespace quorvel {

class DockSystem;
class WindowManager;

// What the tab drag needs to know of the OS windows and asks of them: the windows the cursor
// may be over, the button state and cursor across windows, the ghost preview window and the
// cross-window drop zone. Each entry may be empty; the controller tests it first. The window
// set-up fills it from the window manager (make_tab_drag_window_queries); tests inject their
// own windows.
struct TabDragWindowQueries {
    // A window that may take a drop: open, with an OS window, not a preview window.
    struct Candidate {
        std::uint32_t id = 0;
        double cursor_x = 0.0;  // the live cursor in the window's own coordinates
        double cursor_y = 0.0;
        int width = 0;
        int height = 0;
        std::uint64_t focus_order = 0;  // 0: never focused
    };

    std::function<std::vector<Candidate>()> candidates;
    std::function<bool(int button)> is_mouse_button_held;
    std::function<bool(double& x, double& y)> get_global_cursor_pos;
    std::function<void()> begin_mouse_release_tracking;
    std::function<void()> end_mouse_release_tracking;
    // The cross-window drop state's hover window (0 none).
    std::function<void(std::uint32_t window)> set_hover_window;
    std::function<void(std::uint32_t window, double cursor_x, double cursor_y)>
        compute_cross_window_drop_zone;
    std::function<void(std::uint32_t width, std::uint32_t height, std::int32_t x, std::int32_t y,
                       const std::string& title)>
        request_preview_window;
    std::function<void(std::int32_t x, std::int32_t y)> move_preview_window;
    std::function<void()> request_destroy_preview;
};

// The queries over a window manager's windows (live cursor and size of each open window).
TabDragWindowQueries make_tab_drag_window_queries(WindowManager& manager);

// Turns a press on a pane tab header into nothing (a click), a docking drop inside the
// window, a move of the figure to another OS window, or a detach into a new OS window.
// One per window, in its WindowUIContext. The pane tab headers call on_mouse_down, then
// update every frame while the controller is not idle, and cancel on Escape or a right
// press. Main thread only, inside the window's frame.
class TabDragController {
public:
    enum class State : std::uint8_t { Idle = 0, Pending = 1, Dragging = 2 };

    static constexpr float ghost_width = 280.0f;
    static constexpr float ghost_height = 200.0f;
    static constexpr float ghost_threshold = 25.0f;  // vertical pixels before the ghost shows
    // Candidate windows count this far beyond their edges (above for a title bar).
    static constexpr double margin_side = 10.0;
    static constexpr double margin_top = 50.0;

    using DropInside = std::function<void(FigureId figure, float x, float y)>;
    using DropOutside = std::function<void(FigureId figure, float screen_x, float screen_y)>;
    using DropOnWindow =
        std::function<void(FigureId figure, std::uint32_t window, float screen_x, float screen_y)>;
    using Cancel = std::function<void(FigureId figure)>;

    // --- Set-up ---
    void set_dock_system(DockSystem* dock) { dock_system_ = dock; }
    // The manager and the queries over its windows; null clears both.
    void set_window_manager(WindowManager* manager);
    // Windows without a manager (tests): the controller then acts as if it had one.
    void set_window_queries(TabDragWindowQueries queries) {
        queries_ = std::move(queries);
        has_window_layer_ = true;
    }
    void set_home_window_id(std::uint32_t id) { home_window_id_ = id; }
    void set_on_drop_inside(DropInside cb) { on_drop_inside_ = std::move(cb); }
    void set_on_drop_outside(DropOutside cb) { on_drop_outside_ = std::move(cb); }
    void set_on_drop_on_window(DropOnWindow cb) { on_drop_on_window_ = std::move(cb); }
    void set_on_cancel(Cancel cb) { on_cancel_ = std::move(cb); }
    void set_title(std::string title) { title_ = std::move(title); }

    // --- Drag ---
    // Only when idle: a press on the tab of `figure` at window point (x, y).
    void on_mouse_down(std::uint32_t window_id, FigureId figure, float x, float y);
    void update(bool mouse_down, float x, float y, float screen_x, float screen_y);
    void cancel();

    bool check_mouse_held() const;
    // Whether check_mouse_held speaks for the button (a window layer that tracks it).
    bool answers_mouse_held() const {
        return has_windows() && static_cast<bool>(queries_.is_mouse_button_held);
    }
    bool get_screen_cursor(double& x, double& y) const;
    // The other window under the live cursor (topmost by focus order), 0 none.
    std::uint32_t find_window_at(float x, float y) const;
    // No candidate has the cursor within its widened bounds (false without windows layer).
    bool is_outside_all_windows(float x, float y) const;

    void execute_drop_inside(float x, float y);
    void execute_drop_outside(float screen_x, float screen_y);
    void execute_cancel();
    void transition_to_idle();
    void transition_to_dragging() { state_ = State::Dragging; }

    // --- Readers ---
    State state() const { return state_; }
    bool is_active() const { return state_ != State::Idle; }
    FigureId figure_id() const { return figure_id_; }
    std::uint32_t source_window_id() const { return source_window_id_; }
    std::uint32_t home_window_id() const { return home_window_id_; }
    std::uint32_t hover_window_id() const { return hover_window_id_; }
    bool dock_drag_active() const { return dock_drag_active_; }
    bool preview_shown() const { return preview_shown_; }
    const std::string& title() const { return title_; }
    WindowManager* window_manager() const { return window_manager_; }
    DockSystem* dock_system() const { return dock_system_; }
    float drag_threshold() const { return drag_threshold_; }
    float dock_drag_threshold() const { return dock_drag_threshold_; }

private:
    bool has_windows() const { return has_window_layer_; }
    std::vector<TabDragWindowQueries::Candidate> candidates() const;
    void update_hover();
    void drop(float x, float y, float sx, float sy);

    State state_ = State::Idle;
    std::uint32_t source_window_id_ = 0;
    FigureId figure_id_ = INVALID_FIGURE_ID;
    float start_x_ = 0.0f;
    float start_y_ = 0.0f;
    float current_x_ = 0.0f;
    float current_y_ = 0.0f;
    float screen_x_ = 0.0f;
    float screen_y_ = 0.0f;
    bool dock_drag_active_ = false;
    std::string title_;
    bool preview_shown_ = false;
    float drag_threshold_ = 10.0f;
    float dock_drag_threshold_ = 30.0f;
    DockSystem* dock_system_ = nullptr;
    WindowManager* window_manager_ = nullptr;
    bool has_window_layer_ = false;  // a manager (or a stand-in) answers the queries
    TabDragWindowQueries queries_;
    std::uint32_t home_window_id_ = 0;
    std::uint32_t hover_window_id_ = 0;
    DropInside on_drop_inside_;
    DropOutside on_drop_outside_;
    DropOnWindow on_drop_on_window_;
    Cancel on_cancel_;
};

}  // namespace quorvel
