/*
 * Keeps the row states per series and the offsets per legend that draw reads and writes, and moves
 * row fades forward. get_state and get_offset create an entry on first use. update eases each
 * opacity toward its target and prunes states once there are more than 100. forget_figure drops
 * what is keyed to one figure and ends a drag on its legends.
 */
#include "ui/interaction/legend_interaction.hpp"

#include <algorithm>
#include <cmath>

#include "core/axes.hpp"
#include "core/figure.hpp"

namespace quorvel {

LegendConfig LegendConfig::of(const Figure& f) {
    return {f.legend_position, f.legend_visible, f.legend_font_size, f.legend_background,
            f.legend_border,   f.legend_padding};
}

std::uint64_t LegendInteraction::legend_key(std::size_t figure_key, std::size_t axes_index) {
    // The figure key is shifted 16 bits and XORed with the axes index, e.g. figure key 0x1000 and
    // axes 2 give 0x10000002.
    return static_cast<std::uint64_t>(axes_index) ^ (static_cast<std::uint64_t>(figure_key) << 16);
}

LegendSeriesState& LegendInteraction::get_state(const Series* series) {
    auto it = states.find(series);
    if (it != states.end()) return it->second;
    LegendSeriesState s;
    // A null series counts as visible.
    const bool visible = series == nullptr || series->visible;
    s.visible = visible;
    s.opacity = s.target_opacity = visible ? 1.0f : hidden_row_opacity;
    if (states.empty()) states.max_load_factor(1.0f);
    return states.emplace(series, s).first->second;
}

LegendOffset& LegendInteraction::get_offset(std::size_t figure_key, std::size_t axes_index) {
    if (offsets.empty()) offsets.max_load_factor(1.0f);
    return offsets[legend_key(figure_key, axes_index)];
}

void LegendInteraction::update(float dt, const Figure& figure) {
    // Speed per second: a 0.2 s duration gives 5, and a duration of zero or less gives 100.
    const float rate = toggle_duration > 0.0f ? 1.0f / toggle_duration : 100.0f;
    for (auto& [series, s] : states) {
        if (std::fabs(s.target_opacity - s.opacity) <= 0.001f) continue;
        // Covers the share min(rate × dt, 1) of the remaining gap, e.g. 5 × 0.016 = 8% per frame;
        // the cap of 1 stops it overshooting.
        s.opacity += (s.target_opacity - s.opacity) * std::min(rate * dt, 1.0f);
        // Snaps to the target near the end, so the fade finishes instead of creeping.
        if (std::fabs(s.target_opacity - s.opacity) < 0.005f) s.opacity = s.target_opacity;
    }
    if (states.size() <= 100) return;
    // Erases every state whose series is not in this figure.
    std::erase_if(states, [&figure](const auto& entry) {
        for (const auto& axes : figure.axes) {
            if (!axes) continue;
            for (const auto& s : axes->series())
                if (s.get() == entry.first) return false;
        }
        return true;
    });
}

float LegendInteraction::series_opacity(const Series* series) const {
    const auto it = states.find(series);
    if (it != states.end()) return it->second.opacity;
    // With no state, the series' own visibility decides.
    return series == nullptr || series->visible ? 1.0f : hidden_row_opacity;
}

bool LegendInteraction::is_series_visible(const Series* series) const {
    const auto it = states.find(series);
    if (it != states.end()) return it->second.visible;
    return series == nullptr || series->visible;
}

void LegendInteraction::forget_figure(const Figure& figure) {
    // Uses the figure's address as the key, so only entries drawn with that key are removed.
    const auto key = reinterpret_cast<std::size_t>(&figure);
    for (std::size_t i = 0; i < figure.axes.size(); ++i) {
        offsets.erase(legend_key(key, i));
        if (figure.axes[i])
            for (const auto& s : figure.axes[i]->series()) states.erase(s.get());
    }
    // Ends a drag that is on one of this figure's legends.
    if (dragging) {
        for (std::size_t i = 0; i < figure.axes.size(); ++i)
            if (drag_key == legend_key(key, i)) dragging = false;
    }
}

}  // namespace quorvel
