#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/line_columns.hpp"

namespace quorvel {

// The device pixels a viewport's scissor lets through, in viewport pixels: pixel (c, r) of
// `columns` x `rows` has its centre at (left + c + 0.5, top + r + 0.5). The viewport is
// `width` x `height` pixels.
struct PixelRaster {
    double left = 0.0;
    double top = 0.0;
    std::size_t columns = 0;
    std::size_t rows = 0;
    double width = 0.0;
    double height = 0.0;
};

// What a polyline shades, split into the pixels it shades fully and the pieces of it that
// shade the others.
struct CoveredLine {
    // The pixels shaded fully: for each column c of the raster, words 2c and 2c + 1 hold its
    // first such row and one past its last (both 0 when it has none); then row by row, pixel
    // (c, r) is bit c % 32 of word r * ((columns + 31) / 32 rounded up to even) + c / 32 of
    // what follows.
    std::vector<std::uint32_t> solid;
    bool any_solid = false;
    // The pieces of the polyline that shade a pixel not shaded fully, each as the points (x, y)
    // of its two ends, in data space less the origin.
    std::vector<float> pieces;
};

// A polyline whose segments lie over each other many times (a line whose x goes back often,
// reduced walking it: long segments across a band it fills) drawn without shading the same
// pixels again and again. A pixel that one of its segments shades fully (its centre within the
// half width of the segment, as the line drawing shades it: square ends, no caps) takes the
// line's colour whatever is drawn over it: those pixels are filled once, and of each segment
// only the pieces, a pixel long, that shade some other pixel (with the line's width and its
// one-pixel fringe) are drawn. An opaque line draws the same picture; a translucent one is
// blended about once into each pixel, as the columns blend it.
//
// `indices` are the samples of the polyline, `kept_break` (line_reduction.hpp) between its
// pieces; `map` takes data to viewport pixels and `origin_x`, `origin_y` are taken off the
// points put out. `shaded` is scratch.
void cover_line(const double* x, const double* y, const std::size_t* indices, std::size_t count,
                const ScreenMap& map, const PixelRaster& raster, float line_width,
                double origin_x, double origin_y, std::vector<std::uint64_t>& shaded,
                CoveredLine& out);

}  // namespace quorvel
