/*
 * Maps line and marker style values to display names by indexing a fixed table with the enum's
 * numeric value.
 */
#include "core/plot_style.hpp"

#include <array>
#include <cstddef>

namespace quorvel {

std::string_view line_style_label(LineStyle style) {
    static constexpr std::array<std::string_view, 6> kLabels = {
        "None", "Solid", "Dashed", "Dotted", "Dash-Dot", "Dash-Dot-Dot"};
    const auto index = static_cast<std::size_t>(style);
    // Any value past the table falls back to entry 0, "None".
    return index < kLabels.size() ? kLabels[index] : kLabels[0];
}

std::string_view marker_style_label(MarkerStyle style) {
    static constexpr std::array<std::string_view, kMarkerStyleCount> kLabels = {
        "None",          "Point",         "Circle",        "Plus",
        "Cross",         "Star",          "Square",        "Diamond",
        "Triangle Up",   "Triangle Down", "Triangle Left", "Triangle Right",
        "Pentagon",      "Hexagon",       "Filled Circle", "Filled Square",
        "Filled Diamond", "Filled Triangle Up"};
    const auto index = static_cast<std::size_t>(style);
    // The table follows MarkerStyle's numbering, so FilledCircle (14) reads entry 14, "Filled
    // Circle". A value of 18 or more gives "None".
    return index < kLabels.size() ? kLabels[index] : kLabels[0];
}

}  // namespace quorvel
