#version 450
#extension GL_GOOGLE_include_directive : require

// Textured quad placed in the 3D scene; positions carry no data offset.

#include "frame_ubo.glsl"
#include "series_pc.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec2 in_uv;

layout(location = 0) out vec2 frag_uv;

void main() {
    gl_Position = frame.projection * frame.view * frame.model * vec4(in_position, 1.0);
    frag_uv = in_uv;
}
