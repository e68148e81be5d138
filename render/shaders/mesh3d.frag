#version 450
#extension GL_GOOGLE_include_directive : require

// Lit mesh: two-sided Blinn-Phong with a key and a fill light in one colour.

#include "frame_ubo.glsl"
#include "series_pc.glsl"
#include "box_clip.glsl"
#include "lighting.glsl"

layout(location = 0) in vec3 v_world_pos;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec3 v_view_dir;

layout(location = 0) out vec4 out_color;

void main() {
    if (outside_data_box(v_world_pos)) {
        discard;
    }
    vec3 v = normalize(v_view_dir);
    vec3 n = facing_normal(v_normal, v);

    float ambient = pc._pad2[0] > 0.001 ? pc._pad2[0] : 0.15;
    float specular_strength = pc._pad2[1] > 0.001 ? pc._pad2[1] : 0.3;
    float shininess = (pc.marker_type == 0u && pc.marker_size > 1.0) ? pc.marker_size : 32.0;

    vec3 l = key_light_dir();
    float diffuse = max(dot(n, l), 0.0) * 0.65;
    float specular = specular_term(n, l, v, shininess) * specular_strength;
    float fill = max(dot(n, fill_light_dir()), 0.0) * 0.15;

    vec3 color = clamp(pc.color.rgb * (ambient + diffuse + fill) + specular, 0.0, 1.0);
    out_color = vec4(color, pc.color.a * pc.opacity);
}
