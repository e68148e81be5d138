/*
 * Keeps an ordered vector of steps, each a DataTransform with an enabled flag, and edits it by
 * index; an out-of-range index makes an edit do nothing. apply runs the enabled steps in order,
 * feeding each step's output to the next through two alternating pairs of scratch vectors. When
 * is_identity finds nothing to do, apply instead copies the common prefix of x and y. description
 * joins the enabled steps' own descriptions.
 */
#include "data/transform_pipeline.hpp"

#include <algorithm>
#include <utility>

namespace quorvel {

void TransformPipeline::push_back(const DataTransform& transform) {
    steps.push_back({transform, true});
}

void TransformPipeline::push_back(DataTransform&& transform) {
    steps.push_back({std::move(transform), true});
}

void TransformPipeline::insert(std::size_t index, const DataTransform& transform) {
    // An index past the end is clamped to the size, so insert(99, t) on a three-step pipeline
    // lands at position 3, the end.
    const std::size_t at = std::min(index, steps.size());
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(at), {transform, true});
}

void TransformPipeline::remove(std::size_t index) {
    if (index < steps.size()) steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(index));
}

void TransformPipeline::clear() {
    steps.clear();
}

void TransformPipeline::move_step(std::size_t from, std::size_t to) {
    // Equal positions are a no-op, as is any index at or past the size.
    if (from >= steps.size() || to >= steps.size() || from == to) return;
    const auto first = steps.begin();
    if (from < to) {
        // Moving forward: rotating [from, to + 1) left by one shifts the steps in between back one
        // place and puts the moved step at `to`; from 1 to 3 turns A B C D into A C D B.
        std::rotate(first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
    } else {
        // Moving back: rotating [to, from + 1) brings the step at `from` to the front of that
        // range; from 3 to 1 turns A B C D into A D B C.
        std::rotate(first + static_cast<std::ptrdiff_t>(to),
                    first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
    }
}

void TransformPipeline::set_enabled(std::size_t index, bool enabled) {
    if (index < steps.size()) steps[index].enabled = enabled;
}

bool TransformPipeline::is_enabled(std::size_t index) const {
    return index < steps.size() && steps[index].enabled;
}

bool TransformPipeline::is_identity() const {
    return std::none_of(steps.begin(), steps.end(), [](const TransformStep& step) {
        return step.enabled && step.transform.type != TransformType::Identity;
    });
}

void TransformPipeline::apply(std::span<const double> x, std::span<const double> y,
                              std::vector<double>& out_x, std::vector<double>& out_y) const {
    // Besides saving the copies, this guarantees that the loop below meets at least one enabled
    // step, so `written` is 0 or 1 when the result is moved out.
    if (is_identity()) {
        const std::size_t n = std::min(x.size(), y.size());
        out_x.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        out_y.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
        return;
    }
    // Two pairs of scratch vectors in turn: each step writes the pair its input is not in.
    std::vector<double> pair_x[2];
    std::vector<double> pair_y[2];
    std::span<const double> in_x = x;
    std::span<const double> in_y = y;
    // -1 before any step has run, so the first enabled step writes pair 0; three enabled steps
    // write pairs 0, 1, 0.
    int written = -1;
    for (const TransformStep& step : steps) {
        if (!step.enabled) continue;
        const int target = written == 0 ? 1 : 0;
        step.transform.apply_y(in_x, in_y, pair_x[target], pair_y[target]);
        in_x = pair_x[target];
        in_y = pair_y[target];
        written = target;
    }
    // Moved rather than copied: the scratch vectors are dropped on return anyway.
    out_x = std::move(pair_x[written]);
    out_y = std::move(pair_y[written]);
}

std::string TransformPipeline::description() const {
    // An empty pipeline and one whose steps are all disabled give different texts.
    if (steps.empty()) return "Empty pipeline";
    std::string text;
    bool any = false;
    for (const TransformStep& step : steps) {
        if (!step.enabled) continue;
        // The arrow goes only before an enabled step that follows another enabled one, so a
        // disabled step leaves no doubled or dangling separator.
        if (any) text += " \u2192 ";
        text += step.transform.description();
        any = true;
    }
    return any ? text : "All steps disabled";
}

}  // namespace quorvel
