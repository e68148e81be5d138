#version 450
#extension GL_GOOGLE_include_directive : require

#include "series_pc.glsl"
#include "ramp.glsl"
#include "markers.glsl"

layout(location = 0) in vec2 v_uv;

layout(location = 0) out vec4 out_color;

void main() {
    float alpha = marker_coverage(v_uv);
    if (alpha < MIN_ALPHA) {
        discard;
    }
    out_color = vec4(pc.color.rgb, pc.color.a * pc.opacity * alpha);
}
