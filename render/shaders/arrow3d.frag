#version 450
#extension GL_GOOGLE_include_directive : require

// Axis arrows of 3D axes: lit like meshes with fixed material values and no
// clipping to the data box.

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
    float diffuse = max(dot(n, l), 0.0) * 0.62;
    float specular = specular_term(n, l, v, 48.0) * 0.35;
    float fill = max(dot(n, fill_light_dir()), 0.0) * 0.18;
    vec3 color = clamp(pc.color.rgb * (0.18 + diffuse + fill) + specular, 0.0, 1.0);
    out_color = vec4(color, pc.color.a * pc.opacity);
}
