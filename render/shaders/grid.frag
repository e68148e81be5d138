#version 450
#extension GL_GOOGLE_include_directive : require

#include "series_pc.glsl"

layout(location = 0) out vec4 out_color;

// The colour is taken as pushed; grids carry no separate opacity.
void main() { out_color = pc.color; }
