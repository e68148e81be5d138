#version 450
#extension GL_GOOGLE_include_directive : require

// Plain 3D lines: box edges, grid planes, tick marks.

#include "frame_ubo.glsl"
#include "series_pc.glsl"

layout(location = 0) in vec3 in_position;

void main() {
    gl_Position = frame.projection * frame.view * frame.model *
                  vec4(in_position + data_offset_3d(), 1.0);
}
