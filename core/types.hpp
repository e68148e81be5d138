#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Small value types shared by every part of the plotting library.
namespace quorvel {

// An RGBA colour, channels nominally in 0..1. The default is opaque black.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr bool operator==(const Color&) const = default;
};

// A screen rectangle in pixels; y grows downwards.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    constexpr bool operator==(const Rect&) const = default;
};

// A point or direction in 3D, in double precision.
struct vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr bool operator==(const vec3&) const = default;
};

// The visible range of one axis.
struct AxisLimits {
    double min = 0.0;
    double max = 0.0;

    constexpr bool operator==(const AxisLimits&) const = default;
};

// A 4 x 4 single-precision matrix in column-major order (column c, row r at index 4c + r),
// the layout the shaders read. Default: zero.
struct mat4 {
    std::array<float, 16> m{};

    float& operator[](std::size_t i) { return m[i]; }
    float operator[](std::size_t i) const { return m[i]; }
    const float* data() const { return m.data(); }

    constexpr bool operator==(const mat4&) const = default;
};

// The size of a new figure in pixels.
struct FigureConfig {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

}  // namespace quorvel
