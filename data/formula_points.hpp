#pragma once

#include <vector>

#include "data/expression_eval.hpp"

namespace quorvel {

// Computes the formula `root` for each of the first n = min(len x, len y) points and writes
// it into y (into x with `to_x`); both arrays are cut to n. The formula reads the point as x,
// y, i and n, and the extra series as s<k>.
void apply_formula(const ExprNode& root, std::vector<double>& x, std::vector<double>& y,
                   bool to_x, std::vector<ExprSeriesRef> series = {});

}  // namespace quorvel
