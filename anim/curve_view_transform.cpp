/*
 * Converts between curve coordinates and screen pixels for the curve editor, and changes the
 * visible range by zooming, panning or fitting it to a channel. Both mappings are linear. Time
 * runs left to right from origin_x. Values are flipped, so v_max sits at origin_y and v_min at
 * origin_y + height. Zooming keeps a chosen point fixed, and panning moves both ends of a range by
 * the same amount, so the span stays the same.
 */
#include "anim/curve_view_transform.hpp"

#include <algorithm>
#include <cmath>

#include "anim/animation_channel.hpp"

namespace quorvel {

namespace {

// Rejects zero, negative, NaN and infinite factors.
bool usable_factor(float factor) { return std::isfinite(factor) && factor > 0.0f; }

float span_or_one(float span) { return span < 0.01f ? 1.0f : span; }

}  // namespace

float CurveViewTransform::time_to_x(float t) const {
    if (t_min >= t_max) return origin_x;
    // With t in [0, 10] and a width of 400, t = 2.5 maps to origin_x + 100.
    return origin_x + (t - t_min) / (t_max - t_min) * width;
}

float CurveViewTransform::value_to_y(float v) const {
    if (v_min >= v_max) return origin_y + height;
    // Subtracted because screen y grows downwards: v_max lands on origin_y and v_min on the bottom
    // edge.
    return origin_y + height - (v - v_min) / (v_max - v_min) * height;
}

float CurveViewTransform::x_to_time(float x) const {
    if (width <= 0.0f) return t_min;
    return t_min + (x - origin_x) / width * (t_max - t_min);
}

float CurveViewTransform::y_to_value(float y) const {
    if (height <= 0.0f) return v_min;
    // Inverse of value_to_y: y = origin_y gives v_max.
    return v_min + (origin_y + height - y) / height * (v_max - v_min);
}

void CurveViewTransform::zoom_time(float factor, float c) {
    if (!usable_factor(factor)) return;
    // The distance to the centre shrinks by the factor on each side: [0, 10] zoomed by 2 about 5
    // becomes [2.5, 7.5].
    t_min = c - (c - t_min) / factor;
    t_max = c + (t_max - c) / factor;
}

void CurveViewTransform::zoom_value(float factor, float c) {
    if (!usable_factor(factor)) return;
    v_min = c - (c - v_min) / factor;
    v_max = c + (v_max - c) / factor;
}

void CurveViewTransform::zoom(float factor, float pixel_x, float pixel_y) {
    // Both points are read before either axis changes, so the curve point under the pointer stays
    // under it after the zoom.
    const float t = x_to_time(pixel_x);
    const float v = y_to_value(pixel_y);
    zoom_time(factor, t);
    zoom_value(factor, v);
}

void CurveViewTransform::pan(float dx, float dy) {
    if (width > 0.0f) {
        // Dragging right moves the range to earlier times: width 400, span 10, dx 40 gives dt =
        // -1. Dragging down (positive dy) raises the values, because y is flipped.
        const float dt = -dx / width * (t_max - t_min);
        t_min += dt;
        t_max += dt;
    }
    if (height > 0.0f) {
        const float dv = dy / height * (v_max - v_min);
        v_min += dv;
        v_max += dv;
    }
}

void CurveViewTransform::fit_to_channel(const AnimationChannel& channel, float margin) {
    const auto& keys = channel.keyframes;
    if (keys.empty()) {
        t_min = 0.0f;
        t_max = 10.0f;
        v_min = -0.1f;
        v_max = 1.1f;
        return;
    }
    // These are the earliest and latest times only when the keyframes are sorted.
    const float first = keys.front().time;
    const float last = keys.back().time;
    const auto [lo, hi] = std::minmax_element(
        keys.begin(), keys.end(), [](const TypedKeyframe& a, const TypedKeyframe& b) { return a.value < b.value; });
    // A single key or a flat curve counts as span 1, so the view keeps some extent: one key at t =
    // 3 with margin 0.1 gives [2.9, 3.1].
    const float s = span_or_one(last - first);
    const float r = span_or_one(hi->value - lo->value);
    t_min = first - s * margin;
    t_max = last + s * margin;
    v_min = lo->value - r * margin;
    v_max = hi->value + r * margin;
}

}  // namespace quorvel
