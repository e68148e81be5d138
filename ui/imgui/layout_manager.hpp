#pragma once

#include "core/types.hpp"

namespace quorvel {

// Divides one window's client area into six zones: command bar (top), navigation rail
// (left), inspector (right), status bar (bottom), an optional tab-bar strip under the
// command bar, and the canvas. Pure arithmetic in window pixels, y down; draws nothing.
// The rail and the inspector change width with an exponential animation run by `update`.
// A program that draws bars or panels of its own around the interface reserves room for
// them with `set_host_insets`; the six zones then share what is left.
class LayoutManager {
public:
    // Room kept by the host program: strips at the top and bottom (pixels) and a column
    // at the left (a fraction of the window width, between them).
    struct HostInsets {
        float top = 0.0f;
        float bottom = 0.0f;
        float left_fraction = 0.0f;  // 0 .. 0.9
    };

    static constexpr float command_bar_height = 48.0f;
    static constexpr float status_bar_height = 28.0f;
    static constexpr float tab_bar_height = 36.0f;
    static constexpr float tab_bar_left = 172.0f;
    static constexpr float canvas_left = 72.0f;
    static constexpr float inspector_default_width = 320.0f;
    static constexpr float inspector_min_width = 240.0f;
    static constexpr float inspector_max_width = 480.0f;
    static constexpr float animation_rate = 12.0f;  // per second
    static constexpr float snap_distance = 0.5f;    // pixels

    LayoutManager();

    // Stores the size, advances both width animations by dt seconds, recomputes the zones.
    void update(float width, float height, float dt);
    void compute_zones();

    Rect compute_command_bar() const;
    Rect compute_nav_rail() const;
    Rect compute_inspector() const;
    Rect compute_status_bar() const;
    Rect compute_tab_bar() const;
    Rect compute_canvas() const;

    Rect command_bar_rect() const { return command_bar_zone_; }
    Rect nav_rail_rect() const { return nav_rail_zone_; }
    Rect canvas_rect() const { return canvas_zone_; }
    Rect inspector_rect() const { return inspector_zone_; }
    Rect status_bar_rect() const { return status_bar_zone_; }
    Rect tab_bar_rect() const { return tab_bar_zone_; }

    // The width the rail is heading for, not the animated one.
    float nav_rail_width() const;
    // The widths shown this frame (animated), for the rail and the inspector drawing.
    float nav_rail_animated_width() const { return nav_rail_anim_width_; }
    float inspector_animated_width() const { return inspector_anim_width_; }
    bool is_animating() const;

    // Requests; the zones change at the next update.
    void set_inspector_visible(bool visible) { inspector_visible_ = visible; }
    void set_nav_rail_expanded(bool expanded) { nav_rail_expanded_ = expanded; }
    void set_tab_bar_visible(bool visible) { tab_bar_visible_ = visible; }
    bool is_inspector_visible() const { return inspector_visible_; }
    bool is_nav_rail_expanded() const { return nav_rail_expanded_; }
    bool is_tab_bar_visible() const { return tab_bar_visible_; }

    // Clamped to 240..480. During a resize drag of a visible inspector the shown width
    // follows at once, so the panel edge keeps up with the mouse.
    void set_inspector_width(float width);
    float inspector_width() const { return inspector_width_; }
    void reset_inspector_width() { inspector_width_ = inspector_default_width; }
    // The expanded rail width, never below the collapsed 72.
    void set_nav_rail_width(float width);
    float nav_rail_collapsed_width() const { return nav_rail_collapsed_width_; }
    float nav_rail_expanded_width() const { return nav_rail_expanded_width_; }

    // Takes effect at the next update; values that are not finite or negative count as 0.
    void set_host_insets(const HostInsets& insets);
    const HostInsets& host_insets() const { return host_insets_; }
    // What is left for the interface after the host's room.
    Rect interface_rect() const;

    // The status bar's height, at least status_bar_height (its one line) and at most a third
    // of the window: a note that needs more lines is given them. Takes effect at the next
    // update.
    void set_status_bar_lines_height(float height);
    float status_bar_shown_height() const;

    // Room the timeline panel takes from the bottom of the canvas.
    void set_bottom_panel_height(float height) { bottom_panel_height_ = height; }
    float bottom_panel_height() const { return bottom_panel_height_; }

    // Written by the inspector host while the mouse is on, or drags, its resize handle.
    void set_inspector_resize_hovered(bool hovered) { inspector_resize_hovered_ = hovered; }
    void set_inspector_resizing(bool resizing) { inspector_resizing_ = resizing; }
    bool is_inspector_resize_hovered() const { return inspector_resize_hovered_; }
    bool is_inspector_resizing() const { return inspector_resizing_; }

    float window_width() const { return window_width_; }
    float window_height() const { return window_height_; }

    // One approach step: target when dt <= 0 or within the snap distance, else
    // current + (target - current) * min(speed * dt, 1).
    static float smooth_toward(float current, float target, float speed, float dt);

private:
    float middle_height() const {
        return interface_rect().h - command_bar_height - status_bar_shown_height();
    }

    float window_width_ = 1280.0f;
    float window_height_ = 720.0f;
    Rect command_bar_zone_;
    Rect nav_rail_zone_;
    Rect canvas_zone_;
    Rect inspector_zone_;
    Rect status_bar_zone_;
    Rect tab_bar_zone_;
    bool inspector_visible_ = false;
    float inspector_width_ = inspector_default_width;
    bool nav_rail_expanded_ = false;
    float nav_rail_collapsed_width_ = 72.0f;
    float nav_rail_expanded_width_ = 200.0f;
    bool tab_bar_visible_ = false;
    HostInsets host_insets_;
    float bottom_panel_height_ = 0.0f;
    float status_bar_height_ = status_bar_height;
    float inspector_anim_width_ = 0.0f;
    float nav_rail_anim_width_ = 72.0f;
    bool inspector_resize_hovered_ = false;
    bool inspector_resizing_ = false;
};

}  // namespace quorvel
