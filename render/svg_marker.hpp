#pragma once

#include <string>

#include "core/types.hpp"

namespace quorvel {

class Axes;

// A data tip pinned to a point of a plot, with the texts its callout shows on screen. The
// window's interface makes these; the SVG exporter draws the dot and callout over the plot.
struct SvgMarker {
    const Axes* axes = nullptr;  // the plot it is pinned in; not owned
    double x = 0.0;              // the point, in data coordinates
    double y = 0.0;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string label;        // the series name; no name line when empty
    std::string coordinates;  // "X: …   Y: …"
    std::string slope;        // "dy/dx: …"; no slope line when empty
};

}  // namespace quorvel
