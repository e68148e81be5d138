#pragma once

#include <cstdint>

namespace quorvel::ui {

// The colour of themes and data palettes: sRGB-encoded r, g, b and an opacity, each
// nominally in 0..1. The same layout as quorvel::Color, but a type of its own so that
// theme colours are never mixed up with plot-model colours by accident.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr bool operator==(const Color&) const = default;
};

// A colour written 0xRRGGBBAA, each channel byte / 255.
constexpr Color rgba8(std::uint32_t rgba) {
    auto channel = [rgba](int shift) {
        return static_cast<float>((rgba >> shift) & 0xFFu) / 255.0f;
    };
    return {channel(24), channel(16), channel(8), channel(0)};
}

// An opaque colour written 0xRRGGBB.
constexpr Color rgb8(std::uint32_t rgb) { return rgba8((rgb << 8) | 0xFFu); }

// a + (b - a) * t for r, g, b and a, each one fused multiply-add.
Color lerp(const Color& a, const Color& b, float t);

// The sRGB transfer function and its inverse for one channel, in single precision.
float srgb_to_linear(float c);
float linear_to_srgb(float c);

}  // namespace quorvel::ui
