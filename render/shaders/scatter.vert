#version 450
#extension GL_GOOGLE_include_directive : require

// 2D markers, instanced: one screen-space quad of six vertices per point,
// the point taken from the instance index.

#include "frame_ubo.glsl"
#include "series_pc.glsl"
#include "screen_quad.glsl"

layout(std430, set = 1, binding = 0) readonly buffer VertexData {
    vec2 points[];
};

// Marker coordinates, -1..+1 across the quad.
layout(location = 0) out vec2 v_uv;

void main() {
    int corner = quad_corner(gl_VertexIndex);
    vec2 centre = points[gl_InstanceIndex] + data_offset_2d();
    vec4 clip = frame.projection * (frame.view * (frame.model * vec4(centre, 0.0, 1.0)));
    float half_size = pc.point_size * 0.5 + 1.0; // one pixel of anti-aliasing fringe
    vec2 offset = vec2(corner_sign(corner, 1), corner_sign(corner, 2));
    vec2 screen_pos = clip_to_screen(clip) + offset * half_size;
    gl_Position = vec4(screen_to_ndc(screen_pos) * clip.w, 0.0, clip.w);
    v_uv = offset;
}
