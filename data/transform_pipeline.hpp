#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "data/data_transform.hpp"

namespace quorvel {

// One step of a pipeline; a disabled step stays in place and is skipped.
struct TransformStep {
    DataTransform transform;
    bool enabled = true;
};

// An ordered list of transforms applied one after the other. A plain value: copies copy every
// step. Indexes out of range change nothing.
class TransformPipeline {
public:
    void push_back(const DataTransform& transform);
    void push_back(DataTransform&& transform);
    // Before the step at `index`; at or past the end appends.
    void insert(std::size_t index, const DataTransform& transform);
    void remove(std::size_t index);
    void clear();  // the name stays
    // The step at `from` ends at position `to`, the others keep their order.
    void move_step(std::size_t from, std::size_t to);
    void set_enabled(std::size_t index, bool enabled);
    bool is_enabled(std::size_t index) const;

    // Runs every enabled step in order; the outputs lose their previous contents. Without an
    // enabled non-identity step the result is the common prefix of x and y.
    void apply(std::span<const double> x, std::span<const double> y, std::vector<double>& out_x,
               std::vector<double>& out_y) const;
    // True when no step is both enabled and of a type other than Identity.
    bool is_identity() const;
    // "Empty pipeline", "All steps disabled", or the enabled steps' descriptions joined by " → ".
    std::string description() const;

    std::string name;  // carried with copies; nothing here reads it
    std::vector<TransformStep> steps;
};

}  // namespace quorvel
