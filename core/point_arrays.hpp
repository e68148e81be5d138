#pragma once

#include <span>
#include <vector>

#include "core/series.hpp"
#include "core/types.hpp"

namespace quorvel {

// The x and y arrays shared by the 2D line and scatter kinds, with their setters. `Self` is
// the kind itself, so setters return it and each kind stays a type of its own for the type
// tests that tell kinds apart.
//
// The arrays are double: a latitude, a time in microseconds since 1970 or hours of samples
// since boot need more than a float's 24 bits to keep neighbouring samples apart. The float
// setters widen exactly, for callers that hold single-precision data.
template <typename Self>
class PointArrays : public Series {
public:
    // Replace one array, reusing its storage when it is large enough.
    Self& set_x(std::span<const double> values) { return assign(x, values); }
    Self& set_y(std::span<const double> values) { return assign(y, values); }
    Self& set_x(std::span<const float> values) { return assign(x, values); }
    Self& set_y(std::span<const float> values) { return assign(y, values); }
    void append(double x_value, double y_value) {
        x.push_back(x_value);
        y.push_back(y_value);
        dirty = true;
    }
    Self& format(std::string_view text) {
        apply_format_string(text);
        return static_cast<Self&>(*this);
    }

    std::vector<double> x;
    std::vector<double> y;

protected:
    template <typename T>
    PointArrays(std::span<const T> x_values, std::span<const T> y_values)
        : x(x_values.begin(), x_values.end()), y(y_values.begin(), y_values.end()) {}

    template <typename T>
    Self& assign(std::vector<double>& array, std::span<const T> values) {
        array.assign(values.begin(), values.end());
        dirty = true;
        return static_cast<Self&>(*this);
    }
};

namespace detail {
// Mean and box of the first n = shortest-array points; (0, 0, 0) without points. A NaN
// coordinate never replaces a number in the box.
vec3 points_centroid(std::span<const float> x, std::span<const float> y,
                     std::span<const float> z);
void points_bounds(std::span<const float> x, std::span<const float> y, std::span<const float> z,
                   vec3& min, vec3& max);
}  // namespace detail

// The same for the 3D point kinds, with z, the centroid by which the renderer orders them and
// the bounds that auto-fit reads.
template <typename Self>
class PointArrays3D : public Series {
public:
    Self& set_x(std::span<const float> values) { return assign(x, values); }
    Self& set_y(std::span<const float> values) { return assign(y, values); }
    Self& set_z(std::span<const float> values) { return assign(z, values); }
    void append(float x_value, float y_value, float z_value) {
        x.push_back(x_value);
        y.push_back(y_value);
        z.push_back(z_value);
        dirty = true;
    }
    vec3 compute_centroid() const { return detail::points_centroid(x, y, z); }
    void get_bounds(vec3& min, vec3& max) const { detail::points_bounds(x, y, z, min, max); }

    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> z;

protected:
    PointArrays3D(std::span<const float> x_values, std::span<const float> y_values,
                  std::span<const float> z_values)
        : x(x_values.begin(), x_values.end()),
          y(y_values.begin(), y_values.end()),
          z(z_values.begin(), z_values.end()) {}

    Self& assign(std::vector<float>& array, std::span<const float> values) {
        array.assign(values.begin(), values.end());
        dirty = true;
        return static_cast<Self&>(*this);
    }
};

}  // namespace quorvel
