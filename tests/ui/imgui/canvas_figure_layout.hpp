#pragma once

#include <cstdint>

#include "core/figure.hpp"
#include "core/types.hpp"

namespace quorvel::test {

// Lays the figure's axes out inside the canvas zone of a `width` x `height` window, with the
// margins the interface tests draw their plots with (the zone moves while the inspector
// slides open, so this runs every frame).
inline void place_figure_in_canvas(Figure& figure, const Rect& canvas, std::uint32_t width,
                                   std::uint32_t height) {
    figure.width = width;
    figure.height = height;
    figure.margin_left = canvas.x + 70;
    figure.margin_top = canvas.y + 40;
    figure.margin_right = static_cast<float>(width) - (canvas.x + canvas.w) + 24;
    figure.margin_bottom = static_cast<float>(height) - (canvas.y + canvas.h) + 60;
    figure.compute_layout();
}

}  // namespace quorvel::test
