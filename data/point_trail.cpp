/*
 * Maps between a series' source samples and the points it shows after its edits. find_sample finds
 * a remembered sample again in a source whose window may have moved. PointTrail replays the
 * history on a copy of the source, keeping one PointStep per edit. point_of walks those steps
 * forward and sample_of walks them backward.
 */
#include "data/point_trail.hpp"

#include <algorithm>
#include <cmath>

#include "core/line_series.hpp"
#include "data/edited_series.hpp"

namespace quorvel {
std::optional<std::size_t> find_sample(std::span<const double> x, std::span<const double> y,
                                       const SourceSample& sample) {
    const std::size_t n = std::min(x.size(), y.size());
    // Checked first: a source that has not moved keeps the sample at its old index, so no search
    // is needed.
    if (sample.index < n && same_bits(x[sample.index], sample.x)) return sample.index;
    // A live window's times ascend: the sample's are found by halving, else by a look at each.
    // Halving needs every x in order: a gap (NaN) is in order beside anything for
    // std::is_sorted, and would hide a step back.
    std::size_t first = 0;
    std::size_t last = n;
    const auto end = x.begin() + static_cast<std::ptrdiff_t>(n);
    // `!(a <= b)` is true both for a step back and for any NaN, so a single gap makes `ascending`
    // false and the search scans all n points.
    const bool ascending =
        std::adjacent_find(x.begin(), end, [](double a, double b) { return !(a <= b); }) == end;
    if (!std::isnan(sample.x) && ascending) {
        const auto [lo, hi] = std::equal_range(x.begin(), end, sample.x);
        first = static_cast<std::size_t>(lo - x.begin());
        last = static_cast<std::size_t>(hi - x.begin());
    }
    std::optional<std::size_t> found;
    // Among points with the sample's x, one whose y also matches wins; otherwise the first with
    // that x does. For example, with x = {1, 2, 2}, y = {5, 6, 7} and an index past the end,
    // sample (2, 7) gives 2 and sample (2, 9) gives 1.
    for (std::size_t i = first; i < last; ++i) {
        if (!same_bits(x[i], sample.x)) continue;
        if (same_bits(y[i], sample.y)) return i;
        if (!found) found = i;
    }
    return found;
}

PointTrail::PointTrail(const Series& series) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    const std::optional<SourcePoints> source = source_points(series);
    if (!source || !point_arrays(&series, x, y)) return;
    samples_ = std::min(source->x.size(), source->y.size());
    points_ = std::min(x->size(), y->size());
    if (series.point_edits.empty()) {
        known_ = samples_ == points_;
        return;
    }
    std::vector<double> replay_x(source->x.begin(), source->x.end());
    std::vector<double> replay_y(source->y.begin(), source->y.end());
    std::vector<FormulaReadings> readings = series.formula_readings;
    // The lookup is null, so each formula reads its named series from `readings`, a copy that
    // keeps the series' own readings unchanged.
    apply_history(series.point_edits, replay_x, replay_y, nullptr, readings, &steps_);
    known_ = std::min(replay_x.size(), replay_y.size()) == points_;
}

std::optional<std::size_t> PointTrail::point_of(std::size_t sample) const {
    if (!known_ || sample >= samples_) return std::nullopt;
    std::size_t at = sample;
    for (const PointStep& step : steps_) {
        switch (step.kind) {
            case PointStep::Kind::Same: break;
            case PointStep::Kind::Next:
                if (at == 0) return std::nullopt;
                --at;
                break;
            case PointStep::Kind::Kept:
                if (at >= step.kept.size() || !step.kept[at]) return std::nullopt;
                // The new index is the count of kept points before it. For example, with kept =
                // {1, 0, 1, 1}, index 3 becomes 2.
                at = static_cast<std::size_t>(std::count(step.kept.begin(), step.kept.begin() + static_cast<std::ptrdiff_t>(at), true));
                break;
            case PointStep::Kind::None: return std::nullopt;
        }
        if (at >= step.count) return std::nullopt;
    }
    return at < points_ ? std::optional<std::size_t>(at) : std::nullopt;
}

std::optional<std::size_t> PointTrail::sample_of(std::size_t point) const {
    if (!known_ || point >= points_) return std::nullopt;
    std::size_t at = point;
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
        switch (step->kind) {
            case PointStep::Kind::Same: break;
            case PointStep::Kind::Next: ++at; break;
            case PointStep::Kind::Kept: {
                std::size_t seen = 0;
                std::size_t i = 0;
                for (; i < step->kept.size(); ++i)
                    if (step->kept[i] && seen++ == at) break;
                if (i == step->kept.size()) return std::nullopt;
                at = i;
                break;
            }
            case PointStep::Kind::None: return std::nullopt;
        }
    }
    return at < samples_ ? std::optional<std::size_t>(at) : std::nullopt;
}

}  // namespace quorvel
