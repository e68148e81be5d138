#include "core/sorted_runs.hpp"

#include <cmath>
#include <limits>

namespace quorvel {

bool sorted_runs(const double* x, std::size_t n, std::size_t most, std::vector<SortedRun>& runs) {
    runs.clear();
    constexpr double largest = std::numeric_limits<double>::max();
    std::size_t i = 0;
    while (i < n) {
        // A run starts at the next finite sample and goes on while x does not decrease.
        while (i < n && !(std::abs(x[i]) <= largest)) ++i;
        if (i == n) break;
        if (runs.size() == most) return false;
        const std::size_t first = i;
        double previous = x[i++];
        while (i < n && x[i] >= previous && x[i] <= largest) previous = x[i++];
        runs.push_back({first, i - first});
    }
    return true;
}

}  // namespace quorvel
