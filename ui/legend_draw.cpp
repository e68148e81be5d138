/*
 * Gives LegendInteraction's measure, place and draw calls fixed results: measure returns a default
 * Size, place sets both outputs to zero, and draw returns false without reading its arguments.
 */
#include "ui/legend_interaction.hpp"

namespace quorvel {

LegendInteraction::Size LegendInteraction::measure(const Axes&, const LegendConfig&) const {
    return {};
}

void LegendInteraction::place(const Rect&, LegendPosition, float, float, LegendOffset, float& x,
                              float& y) {
    x = y = 0.0f;
}

bool LegendInteraction::draw(Axes&, const Rect&, std::size_t, const LegendConfig&, std::size_t) {
    return false;
}

}  // namespace quorvel
