#version 450
#extension GL_GOOGLE_include_directive : require

// The pixels a dense 2D line shades fully, in its colour (line_mask.vert).

#include "series_pc.glsl"

layout(std430, set = 1, binding = 0) readonly buffer Solid {
    uint words[];
};

layout(location = 0) in float v_row;
layout(location = 1) flat in uvec2 v_bits;

layout(location = 0) out vec4 out_color;

void main() {
    uint bit = uint(floor(v_row)) - v_bits.y;
    if ((words[v_bits.x + bit / 32u] & (1u << (bit % 32u))) == 0u) {
        discard;
    }
    out_color = vec4(pc.color.rgb, pc.color.a * pc.opacity);
}
