#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

class WindowManager;

// What the panel controller asks of the OS windows. Each entry may be empty. The controller
// fills it from its window manager (make_panel_window_queries); tests inject their own.
struct PanelWindowQueries {
    // A panel window at screen (x, y) drawing `draw`; its id, 0 when it could not be made.
    std::function<std::uint32_t(std::uint32_t width, std::uint32_t height,
                                const std::string& title, std::function<void()> draw,
                                std::int32_t x, std::int32_t y)>
        create_panel_window;
    std::function<void(std::uint32_t window)> destroy_panel_window;
    // The window exists and is not closing.
    std::function<bool(std::uint32_t window)> window_alive;
    std::function<bool(double& x, double& y)> get_global_cursor_pos;
};

PanelWindowQueries make_panel_window_queries(WindowManager& manager);

// Moves one docked ImGui panel into an OS window of its own and back. Requests made while
// drawing (menu, context menu, dragging the panel out) are carried out between frames by
// process_pending, which the owner calls after every step; the owner calls update every
// frame before drawing and draws the docked panel only in Docked and CloseRequested.
// Main thread only.
class PanelDetachController {
public:
    enum class State : std::uint8_t { Docked = 0, DetachRequested = 1, Detached = 2, CloseRequested = 3 };

    // --- Requests ---
    void detach();  // Docked -> DetachRequested
    void attach();  // Detached -> CloseRequested
    // Notices a panel window that is gone or closing (the user closed it).
    void update();
    bool is_window_alive() const;
    // Creates or destroys the panel window as requested; never call while drawing.
    void process_pending();
    bool get_screen_cursor(double& x, double& y) const;

    void transition_to_docked();
    void transition_to_detached(std::uint32_t window_id);
    void execute_create_window();
    void execute_destroy_window();

    // --- Set-up ---
    // The manager and the queries over its windows; null clears both.
    void set_window_manager(WindowManager* manager);
    // Windows without a manager (tests): the controller then acts as if it had one.
    void set_window_queries(PanelWindowQueries queries) {
        queries_ = std::move(queries);
        has_window_layer_ = true;
    }
    void set_title(std::string title) { title_ = std::move(title); }
    void set_dock_id(std::uint32_t id) { dock_id_ = id; }
    void set_size(float width, float height) {
        width_ = width;
        height_ = height;
    }
    void set_position(std::int32_t x, std::int32_t y) {
        x_ = x;
        y_ = y;
    }
    void set_draw(std::function<void()> draw) { draw_ = std::move(draw); }
    void set_on_detached(std::function<void(std::uint32_t)> cb) { on_detached_ = std::move(cb); }
    void set_on_docked(std::function<void()> cb) { on_docked_ = std::move(cb); }

    // --- Readers ---
    State state() const { return state_; }
    bool is_docked() const { return state_ == State::Docked; }
    // A window manager (or a stand-in) can open the panel's own window.
    bool has_windows() const { return has_window_layer_; }
    // The owner draws the docked panel in these states.
    bool draws_docked() const { return state_ == State::Docked || state_ == State::CloseRequested; }
    const std::string& title() const { return title_; }
    std::uint32_t dock_id() const { return dock_id_; }
    float width() const { return width_; }
    float height() const { return height_; }
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    std::uint32_t window_id() const { return window_id_; }
    WindowManager* window_manager() const { return window_manager_; }
    const std::function<void()>& draw() const { return draw_; }

private:
    State state_ = State::Docked;
    std::string title_ = "Panel";
    std::uint32_t dock_id_ = 0;  // where the owner re-docks the panel; never read here
    float width_ = 500.0f;
    float height_ = 400.0f;
    std::int32_t x_ = 100;
    std::int32_t y_ = 100;
    std::uint32_t window_id_ = 0;
    WindowManager* window_manager_ = nullptr;
    bool has_window_layer_ = false;
    PanelWindowQueries queries_;
    std::function<void()> draw_;
    std::function<void(std::uint32_t)> on_detached_;
    std::function<void()> on_docked_;
};

}  // namespace quorvel
