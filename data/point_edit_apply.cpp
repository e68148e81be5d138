#include "data/point_edit_apply.hpp"

#include <algorithm>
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

bool apply_transform(const PointEdit& edit, std::vector<double>& x, std::vector<double>& y,
                     std::string* why) {
    DataTransform transform(edit.transform_type, edit.params);
    if (edit.transform_type == TransformType::Custom &&
        !TransformRegistry::instance().get_transform(edit.transform_name, transform)) {
        say(why, "the transform \"" + edit.transform_name + "\" is not known in this run");
        return false;
    }
    std::vector<double> out_x;
    std::vector<double> out_y;
    transform.apply_y(x, y, out_x, out_y);
    x = std::move(out_x);
    y = std::move(out_y);
    return true;
}

bool apply_formula_edit(const PointEdit& edit, std::vector<double>& x, std::vector<double>& y,
                        const NamedSeriesLookup& lookup, std::string* why) {
    const ExprParseResult parsed = parse_expression(edit.formula);
    if (!parsed.root) {
        say(why, "the formula does not read: " + parsed.error);
        return false;
    }
    std::vector<ExprSeriesRef> series;
    for (const NamedSeries& named : edit.named) {
        // The series are laid out by slot: a slot the formula does not read (an edit from a
        // file) would only size the list, past memory or wrapped round to nothing.
        const bool read = std::ranges::any_of(parsed.variables, [&](const std::string& name) {
            return series_slot(name) == named.slot;
        });
        if (!read || named.slot >= series.max_size()) {
            say(why, "s" + std::to_string(named.slot) + " (" +
                         (named.label.empty() ? std::string("an unnamed series") : named.label) +
                         ") is not a series the formula can read");
            return false;
        }
        const std::optional<SourcePoints> points = lookup ? lookup(named) : std::nullopt;
        if (!points) {
            say(why, "s" + std::to_string(named.slot) + " (" +
                         (named.label.empty() ? std::string("an unnamed series") : named.label) +
                         ") is gone");
            return false;
        }
        if (series.size() <= named.slot) series.resize(named.slot + 1);
        series[named.slot] = {points->x, points->y, named.label};
    }
    apply_formula(*parsed.root, x, y, edit.to_x, std::move(series));
    return true;
}

}  // namespace

bool apply_point_edit_to(const PointEdit& edit, std::vector<double>& x, std::vector<double>& y,
                         const NamedSeriesLookup& lookup, std::string* why) {
    if (edit.kind == PointEdit::Kind::Formula) return apply_formula_edit(edit, x, y, lookup, why);
    return apply_transform(edit, x, y, why);
}

bool apply_point_edits(const std::vector<PointEdit>& edits, std::vector<double>& x,
                       std::vector<double>& y, const NamedSeriesLookup& lookup, std::string* why) {
    for (const PointEdit& edit : edits) {
        std::string reason;
        if (apply_point_edit_to(edit, x, y, lookup, &reason)) continue;
        say(why, "'" + edit.description + "' can no longer follow its data: " + reason);
        return false;
    }
    return true;
}

}  // namespace quorvel
