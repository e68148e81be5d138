/*
 * Works out the six zones' rectangles from the window size, the host insets and the animated rail
 * and inspector widths. update moves both animated widths one step toward their targets and then
 * calls compute_zones, which caches every rectangle for the *_rect getters. Each compute_* reads
 * only member state and never another zone, so the order in which they run does not change the
 * result. The setters only record requests, apart from set_inspector_width during a resize drag.
 */
#include "ui/imgui/layout_manager.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {

LayoutManager::LayoutManager() { compute_zones(); }

float LayoutManager::smooth_toward(float current, float target, float speed, float dt) {
    // Worked example: current 0, target 320, speed 12, dt 1/60 gives a factor of 0.2, so the
    // result is 64. Any dt of 1/12 s or more makes the factor 1 and lands on the target in one
    // step. A gap under 0.5 px snaps straight to the target.
    if (dt <= 0.0f || std::fabs(target - current) < snap_distance) return target;
    return current + (target - current) * std::min(speed * dt, 1.0f);
}

void LayoutManager::update(float width, float height, float dt) {
    window_width_ = width;
    window_height_ = height;
    const float inspector_target = inspector_visible_ ? inspector_width_ : 0.0f;
    // The widths are stepped before compute_zones, so this frame's zones already use this frame's
    // animated widths.
    inspector_anim_width_ = smooth_toward(inspector_anim_width_, inspector_target, animation_rate, dt);
    nav_rail_anim_width_ = smooth_toward(nav_rail_anim_width_, nav_rail_width(), animation_rate, dt);
    compute_zones();
}

void LayoutManager::compute_zones() {
    command_bar_zone_ = compute_command_bar();
    nav_rail_zone_ = compute_nav_rail();
    inspector_zone_ = compute_inspector();
    status_bar_zone_ = compute_status_bar();
    tab_bar_zone_ = compute_tab_bar();
    canvas_zone_ = compute_canvas();
}

Rect LayoutManager::interface_rect() const {
    // Floored so the interface starts on a whole pixel. For example, width 1280 with left_fraction
    // 0.25 gives left 320 and width 960.
    const float left = std::floor(window_width_ * host_insets_.left_fraction);
    const float top = host_insets_.top;
    return {left, top, std::max(window_width_ - left, 0.0f),
            std::max(window_height_ - top - host_insets_.bottom, 0.0f)};
}

void LayoutManager::set_host_insets(const HostInsets& insets) {
    // NaN, infinities, zero and negative values become 0, and any larger value is capped at hi.
    // The 0.9 cap on left_fraction always leaves at least a tenth of the width.
    const auto sane = [](float v, float hi) {
        return std::isfinite(v) && v > 0.0f ? std::min(v, hi) : 0.0f;
    };
    host_insets_.top = sane(insets.top, 10000.0f);
    host_insets_.bottom = sane(insets.bottom, 10000.0f);
    host_insets_.left_fraction = sane(insets.left_fraction, 0.9f);
}

Rect LayoutManager::compute_command_bar() const {
    const Rect area = interface_rect();
    return {area.x, area.y, area.w, command_bar_height};
}

Rect LayoutManager::compute_nav_rail() const {
    const Rect area = interface_rect();
    // middle_height goes negative when the window is shorter than the command bar plus the status
    // bar, so the height is clamped to 0.
    return {area.x, area.y + command_bar_height, nav_rail_anim_width_,
            std::max(middle_height(), 0.0f)};
}

Rect LayoutManager::compute_inspector() const {
    const Rect area = interface_rect();
    const float w = inspector_anim_width_;
    const float right = area.x + area.w;
    // Below one pixel the inspector collapses to an empty rectangle at the right edge, so no
    // sliver is drawn while it closes.
    if (w < 1.0f) return {right, area.y + command_bar_height, 0.0f, 0.0f};
    return {right - w, area.y + command_bar_height, w, std::max(middle_height(), 0.0f)};
}

Rect LayoutManager::compute_status_bar() const {
    const Rect area = interface_rect();
    const float h = status_bar_shown_height();
    return {area.x, area.y + area.h - h, area.w, h};
}

void LayoutManager::set_status_bar_lines_height(float height) {
    status_bar_height_ = std::isfinite(height) ? std::max(height, status_bar_height) : status_bar_height;
}

float LayoutManager::status_bar_shown_height() const {
    // The cap takes effect before the floor. An interface 600 high caps a request of 250 at 200,
    // while one 60 high gives a third of 20, which is still raised to 28.
    return std::max(std::min(status_bar_height_, interface_rect().h / 3.0f), status_bar_height);
}

Rect LayoutManager::compute_tab_bar() const {
    // A hidden tab bar yields a default-constructed Rect.
    if (!tab_bar_visible_) return {};
    const Rect area = interface_rect();
    // Starts a fixed 172 px from the interface's left edge and gives up the inspector's current
    // animated width on the right.
    return {area.x + tab_bar_left, area.y + command_bar_height,
            std::max(area.w - tab_bar_left - inspector_anim_width_, 0.0f), tab_bar_height};
}

Rect LayoutManager::compute_canvas() const {
    const Rect area = interface_rect();
    // With no tab bar, no insets, a 1280 x 720 window, a closed inspector and a one-line status
    // bar, the canvas is {72, 48, 1208, 644}, since 720 - 48 - 28 = 644. The left offset stays 72
    // whatever the rail's width.
    const float strip = tab_bar_visible_ ? tab_bar_height : 0.0f;
    // The bottom panel comes off the unclamped middle height before clamping.
    return {area.x + canvas_left, area.y + command_bar_height + strip,
            std::max(area.w - canvas_left - inspector_anim_width_, 0.0f),
            std::max(middle_height() - bottom_panel_height_ - strip, 0.0f)};
}

float LayoutManager::nav_rail_width() const {
    return nav_rail_expanded_ ? nav_rail_expanded_width_ : nav_rail_collapsed_width_;
}

bool LayoutManager::is_animating() const {
    // Uses the same targets and snap distance as update, so it turns false once update's next step
    // would snap.
    const float inspector_target = inspector_visible_ ? inspector_width_ : 0.0f;
    return std::fabs(inspector_anim_width_ - inspector_target) > snap_distance ||
           std::fabs(nav_rail_anim_width_ - nav_rail_width()) > snap_distance;
}

void LayoutManager::set_inspector_width(float width) {
    // Clamped before it is stored. During a drag of a visible inspector the animation is bypassed
    // and the zones are rebuilt at once instead of at the next update.
    inspector_width_ = std::clamp(width, inspector_min_width, inspector_max_width);
    if (inspector_resizing_ && inspector_visible_) {
        inspector_anim_width_ = inspector_width_;
        compute_zones();
    }
}

void LayoutManager::set_nav_rail_width(float width) {
    // Only the lower bound is enforced; there is no upper limit.
    nav_rail_expanded_width_ = std::max(width, nav_rail_collapsed_width_);
}

}  // namespace quorvel
