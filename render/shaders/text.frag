#version 450
#extension GL_GOOGLE_include_directive : require

#include "series_pc.glsl"
#include "ramp.glsl"

// Glyph coverage is the atlas alpha.
layout(set = 1, binding = 0) uniform sampler2D font_atlas;

layout(location = 0) in vec2 frag_uv;
layout(location = 1) in vec4 frag_color;

layout(location = 0) out vec4 out_color;

void main() {
    float coverage = texture(font_atlas, frag_uv).a;
    if (coverage < 0.005) {
        discard;
    }
    out_color = vec4(frag_color.rgb, frag_color.a * ramp(0.05, 0.55, coverage));
}
