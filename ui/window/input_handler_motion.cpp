// Mouse motion (hover read-out and every running drag) and the wheel (zoom about the cursor,
// 3D zoom, page scrolling).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/input_handler.hpp"
#include "ui/window/input_mapping.hpp"

namespace quorvel {

namespace {

constexpr double dead_zone = 10.0;          // pixels before a right drag picks its axis
// Limits on the stream window width after scaling: from 0.1 s to 86400 s.
constexpr float min_stream_window = 0.1f;   // seconds
constexpr float max_stream_window = 86400.0f;
constexpr float page_scroll_step = 40.0f;   // pixels per wheel unit

// Only while it follows: the window narrows or widens, its full width kept for a reset.
void scale_stream_window(Axes& axes, float factor) {
    // Example: a 10 s window scaled by 0.8 becomes 8 s, and an 80000 s window scaled by 1.25 would
    // be 100000 s but is clamped to 86400 s.
    axes.zoom_presented_buffer(
        std::clamp(factor * *axes.presented_buffer_width, min_stream_window, max_stream_window));
}

}  // namespace

// A 3D orbit or pan and a right-drag zoom each take the whole motion and skip hover tracking, so
// the plot they act on cannot change under them. Otherwise hover is read first, which may retarget
// active_axes_, and then the running 2D drags move.
void InputHandler::on_mouse_move(double x, double y) {
    QUORVEL_LOG_TRACE("input", "Mouse move event - pos: ({}, {})", x, y);
    take_deferred_aim();
    if (orbiting_ || panning_3d_) {
        move_3d(x, y);
        return;
    }
    if (right_zooming_) {
        move_right_zoom(x, y);
        return;
    }
    track_hover(x, y);
    if (active_axes_ == nullptr) return;
    move_drags(x, y);
}

void InputHandler::on_cursor_leave() {
    cursor_.valid = false;
    // Clearing the pointer makes refresh_cursor do nothing until motion is seen again.
    pointer_known_ = false;
}

void InputHandler::read_cursor(const Axes& hovered, double x, double y) {
    detail::map_to_data(hovered, hovered.viewport, x, y, cursor_.data_x, cursor_.data_y);
    double next_x = 0.0, next_y = 0.0;
    // The pixel size is the data distance to the point one pixel over, taken as an absolute value.
    // Example: if x maps to 2.00 and x+1 to 2.05, then pixel_x is 0.05.
    detail::map_to_data(hovered, hovered.viewport, x + 1.0, y + 1.0, next_x, next_y);
    cursor_.pixel_x = std::fabs(next_x - cursor_.data_x);
    cursor_.pixel_y = std::fabs(next_y - cursor_.data_y);
    cursor_.screen_x = x;
    cursor_.screen_y = y;
}

void InputHandler::refresh_cursor() {
    // This recomputes the readout from the last pointer against the current limits, with no new
    // motion event.
    if (!pointer_known_) return;
    const double x = pointer_[0], y = pointer_[1];
    Axes* hovered = hit_test_axes(x, y);
    cursor_.valid = hovered != nullptr;
    if (hovered == nullptr) return;
    read_cursor(*hovered, x, y);
}

// 3D drags are incremental: each step moves from the previous cursor position.
void InputHandler::move_3d(double x, double y) {
    auto* axes = dynamic_cast<Axes3D*>(active_plot_.get());
    if (axes == nullptr) return;
    // press_x_ and press_y_ are overwritten at the end, so dx and dy are the step since the last
    // event, not since the press. With orbit_locked_ the same drag pans the camera instead of
    // orbiting it.
    const auto dx = static_cast<float>(x - press_x_);
    const auto dy = static_cast<float>(y - press_y_);
    const float w = axes->viewport.w;
    const float h = axes->viewport.h;
    if (orbiting_) {
        if (axes->camera) {
            if (orbit_locked_) {
                axes->camera->pan(dx, dy, w, h);
            } else {
                axes->camera->orbit(dx * 0.3f, dy * -0.3f);
            }
        }
    } else {
        // A 3D pan moves the axis limits, not the camera, and hands them on through propagate_3d.
        axes->pan_limits(dx, dy, w, h);
        propagate_3d(*axes);
    }
    press_x_ = x;
    press_y_ = y;
}

void InputHandler::move_right_zoom(double x, double y) {
    // Totals from the press pick the zoom axis. Steps from the previous event drive each
    // increment, so the zoom builds up over the drag.
    const double total_x = x - right_press_x_;
    const double total_y = y - right_press_y_;
    const double step_x = x - right_last_x_;
    const double step_y = y - right_last_y_;
    right_last_x_ = x;
    right_last_y_ = y;

    if (zoom_axis_ == 0) {
        // zoom_axis_ 0 means no axis picked yet. Nothing happens until the pointer leaves the
        // 10-pixel square around the press, and after that this block is skipped.
        if (std::fabs(total_x) < dead_zone && std::fabs(total_y) < dead_zone) return;
        if (right_zoom_3d_) {
            // In 3D the pick is the axis whose screen direction in axis_dir_ best matches the
            // drag, by absolute dot product, so dragging either way along an axis picks it. Codes
            // 1, 2 and 4 map to the x, y and z zooms below.
            const auto length = static_cast<float>(std::hypot(total_x, total_y));
            if (length <= 0.0001f) return;
            const float ux = static_cast<float>(total_x) / length;
            const float uy = static_cast<float>(total_y) / length;
            std::size_t best = 0;
            float best_score = -1.0f;
            for (std::size_t i = 0; i < 3; ++i) {
                const float score = std::fabs(ux * axis_dir_[i][0] + uy * axis_dir_[i][1]);
                if (score > best_score) {
                    best_score = score;
                    best = i;
                }
            }
            static constexpr int modes[3] = {1, 2, 4};
            zoom_axis_ = modes[best];
        } else {
            // The angle of the absolute drag from horizontal decides the axis: 15 degrees or less
            // picks x (1), 75 or more picks y (2), and anything between picks both (3). Example: a
            // drag of (20, 8) gives about 21.8 degrees, so 3.
            const double angle = std::atan2(std::fabs(total_y), std::fabs(total_x)) * 180.0 / std::numbers::pi;
            zoom_axis_ = angle <= 15.0 ? 1 : angle >= 75.0 ? 2 : 3;
        }
    }

    // Dragging right or up zooms in.
    float amount = 0.0f;
    if (zoom_axis_ == 1) {
        amount = static_cast<float>(step_x);
    } else if (zoom_axis_ == 2) {
        amount = static_cast<float>(-step_y);
    } else {
        amount = static_cast<float>(step_x - step_y) * 0.5f;
    }
    // The factor is 1 minus 0.005 per pixel, capped at a 10% change per event. A 10-pixel step
    // right gives 0.95 and narrows the span. A 40-pixel step would give 0.8 but clamps to 0.9.
    const float f = std::clamp(1.0f - 0.005f * amount, 0.9f, 1.1f);
    if (!std::isfinite(f)) return;

    if (right_zoom_3d_) {
        auto* axes = dynamic_cast<Axes3D*>(active_plot_.get());
        if (axes == nullptr) return;
        if (zoom_axis_ == 1) axes->zoom_limits_x(f);
        if (zoom_axis_ == 2) axes->zoom_limits_y(f);
        if (zoom_axis_ == 4) axes->zoom_limits_z(f);
        propagate_3d(*axes);
        return;
    }

    float fx = f;
    float fy = f;
    // A diagonal zoom splits the change by each axis's share of the total drag. Example: a total
    // of (30, 10) with f 0.9 gives fx 0.925 and fy 0.975.
    if (zoom_axis_ == 3) {
        const double sum = std::fabs(total_x) + std::fabs(total_y);
        const float wx = sum > 1e-6 ? static_cast<float>(std::fabs(total_x) / sum) : 0.5f;
        const float wy = sum > 1e-6 ? static_cast<float>(std::fabs(total_y) / sum) : 0.5f;
        fx = 1.0f + (f - 1.0f) * wx;
        fy = 1.0f + (f - 1.0f) * wy;
    }
    if (active_axes_ == nullptr) return;
    Axes& axes = *active_axes_;
    // zoom_anchor_ stays fixed while each limit's distance from it is scaled. Example: anchor 5,
    // limits 0..10 and fx 0.9 give 4.5 / 0.5..9.5.
    const double ax = zoom_anchor_[0];
    const double ay = zoom_anchor_[1];
    if (zoom_axis_ == 1 || zoom_axis_ == 3) {
        // A following stream window changes its width instead of its x limits; y is still scaled
        // normally.
        if (axes.shows_stream_window()) {
            scale_stream_window(axes, fx);
        } else {
            const AxisLimits xl = axes.x_limits();
            set_x_range(axes, ax - (ax - xl.min) * fx, ax + (xl.max - ax) * fx);
        }
    }
    if (zoom_axis_ == 2 || zoom_axis_ == 3) {
        const AxisLimits yl = axes.y_limits();
        set_y_range(axes, ay - (ay - yl.min) * fy, ay + (yl.max - ay) * fy);
    }
    propagate_limits(axes);
}

void InputHandler::track_hover(double x, double y) {
    pointer_known_ = true;
    pointer_[0] = x;
    pointer_[1] = y;
    Axes* hovered = hit_test_axes(x, y);
    if (hovered == nullptr) {
        cursor_.valid = false;
        return;
    }
    QUORVEL_LOG_TRACE("input", "Mouse move hit axes");
    cursor_.valid = true;
    read_cursor(*hovered, x, y);
    // While any drag or a measure placement is held, active_axes_ stays on the plot where it
    // began, even as the readout follows the hovered plot.
    const bool held = drag_state_ == 1 || middle_panning_ || measure_dragging_ ||
                      (measure_state_ == 1 && tool_mode_ == ToolMode::Measure);
    if (!held) {
        active_axes_ = hovered;
        viewport_ = hovered->viewport;
    }
}

void InputHandler::move_drags(double x, double y) {
    Axes& axes = *active_axes_;
    if (middle_panning_) {
        const AxisLimits& px = middle_press_xlim_;
        const AxisLimits& py = middle_press_ylim_;
        // Middle pan measures from the press using the limits captured at the press. Example: a
        // span of 10 across a 500-pixel viewport, moved 50 pixels right, shifts x by -1.
        const double shift_x = -(x - middle_press_x_) * (px.max - px.min) / axes.viewport.w;
        const double shift_y = (y - middle_press_y_) * (py.max - py.min) / axes.viewport.h;
        axes.xlim(px.min + shift_x, px.max + shift_x);
        axes.ylim(py.min + shift_y, py.max + shift_y);
        propagate_limits(axes);
    }
    if (tool_mode_ == ToolMode::Measure && measure_axes_ != nullptr) {
        // During a measure drag only the end point moves. In measure_state_ 1 the end point
        // follows the pointer, and later drags still run.
        if (measure_dragging_) {
            map_into_measure_axes(x, y, measure_end_);
            return;
        }
        if (measure_state_ == 1) map_into_measure_axes(x, y, measure_end_);
    }
    if (selecting_ && tool_mode_ == ToolMode::Select) {
        // The rectangle stays in the plot where it began.
        detail::clamp_into(select_bounds_, x, y);
        select_rect_.x1 = x;
        select_rect_.y1 = y;
        return;
    }
    if (roi_dragging_ && tool_mode_ == ToolMode::ROI && data_interaction_ != nullptr) {
        update_region(x, y);
        return;
    }
    if (drag_state_ != 1) return;
    if (ctrl_box_zoom_ || tool_mode_ == ToolMode::BoxZoom) {
        // The box zoom corner is clamped into the viewport of the axes being dragged.
        detail::clamp_into(axes.viewport, x, y);
        box_zoom_.x1 = x;
        box_zoom_.y1 = y;
        return;
    }
    if (tool_mode_ != ToolMode::Pan) return;
    // Every step starts again from the press state, so the data under the press point stays
    // under the cursor.
    sample_x_ = x;
    sample_y_ = y;
    sample_time_ = now_();
    const double shift_x = -(x - press_x_) * (press_xlim_.max - press_xlim_.min) / axes.viewport.w;
    const double shift_y = (y - press_y_) * (press_ylim_.max - press_ylim_.min) / axes.viewport.h;
    axes.xlim(press_xlim_.min + shift_x, press_xlim_.max + shift_x);
    axes.ylim(press_ylim_.min + shift_y, press_ylim_.max + shift_y);
    propagate_limits(axes);
}

// --- Wheel -------------------------------------------------------------------------------------

void InputHandler::on_scroll(double /*x_offset*/, double y_offset, double cx, double cy) {
    take_deferred_aim();
    drop_stale_plot();
    // A wheel over any plot retargets active_plot_ and in_hand_. active_axes_ is set only if that
    // plot is one of the figure's 2D axes, and is cleared otherwise.
    AxesBase* hit = figure_ != nullptr ? hit_test_all_axes(cx, cy) : nullptr;
    if (hit != nullptr) {
        active_plot_ = hit;
        in_hand_ = hit;
        active_axes_ = nullptr;
        for (const auto& a : figure_->axes) {
            if (a.get() == hit) active_axes_ = a.get();
        }
    } else if (figure_ != nullptr && canvas_height_ > 0.0f && figure_->content_height > canvas_height_ + 0.5f) {
        if (!std::isfinite(y_offset)) return;
        const float room = figure_->content_height - canvas_height_;
        figure_->scroll_y = std::clamp(figure_->scroll_y - page_scroll_step * static_cast<float>(y_offset), 0.0f, room);
        return;
    }
    // A wheel event without vertical motion (a sideways trackpad swipe) zooms nothing.
    if (!std::isfinite(y_offset) || y_offset == 0.0) return;

    if (auto* axes_3d = dynamic_cast<Axes3D*>(active_plot_.get())) {
        // 3D zoom uses a fixed 10% step whatever the offset's size. The limits are captured first
        // so the undo entry can restore them.
        const AxisLimits x = axes_3d->x_limits();
        const AxisLimits y = axes_3d->y_limits();
        const AxisLimits z = axes_3d->z_limits();
        axes_3d->zoom_limits(y_offset > 0.0 ? 0.9f : 1.1f);
        propagate_3d(*axes_3d);
        push_3d_undo("Zoom 3D", *axes_3d, x, y, z, Camera{}, false);
        return;
    }

    if (figure_ != nullptr) {
        // Off every plot with no page scroll, the zoom falls back to the last active 2D axes, if
        // any.
        if (Axes* hit_2d = hit_test_axes(cx, cy)) active_axes_ = hit_2d;
    }
    if (active_axes_ == nullptr) return;
    Axes& axes = *active_axes_;
    cancel_view_animations(&axes);
    // One unit up gives 0.8, so the span shrinks by 20%; one unit down gives 1.25. Very large
    // offsets are clamped to 0.1..10.
    const float f = std::clamp(std::pow(0.8f, static_cast<float>(y_offset)), 0.1f, 10.0f);
    if (axes.shows_stream_window()) {
        scale_stream_window(axes, f);
        return;
    }
    double ax = 0.0;
    double ay = 0.0;
    // The data point under the cursor stays fixed. Example: limits 0..10, cursor at 2 and f 0.8
    // give 0.4..8.4.
    detail::map_to_data(axes, axes.viewport, cx, cy, ax, ay);
    const AxisLimits xl = axes.x_limits();
    const AxisLimits yl = axes.y_limits();
    const double a_x = ax;
    const double a_y = ay;
    const std::optional<AxisLimits> x = zoom_range(a_x + (xl.min - a_x) * f, a_x + (xl.max - a_x) * f);
    const std::optional<AxisLimits> y = zoom_range(a_y + (yl.min - a_y) * f, a_y + (yl.max - a_y) * f);
    if (!x || !y) return;  // a span that would not be finite: the view stays
    axes.xlim(x->min, x->max);
    axes.ylim(y->min, y->max);
    // Linked axes receive the anchor and factor, not the resulting limits.
    if (axis_link_manager_ != nullptr) axis_link_manager_->propagate_zoom(&axes, ax, ay, f);
}

}  // namespace quorvel
