#include "core/line_series.hpp"

#include <algorithm>

namespace quorvel {

LineSeries::LineSeries(std::span<const float> x_values, std::span<const float> y_values)
    : x(x_values.begin(), x_values.end()), y(y_values.begin(), y_values.end()) {}

LineSeries& LineSeries::set_x(std::span<const float> values) {
    x.assign(values.begin(), values.end());
    dirty = true;
    return *this;
}

LineSeries& LineSeries::set_y(std::span<const float> values) {
    y.assign(values.begin(), values.end());
    dirty = true;
    return *this;
}

void LineSeries::append(float x_value, float y_value) {
    x.push_back(x_value);
    y.push_back(y_value);
    dirty = true;
}

std::size_t LineSeries::erase_before(float limit) {
    if (x.empty()) {
        return 0;
    }
    // Lower bound by halving; a NaN compares as not below the limit.
    std::size_t low = 0;
    std::size_t high = x.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (x[middle] < limit) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const std::size_t count = low;
    if (count == 0) {
        return 0;
    }
    x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count));
    y.erase(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(std::min(count, y.size())));
    dirty = true;
    return count;
}

LineSeries& LineSeries::format(std::string_view text) {
    apply_format_string(text);
    return *this;
}

void LineSeries::record_commands(Renderer&) {}

ScatterSeries::ScatterSeries(std::span<const float> x_values, std::span<const float> y_values)
    : x(x_values.begin(), x_values.end()), y(y_values.begin(), y_values.end()) {}

ScatterSeries& ScatterSeries::set_x(std::span<const float> values) {
    x.assign(values.begin(), values.end());
    dirty = true;
    return *this;
}

ScatterSeries& ScatterSeries::set_y(std::span<const float> values) {
    y.assign(values.begin(), values.end());
    dirty = true;
    return *this;
}

void ScatterSeries::append(float x_value, float y_value) {
    x.push_back(x_value);
    y.push_back(y_value);
    dirty = true;
}

ScatterSeries& ScatterSeries::format(std::string_view text) {
    apply_format_string(text);
    return *this;
}

void ScatterSeries::record_commands(Renderer&) {}

}  // namespace quorvel
