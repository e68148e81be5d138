#version 450
#extension GL_GOOGLE_include_directive : require
// Plain 2D lines and triangles: vec2 vertices moved by the data offset, then MVP.
#include "blocks.glsl"

layout(location = 0) in vec2 in_position;

void main() {
    vec2 p = in_position + vec2(pc.data_offset_x, pc.data_offset_y);
    gl_Position = frame.projection * frame.view * frame.model * vec4(p, 0.0, 1.0);
}
