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
    // The pixels shaded fully, column by column: for column c of the raster, words
    // 4c .. 4c + 3 hold its first such row, one past its last, where its bits start among the
    // words that follow the columns' (bit r - 64 * (first / 64) of its run of 64-bit words,
    // as pairs of 32-bit words, low first) and 0.
    std::vector<std::uint32_t> solid;
    bool any_solid = false;
    // The pieces of the polyline that shade a pixel not shaded fully, as points (x, y) in data
    // space less the origin, with a point of NaN coordinates between pieces that do not join.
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
