#version 450
#extension GL_GOOGLE_include_directive : require

// Solid 3D marker geometry: key light only, no clipping to the data box.

#include "frame_ubo.glsl"
#include "series_pc.glsl"
#include "lighting.glsl"

layout(location = 0) in vec3 v_world_pos;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec3 v_view_dir;

layout(location = 0) out vec4 out_color;

void main() {
    vec3 v = normalize(v_view_dir);
    vec3 n = facing_normal(v_normal, v);
    vec3 l = key_light_dir();
    float intensity = min(0.2 + max(dot(n, l), 0.0) * 0.65 + specular_term(n, l, v, 32.0) * 0.3, 1.0);
    out_color = vec4(pc.color.rgb * intensity, pc.color.a * pc.opacity);
}
