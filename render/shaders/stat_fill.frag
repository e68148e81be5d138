#version 450
#extension GL_GOOGLE_include_directive : require

#include "series_pc.glsl"

layout(location = 0) in float v_alpha;

layout(location = 0) out vec4 out_color;

// The per-vertex alpha takes the place of the series opacity.
void main() { out_color = vec4(pc.color.rgb, pc.color.a * v_alpha); }
