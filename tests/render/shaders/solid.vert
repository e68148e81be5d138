#version 450
#extension GL_GOOGLE_include_directive : require
// Test program: vec2 vertices through the frame projection, moved by the data offset.
#include "blocks.glsl"

layout(location = 0) in vec2 in_position;

void main() {
    vec2 p = in_position + vec2(pc.data_offset_x, pc.data_offset_y);
    gl_Position = frame.projection * frame.view * frame.model * vec4(p, 0.5, 1.0);
}
