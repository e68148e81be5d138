#pragma once

#include "core/types.hpp"
#include "theme/color.hpp"

// Theme colours as the renderer hands them to the GPU.
namespace quorvel {

inline Color to_color(const ui::Color& c) { return {c.r, c.g, c.b, c.a}; }

// Red, green and blue converted from sRGB to linear light when the current theme asks for
// it; alpha as stored.
Color gpu_theme_color(const ui::Color& c);

}  // namespace quorvel
