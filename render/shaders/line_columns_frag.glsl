#ifndef QUORVEL_LINE_COLUMNS_FRAG_GLSL
#define QUORVEL_LINE_COLUMNS_FRAG_GLSL

// Dense 2D line: the coverage of one pixel is the line's edge ramp over the distance from
// the pixel's centre to the nearest chord or bar within reach, as a polyline's would be over
// the distance to its nearest segment; each pixel is shaded and blended once.

#include "series_pc.glsl"
#include "ramp.glsl"
#include "line_columns_layout.glsl"

layout(location = 0) in float v_y;
layout(location = 1) flat in vec4 v_strips[MAX_STRIPS];

layout(location = 0) out vec4 out_color;

void main() {
    int reach = min(int(pc.marker_type), MAX_REACH);
    // x is measured from the pixel's centre, which lies on the edge between its two strips.
    float y = v_y;
    float nearest = 1.0e30;  // squared distance
    float half_w = pc.line_width * 0.5;
    float reach_y = half_w + 1.0;  // beyond this a strip adds nothing
    // A constant trip count lets the loop unroll, so that the strips are read at fixed places.
    for (int j = 0; j < MAX_STRIPS; ++j) {
        if (j >= 2 + 2 * reach) {
            continue;
        }
        vec4 strip = v_strips[j];
        bool chord = strip.x > EMPTY_STRIP;
        float low = chord ? min(min(strip.x, strip.y), strip.z) : strip.z;
        float high = chord ? max(max(strip.x, strip.y), strip.w) : strip.w;
        if (y < low - reach_y || y > high + reach_y) {
            continue;
        }
        float left = STRIP_WIDTH * float(j - reach - 1);
        // Chord from (left, enter) to (left + STRIP_WIDTH, leave).
        vec2 pa = vec2(-left, y - strip.x);
        vec2 ba = vec2(STRIP_WIDTH, strip.y - strip.x);
        float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
        vec2 d = pa - ba * h;
        nearest = min(nearest, dot(d, d));
        // The bar stands for steep segments, which end square (without caps): it is cut
        // square at its ends. Beside a chord it is the dense run crossing the whole strip;
        // alone, the end of a piece of the line, drawn at the strip's centre.
        float centre = left + 0.5 * STRIP_WIDTH;
        float bx = chord ? max(abs(centre) - 0.5 * STRIP_WIDTH, 0.0) : centre;
        if (y >= strip.z && y <= strip.w) {
            nearest = min(nearest, bx * bx);
        }
    }
    float alpha = ramp(half_w + 1.0, half_w, sqrt(nearest));
    if (alpha < MIN_ALPHA) {
        discard;
    }
    out_color = vec4(pc.color.rgb, pc.color.a * pc.opacity * alpha);
}

#endif
