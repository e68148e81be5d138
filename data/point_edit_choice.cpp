/*
 * Builds a fresh PointEdit from what the user picks: either a registered transform, by name, or a
 * typed formula. transform_choice asks the transform registry twice, once for the transform and
 * once for a preset formula, and a preset becomes a Formula edit. formula_choice parses the
 * formula and records one NamedSeries for each series slot the formula reads, sorted by slot. It
 * refuses a series whose points source_points cannot give.
 */
#include "data/point_edit_choice.hpp"

#include <algorithm>

#include "core/series.hpp"
#include "data/data_transform.hpp"
#include "data/edited_series.hpp"
#include "data/expression_eval.hpp"
#include "data/expression_parser.hpp"
#include "data/transform_registry.hpp"

namespace quorvel {

std::optional<PointEdit> transform_choice(const std::string& name) {
    const TransformRegistry& registry = TransformRegistry::instance();
    DataTransform transform;
    if (!registry.get_transform(name, transform)) return std::nullopt;
    PointEdit edit;
    edit.id = next_point_edit_id();
    edit.description = name;
    if (std::optional<std::string> formula = registry.preset_formula(name)) {
        // A preset is its formula: it applies the same in a run that never saved it.
        edit.kind = PointEdit::Kind::Formula;
        edit.formula = std::move(*formula);
        return edit;
    }
    edit.kind = PointEdit::Kind::Transform;
    edit.transform_type = transform.type;
    edit.params = transform.params;
    edit.transform_name = name;
    return edit;
}

std::optional<PointEdit> formula_choice(const std::string& formula, bool to_x,
                                        std::span<const Series* const> slots, std::string* why) {
    const ExprParseResult parsed = parse_expression(formula);
    if (!parsed.root) {
        if (why != nullptr) *why = parsed.error;
        return std::nullopt;
    }
    PointEdit edit;
    edit.id = next_point_edit_id();
    edit.description = formula;
    edit.kind = PointEdit::Kind::Formula;
    edit.formula = formula;
    edit.to_x = to_x;
    for (const std::string& variable : parsed.variables) {
        const std::optional<std::size_t> slot = series_slot(variable);
        // Variables that are not series slots, slots past the end of `slots` and empty slots name
        // no series, so they are skipped here.
        if (!slot || *slot >= slots.size() || slots[*slot] == nullptr) continue;
        // Several variables of one slot, say s2_x and s2_y, name that slot once.
        const bool named = std::ranges::any_of(
            edit.named, [&](const NamedSeries& other) { return other.slot == *slot; });
        if (named) continue;
        if (!source_points(*slots[*slot])) {
            // Bars, a surface: nothing a formula can read point by point.
            const std::string& label = slots[*slot]->label_text;
            if (why != nullptr)
                *why = "s" + std::to_string(*slot) + (label.empty() ? "" : " (" + label + ")") +
                       " holds no line or scatter points";
            return std::nullopt;
        }
        edit.named.push_back(name_series(*slots[*slot], *slot));
    }
    // Sorting by slot keeps the edit's list independent of the order in which the formula mentions
    // its series.
    std::ranges::sort(edit.named, {}, &NamedSeries::slot);
    return edit;
}

}  // namespace quorvel
