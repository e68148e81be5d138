/*
 * Fills column-major 4 × 4 matrices and the FrameUBO blocks of the flat 2D and screen passes and
 * the 3D camera. Each projection first zeroes its matrix, then sets only its non-zero elements
 * through at(). nonzero replaces degenerate denominators in the 2D and orthographic projections;
 * the screen and perspective ones divide as given.
 */
#include "render/frame_ubo.hpp"

#include <cmath>
#include <numbers>

namespace quorvel {
namespace {

// A zero range would divide by zero; 1 keeps the matrix finite.
float nonzero(float denominator) { return denominator == 0.0f ? 1.0f : denominator; }

void set_zero(float (&m)[16]) {
    for (float& v : m) v = 0.0f;
}

// Element [column][row].
float& at(float (&m)[16], int column, int row) { return m[4 * column + row]; }

}  // namespace

void set_identity(float (&m)[16]) {
    set_zero(m);
    for (int i = 0; i < 4; ++i) at(m, i, i) = 1.0f;
}

void projection_2d(float half_x, float half_y, float (&m)[16]) {
    set_zero(m);
    at(m, 0, 0) = 2.0f / nonzero(2.0f * half_x);
    // The negative scale flips y for Vulkan clip space, where y points down: with half_y 5, data y
    // = 5 reaches clip -1, the top.
    at(m, 1, 1) = -2.0f / nonzero(2.0f * half_y);
    at(m, 2, 2) = -1.0f;
    at(m, 3, 3) = 1.0f;
}

void projection_screen(float width, float height, float (&m)[16]) {
    set_zero(m);
    at(m, 0, 0) = 2.0f / width;
    // x from 0 to width maps to -1 to 1 through the translation below; y is not negated, so pixel
    // (0, 0) lands at clip (-1, -1), the top-left corner.
    at(m, 1, 1) = 2.0f / height;
    at(m, 2, 2) = -1.0f;
    at(m, 3, 0) = -1.0f;
    at(m, 3, 1) = -1.0f;
    at(m, 3, 3) = 1.0f;
}

void projection_perspective(float fov_degrees, float aspect, float near_clip, float far_clip,
                            float (&m)[16]) {
    set_zero(m);
    // Tangent of half the field of view; 90 degrees gives t = 1.
    const float t = std::tan(fov_degrees * std::numbers::pi_v<float> / 180.0f * 0.5f);
    at(m, 0, 0) = (1.0f / t) / aspect;
    at(m, 1, 1) = -(1.0f / t);
    // With the row-3 term this maps view z = -near to depth 0 and z = -far to depth 1, since w =
    // -z.
    at(m, 2, 2) = far_clip / (near_clip - far_clip);
    at(m, 2, 3) = -1.0f;
    at(m, 3, 2) = far_clip * near_clip / (near_clip - far_clip);
    at(m, 3, 3) = 0.0f;
}

void projection_orthographic(float ortho_size, float aspect, float near_clip, float far_clip,
                             float (&m)[16]) {
    set_zero(m);
    const float w = aspect * ortho_size;
    const float depth = nonzero(far_clip - near_clip);
    at(m, 0, 0) = 2.0f / nonzero(2.0f * w);
    at(m, 1, 1) = -2.0f / nonzero(2.0f * ortho_size);
    // View z = -near gives depth 0 and z = -far gives (far - near) / depth = 1.
    at(m, 2, 2) = -1.0f / depth;
    at(m, 3, 2) = -near_clip / depth;
    at(m, 3, 3) = 1.0f;
}

namespace {

// The flat passes: identity view and model over a viewport of the given size.
FrameUBO flat_block(float width, float height) {
    FrameUBO ubo;
    set_identity(ubo.view);
    set_identity(ubo.model);
    ubo.viewport_size[0] = width;
    ubo.viewport_size[1] = height;
    return ubo;
}

}  // namespace

FrameUBO frame_ubo_2d(float half_x, float half_y, float viewport_width, float viewport_height) {
    FrameUBO ubo = flat_block(viewport_width, viewport_height);
    projection_2d(half_x, half_y, ubo.projection);
    // Camera and light both lie along +z, facing the flat plot.
    ubo.camera_pos[2] = 1.0f;
    ubo.light_dir[2] = 1.0f;
    return ubo;
}

FrameUBO frame_ubo_screen(float width, float height) {
    FrameUBO ubo = flat_block(width, height);
    projection_screen(width, height, ubo.projection);
    return ubo;
}

}  // namespace quorvel
