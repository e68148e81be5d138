/*
 * Turns a press on a tab into a click or one kind of drop through a three-state machine.
 * on_mouse_down arms it (Idle to Pending), and update, called each frame, promotes it to Dragging
 * once the cursor passes the distance threshold. While dragging, update steers the dock system and
 * the ghost preview, and on release drop picks one outcome. Every outcome passes through
 * transition_to_idle before its callback runs. All window knowledge comes through
 * TabDragWindowQueries callbacks, each tested before use, so the controller also runs with no
 * window manager.
 */
#include "ui/window/tab_drag_controller.hpp"

#include <cmath>

#include "core/logger.hpp"
#include "ui/window/dock_system.hpp"

namespace quorvel {
namespace {

constexpr const char* category = "tab_drag";

using Candidate = TabDragWindowQueries::Candidate;

// The bounds are widened by 10 px at the sides and bottom and 50 px above. Example: an 800x600
// window accepts cursor (-5, -40) but rejects (-15, 300) and (400, 612).
bool within_widened(const Candidate& c) {
    return c.cursor_x >= -TabDragController::margin_side &&
           c.cursor_x < c.width + TabDragController::margin_side &&
           c.cursor_y >= -TabDragController::margin_top &&
           c.cursor_y < c.height + TabDragController::margin_side;
}

// The exact client area, with no margin; drop tries this first so that a window the cursor is
// really inside beats one it is merely near.
bool strictly_inside(const Candidate& c) {
    return c.cursor_x >= 0.0 && c.cursor_x < c.width && c.cursor_y >= 0.0 && c.cursor_y < c.height;
}

// The topmost (latest focused) candidate passing `test`; a never-focused window is never chosen.
template <typename Test>
const Candidate* topmost(const std::vector<Candidate>& candidates, Test test) {
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates) {
        // Example: passing candidates with focus orders 3, 0 and 7 give the 7; on equal orders the
        // first one seen is kept.
        if (c.focus_order == 0 || !test(c)) continue;
        if (best == nullptr || c.focus_order > best->focus_order) best = &c;
    }
    return best;
}

}  // namespace

void TabDragController::set_window_manager(WindowManager* manager) {
    window_manager_ = manager;
    // Without a manager the queries are reset to empty, replacing any set by set_window_queries.
    // has_windows() then turns false, which switches off hover, the ghost and detaching.
    has_window_layer_ = manager != nullptr;
    queries_ = manager != nullptr ? make_tab_drag_window_queries(*manager) : TabDragWindowQueries{};
}

void TabDragController::on_mouse_down(std::uint32_t window_id, FigureId figure, float x, float y) {
    if (state_ != State::Idle) return;
    state_ = State::Pending;
    source_window_id_ = window_id;
    figure_id_ = figure;
    start_x_ = current_x_ = x;
    start_y_ = current_y_ = y;
    dock_drag_active_ = false;
    if (queries_.begin_mouse_release_tracking) queries_.begin_mouse_release_tracking();
}

std::vector<Candidate> TabDragController::candidates() const {
    if (!has_windows() || !queries_.candidates) return {};
    return queries_.candidates();
}

void TabDragController::update_hover() {
    const std::vector<Candidate> list = candidates();
    const Candidate* over = topmost(list, within_widened);
    // The home window never becomes the hover target, so hovering over it clears the hover state
    // just as hovering over nothing does.
    if (over != nullptr && over->id != home_window_id_) {
        hover_window_id_ = over->id;
        if (queries_.set_hover_window) queries_.set_hover_window(over->id);
        if (queries_.compute_cross_window_drop_zone)
            queries_.compute_cross_window_drop_zone(over->id, over->cursor_x, over->cursor_y);
        return;
    }
    hover_window_id_ = 0;
    if (queries_.set_hover_window) queries_.set_hover_window(0);
}

void TabDragController::update(bool mouse_down, float x, float y, float sx, float sy) {
    current_x_ = x;
    current_y_ = y;
    screen_x_ = sx;
    screen_y_ = sy;
    if (state_ == State::Pending) {
        // A release while Pending returns to Idle with no callback at all, not even on_cancel.
        if (!mouse_down) {
            transition_to_idle();  // the press was a click
        } else if (std::hypot(x - start_x_, y - start_y_) > drag_threshold_) {
            transition_to_dragging();
        }
        return;
    }
    if (state_ != State::Dragging) return;

    // Hover is refreshed before the release check, so drop sees this frame's hover window as its
    // fallback target.
    if (has_windows()) update_hover();
    if (!mouse_down) {
        drop(x, y, sx, sy);
        return;
    }
    // Only vertical travel from the press point counts for the dock drag and the ghost, so a
    // sideways move along the strip starts neither.
    const float dy = std::fabs(y - start_y_);
    if (!dock_drag_active_ && dy > dock_drag_threshold_) {
        dock_drag_active_ = true;
        if (dock_system_ != nullptr) dock_system_->begin_drag(figure_id_, x, y);
    }
    const auto sxi = static_cast<std::int32_t>(sx), syi = static_cast<std::int32_t>(sy);
    // The ghost appears after 25 px of vertical travel, before the dock drag starts at 30, and
    // only with a window layer. It is placed at the screen cursor truncated to integers.
    if (!preview_shown_ && dy > ghost_threshold && has_windows()) {
        if (queries_.request_preview_window)
            queries_.request_preview_window(static_cast<std::uint32_t>(ghost_width),
                                            static_cast<std::uint32_t>(ghost_height), sxi, syi,
                                            title_);
        preview_shown_ = true;
        if (queries_.move_preview_window) queries_.move_preview_window(sxi, syi);
    } else if (preview_shown_) {
        if (queries_.move_preview_window) queries_.move_preview_window(sxi, syi);
    }
    if (dock_drag_active_ && dock_system_ != nullptr) dock_system_->update_drag(x, y);
}

void TabDragController::drop(float x, float y, float sx, float sy) {
    if (preview_shown_) {
        if (queries_.request_destroy_preview) queries_.request_destroy_preview();
        preview_shown_ = false;
    }
    const std::vector<Candidate> list = candidates();
    std::uint32_t target = 0;
    // The target is the topmost window strictly containing the cursor, unless that window is home.
    // Failing that, it is the hover window from update_hover, and failing that, none.
    const Candidate* inside = topmost(list, strictly_inside);
    if (inside != nullptr && inside->id != home_window_id_) {
        target = inside->id;
    } else if (hover_window_id_ != 0 && hover_window_id_ != home_window_id_) {
        target = hover_window_id_;
    }
    QUORVEL_LOG_TRACE(category, "DROP: fig={} src_win={} target_win={} screen=({:.0f},{:.0f})",
                      figure_id_, home_window_id_, target, sx, sy);

    // Without an on_drop_on_window handler, a found target is ignored and the drop falls through
    // to the inside/outside choice below.
    if (target != 0 && on_drop_on_window_) {
        QUORVEL_LOG_TRACE(category, "Drop: move fig={} to window={}", figure_id_, target);
        if (dock_drag_active_ && dock_system_ != nullptr) dock_system_->cancel_drag();
        // The handler and figure are copied because transition_to_idle clears figure_id_. The
        // controller is already Idle when the handler runs, so the handler may start a new drag or
        // replace the handler it runs from.
        const DropOnWindow callback = on_drop_on_window_;
        const FigureId figure = figure_id_;
        transition_to_idle();
        callback(figure, target, sx, sy);
        return;
    }
    bool near_a_window = false;
    for (const Candidate& c : list) near_a_window = near_a_window || within_widened(c);
    // With no window layer, every drop counts as inside. Otherwise a cursor within any widened
    // window, home included, returns the tab to its own window; only a release clear of them all
    // detaches it.
    if (!has_windows() || near_a_window) {
        QUORVEL_LOG_TRACE(category, "Drop: return fig={} to source window", figure_id_);
        execute_drop_inside(x, y);
        return;
    }
    QUORVEL_LOG_TRACE(category, "Drop: detach fig={} outside all windows", figure_id_);
    execute_drop_outside(sx, sy);
}

void TabDragController::execute_drop_inside(float x, float y) {
    if (dock_drag_active_ && dock_system_ != nullptr) dock_system_->end_drag(x, y);
    const FigureId figure = figure_id_;
    const DropInside callback = on_drop_inside_;
    transition_to_idle();
    if (callback) callback(figure, x, y);
}

void TabDragController::execute_drop_outside(float sx, float sy) {
    if (dock_drag_active_ && dock_system_ != nullptr) dock_system_->cancel_drag();
    const FigureId figure = figure_id_;
    const DropOutside callback = on_drop_outside_;
    transition_to_idle();
    if (callback) callback(figure, sx, sy);
}

void TabDragController::cancel() {
    if (state_ == State::Idle) return;
    if (preview_shown_) {
        if (queries_.request_destroy_preview) queries_.request_destroy_preview();
        preview_shown_ = false;
    }
    execute_cancel();
}

void TabDragController::execute_cancel() {
    if (dock_drag_active_ && dock_system_ != nullptr) dock_system_->cancel_drag();
    const FigureId figure = figure_id_;
    transition_to_idle();
    if (on_cancel_) on_cancel_(figure);
}

void TabDragController::transition_to_idle() {
    state_ = State::Idle;
    figure_id_ = INVALID_FIGURE_ID;
    dock_drag_active_ = false;
    preview_shown_ = false;
    hover_window_id_ = 0;
    title_.clear();
    if (has_windows()) {
        if (queries_.set_hover_window) queries_.set_hover_window(0);
        if (queries_.end_mouse_release_tracking) queries_.end_mouse_release_tracking();
    }
}

bool TabDragController::check_mouse_held() const {
    return has_windows() && queries_.is_mouse_button_held && queries_.is_mouse_button_held(0);
}

bool TabDragController::get_screen_cursor(double& x, double& y) const {
    if (!has_windows() || !queries_.get_global_cursor_pos) return false;
    return queries_.get_global_cursor_pos(x, y);
}

std::uint32_t TabDragController::find_window_at(float, float) const {
    const std::vector<Candidate> list = candidates();
    const Candidate* over = topmost(list, within_widened);
    return over != nullptr && over->id != home_window_id_ ? over->id : 0;
}

bool TabDragController::is_outside_all_windows(float, float) const {
    if (!has_windows()) return false;
    for (const Candidate& c : candidates())
        if (within_widened(c)) return false;
    return true;
}

}  // namespace quorvel
