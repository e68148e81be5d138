#version 450
#extension GL_GOOGLE_include_directive : require

// The pixels a dense 2D line shades fully (line_overdraw.hpp), filled: quad q covers device
// pixel column q of the raster from the first such pixel to the last.
//
// Push constants of this program: color and opacity as for lines; data_offset_x and
// data_offset_y are the viewport x and y of the raster's left and top edges; marker_type is
// the number of columns and line_style the word of the buffer where they start.

#include "frame_ubo.glsl"
#include "series_pc.glsl"
#include "screen_quad.glsl"

layout(std430, set = 1, binding = 0) readonly buffer Solid {
    uint words[];
};

layout(location = 0) out float v_row;
layout(location = 1) flat out int v_column;

void main() {
    int column = gl_VertexIndex / 6;
    int corner = quad_corner(gl_VertexIndex);
    uint record = pc.line_style + 2u * uint(column);
    uint first = words[record];
    uint end = max(words[record + 1u], first);  // an empty column: a quad of no area
    float row = float((corner & 2) != 0 ? end : first);
    vec2 screen_pos = vec2(pc.data_offset_x + float(column) + ((corner & 1) != 0 ? 1.0 : 0.0),
                           pc.data_offset_y + row);
    gl_Position = vec4(screen_to_ndc(screen_pos), 0.0, 1.0);
    v_row = row;
    v_column = column;
}
