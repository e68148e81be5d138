#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "app/ipc/state_records.hpp"

namespace quorvel {

class Figure;
class Series;
struct Knob;

// How the plot model looks on the wire of a multi-process run.

// x and y interleaved for the points both arrays have, as the series holds them (a time in
// microseconds since 1970 needs all of a double); empty for kinds other than line and scatter.
std::vector<double> interleaved_points(const Series& series);
ipc::SeriesRecord series_record(const Series& series);
// The figure with its 2D axes and their series (3D axes are not sent). `window_id` is left 0.
ipc::FigureRecord figure_record(const Figure& figure, std::uint64_t wire_id);
ipc::KnobRecord knob_record(const Knob& knob);

// Finds what changed in a figure since the last look: axis limits that differ from the
// ones last sent, and series marked dirty (whose flag it clears). Starts empty, so the
// first look reports the limits of every axes.
class ChangeTracker {
public:
    void collect(Figure& figure, std::uint64_t wire_id, std::vector<ipc::DiffOp>& out);

private:
    struct Key {
        std::uint64_t wire_id;
        std::uint32_t axes_index;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>{}(k.wire_id ^ (std::uint64_t{k.axes_index} << 16));
        }
    };
    struct Limits {
        double x_min, x_max, y_min, y_max;
        bool operator==(const Limits&) const = default;
    };
    std::unordered_map<Key, Limits, KeyHash> sent_;
};

}  // namespace quorvel
