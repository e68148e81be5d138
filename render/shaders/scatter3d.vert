#version 450
#extension GL_GOOGLE_include_directive : require

// 3D markers, instanced: one screen-space quad per point at the depth of its
// centre.

#include "frame_ubo.glsl"
#include "series_pc.glsl"
#include "screen_quad.glsl"

layout(std430, set = 1, binding = 0) readonly buffer VertexData {
    vec4 points[]; // x, y, z; w unused
};

layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec3 v_model_pos;

void main() {
    int corner = quad_corner(gl_VertexIndex);
    vec4 model_pos = frame.model * vec4(points[gl_InstanceIndex].xyz + data_offset_3d(), 1.0);
    vec4 clip = frame.projection * (frame.view * model_pos);
    float half_size = pc.point_size * 0.5 + 1.0;
    vec2 offset = vec2(corner_sign(corner, 1), corner_sign(corner, 2));
    vec2 screen_pos = clip_to_screen(clip) + offset * half_size;
    gl_Position = vec4(screen_to_ndc(screen_pos) * clip.w, clip.z, clip.w);
    v_uv = offset;
    v_model_pos = model_pos.xyz;
}
