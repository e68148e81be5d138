#include "data/point_edit_apply.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "data/data_transform.hpp"
#include "data/expression_eval.hpp"
#include "data/expression_parser.hpp"
#include "data/formula_points.hpp"
#include "data/transform_registry.hpp"

namespace quorvel {
namespace {

void say(std::string* why, std::string text) {
    if (why != nullptr) *why = std::move(text);
}

// What a history's transforms write into, in turn with the points: each transform writes into
// the arrays the one before it left, so a long history takes two line-sized buffers in all, not
// two for each transform (new buffers are slow to fill the first time a process touches them).
struct SpareArrays {
    std::vector<double> x;
    std::vector<double> y;
};

// The step a transform takes, from the points it is given; its count is set once it applied.
PointStep step_of(const DataTransform& transform, std::span<const double> y, std::size_t n) {
    PointStep step;
    switch (transform.carries()) {
        case DataTransform::Carry::Each:
        case DataTransform::Carry::ByCount: step.kind = PointStep::Kind::Same; break;
        case DataTransform::Carry::AfterFirst: step.kind = PointStep::Kind::Next; break;
        case DataTransform::Carry::None: step.kind = PointStep::Kind::None; break;
        case DataTransform::Carry::Kept:
            step.kind = PointStep::Kind::Kept;
            step.kept.resize(n);
            for (std::size_t i = 0; i < n; ++i) step.kept[i] = DataTransform::log_keeps(y[i]);
            break;
    }
    return step;
}

bool apply_transform(const PointEdit& edit, std::vector<double>& x, std::vector<double>& y,
                     SpareArrays& spare, std::string* why, PointStep* step = nullptr) {
    DataTransform transform(edit.transform_type, edit.params);
    if (edit.transform_type == TransformType::Custom &&
        !TransformRegistry::instance().get_transform(edit.transform_name, transform)) {
        say(why, "the transform \"" + edit.transform_name + "\" is not known in this run");
        return false;
    }
    const std::size_t n = std::min(x.size(), y.size());
    if (step != nullptr) *step = step_of(transform, y, n);
    // Emptied, keeping their storage: a transform gets outputs as fresh ones would be (a custom
    // one may append, a kind out of range leaves them as they are).
    spare.x.clear();
    spare.y.clear();
    transform.apply_y(x, y, spare.x, spare.y);
    x.swap(spare.x);
    y.swap(spare.y);
    if (step != nullptr && transform.carries() == DataTransform::Carry::ByCount &&
        std::min(x.size(), y.size()) != n)
        step->kind = PointStep::Kind::None;
    return true;
}

// Numbers the series a formula reads by their place in `named` (s<slot> becomes s<place>), so
// that the list the formula reads holds those series alone, whatever their slots: a slot from
// a file (s1099511627776) sizes nothing. A slot not named reads past the list, a gap as before.
void renumber_series(ExprNode& node, const std::vector<NamedSeries>& named) {
    if (node.kind == ExprNode::Kind::Variable) {
        if (const std::optional<std::size_t> slot = series_slot(node.name)) {
            const auto place = std::ranges::find(named, *slot, &NamedSeries::slot);
            node.name = "s" + std::to_string(place - named.begin()) + node.name.substr(node.name.find('_'));
        }
    }
    if (node.left) renumber_series(*node.left, named);
    if (node.right) renumber_series(*node.right, named);
}

// Applies a formula, reading each series it names through `lookup`, or, when that series is
// gone, from what the formula read of it before (`held`), which `gone` then names. False, with
// `why`, when a series it names can be read neither way, or the formula does not read. `read`
// takes what it read of each, to keep.
bool apply_formula_edit(const PointEdit& edit, std::vector<double>& x, std::vector<double>& y,
                        const NamedSeriesLookup& lookup, const FormulaReadings* held,
                        std::vector<SharedPoints>* read, std::string* why, std::string* gone) {
    ExprParseResult parsed = parse_expression(edit.formula);
    if (!parsed.root) {
        say(why, "the formula does not read: " + parsed.error);
        return false;
    }
    std::vector<ExprSeriesRef> series;
    std::vector<SharedPoints> kept;
    for (std::size_t k = 0; k < edit.named.size(); ++k) {
        const NamedSeries& named = edit.named[k];
        const std::string name = "s" + std::to_string(named.slot) + " (" +
                                 (named.label.empty() ? std::string("an unnamed series") : named.label) + ")";
        // A slot the formula does not read (an edit from a file) names nothing it could use.
        const bool reads = std::ranges::any_of(parsed.variables, [&](const std::string& variable) {
            return series_slot(variable) == named.slot;
        });
        if (!reads) {
            say(why, name + " is not a series the formula can read");
            return false;
        }
        std::optional<SourcePoints> points = lookup ? lookup(named) : std::nullopt;
        SharedPoints keep;
        if (points) {
            if (read != nullptr) keep = points->kept ? points->kept : keep_points(points->x, points->y);
        } else if (held != nullptr && k < held->named.size() && held->named[k]) {
            keep = held->named[k];
            points = SourcePoints{keep->x, keep->y, keep};
            if (gone != nullptr && gone->empty()) *gone = name + " is gone";
        } else {
            say(why, name + " is gone");
            return false;
        }
        series.push_back({points->x, points->y, named.label});
        kept.push_back(std::move(keep));
    }
    renumber_series(*parsed.root, edit.named);
    apply_formula(*parsed.root, x, y, edit.to_x, std::move(series));
    if (read != nullptr) *read = std::move(kept);
    return true;
}

bool apply_value(const PointEdit& edit, std::vector<double>& x, std::vector<double>& y,
                 std::string* why) {
    std::vector<double>& values = edit.to_x ? x : y;
    if (edit.point_index >= values.size()) {
        say(why, "its point " + std::to_string(edit.point_index) + " is gone (the series has " +
                     std::to_string(values.size()) + " points)");
        return false;
    }
    values[edit.point_index] = edit.point_value;
    return true;
}

std::string cannot_follow(const PointEdit& edit, const std::string& reason) {
    return "'" + edit.description + "' can no longer follow its data: " + reason;
}

FormulaReadings* readings_for(std::vector<FormulaReadings>& readings, std::uint64_t edit_id) {
    const auto found = std::ranges::find(readings, edit_id, &FormulaReadings::edit_id);
    return found != readings.end() ? &*found : nullptr;
}

bool apply_one(const PointEdit& edit, std::vector<double>& x, std::vector<double>& y,
               const NamedSeriesLookup& lookup, SpareArrays& spare, std::string* why,
               PointStep* step = nullptr) {
    switch (edit.kind) {
        case PointEdit::Kind::Formula:
            return apply_formula_edit(edit, x, y, lookup, nullptr, nullptr, why, nullptr);
        case PointEdit::Kind::Value: return apply_value(edit, x, y, why);
        case PointEdit::Kind::Transform: break;
    }
    return apply_transform(edit, x, y, spare, why, step);
}

}  // namespace

std::string EditsOutcome::why_not(std::uint64_t edit_id) const {
    const auto found = std::ranges::find(unfollowed, edit_id, &Unfollowed::edit_id);
    return found != unfollowed.end() ? found->why : std::string();
}

bool apply_point_edit_to(const PointEdit& edit, std::vector<double>& x, std::vector<double>& y,
                         const NamedSeriesLookup& lookup, std::string* why) {
    SpareArrays spare;
    return apply_one(edit, x, y, lookup, spare, why);
}

bool apply_point_edits(const std::vector<PointEdit>& edits, std::vector<double>& x,
                       std::vector<double>& y, const NamedSeriesLookup& lookup, std::string* why) {
    SpareArrays spare;
    for (const PointEdit& edit : edits) {
        std::string reason;
        if (apply_one(edit, x, y, lookup, spare, &reason)) continue;
        say(why, cannot_follow(edit, reason));
        return false;
    }
    return true;
}

EditsOutcome apply_history(const std::vector<PointEdit>& edits, std::vector<double>& x,
                           std::vector<double>& y, const NamedSeriesLookup& lookup,
                           std::vector<FormulaReadings>& readings, std::vector<PointStep>* steps) {
    EditsOutcome outcome;
    SpareArrays spare;
    const auto unfollowed = [&](const PointEdit& edit, const std::string& reason) {
        outcome.unfollowed.push_back({edit.id, cannot_follow(edit, reason), reason});
    };
    // False when the edit gave no points.
    const auto apply = [&](const PointEdit& edit, PointStep* step) {
        std::string reason;
        if (edit.kind == PointEdit::Kind::Formula && !edit.named.empty()) {
            FormulaReadings* had = readings_for(readings, edit.id);
            std::vector<SharedPoints> read;
            std::string gone;
            if (apply_formula_edit(edit, x, y, lookup, had, &read, &reason, &gone)) {
                if (had == nullptr) had = &readings.emplace_back(FormulaReadings{edit.id, {}});
                had->named = std::move(read);
                if (!gone.empty()) unfollowed(edit, gone);
                return true;
            }
        } else if (apply_one(edit, x, y, lookup, spare, &reason, step)) {
            return true;
        }
        unfollowed(edit, reason);
        // A value whose point is gone sets nothing and leaves the others be; any other edit
        // that cannot apply never gave points in this run, so it stands for none.
        if (edit.kind == PointEdit::Kind::Value) return true;
        x.clear();
        y.clear();
        return false;
    };
    for (const PointEdit& edit : edits) {
        if (steps == nullptr) {
            apply(edit, nullptr);
            continue;
        }
        PointStep step;
        if (!apply(edit, &step)) step = {PointStep::Kind::None, 0, {}};
        step.count = std::min(x.size(), y.size());
        steps->push_back(std::move(step));
    }
    // What edits no longer in the history read is of no use.
    std::erase_if(readings, [&](const FormulaReadings& kept) { return !holds_point_edit(edits, kept.edit_id); });
    return outcome;
}

}  // namespace quorvel
