/*
 * Simulates colour-vision deficiencies. simulate_cvd picks the matrix for the deficiency, decodes
 * r, g and b from sRGB to linear light, multiplies that vector by the matrix row by row, limits
 * each result to 0..1 and encodes it as sRGB again.
 */
#include "theme/color_vision.hpp"

#include <algorithm>
#include <array>

namespace quorvel::ui {
namespace {

// Row-major 3 x 3 mixing matrices in linear light, one per deficiency.
using Matrix3 = std::array<std::array<float, 3>, 3>;

constexpr Matrix3 protanopia{{
    {0.152286f, 1.052583f, -0.204868f},
    {0.114503f, 0.786281f, 0.099216f},
    {-0.003882f, -0.048116f, 1.051998f},
}};
constexpr Matrix3 deuteranopia{{
    {0.367322f, 0.860646f, -0.227968f},
    {0.280085f, 0.672501f, 0.047413f},
    {-0.011820f, 0.042940f, 0.968881f},
}};
constexpr Matrix3 tritanopia{{
    {1.255528f, -0.076749f, -0.178779f},
    {-0.078411f, 0.930809f, 0.147602f},
    {0.004733f, 0.691367f, 0.303900f},
}};
// Every row holds the same luminance weights, so all three channels become one grey value; the
// weights sum to 1, so white stays white.
constexpr Matrix3 achromatopsia{{
    {0.2126f, 0.7152f, 0.0722f},
    {0.2126f, 0.7152f, 0.0722f},
    {0.2126f, 0.7152f, 0.0722f},
}};

const Matrix3* matrix_for(CVDType type) {
    switch (type) {
        case CVDType::Protanopia: return &protanopia;
        case CVDType::Deuteranopia: return &deuteranopia;
        case CVDType::Tritanopia: return &tritanopia;
        case CVDType::Achromatopsia: return &achromatopsia;
        case CVDType::None: break;
    }
    // None, and any value outside the enumeration, reaches this nullptr, which simulate_cvd takes
    // as a request to return the colour unchanged.
    return nullptr;
}

}  // namespace

Color simulate_cvd(const Color& color, CVDType type) {
    const Matrix3* m = matrix_for(type);
    if (m == nullptr) return color;

    const std::array<float, 3> lin{srgb_to_linear(color.r), srgb_to_linear(color.g),
                                   srgb_to_linear(color.b)};
    std::array<float, 3> out{};
    for (std::size_t row = 0; row < 3; ++row) {
        const auto& k = (*m)[row];
        const float mixed = k[0] * lin[0] + k[1] * lin[1] + k[2] * lin[2];
        // Negative weights can push a mix below 0, and row sums above 1 can push it past 1;
        // clamping keeps each encoded channel inside 0..1.
        out[row] = linear_to_srgb(std::clamp(mixed, 0.0f, 1.0f));
    }
    return {out[0], out[1], out[2], color.a};
}

}  // namespace quorvel::ui
