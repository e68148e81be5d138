#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/types.hpp"

namespace quorvel {

enum class LineStyle : std::uint8_t {
    None = 0,
    Solid = 1,
    Dashed = 2,
    Dotted = 3,
    DashDot = 4,
    DashDotDot = 5,
};

// The numbers are what the marker shaders receive.
enum class MarkerStyle : std::uint8_t {
    None = 0,
    Point = 1,
    Circle = 2,
    Plus = 3,
    Cross = 4,
    Star = 5,
    Square = 6,
    Diamond = 7,
    TriangleUp = 8,
    TriangleDown = 9,
    TriangleLeft = 10,
    TriangleRight = 11,
    Pentagon = 12,
    Hexagon = 13,
    FilledCircle = 14,
    FilledSquare = 15,
    FilledDiamond = 16,
    FilledTriangleUp = 17,
};

inline constexpr int kMarkerStyleCount = 18;

// How a series is drawn. `line_width` is only carried: lines are drawn with the
// series' own width member.
struct PlotStyle {
    LineStyle line_style = LineStyle::Solid;
    MarkerStyle marker_style = MarkerStyle::None;
    std::optional<Color> color;
    float line_width = 2.0f;
    float marker_size = 6.0f;
    float opacity = 1.0f;
};

// Display names ("Dash-Dot", "Filled Circle"); an unknown value gives "None".
std::string_view line_style_label(LineStyle style);
std::string_view marker_style_label(MarkerStyle style);

}  // namespace quorvel
