#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace quorvel {

// Points kept beside what a series shows: its source before its edits, or what a formula read
// of a series it names. Never changed once made, so that every holder reads the one copy: a
// formula naming a series keeps that series' source alive, not a copy of it.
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

}  // namespace quorvel
