#ifndef QUORVEL_FRAME_UBO_GLSL
#define QUORVEL_FRAME_UBO_GLSL

// Per-pass values shared by every draw of one axes or pass; the CPU fills a
// copy of exactly this std140 layout (240 bytes).
layout(std140, set = 0, binding = 0) uniform FrameUBO {
    mat4 projection;
    mat4 view;
    mat4 model;
    vec2 viewport_size;
    float time;
    float _pad0;
    vec3 camera_pos;
    float near_plane;
    vec3 light_dir;
    float far_plane;
} frame;

#endif
