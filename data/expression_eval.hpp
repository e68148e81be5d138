#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/expression_node.hpp"

namespace quorvel {

// An extra series that formulas reach as s0, s1, …; the views are not owned.
struct ExprSeriesRef {
    std::span<const double> x;
    std::span<const double> y;
    std::string label;  // for display only
};

// The inputs of one evaluation: the current point and what else a formula may name.
struct ExprContext {
    double x = 0.0;
    double y = 0.0;
    std::uint64_t index = 0;
    std::uint64_t count = 0;
    std::vector<ExprSeriesRef> series;
    std::unordered_map<std::string, double> variables;
};

// The value of `node` for one point. Never fails: whatever is undefined
// (unknown names, domain errors, division or remainder by zero, a series index or point out
// of range) gives NaN. Variables: x and t, y, i (index), n (count), sK_x, sK_y and sK_n of
// extra series K, then `variables`.
// A gap (NaN) stays a gap: a result that depends on one is NaN, also where IEEE rules would
// give a number (min, max, clamp, sign, pow(gap, 0)), and so is a conditional whose condition
// is a gap, which decides neither way.
double evaluate(const ExprNode& node, const ExprContext& context);

// The K of a variable "sK_x", "sK_y" or "sK_n" (any name "s<digits>_<c>…"); nothing for other
// names and for a K too large to be a series.
std::optional<std::size_t> series_slot(std::string_view variable);

}  // namespace quorvel
