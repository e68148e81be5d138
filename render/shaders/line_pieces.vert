#version 450
#extension GL_GOOGLE_include_directive : require

// 2D line drawn as pieces apart from each other: segment s joins points 2s and 2s + 1
// (line_vert.glsl), with line.frag.

#define LINE_POINT_STRIDE 2
#include "line_vert.glsl"
