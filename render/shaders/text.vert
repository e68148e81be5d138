#version 450
#extension GL_GOOGLE_include_directive : require

// Plot text: glyph quads in pixels from the top-left corner, with their own
// depth, colour and atlas coordinates.

#include "frame_ubo.glsl"
#include "series_pc.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in uint in_color; // RGBA8, red in the low byte

layout(location = 0) out vec2 frag_uv;
layout(location = 1) out vec4 frag_color;

void main() {
    frag_uv = in_uv;
    frag_color = unpackUnorm4x8(in_color);
    vec4 position = frame.projection * vec4(in_position.xy, 0.0, 1.0);
    position.z = in_position.z;
    gl_Position = position;
}
