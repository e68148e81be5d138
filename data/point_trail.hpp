#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "data/point_edit_apply.hpp"

namespace quorvel {

class Series;

// A sample of a series' source (its points before the user's edits): its place there and its
// values, by which it is found again once its place moved (a live window slid on).
struct SourceSample {
    std::size_t index = 0;
    double x = 0.0;
    double y = 0.0;
};

// Two values alike bit for bit: a gap (NaN) is its own, and 0 and -0 differ.
inline bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Where `sample` is among the points of a source: at its place while x there is its x, else
// the first point of its x (of its x and y where several share the x); nothing when no point
// has its x. Compared bit for bit.
std::optional<std::size_t> find_sample(std::span<const double> x, std::span<const double> y,
                                       const SourceSample& sample);

// Which sample of a line or scatter series' source each point it shows is: its history
// applied again to its source, noting where each edit put the points it was given. What its
// formulas read last stands for the series they name, so the points come out as shown.
class PointTrail {
public:
    explicit PointTrail(const Series& series);

    // The trail leads to the points the series shows (false for other kinds, or points set
    // some other way, when nothing can be said).
    bool known() const { return known_; }
    // The point that shows source sample `sample`; nothing where an edit took it away or
    // made a point of several (a derivative, a spectrum).
    std::optional<std::size_t> point_of(std::size_t sample) const;
    // The source sample that point `point` shows; nothing where no one sample gives it.
    std::optional<std::size_t> sample_of(std::size_t point) const;

private:
    std::vector<PointStep> steps_;
    std::size_t samples_ = 0;
    std::size_t points_ = 0;
    bool known_ = false;
};

}  // namespace quorvel
