#version 450
#extension GL_GOOGLE_include_directive : require

// The pixels a dense 2D line shades fully, in its colour (line_mask.vert): each reads its bit
// among the rows of bits that follow the columns' first and last rows.

#include "series_pc.glsl"

layout(std430, set = 1, binding = 0) readonly buffer Solid {
    uint words[];
};

layout(location = 0) in float v_row;
layout(location = 1) flat in int v_column;

layout(location = 0) out vec4 out_color;

void main() {
    uint columns = pc.marker_type;
    uint row_words = 2u * ((columns + 63u) / 64u);
    uint column = uint(v_column);
    uint at = pc.line_style + 2u * columns + uint(floor(v_row)) * row_words + column / 32u;
    if ((words[at] & (1u << (column % 32u))) == 0u) {
        discard;
    }
    out_color = vec4(pc.color.rgb, pc.color.a * pc.opacity);
}
