#pragma once

#include <span>
#include <vector>

#include "core/series.hpp"

namespace quorvel {

// Summary of one box: quartiles, whisker ends and the values beyond the 1.5 IQR fences.
struct BoxStats {
    float median = 0.0f;
    float q1 = 0.0f;
    float q3 = 0.0f;
    float whisker_low = 0.0f;
    float whisker_high = 0.0f;
    std::vector<float> outliers;  // ascending
};

// Box plots at x positions. Each adder rebuilds the geometry at once; the renderer rebuilds
// again before uploading, so changed settings take effect once `dirty` is set.
class BoxPlotSeries : public Series {
public:
    BoxPlotSeries() = default;

    // Quartiles by linear interpolation between order statistics (NaN ignored). An empty
    // sample gives all zeros.
    static BoxStats compute_stats(std::span<const float> values);

    BoxPlotSeries& add_box(float x, std::span<const float> values);
    // A box from ready statistics; the outliers are taken as given.
    BoxPlotSeries& add_box(float x, float median, float q1, float q3, float whisker_low,
                           float whisker_high, std::span<const float> outliers);

    void rebuild_geometry();
    void record_commands(Renderer& renderer) override;

    std::vector<float> positions;
    std::vector<BoxStats> boxes;
    float box_width = 0.6f;
    bool show_outliers = true;
    bool spare_flag = false;  // stored by figure files and copied; nothing draws from it
    bool gradient = true;
    std::vector<float> outline_x;
    std::vector<float> outline_y;
    std::vector<float> fill_vertices;
    std::vector<float> outlier_x;
    std::vector<float> outlier_y;
};

struct ViolinData {
    float x = 0.0f;
    std::vector<float> values;  // finite samples in the order given
};

// Gaussian kernel density estimates mirrored about their x positions, with an optional
// inner quartile box.
class ViolinSeries : public Series {
public:
    ViolinSeries() = default;

    // Non-finite samples are dropped: they carry no density.
    ViolinSeries& add_violin(float x, std::span<const float> values);

    // A `resolution` below 2 cannot place evaluation points: such violins get no body, only
    // their inner box.
    void rebuild_geometry();
    void record_commands(Renderer& renderer) override;

    std::vector<ViolinData> violins;
    float violin_width = 0.8f;
    int resolution = 50;
    bool show_box = true;
    bool gradient = true;
    std::vector<float> outline_x;
    std::vector<float> outline_y;
    std::vector<float> fill_vertices;
};

}  // namespace quorvel
