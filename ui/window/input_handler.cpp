// The input handler's set-up, queries, tool switching, figure lifetime and the view changes
// that its event paths share (animated limits, box zoom, the minimum-span rule, undo records).
#include "ui/window/input_handler.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "anim/easing.hpp"
#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/commands/standard/view_reset.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/window/animation_controller.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/input_mapping.hpp"
#include "ui/window/transition_engine.hpp"

namespace quorvel {

InputHandler::InputHandler() = default;
InputHandler::~InputHandler() = default;

// While a press is held the axes are parked in deferred_aim_ and applied by take_deferred_aim
// after the release, so the drag keeps acting on the axes it began on; a second call during the
// same press overwrites the parked axes, so only the last one lands.
void InputHandler::set_active_axes(Axes* axes) {
    if (press_held()) {
        deferred_aim_.axes_due = true;
        deferred_aim_.axes = axes;
        return;
    }
    // The 2D target and the picked plot are set together, so a 3D plot picked earlier stops being
    // the active plot here.
    active_axes_ = axes;
    active_plot_ = axes;
    // A plot worked in stays in hand while its figure is the one aimed at.
    if (!in_figure(in_hand_)) in_hand_ = axes;
}

// Same parking rule as set_active_axes: during a press the figure waits in deferred_aim_, and a
// later call in that press replaces it.
void InputHandler::set_figure(Figure* figure) {
    if (press_held()) {
        deferred_aim_.figure_due = true;
        deferred_aim_.figure = figure;
        return;
    }
    figure_ = figure;
}

// drag_state_ 1 is set by the pan, box zoom, measure and 3D presses; the flags cover the other
// held gestures, so this is true from any press that started a gesture until its release or
// drop_drags.
bool InputHandler::press_held() const {
    return drag_state_ == 1 || middle_panning_ || right_zooming_ || measure_dragging_ ||
           selecting_ || roi_dragging_ || orbiting_ || panning_3d_;
}

// With a press still held it does nothing, so parked aims wait for the release; std::exchange
// empties deferred_aim_ first, so the set_active_axes call below, which sees no held press, sets
// the axes instead of parking them again.
void InputHandler::take_deferred_aim() {
    if (press_held()) return;
    DeferredAim aim = std::exchange(deferred_aim_, DeferredAim{});
    // The figure goes in before the axes: set_active_axes checks in_hand_ against figure_, so it
    // must already see the new figure.
    if (aim.figure_due) figure_ = aim.figure.get();
    if (aim.axes_due) set_active_axes(aim.axes);
}

// --- Queries ---------------------------------------------------------------------------

AxesBase* InputHandler::plot_in_hand() const {
    // An in-hand plot that is still alive comes first, then an active plot that is 3D, and last
    // the 2D active axes, which may be null.
    if (AxesBase* plot = in_hand_.get()) return plot;
    if (dynamic_cast<Axes3D*>(active_plot_.get()) != nullptr) return active_plot_;
    return active_axes_;
}

// Only with a known pointer and no press held: during a drag, keys stay aimed at the plot being
// dragged.
void InputHandler::take_key_aim() {
    if (!pointer_known_ || press_held()) return;
    if (AxesBase* hovered = hit_test_all_axes(pointer_[0], pointer_[1])) in_hand_ = hovered;
}

// The first axes in figure order whose viewport contains the point wins, so overlapping viewports
// resolve to the earlier one.
Axes* InputHandler::hit_test_axes(double x, double y) const {
    if (figure_ == nullptr) return nullptr;
    for (const auto& axes : figure_->axes) {
        if (axes && detail::contains(axes->viewport, x, y)) return axes.get();
    }
    return nullptr;
}

// Searches the all_axes list of AxesBase before the 2D axes list, so a point inside a plot of both
// lists resolves through all_axes.
AxesBase* InputHandler::hit_test_all_axes(double x, double y) const {
    if (figure_ == nullptr) return nullptr;
    for (const auto& axes : figure_->all_axes) {
        if (axes && detail::contains(axes->viewport, x, y)) return axes.get();
    }
    return hit_test_axes(x, y);
}

const Rect& InputHandler::viewport_for_axes(const AxesBase* axes) const {
    if (axes != nullptr) return axes->viewport;
    // One static slot shared by every handler and every null call, so each null call overwrites
    // the Rect the previous one returned.
    static Rect slot;
    slot = viewport_;
    return slot;
}

// Maps through viewport_, the viewport set by set_viewport or taken from the 2D plot a button last
// hit, not through the axes' own viewport.
void InputHandler::screen_to_data(double sx, double sy, double& x, double& y) const {
    if (active_axes_ == nullptr) {
        x = 0.0f;
        y = 0.0f;
        return;
    }
    detail::map_to_data(*active_axes_, viewport_, sx, sy, x, y);
}

// Compares addresses only and never dereferences axes; a null axes is never held.
bool InputHandler::figure_holds(const Figure& fig, const AxesBase* axes) {
    if (axes == nullptr) return false;
    for (const auto& a : fig.axes) {
        if (a.get() == axes) return true;
    }
    for (const auto& a : fig.all_axes) {
        if (a.get() == axes) return true;
    }
    return false;
}

bool InputHandler::in_figure(const AxesBase* axes) const {
    return figure_ != nullptr && figure_holds(*figure_, axes);
}

// Runs at the start of each button event: an active plot that left the figure takes the 2D target
// and the 3D drag target with it, while in_hand_ is left to its own checks.
void InputHandler::drop_stale_plot() {
    if (active_plot_ != nullptr && !in_figure(active_plot_)) {
        active_plot_ = nullptr;
        active_axes_ = nullptr;
        drag_axes_3d_ = nullptr;
    }
    // A drag whose plot is gone ends here: no release could reach it any more.
    if (active_plot_ == nullptr && press_held()) drop_drags();
}

// Clears every flag press_held reads, so press_held is false afterwards; measure_state_ and
// measure_axes_ are left alone, so a placed measurement survives a dropped drag.
void InputHandler::drop_drags() {
    drag_state_ = 0;
    orbiting_ = false;
    panning_3d_ = false;
    box_zoom_.active = false;
    ctrl_box_zoom_ = false;
    middle_panning_ = false;
    right_zooming_ = false;
    right_zoom_3d_ = false;
    zoom_axis_ = 0;
    measure_dragging_ = false;
    selecting_ = false;
    // The region is dismissed before its flag clears, so the data interaction is not left holding
    // a half-drawn region.
    if (roi_dragging_) dismiss_region();
    roi_dragging_ = false;
}

// --- Tools -----------------------------------------------------------------------------

void InputHandler::set_tool_mode(ToolMode mode) {
    // Re-selecting the current tool changes nothing, so the crosshair saved on entering Measure is
    // not overwritten by Measure's own forced-on crosshair.
    if (mode == tool_mode_) return;
    // Leaving a tool tears down its own state: ROI dismisses its region, Select drops its
    // rectangle, Measure gives back the crosshair and drops its measurement.
    if (tool_mode_ == ToolMode::ROI) {
        dismiss_region();
        roi_dragging_ = false;
    }
    if (tool_mode_ == ToolMode::Select) selecting_ = false;
    if (tool_mode_ == ToolMode::Measure) {
        set_crosshair(saved_crosshair_);
        drop_measurement();
    }
    // Example: crosshair off, Pan to Measure saves false and turns it on; Measure back to Pan sets
    // it off again.
    if (mode == ToolMode::Measure) {
        saved_crosshair_ = crosshair_enabled();
        set_crosshair(true);
    }
    tool_mode_ = mode;
}

// --- Figure lifetime and animations ------------------------------------------------------

void InputHandler::forget_axes(const AxesBase* axes) {
    if (axes == nullptr) return;
    // Computed before the resets below clear active_plot_ and drag_axes_3d_; afterwards nothing
    // could tell whether a drag ran on this axes.
    const bool dragging_it = active_plot_.get() == axes || drag_axes_3d_.get() == axes;
    if (active_axes_.get() == axes) active_axes_.reset();
    if (active_plot_.get() == axes) active_plot_.reset();
    if (drag_axes_3d_.get() == axes) drag_axes_3d_.reset();
    if (measure_axes_.get() == axes) drop_measurement();
    if (deferred_aim_.axes.get() == axes) deferred_aim_.axes.reset();
    if (in_hand_.get() == axes) in_hand_.reset();
    // Only a drag on this axes ends; a drag running on another plot goes on.
    if (dragging_it) drop_drags();
}

void InputHandler::drop_measurement() {
    measure_dragging_ = false;
    measure_state_ = 0;
    measure_axes_ = nullptr;
}

void InputHandler::clear_figure_cache(const Figure* fig) {
    // A figure other than the current one: only what belongs to it is dropped, pointer by pointer,
    // and the current figure's aim and drags stay.
    if (fig != nullptr && fig != figure_) {
        // A figure of this window that is not shown: its animations stop and nothing of it
        // stays cached, so that nothing reaches it once it is gone.
        if (animation_controller_ != nullptr) animation_controller_->cancel_for_figure(*fig);
        if (transition_engine_ != nullptr) transition_engine_->cancel_for_figure(*fig);
        // Erasing the token expires the weak_ptr that each undo record of this figure holds, so
        // their undo and redo do nothing from now on.
        figure_tokens_.erase(fig);
        // A generic lambda so one body serves the Checked<Axes>, Checked<AxesBase> and
        // Checked<Axes3D> members alike.
        auto drop = [fig](auto& cached) {
            if (cached != nullptr && figure_holds(*fig, cached)) cached = nullptr;
        };
        drop(active_axes_);
        drop(active_plot_);
        drop(drag_axes_3d_);
        drop(in_hand_);
        if (measure_axes_ != nullptr && figure_holds(*fig, measure_axes_)) drop_measurement();
        drop(deferred_aim_.axes);
        if (deferred_aim_.figure.is(fig)) deferred_aim_.figure.reset();
        return;
    }
    // The current figure, or null for an unknown one: animations of that figure, or all animations
    // when null, are cancelled, and then the whole aim is cleared.
    if (fig != nullptr) {
        if (animation_controller_ != nullptr) animation_controller_->cancel_for_figure(*fig);
        if (transition_engine_ != nullptr) transition_engine_->cancel_for_figure(*fig);
    } else {
        if (animation_controller_ != nullptr) animation_controller_->cancel_all();
        if (transition_engine_ != nullptr) transition_engine_->cancel_all();
    }
    // The current figure's token goes, whichever of the two ways it was named, expiring every undo
    // record pushed for it.
    if (figure_ != nullptr) figure_tokens_.erase(figure_);
    drag_axes_3d_ = nullptr;
    // A measurement of another figure stays for when that one is shown again.
    if (measure_axes_ == nullptr || fig == nullptr || figure_holds(*fig, measure_axes_))
        drop_measurement();
    active_axes_ = nullptr;
    active_plot_ = nullptr;
    // A plot in hand in another pane's figure stays.
    if (fig == nullptr || figure_holds(*fig, in_hand_)) in_hand_ = nullptr;
    figure_ = nullptr;
    // An aim parked during a press is cleared whole, so it never lands on the figure that closed.
    deferred_aim_ = {};
    // Drags of the figure's axes end with it, so no band or pan outlives its plot.
    drop_drags();
}

void InputHandler::update(float dt) {
    if (transition_engine_ != nullptr) transition_engine_->update(dt);
    if (animation_controller_ != nullptr) animation_controller_->update(dt);
}

bool InputHandler::has_active_animations() const {
    return (transition_engine_ != nullptr && transition_engine_->has_active_animations()) ||
           (animation_controller_ != nullptr && animation_controller_->has_active_animations());
}

// The transition engine takes precedence whenever it is set, the same choice animate_to_limits
// makes, so the animator asked to cancel is the one that would have started the animation.
void InputHandler::cancel_view_animations(Axes* axes) {
    if (axes == nullptr) return;
    if (transition_engine_ != nullptr) {
        transition_engine_->cancel_for_axes(axes);
    } else if (animation_controller_ != nullptr) {
        animation_controller_->cancel_for_axes(axes);
    }
}

// With neither animator set the limits jump at once and duration goes unused.
void InputHandler::animate_to_limits(Axes& axes, AxisLimits x, AxisLimits y, float duration) {
    if (transition_engine_ != nullptr) {
        transition_engine_->animate_limits(axes, x, y, duration, &ease::ease_out);
    } else if (animation_controller_ != nullptr) {
        animation_controller_->animate_axis_limits(axes, x, y, duration, &ease::ease_out);
    } else {
        axes.xlim(x.min, x.max);
        axes.ylim(y.min, y.max);
    }
}

void InputHandler::reset_views(const std::vector<Axes*>& axes, bool links) {
    // quorvel::reset_views gets three callbacks: target computes each axes' fitted limits, glide
    // animates there in 0.25 s, stop cancels animations already running on it.
    ResetMotion motion;
    motion.target = [](Axes& target) {
        std::array<AxisLimits, 2> fit = fitted_limits(target);
        // The fit of a constant series far from zero can be a single float: the minimum span
        // holds for fits too, so the view never collapses to nothing.
        for (AxisLimits& range : fit)
            if (const std::optional<AxisLimits> wide = zoom_range(range.min, range.max)) range = *wide;
        return fit;
    };
    motion.glide = [this](Axes& target, AxisLimits x, AxisLimits y) {
        animate_to_limits(target, x, y, 0.25f);
    };
    motion.stop = [this](Axes& target) { cancel_view_animations(&target); };
    // change holds the before and after views of each reset axes, recorded through
    // figure_registry_.
    ViewChange change = quorvel::reset_views(axes, figure_registry_, motion);

    Axes* first = axes.empty() ? nullptr : axes.front();
    // Peers follow only when the first axes got an after view; their views are captured before
    // propagation so one undo step restores them too.
    if (links && first != nullptr && axis_link_manager_ != nullptr && !change.after.axes2d.empty()) {
        const std::vector<Axes*> peers = axis_link_manager_->linked_peers(first);
        for (Axes* peer : peers) change.before.axes2d.push_back(view_now(figure_registry_, *peer));
        // The peers take the limits the first one goes to, or shows when it follows.
        const Axes2DView& landed = change.after.axes2d.front();
        // A following view has no fixed limits to copy, so the peers take the first axes' limits
        // as it shows them now.
        const AxisLimits x = landed.following ? first->x_limits() : landed.x;
        const AxisLimits y = landed.following ? first->y_limits() : landed.y;
        axis_link_manager_->propagate_limits(first, x, y);
        // Only peers with a nonzero presented_buffer_width go through a second reset; the others
        // keep the propagated limits.
        std::vector<Axes*> live;
        for (Axes* peer : peers)
            if (peer->presented_buffer_width) live.push_back(peer);
        // Each follows, not pinned; the samples a paused one showed go with its view before.
        const ViewChange peers_reset = quorvel::reset_views(live, figure_registry_, motion);
        // For each peer, samples recorded by that second reset replace those of its plain view_now
        // capture, matched by axes_id; break stops at the first match.
        for (const Axes2DView& kept : peers_reset.before.axes2d)
            for (Axes2DView& before : change.before.axes2d)
                if (kept.samples && before.axes.axes_id == kept.axes.axes_id) {
                    before.samples = kept.samples;
                    break;
                }
        // After views of the peers are read once propagation and the second reset are done, so
        // redo lands on the final state.
        for (Axes* peer : peers) change.after.axes2d.push_back(view_now(figure_registry_, *peer));
    }
    // No registry or an empty before list means no undo step, matching the set-up rule on
    // set_figure_registry.
    if (undo_manager_ != nullptr && figure_registry_ != nullptr && !change.before.axes2d.empty())
        push_view_change(*undo_manager_, "Reset view", std::move(change.before),
                         std::move(change.after));
}

void InputHandler::propagate_limits(Axes& axes) {
    if (axis_link_manager_ != nullptr) {
        axis_link_manager_->propagate_limits(&axes, axes.x_limits(), axes.y_limits());
    }
}

void InputHandler::propagate_3d(Axes3D& axes) {
    if (axis_link_manager_ != nullptr) axis_link_manager_->propagate_from_3d(&axes);
}

// --- Zoom ranges ---------------------------------------------------------------------------

std::optional<AxisLimits> InputHandler::zoom_range(double lo, double hi) {
    // The double-precision machine epsilon, the gap between 1.0 and the next double.
    constexpr double epsilon = 2.220446049250313e-16;
    // hi - lo can overflow with finite ends, for instance lo = -1e308 and hi = 1e308, which this
    // refuses.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo)) return std::nullopt;
    // Example: lo = hi = 1000 gives m = 16 * 2.22e-16 * 1000, about 3.55e-12, so the range becomes
    // 1000 plus or minus about 1.78e-12; at zero the relative term is 0 and the 1e-300 floor gives
    // the span.
    const double m = std::max(16.0 * epsilon * std::max(std::fabs(lo), std::fabs(hi)), 1e-300);
    // A reversed range (hi below lo) also takes this branch and leaves as the minimum span about
    // its centre.
    if (hi - lo < m) {
        double c = (lo + hi) / 2.0;
        // lo + hi overflows when both ends are near the double limit; halving each first keeps the
        // centre finite.
        if (!std::isfinite(c)) c = lo / 2.0 + hi / 2.0;
        lo = c - m / 2.0;
        hi = c + m / 2.0;
    }
    // Checked again because c plus or minus m / 2 can overflow near the double limit or round back
    // onto c, leaving hi equal to lo.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return std::nullopt;
    return AxisLimits{lo, hi};
}

// Returns false and leaves the axes untouched when zoom_range refuses the range.
bool InputHandler::set_x_range(Axes& axes, double lo, double hi) {
    const std::optional<AxisLimits> range = zoom_range(lo, hi);
    if (!range) return false;
    axes.xlim(range->min, range->max);
    return true;
}

bool InputHandler::set_y_range(Axes& axes, double lo, double hi) {
    const std::optional<AxisLimits> range = zoom_range(lo, hi);
    if (!range) return false;
    axes.ylim(range->min, range->max);
    return true;
}

// --- Box zoom --------------------------------------------------------------------------------

void InputHandler::cancel_box_zoom() {
    // drag_state_ is cleared only when it belongs to a box zoom, so cancelling never ends a pan or
    // measure drag that also uses drag_state_ 1.
    if (drag_state_ == 1 && (tool_mode_ == ToolMode::BoxZoom || ctrl_box_zoom_)) drag_state_ = 0;
    box_zoom_.active = false;
    ctrl_box_zoom_ = false;
}

void InputHandler::apply_box_zoom() {
    if (active_axes_ == nullptr || !box_zoom_.active) {
        cancel_box_zoom();
        return;
    }
    Axes& axes = *active_axes_;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    // Both corners map through the axes' own viewport while its limits are still those the box was
    // drawn over.
    detail::map_to_data(axes, axes.viewport, box_zoom_.x0, box_zoom_.y0, x0, y0);
    detail::map_to_data(axes, axes.viewport, box_zoom_.x1, box_zoom_.y1, x1, y1);
    // Cleared before the size check, so a box too small to zoom still ends here.
    box_zoom_.active = false;
    // The box must span over 5 pixels on both axes, so a click or a thin line zooms nothing;
    // written as !(... > 5.0) so a NaN corner also refuses.
    if (!(std::fabs(box_zoom_.x1 - box_zoom_.x0) > 5.0) || !(std::fabs(box_zoom_.y1 - box_zoom_.y0) > 5.0)) {
        return;
    }
    // min and max order the corners, so a box dragged in any direction gives the same range.
    const std::optional<AxisLimits> x = zoom_range(std::min(x0, x1), std::max(x0, x1));
    const std::optional<AxisLimits> y = zoom_range(std::min(y0, y1), std::max(y0, y1));
    if (!x || !y) return;
    if (has_animator()) {
        animate_to_limits(axes, *x, *y, 0.15f);
    } else {
        axes.xlim(x->min, x->max);
        axes.ylim(y->min, y->max);
    }
    // Linked axes get the target limits at once, not the animated ones along the way.
    if (axis_link_manager_ != nullptr) axis_link_manager_->propagate_limits(&axes, *x, *y);
}

// --- Undo records of 3D view changes ------------------------------------------------------------

std::weak_ptr<void> InputHandler::figure_token(const Figure* fig) {
    // operator[] adds a null entry for an unseen figure; the token is made once, so every record
    // of one figure shares it until clear_figure_cache erases it.
    std::shared_ptr<int>& token = figure_tokens_[fig];
    if (!token) token = std::make_shared<int>(0);
    // Handed out as a weak_ptr: records watch for expiry but never keep the token alive.
    return token;
}

void InputHandler::push_3d_undo(const char* description, Axes3D& axes, AxisLimits x, AxisLimits y,
                                AxisLimits z, const Camera& camera, bool with_camera) {
    if (undo_manager_ == nullptr || figure_ == nullptr) return;
    struct View {
        AxisLimits x, y, z;
        Camera camera;
    };
    // before holds the limits and camera the caller captured, such as the snapshot from a drag's
    // press; after reads the axes as they are now, at the release.
    const View before{x, y, z, camera};
    const View after{axes.x_limits(), axes.y_limits(), axes.z_limits(),
                     axes.camera ? *axes.camera : Camera{}};
    // The record reaches the axes only while its figure is open in this window.
    auto reach = [fig = figure_, token = figure_token(figure_), target = &axes]() -> Axes3D* {
        if (token.expired() || !figure_holds(*fig, target)) return nullptr;
        return target;
    };
    UndoAction action;
    action.description = description;
    action.undo = [reach, before, with_camera] {
        Axes3D* a = reach();
        if (a == nullptr) return;
        a->xlim(before.x.min, before.x.max);
        a->ylim(before.y.min, before.y.max);
        a->zlim(before.z.min, before.z.max);
        // The camera is restored only when the record was made with_camera and the axes still has
        // a camera; update_position_from_orbit then recomputes its position from the restored
        // camera.
        if (with_camera && a->camera) {
            *a->camera = before.camera;
            a->camera->update_position_from_orbit();
        }
    };
    action.redo = [reach, after, with_camera] {
        Axes3D* a = reach();
        if (a == nullptr) return;
        // With with_camera, redo restores only the camera and returns before the limits, so an
        // orbit's redo never reapplies limits.
        if (with_camera) {
            if (a->camera) {
                *a->camera = after.camera;
                a->camera->update_position_from_orbit();
            }
            return;
        }
        a->xlim(after.x.min, after.x.max);
        a->ylim(after.y.min, after.y.max);
        a->zlim(after.z.min, after.z.max);
    };
    undo_manager_->push(std::move(action));
}

}  // namespace quorvel
