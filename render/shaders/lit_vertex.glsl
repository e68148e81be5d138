// Vertex stage shared by every lit program (surface, mesh, arrow, 3D marker):
// each of their vertex sources only includes this file, so their modules are
// identical.
#ifndef QUORVEL_LIT_VERTEX_GLSL
#define QUORVEL_LIT_VERTEX_GLSL

#include "frame_ubo.glsl"
#include "series_pc.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;

layout(location = 0) out vec3 v_world_pos;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec3 v_view_dir;

void main() {
    vec4 world = frame.model * vec4(in_position + data_offset_3d(), 1.0);
    v_world_pos = world.xyz;
    v_normal = normalize(transpose(inverse(mat3(frame.model))) * in_normal);
    v_view_dir = normalize(frame.camera_pos - world.xyz);
    gl_Position = frame.projection * frame.view * world;
}

#endif
