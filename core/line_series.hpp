#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "core/series.hpp"

namespace quorvel {

// A 2D polyline through (x[i], y[i]). The arrays are copied as given; nothing forces them
// to one length.
class LineSeries : public Series {
public:
    LineSeries(std::span<const float> x_values, std::span<const float> y_values);

    // Replace one array, reusing its storage when it is large enough.
    LineSeries& set_x(std::span<const float> values);
    LineSeries& set_y(std::span<const float> values);
    void append(float x_value, float y_value);
    // Drops the leading points whose x is below `limit` (x is expected to ascend, as streamed
    // data does); returns how many went.
    std::size_t erase_before(float limit);
    LineSeries& format(std::string_view text);

    void record_commands(Renderer& renderer) override;

    std::vector<float> x;
    std::vector<float> y;
    float line_width = 2.0f;
};

// 2D markers at (x[i], y[i]).
class ScatterSeries : public Series {
public:
    ScatterSeries(std::span<const float> x_values, std::span<const float> y_values);

    ScatterSeries& set_x(std::span<const float> values);
    ScatterSeries& set_y(std::span<const float> values);
    void append(float x_value, float y_value);
    ScatterSeries& format(std::string_view text);

    void record_commands(Renderer& renderer) override;

    std::vector<float> x;
    std::vector<float> y;
    float point_size = 4.0f;
};

}  // namespace quorvel
