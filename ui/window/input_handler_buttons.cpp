// Mouse buttons: picking the axes, the 3D drags, and the 2D tools, pans and zoom drags.
#include <algorithm>
#include <cmath>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/window/animation_controller.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/gesture_recognizer.hpp"
#include "ui/window/input_handler.hpp"
#include "ui/window/input_mapping.hpp"
#include "ui/window/transition_engine.hpp"

namespace quorvel {

namespace {

// GLFW button and action codes, and GLFW's control modifier bit.
constexpr int button_left = 0;
constexpr int button_right = 1;
constexpr int button_middle = 2;
constexpr int action_release = 0;
constexpr int action_press = 1;
constexpr int mod_ctrl = 2;
constexpr double click_distance = 5.0;  // pixels: a shorter press-release is a click

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// A homogeneous clip-space point, with w in v[3].
struct Vec4 {
    float v[4];
};

// Column-major 4x4 product out = a * b: the element at row r, column c lives at m[4 * c + r].
mat4 multiply(const mat4& a, const mat4& b) {
    mat4 out;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[4 * k + r] * b.m[4 * c + k];
            out.m[4 * c + r] = sum;
        }
    }
    return out;
}

// m times the column (x, y, z, 1), column-major, giving clip coordinates.
Vec4 transform(const mat4& m, float x, float y, float z) {
    const float in[4] = {x, y, z, 1.0f};
    Vec4 out{};
    for (int r = 0; r < 4; ++r) {
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c) sum += m.m[4 * c + r] * in[c];
        out.v[r] = sum;
    }
    return out;
}

}  // namespace

void InputHandler::on_mouse_button(int button, int action, int mods, double x, double y) {
    // Repeats (action 2) and any other codes return before any state changes.
    if (action != action_press && action != action_release) return;
    // Taken before as well as after the event, so a press starts on the aim parked during the
    // previous gesture even when no later call applied it.
    take_deferred_aim();
    button_event(button, action, mods, x, y);
    // Released: what the window aimed the handler at meanwhile applies from now on.
    take_deferred_aim();
}

void InputHandler::button_event(int button, int action, int mods, double x, double y) {
    // Recorded even when the press below is refused, so last_mods reflects the latest button
    // event.
    last_mods_ = mods;
    // One gesture at a time: a second button pressed while a drag is held starts nothing,
    // since both would set the same axes' limits and each would undo the other's.
    if (action == action_press && press_held()) return;
    // Done first, so a plot removed since the last event ends its drag before the event is routed.
    drop_stale_plot();
    // Gestures whose release must reach the plot they began on; selecting_ and roi_dragging_ are
    // not listed, so their releases pick the plot under the pointer again.
    const bool dragging = orbiting_ || panning_3d_ || right_zooming_ || drag_state_ == 1 || middle_panning_;
    if (!dragging) {
        // A release off every plot keeps the previous active plot, so the release still reaches
        // it.
        if (AxesBase* hit = hit_test_all_axes(x, y)) {
            active_plot_ = hit;
            active_axes_ = dynamic_cast<Axes*>(hit);
            // Only a press moves the plot in hand; a release over another plot does not.
            if (action == action_press) in_hand_ = hit;
        } else if (action == action_press) {
            // A press acts on the axes it lands on and on nothing else: one beside every plot
            // (a margin, the gap between plots) pans, zooms or restores no axes.
            return;
        }
    }
    // Every button on a 3D plot goes to button_3d and no 2D tool sees it.
    if (auto* axes_3d = dynamic_cast<Axes3D*>(active_plot_.get())) {
        button_3d(*axes_3d, button, action, x, y);
        return;
    }
    // A drag ends on the plot where it started, wherever the button comes up.
    if (!dragging && figure_ != nullptr) {
        if (Axes* hit = hit_test_axes(x, y)) {
            active_axes_ = hit;
            active_plot_ = hit;
            viewport_ = hit->viewport;
        }
    }
    // An AxesBase pick that is not Axes leaves active_axes_ null and the event ends here.
    if (active_axes_ == nullptr) return;

    switch (button) {
        case button_middle:
            button_middle_2d(action, x, y);
            break;
        case button_right:
            button_right_2d(action, x, y);
            break;
        case button_left:
            if (tool_mode_ == ToolMode::Measure) {
                button_left_measure(action, x, y);
            } else if (action == action_press) {
                if (drag_state_ == 0) press_left_2d(x, y);
            } else {
                release_left_2d(x, y);
            }
            break;
        default:
            break;
    }
}

// --- 3D --------------------------------------------------------------------------------------

void InputHandler::button_3d(Axes3D& axes, int button, int action, double x, double y) {
    // Shared by the three 3D presses: drag_axes_3d_ records the plot so the release can tell
    // whether it ends on it, and the limits and camera become an undo record's before view.
    auto snapshot = [&] {
        drag_state_ = 1;
        drag_axes_3d_ = &axes;
        start_xlim_ = axes.x_limits();
        start_ylim_ = axes.y_limits();
        start_zlim_ = axes.z_limits();
        start_camera_ = axes.camera ? *axes.camera : Camera{};
    };
    if (action == action_press) {
        if (button == button_left || button == button_middle) {
            (button == button_left ? orbiting_ : panning_3d_) = true;
            press_x_ = x;
            press_y_ = y;
            snapshot();
        } else if (button == button_right) {
            right_zooming_ = true;
            right_zoom_3d_ = true;
            zoom_axis_ = 0;
            right_press_x_ = right_last_x_ = x;
            right_press_y_ = right_last_y_ = y;
            snapshot();
            record_axis_directions(axes);
        }
        return;
    }
    // own is false when the release lands on a plot other than the pressed one; the drag still
    // ends but pushes no undo record.
    const bool own = drag_axes_3d_ == &axes;
    if (button == button_left && orbiting_) {
        orbiting_ = false;
        drag_state_ = 0;
        // Only an orbit records the camera; the zoom and pan records below hold limits alone.
        if (own) push_3d_undo("Orbit 3D", axes, start_xlim_, start_ylim_, start_zlim_, start_camera_, true);
        drag_axes_3d_ = nullptr;
    } else if (button == button_right && right_zooming_ && right_zoom_3d_) {
        right_zooming_ = false;
        right_zoom_3d_ = false;
        zoom_axis_ = 0;
        drag_state_ = 0;
        if (own) push_3d_undo("Zoom 1D 3D", axes, start_xlim_, start_ylim_, start_zlim_, start_camera_, false);
        drag_axes_3d_ = nullptr;
    } else if (button == button_middle && panning_3d_) {
        panning_3d_ = false;
        drag_state_ = 0;
        if (own) push_3d_undo("Pan 3D", axes, start_xlim_, start_ylim_, start_zlim_, start_camera_, false);
        drag_axes_3d_ = nullptr;
    }
}

// The screen directions of the three data axes at the press decide, from the drag's
// direction, which axis a right drag zooms.
void InputHandler::record_axis_directions(Axes3D& axes) {
    // Fallback directions: data x to screen right, y to screen y, z with no direction; they stay
    // whenever the camera or the projection gives nothing.
    static constexpr std::array<std::array<float, 2>, 3> defaults{{{1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}}};
    axis_dir_ = defaults;
    if (!axes.camera) return;
    const Rect& vp = axes.viewport;
    // The height is floored at 1 so the aspect ratio never divides by zero.
    const float h = vp.h < 1.0f ? 1.0f : vp.h;
    // m maps data coordinates to clip space: projection times view times the data-to-normalised
    // matrix.
    const mat4 m = multiply(multiply(axes.camera->projection_matrix(vp.w / h), axes.camera->view_matrix()),
                            axes.data_to_normalized_matrix());
    const Vec4 origin = transform(m, 0.0f, 0.0f, 0.0f);
    // A w at or below 0.001 puts the origin at or behind the camera, where the projection means
    // nothing; the fallbacks stay.
    if (origin.v[3] <= 0.001f) return;
    // Clip to window pixels: x / w runs -1..1 across the viewport, so 0 lands at vp.x + vp.w / 2;
    // y maps the same way, without a flip.
    auto screen = [&vp](const Vec4& clip) {
        return std::array<float, 2>{vp.x + vp.w * (clip.v[0] / clip.v[3] + 1.0f) * 0.5f,
                                    vp.y + vp.h * (clip.v[1] / clip.v[3] + 1.0f) * 0.5f};
    };
    const std::array<float, 2> o = screen(origin);
    for (int axis = 0; axis < 3; ++axis) {
        // The unit point along one data axis; its screen offset from the origin is that axis'
        // direction.
        const Vec4 e = transform(m, axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
        // An axis end behind the camera keeps its fallback direction.
        if (e.v[3] <= 0.001f) continue;
        const std::array<float, 2> s = screen(e);
        std::array<float, 2> dir{s[0] - o[0], s[1] - o[1]};
        const float length = std::hypot(dir[0], dir[1]);
        // An axis pointing at the viewer has a near-zero length and is kept unnormalised rather
        // than divided by it.
        if (length > 0.0001f) {
            dir[0] /= length;
            dir[1] /= length;
        }
        axis_dir_[static_cast<std::size_t>(axis)] = dir;
    }
}

// --- 2D middle and right buttons ----------------------------------------------------------------

void InputHandler::button_middle_2d(int action, double x, double y) {
    if (action == action_press) {
        // A repeated press while panning starts nothing and keeps the limits from the first press.
        if (middle_panning_) return;
        // A running glide would otherwise keep setting the limits under the pan.
        cancel_view_animations(active_axes_);
        middle_panning_ = true;
        middle_press_x_ = x;
        middle_press_y_ = y;
        // The pan works from the limits at the press.
        middle_press_xlim_ = active_axes_->x_limits();
        middle_press_ylim_ = active_axes_->y_limits();
    } else {
        // The release just ends the pan: no undo record, no inertia.
        middle_panning_ = false;
    }
}

void InputHandler::button_right_2d(int action, double x, double y) {
    if (action == action_press) {
        if (right_zooming_) return;
        if (datatip_click(1, x, y)) return;  // a click on a data marker removes it
        // Cancelled only after the marker check, so removing a marker leaves a running animation
        // alone.
        cancel_view_animations(active_axes_);
        right_zooming_ = true;
        right_zoom_3d_ = false;
        zoom_axis_ = 0;
        right_press_x_ = right_last_x_ = x;
        right_press_y_ = right_last_y_ = y;
        start_xlim_ = active_axes_->x_limits();
        start_ylim_ = active_axes_->y_limits();
        // The data point under the press, through viewport_, which button_event set to this
        // plot's.
        screen_to_data(x, y, zoom_anchor_[0], zoom_anchor_[1]);
    } else if (right_zooming_ && !right_zoom_3d_) {
        right_zooming_ = false;
        zoom_axis_ = 0;
    }
}

// --- 2D left button ---------------------------------------------------------------------------

void InputHandler::map_into_measure_axes(double x, double y, std::array<double, 2>& out) {
    // Without a measure plot, out is left unchanged.
    if (measure_axes_ == nullptr) return;
    // A measure never reaches past its plot, into another plot or pane.
    detail::clamp_into(measure_axes_->viewport, x, y);
    detail::map_to_data(*measure_axes_, measure_axes_->viewport, x, y, out[0], out[1]);
}

void InputHandler::button_left_measure(int action, double x, double y) {
    if (action == action_press) {
        if (drag_state_ != 0) return;
        // State 1 means a first click placed the start; this press places the end and completes
        // the measure, without starting a drag.
        if (measure_state_ == 1) {
            QUORVEL_LOG_DEBUG("input", "Measure: second click placed");
            map_into_measure_axes(x, y, measure_end_);
            measure_state_ = 2;
            return;
        }
        QUORVEL_LOG_DEBUG("input", "Starting measure (press)");
        measure_dragging_ = true;
        measure_state_ = 0;
        // The measure belongs to the plot pressed on and is mapped into it until dropped.
        measure_axes_ = active_axes_;
        measure_press_x_ = x;
        measure_press_y_ = y;
        screen_to_data(x, y, measure_start_[0], measure_start_[1]);
        // The end starts at the start, so the measure has zero length until the pointer moves.
        measure_end_ = measure_start_;
        drag_state_ = 1;
        return;
    }
    if (!measure_dragging_) return;
    map_into_measure_axes(x, y, measure_end_);
    measure_dragging_ = false;
    drag_state_ = 0;
    // Example: press at (100, 100), release at (103, 104) is 5 px, a finished drag; release at
    // (102, 102) is about 2.83 px, a click, and state 1 waits for a second click.
    if (distance(measure_press_x_, measure_press_y_, x, y) >= click_distance) {
        QUORVEL_LOG_DEBUG("input", "Finishing measure drag");
        measure_state_ = 2;
    } else {
        QUORVEL_LOG_DEBUG("input", "Measure: first click placed (two-click mode)");
        measure_state_ = 1;
    }
}

void InputHandler::press_left_2d(double x, double y) {
    switch (tool_mode_) {
        case ToolMode::Select:
            select_press_x_ = x;
            select_press_y_ = y;
            selecting_ = true;
            // The rectangle starts with zero size at the press; select_bounds_ keeps the viewport
            // it began in.
            select_rect_ = BoxZoomRect{true, x, y, x, y};
            select_bounds_ = active_axes_->viewport;
            QUORVEL_LOG_DEBUG("input", "Starting select rectangle");
            break;
        case ToolMode::ROI:
            // Without a data interaction the ROI tool starts nothing, and no roi_dragging_ is set.
            if (data_interaction_ == nullptr) break;
            select_press_x_ = x;
            select_press_y_ = y;
            QUORVEL_LOG_DEBUG("input", "Starting ROI region selection");
            begin_region(x, y);
            roi_dragging_ = true;
            break;
        case ToolMode::BoxZoom:
            cancel_view_animations(active_axes_);
            QUORVEL_LOG_DEBUG("input", "Starting box zoom (BoxZoom tool)");
            // drag_state_ 1 marks the box zoom for the release and for cancel_box_zoom.
            drag_state_ = 1;
            box_zoom_ = BoxZoomRect{true, x, y, x, y};
            break;
        case ToolMode::Pan:
            cancel_view_animations(active_axes_);
            // Ctrl turns a Pan press into a box zoom; ctrl_box_zoom_ lets the release and
            // cancel_box_zoom tell it from a pan.
            if ((last_mods_ & mod_ctrl) != 0) {
                QUORVEL_LOG_DEBUG("input", "Ctrl+left-click — starting box zoom in Pan mode");
                drag_state_ = 1;
                ctrl_box_zoom_ = true;
                box_zoom_ = BoxZoomRect{true, x, y, x, y};
                break;
            }
            // A double click consumes the press: the reset runs and no pan begins.
            if (double_click_fit(x, y)) break;
            drag_state_ = 1;
            // The press point measures the click distance; the sample point and time are what
            // release_pan measures velocity from.
            press_x_ = sample_x_ = x;
            press_y_ = sample_y_ = y;
            press_time_ = sample_time_ = now_();
            press_xlim_ = active_axes_->x_limits();
            press_ylim_ = active_axes_->y_limits();
            // Saved so a click can put the follow state and the stored fits back exactly as they
            // were.
            press_followed_ = active_axes_->follows_stream();
            press_follow_ = active_axes_->follow;
            press_stored_xlim_ = active_axes_->stored_xlim;
            press_stored_ylim_ = active_axes_->stored_ylim;
            break;
        case ToolMode::Measure:
        case ToolMode::Annotate:
            break;
    }
}

// A double click in the Pan tool resets the view instead of starting a pan: a glide to the
// data, or the live view on a live plot.
bool InputHandler::double_click_fit(double x, double y) {
    // The gesture recognizer decides whether this click completes a double click.
    if (gesture_recognizer_ == nullptr || !gesture_recognizer_->on_click(x, y)) return false;
    QUORVEL_LOG_DEBUG("input", "Double-click detected — view reset");
    // A 3D plot fits at once, with no glide and no undo step.
    if (auto* axes_3d = dynamic_cast<Axes3D*>(active_plot_.get())) {
        axes_3d->auto_fit();
        return true;
    }
    // Without an animator the double click is not consumed and the press starts a pan.
    if (active_axes_ == nullptr || !has_animator()) return false;
    reset_views({active_axes_.get()}, true);
    return true;
}

void InputHandler::release_left_2d(double x, double y) {
    switch (tool_mode_) {
        case ToolMode::Select:
            if (!selecting_) break;
            // A rectangle under 5 px is a click that picks the series under the pointer.
            if (distance(select_press_x_, select_press_y_, x, y) < click_distance) {
                series_click(x, y);
            } else {
                QUORVEL_LOG_DEBUG("input", "Finishing select rectangle");
                if (figure_ != nullptr) select_series_in_rect();
            }
            selecting_ = false;
            break;
        case ToolMode::ROI:
            if (!roi_dragging_) break;
            if (data_interaction_ != nullptr) {
                // An ROI drag under 5 px is a click that dismisses the region.
                if (distance(select_press_x_, select_press_y_, x, y) < click_distance) {
                    dismiss_region();
                } else {
                    QUORVEL_LOG_DEBUG("input", "Finishing ROI region selection");
                    finish_region();
                }
            }
            roi_dragging_ = false;
            break;
        case ToolMode::BoxZoom:
            // Only a release ending a box zoom applies it; drag_state_ is cleared after
            // apply_box_zoom.
            if (drag_state_ != 1) break;
            QUORVEL_LOG_DEBUG("input", "Ending box zoom (BoxZoom tool)");
            apply_box_zoom();
            drag_state_ = 0;
            break;
        case ToolMode::Pan:
            if (drag_state_ != 1) break;
            // A Ctrl box zoom ends here; otherwise the release ends a pan.
            if (ctrl_box_zoom_) {
                QUORVEL_LOG_DEBUG("input", "Ending Ctrl+drag box zoom");
                apply_box_zoom();
                drag_state_ = 0;
                ctrl_box_zoom_ = false;
            } else {
                release_pan(x, y);
            }
            break;
        case ToolMode::Measure:
        case ToolMode::Annotate:
            break;
    }
}

void InputHandler::release_pan(double x, double y) {
    // The drag ends first, whichever path follows.
    drag_state_ = 0;
    Axes& axes = *active_axes_;
    if (distance(press_x_, press_y_, x, y) < click_distance) {
        // A click, not a pan: the view goes back exactly and the click may pin a data tip. A
        // live plot that followed goes on following (the first click of a double-click too),
        // and a view fitted to its data stays fitted, so that later fits and undo steps see it
        // as the user left it.
        if (press_followed_ && axes.presented_buffer_width) {
            axes.resume_follow();
            // Resuming the follow restores the stream's x view; the stored y fit from the press is
            // set again on top of it.
            if (press_stored_ylim_) axes.ylim(press_stored_ylim_->min, press_stored_ylim_->max);
        } else {
            // The stored fits and the follow flag return to their state at the press, undoing what
            // the press-and-release changed.
            axes.stored_xlim = press_stored_xlim_;
            axes.stored_ylim = press_stored_ylim_;
            axes.follow = press_follow_;
        }
        datatip_click(0, x, y);
        return;
    }
    // Without an animator a pan ends where it is, with no inertia.
    if (!has_animator()) return;
    const Clock::time_point now = now_();
    const double dt = std::chrono::duration<double>(now - sample_time_).count();
    const double held = std::chrono::duration<double>(now - press_time_).count();
    const double dx = x - sample_x_;
    const double dy = y - sample_y_;
    // Inertia needs a motion sample under 0.1 s old, a press held over 0.05 s and at least 2 px
    // since that sample; a release 0.2 s after the pointer stopped coasts nowhere.
    if (!(dt > 0.0 && dt < 0.1) || !(held > 0.05) || std::hypot(dx, dy) < 2.0) return;
    // The time step is floored at 8 ms so a tiny dt cannot inflate the speed, which is then
    // clamped to 3000 px/s either way.
    const double step = std::max(dt, 0.008);
    const double vpx = std::clamp(dx / step, -3000.0, 3000.0);
    const double vpy = std::clamp(dy / step, -3000.0, 3000.0);
    const AxisLimits xl = axes.x_limits();
    const AxisLimits yl = axes.y_limits();
    // Pixels per second to data units per second: 1000 px/s across a 500 px plot showing 0..10
    // gives vx = -1000 * 10 / 500 = -20, negative because a drag to the right moves the limits
    // left.
    const auto vx = static_cast<float>(-vpx * (xl.max - xl.min) / axes.viewport.w);
    const auto vy = static_cast<float>(vpy * (yl.max - yl.min) / axes.viewport.h);
    // Rejects a negligible speed, and the infinite or NaN speeds a zero-sized viewport gives.
    if (!(std::hypot(vx, vy) > 0.01f) || !std::isfinite(vx) || !std::isfinite(vy)) return;
    QUORVEL_LOG_DEBUG("input", "Inertial pan: v=({}, {})", vx, vy);
    if (transition_engine_ != nullptr) {
        transition_engine_->animate_inertial_pan(axes, vx, vy, 0.3f);
    } else {
        // Reached only with the animation controller set, since has_animator passed and the
        // transition engine is null.
        animation_controller_->animate_inertial_pan(axes, vx, vy, 0.3f);
    }
}

}  // namespace quorvel
