#version 450
#extension GL_GOOGLE_include_directive : require

#include "series_pc.glsl"
#include "ramp.glsl"

layout(location = 0) in vec4 v_color;

layout(location = 0) out vec4 out_color;

void main() {
    if (v_color.a < 0.001) {
        discard;
    }
    vec2 c = gl_PointCoord * 2.0 - 1.0;
    float r2 = dot(c, c);
    if (r2 > 1.0) {
        discard;
    }
    out_color = vec4(v_color.rgb, v_color.a * ramp(1.0, 0.8, r2));
}
