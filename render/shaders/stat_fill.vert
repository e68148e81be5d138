#version 450
#extension GL_GOOGLE_include_directive : require

// Filled areas of the statistical and shape series, with a per-vertex alpha.

#include "frame_ubo.glsl"
#include "series_pc.glsl"

layout(location = 0) in vec2 in_position;
layout(location = 1) in float in_alpha;

layout(location = 0) out float v_alpha;

void main() {
    gl_Position = frame.projection * frame.view * frame.model *
                  vec4(in_position + data_offset_2d(), 0.0, 1.0);
    v_alpha = in_alpha;
}
