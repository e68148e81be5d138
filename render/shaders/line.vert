#version 450
#extension GL_GOOGLE_include_directive : require

// 2D polyline: segment s joins points s and s + 1 (line_vert.glsl).

#include "line_vert.glsl"
