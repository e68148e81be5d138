#pragma once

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

// The size of a new figure in pixels.
struct FigureConfig {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

}  // namespace quorvel
