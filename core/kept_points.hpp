#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace quorvel {

// Points kept beside what a series shows: its source before its edits, or what a formula read
// of a series it names, or the data a view fills its series from. Never changed once made, so
// that every holder reads the one copy: a formula naming a series keeps that series' source
// alive, not a copy of it, and a view's field, its line's source and the formulas reading the
// field share one buffer.
struct KeptPoints {
    std::vector<double> x;
    std::vector<double> y;

    std::size_t bytes() const { return (x.capacity() + y.capacity()) * sizeof(double); }
};

using SharedPoints = std::shared_ptr<const KeptPoints>;

inline SharedPoints keep_points(std::span<const double> x, std::span<const double> y) {
    return std::make_shared<const KeptPoints>(
        KeptPoints{std::vector<double>(x.begin(), x.end()), std::vector<double>(y.begin(), y.end())});
}

// The same of arrays the caller gives up: taken over, not copied.
inline SharedPoints share_points(std::vector<double> x, std::vector<double> y) {
    return std::make_shared<const KeptPoints>(KeptPoints{std::move(x), std::move(y)});
}

// The x or y of kept points; none for null.
inline const std::vector<double>& kept_x(const SharedPoints& points) {
    static const std::vector<double> none;
    return points ? points->x : none;
}
inline const std::vector<double>& kept_y(const SharedPoints& points) {
    static const std::vector<double> none;
    return points ? points->y : none;
}

}  // namespace quorvel
