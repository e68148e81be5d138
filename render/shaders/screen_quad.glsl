#ifndef QUORVEL_SCREEN_QUAD_GLSL
#define QUORVEL_SCREEN_QUAD_GLSL

// Helpers of the programs that expand points into screen-space quads. Needs
// the frame block. Screen coordinates are pixels growing rightwards and
// downwards: ndc (-1, -1) is the top-left corner of the viewport.

// Six vertices per quad as two triangles over the corners 0-1-2 and 2-1-3.
// Corner bit 0 picks the side (0: -1, 1: +1), bit 1 the far end or +y.
const int QUAD_CORNERS[6] = int[6](0, 1, 2, 2, 1, 3);

int quad_corner(int vertex_index) { return QUAD_CORNERS[vertex_index % 6]; }

float corner_sign(int corner, int bit) { return (corner & bit) != 0 ? 1.0 : -1.0; }

vec2 clip_to_screen(vec4 clip) {
    return (clip.xy / clip.w * 0.5 + 0.5) * frame.viewport_size;
}

vec2 screen_to_ndc(vec2 screen) { return screen / frame.viewport_size * 2.0 - 1.0; }

#endif
