#pragma once

#include <string>
#include <vector>

namespace quorvel {

// Tick positions in increasing order and the label of each.
struct TickResult {
    std::vector<double> positions;
    std::vector<std::string> labels;
};

// Nice ticks (steps of 1, 2 or 5 times a power of ten, about six intervals) inside [min, max]
// widened by 1 % of a step at each end; never more than 21. Degenerate, inverted and
// non-finite ranges give a single tick.
TickResult compute_ticks(double min, double max);

// The shortest label that tells ticks `step` apart: "0" near zero, fixed decimals up to one
// beyond the step's first significant decimal, exponent notation outside [0.001, 1e9) and
// for a step finer than the digits that tell doubles apart.
std::string format_tick_label(double value, double step);

}  // namespace quorvel
