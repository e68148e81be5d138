/*
 * Carries out the panel's state machine. detach and attach only record a request. process_pending
 * then creates or destroys the window through the PanelWindowQueries callbacks, which
 * make_panel_window_queries binds to a WindowManager. Creation ends in Detached with the new id.
 * Destruction, and any failure to create, ends back in Docked. update turns a window that has
 * vanished or is closing into a close request.
 */
#include "ui/window/panel_detach_controller.hpp"

#include "core/logger.hpp"
#include "render/window_context.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

constexpr const char* category = "panel_detach";

// Whole pixels, truncated; a negative or undefined size is none.
std::uint32_t pixels(float size) { return size >= 1.0f ? static_cast<std::uint32_t>(size) : 0; }

}  // namespace

PanelWindowQueries make_panel_window_queries(WindowManager& manager) {
    // The lambdas hold the manager's address, so they must not be called once the manager is gone.
    WindowManager* wm = &manager;
    PanelWindowQueries q;
    q.create_panel_window = [wm](std::uint32_t width, std::uint32_t height,
                                 const std::string& title, std::function<void()> draw,
                                 std::int32_t x, std::int32_t y) -> std::uint32_t {
        const WindowContext* window = wm->create_panel_window(width, height, title, std::move(draw), x, y);
        // A failed creation maps to id 0, the queries' value for no window.
        return window != nullptr ? window->id : 0;
    };
    q.destroy_panel_window = [wm](std::uint32_t id) { wm->destroy_panel_window(id); };
    q.window_alive = [wm](std::uint32_t id) {
        const WindowContext* window = wm->find_window(id);
        // A window that is closing already counts as gone, so update starts the close path for it.
        return window != nullptr && !window->should_close;
    };
    q.get_global_cursor_pos = [wm](double& x, double& y) { return wm->get_global_cursor_pos(x, y); };
    return q;
}

void PanelDetachController::set_window_manager(WindowManager* manager) {
    window_manager_ = manager;
    has_window_layer_ = manager != nullptr;
    // A null manager leaves every query empty and has_window_layer_ false, so creation falls back
    // to Docked.
    queries_ = manager != nullptr ? make_panel_window_queries(*manager) : PanelWindowQueries{};
}

void PanelDetachController::detach() {
    if (state_ == State::Docked) state_ = State::DetachRequested;
}

void PanelDetachController::attach() {
    if (state_ == State::Detached) state_ = State::CloseRequested;
}

void PanelDetachController::update() {
    if (state_ != State::Detached || is_window_alive()) return;
    // The id is cleared first, so execute_destroy_window does not ask to destroy a window that is
    // already gone.
    window_id_ = 0;
    state_ = State::CloseRequested;
}

bool PanelDetachController::is_window_alive() const {
    // Id 0 never counts as alive.
    return window_id_ != 0 && has_window_layer_ && queries_.window_alive &&
           queries_.window_alive(window_id_);
}

void PanelDetachController::process_pending() {
    if (state_ == State::CloseRequested) {
        execute_destroy_window();
    } else if (state_ == State::DetachRequested) {
        execute_create_window();
    }
}

bool PanelDetachController::get_screen_cursor(double& x, double& y) const {
    if (has_window_layer_ && queries_.get_global_cursor_pos) return queries_.get_global_cursor_pos(x, y);
    x = 0.0;
    y = 0.0;
    return false;
}

void PanelDetachController::transition_to_docked() {
    window_id_ = 0;
    state_ = State::Docked;
    if (on_docked_) on_docked_();
}

void PanelDetachController::transition_to_detached(std::uint32_t window_id) {
    window_id_ = window_id;
    state_ = State::Detached;
    if (on_detached_) on_detached_(window_id);
}

void PanelDetachController::execute_create_window() {
    // Without a window layer, a create query or a draw callback, the request falls back to Docked,
    // and on_docked_ is not called.
    if (!has_window_layer_ || !queries_.create_panel_window || !draw_) {
        state_ = State::Docked;
        return;
    }
    const std::uint32_t id =
        queries_.create_panel_window(pixels(width_), pixels(height_), title_, draw_, x_, y_);
    if (id == 0) {
        QUORVEL_LOG_ERROR(category, "Failed to create panel window: \"{}\"", title_);
        state_ = State::Docked;
        return;
    }
    QUORVEL_LOG_INFO(category, "Created panel window {}: \"{}\"", id, title_);
    transition_to_detached(id);
}

void PanelDetachController::execute_destroy_window() {
    if (window_id_ != 0 && has_window_layer_) {
        QUORVEL_LOG_INFO(category, "Destroying panel window {}: \"{}\"", window_id_, title_);
        if (queries_.destroy_panel_window) queries_.destroy_panel_window(window_id_);
    }
    // This runs even when no window existed, so on_docked_ fires on every completed close.
    transition_to_docked();
}

}  // namespace quorvel
