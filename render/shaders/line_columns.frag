#version 450
#extension GL_GOOGLE_include_directive : require

// Dense 2D line drawn in pixel columns, lines up to 5 px wide (line_columns_frag.glsl).

#include "line_columns_frag.glsl"
