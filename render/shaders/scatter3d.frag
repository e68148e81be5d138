#version 450
#extension GL_GOOGLE_include_directive : require

#include "series_pc.glsl"
#include "ramp.glsl"
#include "box_clip.glsl"
#include "markers.glsl"

layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec3 v_model_pos;

layout(location = 0) out vec4 out_color;

void main() {
    if (outside_data_box(v_model_pos)) {
        discard;
    }
    float alpha = marker_coverage(v_uv);
    if (alpha < MIN_ALPHA) {
        discard;
    }
    out_color = vec4(pc.color.rgb, pc.color.a * pc.opacity * alpha);
}
