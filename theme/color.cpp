/*
 * Colour arithmetic for themes: per-channel linear interpolation, plus the piecewise sRGB transfer
 * curve in both directions for single channels.
 */
#include "theme/color.hpp"

#include <cmath>

namespace quorvel::ui {

Color lerp(const Color& a, const Color& b, float t) {
    return {std::fma(b.r - a.r, t, a.r), std::fma(b.g - a.g, t, a.g),
            std::fma(b.b - a.b, t, a.b), std::fma(b.a - a.a, t, a.a)};
}

float srgb_to_linear(float c) {
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
    if (c <= 0.0031308f) return 12.92f * c;
    // 0.41666666 is 1/2.4, the inverse of the exponent used in srgb_to_linear.
    return 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

}  // namespace quorvel::ui
