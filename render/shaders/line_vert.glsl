#ifndef QUORVEL_LINE_VERT_GLSL
#define QUORVEL_LINE_VERT_GLSL

// 2D line segments: one screen-space quad per segment, six vertices each, built from the
// point storage buffer (no vertex input). Segment s is drawn by vertices 6s .. 6s + 5, from
// point LINE_POINT_STRIDE * s to the one after it: consecutive points of a polyline (1), or
// pairs of points (2).

#ifndef LINE_POINT_STRIDE
#define LINE_POINT_STRIDE 1
#endif

#include "frame_ubo.glsl"
#include "series_pc.glsl"
#include "screen_quad.glsl"

layout(std430, set = 1, binding = 0) readonly buffer VertexData {
    vec2 points[];
};

layout(location = 0) out float v_distance_to_edge;
layout(location = 1) out float v_line_length;
layout(location = 2) out float v_along_line;
layout(location = 3) out float v_cumulative_dist;

// The dash phase is measured over at most this many preceding segments.
const int DASH_LOOKBACK = 512;

vec4 project(vec2 p) {
    return frame.projection * (frame.view * (frame.model * vec4(p + data_offset_2d(), 0.0, 1.0)));
}

// Screen length of the segments before `segment`, up to DASH_LOOKBACK of them.
float screen_length_before(int segment) {
    int first = segment - min(segment, DASH_LOOKBACK);
    mat4 mvp = frame.projection * frame.view * frame.model;
    vec2 offset = data_offset_2d();
    vec2 previous = clip_to_screen(mvp * vec4(points[first] + offset, 0.0, 1.0));
    float total = 0.0;
    for (int i = first + 1; i <= segment; ++i) {
        vec2 next = clip_to_screen(mvp * vec4(points[i] + offset, 0.0, 1.0));
        total += distance(previous, next);
        previous = next;
    }
    return total;
}

void main() {
    int segment = gl_VertexIndex / 6;
    int corner = quad_corner(gl_VertexIndex);
    int first = LINE_POINT_STRIDE * segment;

    vec4 clip0 = project(points[first]);
    vec4 clip1 = project(points[first + 1]);
    // Keep far-off ends finite without moving visible ones.
    vec2 lo = vec2(-32768.0);
    vec2 hi = frame.viewport_size + 32768.0;
    vec2 screen0 = clamp(clip_to_screen(clip0), lo, hi);
    vec2 screen1 = clamp(clip_to_screen(clip1), lo, hi);

    vec2 dir = screen1 - screen0;
    float len = length(dir);
    dir = len > 0.0001 ? dir / len : vec2(1.0, 0.0);
    vec2 perp = vec2(-dir.y, dir.x);
    float half_width = pc.line_width * 0.5 + 1.0; // one pixel of anti-aliasing fringe

    float along = corner >= 2 ? 1.0 : 0.0;
    float side = corner_sign(corner, 1);
    vec2 screen_pos = mix(screen0, screen1, along) + perp * side * half_width;
    float w = corner >= 2 ? clip1.w : clip0.w;
    gl_Position = vec4(screen_to_ndc(screen_pos) * w, 0.0, w);

    v_distance_to_edge = side * half_width;
    v_line_length = len;
    v_along_line = along * len;
    // Only dashed lines need the distance along the polyline; solid lines skip
    // the walk back over earlier segments.
    float before = (pc.line_style != 0u && has_dashes()) ? screen_length_before(segment) : 0.0;
    v_cumulative_dist = before + along * len;
}

#endif
