// The sorted runs a line's x is read by, where a value typed out of order or a sample without
// x would otherwise make the whole line unsorted.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/sorted_runs.hpp"

namespace quorvel {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(SortedRuns, SplitWhereXGoesBackAndLeaveOutSamplesWithoutX) {
    struct Case {
        const char* name;
        std::vector<double> x;
        std::vector<SortedRun> runs;
    };
    const Case cases[] = {
        {"sorted, equal x kept together", {0, 1, 1, 2, 3}, {{0, 5}}},
        {"one value typed back", {0, 1, 2, -5, 4, 5}, {{0, 3}, {3, 3}}},
        {"one value typed ahead", {0, 1, 9, 3, 4}, {{0, 3}, {3, 2}}},
        {"a gap in x", {0, 1, nan, 2, 3}, {{0, 2}, {3, 2}}},
        {"gaps at the ends", {nan, 0, 1, nan}, {{1, 2}}},
        {"infinite x is no place", {0, inf, 1, -inf, 2}, {{0, 1}, {2, 1}, {4, 1}}},
        {"going back at every sample", {3, 2, 1}, {{0, 1}, {1, 1}, {2, 1}}},
        {"nothing but gaps", {nan, nan}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<SortedRun> runs{{7, 7}};  // replaced, not added to
        EXPECT_TRUE(sorted_runs(c.x.data(), c.x.size(), 100, runs)) << c.name;
        EXPECT_EQ(runs, c.runs) << c.name;
    }
}

TEST(SortedRuns, StopsPastTheMostAsked) {
    const std::vector<double> x{0, 1, 0, 1, 0, 1};
    std::vector<SortedRun> runs;
    EXPECT_TRUE(sorted_runs(x.data(), x.size(), 3, runs));
    EXPECT_EQ(runs.size(), 3u);
    EXPECT_FALSE(sorted_runs(x.data(), x.size(), 2, runs));
    EXPECT_EQ(runs.size(), 2u);
}

}  // namespace
}  // namespace quorvel
