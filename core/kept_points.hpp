#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace quorvel {

// Points kept beside what a series shows: its source before its edits, or what a formula read
// of a series it names, or the data a view fills its series from. Never changed while shared,
// so that every holder reads the one copy: a formula naming a series keeps that series' source
// alive, not a copy of it, and a view's field, its line's source and the formulas reading the
// field share one buffer.
struct KeptPoints {
    std::vector<double> x;
    std::vector<double> y;

    std::size_t bytes() const { return (x.capacity() + y.capacity()) * sizeof(double); }
};

using SharedPoints = std::shared_ptr<const KeptPoints>;

// The x or y of kept points; none for null.
inline const std::vector<double>& kept_x(const SharedPoints& points) {
    static const std::vector<double> none;
    return points ? points->x : none;
}
inline const std::vector<double>& kept_y(const SharedPoints& points) {
    static const std::vector<double> none;
    return points ? points->y : none;
}

// Made changeable underneath (see `sole_points`), handed out as read-only.
inline SharedPoints keep_points(std::span<const double> x, std::span<const double> y) {
    return std::make_shared<KeptPoints>(
        KeptPoints{std::vector<double>(x.begin(), x.end()), std::vector<double>(y.begin(), y.end())});
}

// The same of arrays the caller gives up: taken over, not copied.
inline SharedPoints share_points(std::vector<double> x, std::vector<double> y) {
    return std::make_shared<KeptPoints>(KeptPoints{std::move(x), std::move(y)});
}

// The points to change in place while `points` is their one holder, so that nobody can see
// them change (a live field growing while its plot is paused); else a copy of them takes their
// place first. Main thread only, like every holder.
inline KeptPoints& sole_points(SharedPoints& points) {
    if (!points || points.use_count() > 1) points = keep_points(kept_x(points), kept_y(points));
    return const_cast<KeptPoints&>(*points);  // made changeable: see `keep_points`
}

}  // namespace quorvel
