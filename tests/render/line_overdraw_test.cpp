// A polyline whose segments lie over each other, drawn as the pixels it shades fully and the
// pieces of it that shade the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "render/line_overdraw.hpp"
#include "render/line_reduction.hpp"

namespace quorvel {
namespace {

constexpr std::size_t kColumns = 200;
constexpr std::size_t kRows = 120;

struct Seg {
    double x0, y0, x1, y1;
};

// Segments apart from each other, in viewport pixels of a 200 x 120 raster (data are pixels).
struct Cover {
    std::vector<Seg> segments;
    CoveredLine out;

    Cover(std::vector<Seg> given, float width, ScreenMap map = {0.0, 1.0, 0.0, 1.0},
          double origin_x = 0.0, double origin_y = 0.0)
        : segments(std::move(given)) {
        std::vector<double> x, y;
        std::vector<std::size_t> indices;
        for (const Seg& s : segments) {
            // Data that the map takes to the segment's pixels.
            indices.push_back(x.size());
            x.push_back(map.x0 + s.x0 / map.x_scale);
            y.push_back(map.y0 + s.y0 / map.y_scale);
            indices.push_back(x.size());
            x.push_back(map.x0 + s.x1 / map.x_scale);
            y.push_back(map.y0 + s.y1 / map.y_scale);
            indices.push_back(kept_break);
        }
        std::vector<std::uint64_t> scratch;
        const PixelRaster raster{0.0, 0.0, kColumns, kRows, double(kColumns), double(kRows)};
        cover_line(x.data(), y.data(), indices.data(), indices.size(), map, raster, width,
                   origin_x, origin_y, scratch, out);
    }

    bool solid(std::size_t c, std::size_t r) const {
        if (!out.any_solid) return false;
        const std::size_t row_words = 2 * ((kColumns + 63) / 64);
        const std::uint32_t word = out.solid[2 * kColumns + r * row_words + c / 32];
        return (word >> (c % 32)) & 1u;
    }

    // The drawn pieces, in pixels.
    std::vector<Seg> pieces(ScreenMap map = {0.0, 1.0, 0.0, 1.0}, double origin_x = 0.0,
                            double origin_y = 0.0) const {
        std::vector<Seg> all;
        for (std::size_t k = 0; k + 3 < out.pieces.size(); k += 4) {
            const auto px = [&](float v) { return (v + origin_x - map.x0) * map.x_scale; };
            const auto py = [&](float v) { return (v + origin_y - map.y0) * map.y_scale; };
            all.push_back({px(out.pieces[k]), py(out.pieces[k + 1]), px(out.pieces[k + 2]),
                           py(out.pieces[k + 3])});
        }
        return all;
    }
};

// How much a segment drawn `width` wide shades the pixel whose centre is at (px, py), as the
// line drawing shades it: the edge ramp over the distance across the segment, nothing past
// its ends.
double shade(const Seg& s, float width, double px, double py) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double length = std::hypot(dx, dy);
    if (length < 1e-9) return 0.0;
    const double along = ((px - s.x0) * dx + (py - s.y0) * dy) / length;
    if (along < 0.0 || along > length) return 0.0;
    const double across = std::abs((px - s.x0) * dy - (py - s.y0) * dx) / length;
    const double half = 0.5 * width;
    const double t = std::clamp((across - (half + 1.0)) / (half - (half + 1.0)), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double most_shade(const std::vector<Seg>& segments, float width, double px, double py) {
    double most = 0.0;
    for (const Seg& s : segments) most = std::max(most, shade(s, width, px, py));
    return most;
}

// Every pixel of the raster is shaded as the whole polyline shades it: fully where the cover
// fills it (or a pixel within two rows of filled ones, which the line shades too), and
// otherwise by the drawn pieces as much as by the whole polyline. Random long segments over
// each other, flat and steep, as a line whose x goes back often draws.
TEST(LineOverdraw, EveryPixelIsShadedAsTheWholePolylineShadesIt) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(-20.0, kColumns + 20.0), y(-10.0, kRows + 10.0);
    std::uniform_real_distribution<double> near(-8.0, 8.0);
    for (const float width : {1.0f, 2.0f, 3.5f}) {
        std::vector<Seg> segments;
        for (int k = 0; k < 150; ++k) {
            // Flat: across the raster, a few rows apart at its ends, as a band crossing it.
            const double at = y(random);
            segments.push_back({x(random), at, x(random), at + near(random)});
        }
        for (int k = 0; k < 40; ++k) {
            const double at = x(random);
            segments.push_back({at, y(random), at + near(random), y(random)});
        }
        const Cover cover(segments, width);
        const std::vector<Seg> pieces = cover.pieces();
        EXPECT_LT(pieces.size(), 4 * segments.size()) << width;
        std::size_t solid = 0;
        for (std::size_t c = 0; c < kColumns; ++c) {
            for (std::size_t r = 0; r < kRows; ++r) {
                const double px = c + 0.5, py = r + 0.5;
                const double whole = most_shade(segments, width, px, py);
                if (cover.solid(c, r)) {
                    ++solid;
                    EXPECT_GT(whole, 0.0) << width << ": filled at " << c << ", " << r;
                    continue;
                }
                // 0.05: the device's floats.
                EXPECT_NEAR(most_shade(pieces, width, px, py), whole, 0.05)
                    << width << ": " << c << ", " << r;
            }
        }
        EXPECT_GT(solid, kColumns * kRows / 4) << width;
    }
}

// A band of segments a pixel apart is filled, and only the segments along its edges are
// drawn: flat ones and steep ones alike.
TEST(LineOverdraw, ABandIsFilledAndOnlyItsEdgesAreDrawn) {
    for (const bool steep : {false, true}) {
        std::vector<Seg> segments;
        for (int k = 0; k < 30; ++k) {
            const double at = 40.5 + k;
            // From beyond the raster to beyond it: no end of a segment lies inside.
            segments.push_back(steep ? Seg{at, -10.0, at + 3.0, 130.0}
                                     : Seg{-10.0, at, 210.0, at + 3.0});
        }
        const Cover cover(segments, 2.0f);
        ASSERT_TRUE(cover.out.any_solid) << steep;
        // Well inside the band every pixel is filled.
        for (std::size_t a = 45; a < 68; ++a) {
            for (std::size_t b = 20; b < 100; ++b) {
                const std::size_t c = steep ? a + (b + 10) * 3 / 140 : b;
                const std::size_t r = steep ? b : a + (b + 10) * 3 / 220;
                EXPECT_TRUE(cover.solid(c, r)) << steep << ": " << c << ", " << r;
            }
        }
        // The pieces lie along the band's two edges.
        const std::vector<Seg> pieces = cover.pieces();
        ASSERT_FALSE(pieces.empty()) << steep;
        EXPECT_LE(pieces.size(), 8u) << steep;
        for (const Seg& p : pieces) {
            // Where the piece's segment starts, across the band.
            const double across =
                steep ? 0.5 * (p.x0 + p.x1) - (0.5 * (p.y0 + p.y1) + 10.0) * 3.0 / 140.0
                      : 0.5 * (p.y0 + p.y1) - (0.5 * (p.x0 + p.x1) + 10.0) * 3.0 / 220.0;
            EXPECT_TRUE(across < 44.0 || across > 67.0) << steep << ": " << across;
        }
    }
}

// Between the cores of two segments, rows left by one or two pixels are filled (the segments'
// fringes shade them); wider gaps stay, as does everything a lone segment shades.
TEST(LineOverdraw, GapsOfOneOrTwoRowsAreFilledWiderOnesStay) {
    struct Case {
        double apart;  // between the two segments' centres, in rows
        bool filled;
    };
    // Width 2: each segment fills the two rows nearest its centre.
    for (const Case c : {Case{3.0, true}, Case{4.0, true}, Case{5.0, false}, Case{8.0, false}}) {
        const Cover cover({{0.0, 50.0, 200.0, 50.0}, {0.0, 50.0 + c.apart, 200.0, 50.0 + c.apart}},
                          2.0f);
        for (std::size_t r = 49; r <= 50 + static_cast<std::size_t>(c.apart); ++r) {
            const bool own = r == 49 || r == 50 || r == 49 + c.apart || r == 50 + c.apart;
            EXPECT_EQ(cover.solid(100, r), own || c.filled) << c.apart << ", row " << r;
        }
        // Their fringes are not filled: both are drawn where they shade them.
        EXPECT_FALSE(cover.solid(100, 47)) << c.apart;
        EXPECT_EQ(cover.pieces().size(), 2u) << c.apart;
    }
}

// Nothing is drawn of what lies beyond the raster, however far a segment reaches; a hairline
// fills nothing and is drawn whole.
TEST(LineOverdraw, WhatLiesBeyondTheRasterIsNotDrawn) {
    {
        const Cover cover({{-1.0e6, 60.0, 100.0, 60.0}, {300.0, 10.0, 900.0, 80.0}}, 2.0f);
        const std::vector<Seg> pieces = cover.pieces();
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_GE(std::min(pieces[0].x0, pieces[0].x1), -3.0);
        EXPECT_DOUBLE_EQ(std::max(pieces[0].x0, pieces[0].x1), 100.0);
        EXPECT_NEAR(pieces[0].y0, 60.0, 1e-3);
    }
    {
        const Cover cover({{10.0, 10.0, 150.0, 90.0}, {10.0, 10.0, 150.0, 90.0}}, 0.0f);
        EXPECT_FALSE(cover.out.any_solid);
        ASSERT_EQ(cover.pieces().size(), 2u);
    }
}

// The pieces are put out in data space less the origin, on the segments they come from.
TEST(LineOverdraw, PiecesLieOnTheirSegmentsInDataLessTheOrigin) {
    const ScreenMap map{1000.0, 0.5, 20.0, -4.0};  // x 2 units a pixel, y a quarter, upwards
    const Cover cover({{20.0, 30.0, 180.0, 70.0}}, 2.0f, map, 1100.0, 10.0);
    const std::vector<Seg> pieces = cover.pieces(map, 1100.0, 10.0);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0].x0, 20.0, 1e-3);
    EXPECT_NEAR(pieces[0].y0, 30.0, 1e-3);
    EXPECT_NEAR(pieces[0].x1, 180.0, 1e-3);
    EXPECT_NEAR(pieces[0].y1, 70.0, 1e-3);
    EXPECT_NEAR(cover.out.pieces[0], 1000.0 + 20.0 / 0.5 - 1100.0, 1e-3);
}

}  // namespace
}  // namespace quorvel
