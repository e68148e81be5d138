#version 450
#extension GL_GOOGLE_include_directive : require

// 3D polyline in the normalised data box: one screen-space quad per segment,
// depth and w interpolated between the segment ends.

#include "frame_ubo.glsl"
#include "series_pc.glsl"
#include "screen_quad.glsl"

layout(std430, set = 1, binding = 0) readonly buffer VertexData {
    vec4 points[]; // x, y, z; w unused
};

// Screen-space quantities are interpolated linearly on screen.
layout(location = 0) noperspective out float v_distance_to_edge;
layout(location = 1) noperspective out float v_line_length;
layout(location = 2) noperspective out float v_along_line;
layout(location = 3) noperspective out float v_cumulative_dist;
layout(location = 4) out vec3 v_model_pos;

const int DASH_LOOKBACK = 512;

vec3 to_model(int i) { return (frame.model * vec4(points[i].xyz + data_offset_3d(), 1.0)).xyz; }

vec4 model_to_clip(vec3 model_pos) { return frame.projection * (frame.view * vec4(model_pos, 1.0)); }

float screen_length_before(int segment) {
    int first = segment - min(segment, DASH_LOOKBACK);
    vec2 previous = clip_to_screen(model_to_clip(to_model(first)));
    float total = 0.0;
    for (int i = first + 1; i <= segment; ++i) {
        vec2 next = clip_to_screen(model_to_clip(to_model(i)));
        total += distance(previous, next);
        previous = next;
    }
    return total;
}

void main() {
    int segment = gl_VertexIndex / 6;
    int corner = quad_corner(gl_VertexIndex);

    vec3 model0 = to_model(segment);
    vec3 model1 = to_model(segment + 1);
    vec4 clip0 = model_to_clip(model0);
    vec4 clip1 = model_to_clip(model1);
    vec2 screen0 = clip_to_screen(clip0);
    vec2 screen1 = clip_to_screen(clip1);

    vec2 dir = screen1 - screen0;
    float len = length(dir);
    dir = len > 0.0001 ? dir / len : vec2(1.0, 0.0);
    vec2 perp = vec2(-dir.y, dir.x);
    float half_width = min(pc.line_width * 0.5 + 1.0, 50.0);

    float along = corner >= 2 ? 1.0 : 0.0;
    float side = corner_sign(corner, 1);
    vec2 screen_pos = mix(screen0, screen1, along) + perp * side * half_width;
    float depth = mix(clip0.z, clip1.z, along);
    float w = mix(clip0.w, clip1.w, along);
    gl_Position = vec4(screen_to_ndc(screen_pos) * w, depth, w);

    v_distance_to_edge = side * half_width;
    v_line_length = len;
    v_along_line = along * len;
    // Only dashed lines need the distance along the polyline.
    float before = has_dashes() ? screen_length_before(segment) : 0.0;
    v_cumulative_dist = before + along * len;
    v_model_pos = mix(model0, model1, along);
}
