#ifndef QUORVEL_LINE_COLUMNS_LAYOUT_GLSL
#define QUORVEL_LINE_COLUMNS_LAYOUT_GLSL

// A dense 2D line drawn as one quad per device pixel column. The storage buffer holds one
// vec4 per half-pixel strip (enter y, leave y, bar low, bar high; viewport pixels, y down):
// the chord from the strip's left edge to its right edge and the bar at its centre. A quad
// reads its own two strips and `pc.marker_type` strips on each side, enough to reach every
// pixel the line's half width and its one-pixel fringe touch.
//
// Push constants of this program: color, line_width and opacity as for lines;
// data_offset_x is the viewport x of the left edge of strip 0, which lies MARGIN_COLUMNS
// device columns left of the first column drawn; marker_type is the strips read on each side.

const int MARGIN_COLUMNS = 3;
// Strips read on each side at most: all of the margin, or fewer where the program defines
// LINE_COLUMNS_MAX_REACH. Every strip a fragment may read is carried from the vertex, so the
// narrow program, for lines up to 2 px wide, carries and reads 8 strips instead of 14.
#ifdef LINE_COLUMNS_MAX_REACH
const int MAX_REACH = LINE_COLUMNS_MAX_REACH;
#else
const int MAX_REACH = 2 * MARGIN_COLUMNS;
#endif
// Own strips and up to MAX_REACH on each side.
const int MAX_STRIPS = 2 + 2 * MAX_REACH;
const float STRIP_WIDTH = 0.5;
// An absent chord or bar lies at this y, far above every pixel.
const float EMPTY_STRIP = -1.0e6;

#endif
