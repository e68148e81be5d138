#pragma once

#include <cstddef>

// The per-pass uniform block every shader reads at set 0, binding 0. The layout is the
// std140 block "FrameUBO" of render/shaders/blocks.glsl, byte for byte; matrices are
// column-major (column c, row r at index 4c + r).
namespace quorvel {

struct FrameUBO {
    float projection[16] = {};
    float view[16] = {};
    float model[16] = {};
    float viewport_size[2] = {};
    float time = 0.0f;
    float _pad0 = 0.0f;
    float camera_pos[3] = {};
    float near_plane = 0.01f;
    float light_dir[3] = {};
    float far_plane = 1000.0f;
};

static_assert(sizeof(FrameUBO) == 240);
static_assert(offsetof(FrameUBO, view) == 64);
static_assert(offsetof(FrameUBO, model) == 128);
static_assert(offsetof(FrameUBO, viewport_size) == 192);
static_assert(offsetof(FrameUBO, time) == 200);
static_assert(offsetof(FrameUBO, camera_pos) == 208);
static_assert(offsetof(FrameUBO, near_plane) == 220);
static_assert(offsetof(FrameUBO, light_dir) == 224);
static_assert(offsetof(FrameUBO, far_plane) == 236);

// Writes the identity matrix into `m`.
void set_identity(float (&m)[16]);

// Orthographic projection of a 2D axes: data measured from the view centre, half ranges
// `half_x` and `half_y`, y up on screen. A zero denominator is replaced by 1.
void projection_2d(float half_x, float half_y, float (&m)[16]);

// Pixel projection of the screen-space pass: (0,0)..(width,height) onto clip space.
void projection_screen(float width, float height, float (&m)[16]);

// The 3D camera's projections (float arithmetic, Vulkan clip space with y flipped).
void projection_perspective(float fov_degrees, float aspect, float near_clip, float far_clip,
                            float (&m)[16]);
void projection_orthographic(float ortho_size, float aspect, float near_clip, float far_clip,
                             float (&m)[16]);

// The block of a 2D axes' per-axes step: 2D projection, identity view and model, camera at
// (0,0,1), light (0,0,1), near 0.01, far 1000.
FrameUBO frame_ubo_2d(float half_x, float half_y, float viewport_width, float viewport_height);

// The block of the screen-space pass over a figure of `width` x `height` pixels.
FrameUBO frame_ubo_screen(float width, float height);

}  // namespace quorvel
