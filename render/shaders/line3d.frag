#version 450
#extension GL_GOOGLE_include_directive : require

#include "series_pc.glsl"
#include "ramp.glsl"
#include "box_clip.glsl"
#include "line_coverage.glsl"

layout(location = 0) noperspective in float v_distance_to_edge;
layout(location = 1) noperspective in float v_line_length;
layout(location = 2) noperspective in float v_along_line;
layout(location = 3) noperspective in float v_cumulative_dist;
layout(location = 4) in vec3 v_model_pos;

layout(location = 0) out vec4 out_color;

void main() {
    if (outside_data_box(v_model_pos)) {
        discard;
    }
    float alpha = line_coverage(v_distance_to_edge, v_line_length, v_along_line, v_cumulative_dist);
    if (alpha < MIN_ALPHA) {
        discard;
    }
    out_color = vec4(pc.color.rgb, pc.color.a * pc.opacity * alpha);
}
