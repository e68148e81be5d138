#version 450
#extension GL_GOOGLE_include_directive : require

// Plain 2D lines and triangles: grids, borders, tick marks.

#include "frame_ubo.glsl"
#include "series_pc.glsl"

layout(location = 0) in vec2 in_position;

void main() {
    gl_Position = frame.projection * frame.view * frame.model *
                  vec4(in_position + data_offset_2d(), 0.0, 1.0);
}
