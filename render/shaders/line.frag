#version 450
#extension GL_GOOGLE_include_directive : require

#include "series_pc.glsl"
#include "ramp.glsl"
#include "line_coverage.glsl"

layout(location = 0) in float v_distance_to_edge;
layout(location = 1) in float v_line_length;
layout(location = 2) in float v_along_line;
layout(location = 3) in float v_cumulative_dist;

layout(location = 0) out vec4 out_color;

void main() {
    float alpha = line_coverage(v_distance_to_edge, v_line_length, v_along_line, v_cumulative_dist);
    if (alpha < MIN_ALPHA) {
        discard;
    }
    out_color = vec4(pc.color.rgb, pc.color.a * pc.opacity * alpha);
}
