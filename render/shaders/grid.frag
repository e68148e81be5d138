#version 450
#extension GL_GOOGLE_include_directive : require
// The pushed colour unchanged (grid ignores opacity).
#include "blocks.glsl"

layout(location = 0) out vec4 out_color;

void main() {
    out_color = pc.color;
}
