/*
 * Runs a parsed formula over paired point arrays, loading each point's x, y and index into one
 * shared context before evaluating into the chosen array.
 */
#include "data/formula_points.hpp"

#include <algorithm>
#include <utility>

namespace quorvel {

void apply_formula(const ExprNode& root, std::vector<double>& x, std::vector<double>& y,
                   bool to_x, std::vector<ExprSeriesRef> series) {
    ExprContext context;
    context.count = std::min(x.size(), y.size());
    context.series = std::move(series);
    x.resize(context.count);
    y.resize(context.count);
    std::vector<double>& out = to_x ? x : y;
    for (std::size_t k = 0; k < context.count; ++k) {
        // The point is copied into the context before out[k] is written, so the formula reads that
        // point's original values.
        context.x = x[k];
        context.y = y[k];
        context.index = k;
        out[k] = evaluate(root, context);
    }
}

}  // namespace quorvel
