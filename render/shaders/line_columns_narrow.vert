#version 450
#extension GL_GOOGLE_include_directive : require

// Dense 2D line drawn in pixel columns, lines up to 2 px wide (line_columns_vert.glsl).

#define LINE_COLUMNS_MAX_REACH 3

#include "line_columns_vert.glsl"
