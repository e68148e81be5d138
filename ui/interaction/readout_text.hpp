#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "core/types.hpp"

namespace quorvel {

class Series;

// The steps a readout of one sample must resolve: the distance to its nearest different
// neighbour in x and in y, or, where the neighbours hold the same value (or there are none),
// what one pixel of the plot spans. Two neighbouring samples then never read alike, and a
// double latitude that drifts by nanodegrees shows its drift.
struct ReadoutSteps {
    double x = 0.0;
    double y = 0.0;
};

// The smaller non-zero finite distance from values[index] to its neighbours; 0 when neither
// neighbour differs (or there is none).
double neighbour_step(std::span<const double> values, std::size_t index);

// Steps of sample `index` of a 2D line or scatter series shown over `x`, `y` in `viewport`;
// for other kinds (or a null series) only the pixel spans.
ReadoutSteps sample_steps(const Series* series, std::size_t index, const AxisLimits& x,
                          const AxisLimits& y, const Rect& viewport);

// The texts of a sample's readout.
struct PointReadout {
    std::string x;
    std::string y;
    std::string slope;  // six significant digits
};
PointReadout point_readout(double x, double y, double slope, const ReadoutSteps& steps);

// The label of a measurement from one data point to another, resolving `steps` (what a pixel
// of the plot spans): "dX: …  dY: …  dist: …".
std::string measure_readout(double dx, double dy, const ReadoutSteps& steps);

}  // namespace quorvel
