#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/series.hpp"

namespace quorvel {

// Equal-width bins of a sample drawn as touching bars under a stepped outline.
class HistogramSeries : public Series {
public:
    // Non-finite samples are dropped: they belong to no bin.
    HistogramSeries(std::span<const float> sample, int bin_count);

    void set_data(std::span<const float> sample, int bin_count);
    void rebuild_geometry();
    void record_commands(Renderer& renderer) override;

    std::vector<float> values;
    int bins = 30;
    bool cumulative = false;
    bool density = false;
    bool gradient = true;
    std::vector<float> bin_edges;
    std::vector<float> counts;
    std::vector<float> outline_x;
    std::vector<float> outline_y;
    std::vector<float> fill_vertices;
};

enum class BarOrientation : std::uint8_t {
    Vertical = 0,    // positions on x, heights on y
    Horizontal = 1,  // positions on y, heights on x
};

// One rectangle per (position, height) pair, from `baseline` to the height.
class BarSeries : public Series {
public:
    BarSeries(std::span<const float> bar_positions, std::span<const float> bar_heights);

    void set_data(std::span<const float> bar_positions, std::span<const float> bar_heights);
    // Draws the common prefix of `positions` and `heights`.
    void rebuild_geometry();
    void record_commands(Renderer& renderer) override;

    std::vector<float> positions;
    std::vector<float> heights;
    float bar_width = 0.8f;
    float baseline = 0.0f;
    BarOrientation orientation = BarOrientation::Vertical;
    bool gradient = true;
    std::vector<float> outline_x;
    std::vector<float> outline_y;
    std::vector<float> fill_vertices;
};

}  // namespace quorvel
