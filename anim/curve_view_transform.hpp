#pragma once

namespace quorvel {

class AnimationChannel;

// The curve editor's mapping between (time, value) and screen pixels; values grow upwards.
// A degenerate range or size maps everything to one edge instead of dividing by zero.
struct CurveViewTransform {
    float t_min = 0.0f;
    float t_max = 10.0f;
    float v_min = -0.1f;
    float v_max = 1.1f;
    float width = 400.0f;   // pixel size of the plotting area
    float height = 200.0f;
    float origin_x = 0.0f;  // screen position of its top-left corner
    float origin_y = 0.0f;

    float time_to_x(float t) const;
    float value_to_y(float v) const;
    float x_to_time(float x) const;
    float y_to_value(float y) const;

    // A factor above 1 narrows the range around the centre. Factors that are not positive
    // finite numbers are ignored: they would leave a view with no extent or no numbers.
    void zoom_time(float factor, float centre_time);
    void zoom_value(float factor, float centre_value);
    void zoom(float factor, float pixel_x, float pixel_y);
    // Moves the view so the curves follow a drag of (dx, dy) pixels; an axis of no pixel
    // size does not move.
    void pan(float dx, float dy);
    // The channel's keyframes widened by `margin` of their spans on each side (spans below
    // 0.01 count as 1); an empty channel gives the default view.
    void fit_to_channel(const AnimationChannel& channel, float margin);
};

}  // namespace quorvel
