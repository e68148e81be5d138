#ifndef QUORVEL_LINE_COLUMNS_VERT_GLSL
#define QUORVEL_LINE_COLUMNS_VERT_GLSL

// Dense 2D line: quad q covers device pixel column q (counted from the viewport's first)
// and spans, in y, every strip within reach plus the line's half width and fringe.

#include "frame_ubo.glsl"
#include "series_pc.glsl"
#include "screen_quad.glsl"
#include "line_columns_layout.glsl"

layout(std430, set = 1, binding = 0) readonly buffer ColumnData {
    vec4 strips[];
};

layout(location = 0) out float v_y;
layout(location = 1) flat out vec4 v_strips[MAX_STRIPS];

void main() {
    int column = gl_VertexIndex / 6;
    int corner = quad_corner(gl_VertexIndex);
    int reach = min(int(pc.marker_type), MAX_REACH);
    int own = 2 * (column + MARGIN_COLUMNS);

    float top = 1.0e9;
    float bottom = -1.0e9;
    for (int j = 0; j < MAX_STRIPS; ++j) {
        if (j >= 2 + 2 * reach) {
            break;
        }
        vec4 strip = strips[own - reach + j];
        v_strips[j] = strip;
        if (strip.x > EMPTY_STRIP) {
            top = min(top, min(strip.x, strip.y));
            bottom = max(bottom, max(strip.x, strip.y));
        }
        if (strip.z > EMPTY_STRIP) {
            top = min(top, strip.z);
            bottom = max(bottom, strip.w);
        }
    }
    float fringe = pc.line_width * 0.5 + 1.0;
    top -= fringe;
    bottom += fringe;
    if (top > bottom) {
        bottom = top;  // nothing within reach: a quad of no area
    }
    vec2 lo = vec2(-32768.0);
    vec2 hi = frame.viewport_size + 32768.0;
    float left = pc.data_offset_x + float(column + MARGIN_COLUMNS);
    vec2 screen_pos = vec2(left + ((corner & 1) != 0 ? 1.0 : 0.0),
                           (corner & 2) != 0 ? bottom : top);
    screen_pos = clamp(screen_pos, lo, hi);
    gl_Position = vec4(screen_to_ndc(screen_pos), 0.0, 1.0);
    v_y = screen_pos.y;
}

#endif
