#include "ui/commands/standard/workspace_edits.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/lifetime.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "core/point_edit.hpp"
#include "core/series.hpp"
#include "data/data_transform.hpp"
#include "data/edited_series.hpp"
#include "data/expression_eval.hpp"
#include "data/expression_parser.hpp"
#include "data/transform_registry.hpp"
#include "io/workspace.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "ui/interaction/workspace_markers.hpp"

namespace quorvel {
namespace {

using Data = WorkspaceData;

void add_name(std::string& list, const std::string& name) {
    if (!list.empty()) list += ", ";
    list += name;
}

std::string shown_name(const std::string& label) {
    return label.empty() ? std::string("an unnamed series") : label;
}

Series* first_series_where(const ReachableFigures& reach,
                           const std::function<bool(const Series&)>& keep) {
    const std::vector<Series*> found = reachable_series_where(reach, keep);
    return found.empty() ? nullptr : found.front();
}

// Whether the formula reads s<slot>.
bool reads_slot(const ExprParseResult& parsed, std::size_t slot) {
    return std::ranges::any_of(parsed.variables,
                               [&](const std::string& name) { return series_slot(name) == slot; });
}

// The series a saved formula names, as it stands now: by its source among `reach`'s figures,
// else at its place among the file's figures (as a marker's series is found).
std::optional<NamedSeries> resolve_named(const Data::NamedSeriesData& saved,
                                         const std::vector<Figure*>& by_record,
                                         const ReachableFigures& reach) {
    NamedSeries named{saved.slot, saved.source, 0, saved.label};
    if (!saved.source.empty()) {
        const Series* series = first_series_where(
            reach, [&](const Series& s) { return is_named_series(s, named); });
        if (series == nullptr) return std::nullopt;
        named.series_id = series->id();
        return named;
    }
    if (!saved.place) return std::nullopt;  // it was gone when the file was written
    const MarkerTarget target =
        find_marker_target(Data::MarkerData{0.0, 0.0, saved.label, 0, saved.place}, by_record);
    if (target.series == nullptr) return std::nullopt;
    named.series_id = target.series->id();
    return named;
}

// The saved edit as one to apply, with a fresh id; nothing, with `why`, when this run cannot
// apply it.
std::optional<PointEdit> edit_from_record(const Data::EditData& saved,
                                          const std::vector<Figure*>& by_record,
                                          const ReachableFigures& reach, std::string& why) {
    PointEdit edit;
    edit.description = saved.description;
    if (!saved.unreadable.empty()) {
        why = "'" + saved.description + "' cannot be read: " + saved.unreadable;
        return std::nullopt;
    }
    if (saved.kind == "formula") {
        edit.kind = PointEdit::Kind::Formula;
        edit.formula = saved.formula;
        edit.to_x = saved.to_x;
        const ExprParseResult parsed = parse_expression(saved.formula);
        if (!parsed.root) {
            why = "'" + saved.formula + "' does not read: " + parsed.error;
            return std::nullopt;
        }
        for (const Data::NamedSeriesData& named : saved.named) {
            // The slot is a number from the file: only one the formula reads is its series'.
            if (!reads_slot(parsed, named.slot)) {
                why = "'" + saved.formula + "' names s" + std::to_string(named.slot) + " (" +
                      shown_name(named.label) + "), which it does not read";
                return std::nullopt;
            }
            std::optional<NamedSeries> found = resolve_named(named, by_record, reach);
            if (!found) {
                why = "'" + saved.formula + "' names s" + std::to_string(named.slot) + " (" +
                      shown_name(named.label) + "), which is in no figure";
                return std::nullopt;
            }
            edit.named.push_back(std::move(*found));
        }
    } else if (saved.kind == "transform") {
        constexpr auto last = static_cast<std::int32_t>(TransformType::Custom);
        if (saved.transform_type < 0 || saved.transform_type > last) {
            why = "'" + saved.description + "' is a transform of a kind not known in this run (" +
                  std::to_string(saved.transform_type) + ")";
            return std::nullopt;
        }
        edit.kind = PointEdit::Kind::Transform;
        edit.transform_type = static_cast<TransformType>(saved.transform_type);
        edit.transform_name = saved.transform_name;
        edit.params = saved.params;
        DataTransform registered;
        if (edit.transform_type == TransformType::Custom &&
            !TransformRegistry::instance().get_transform(edit.transform_name, registered)) {
            why = "the transform \"" + edit.transform_name + "\" is not known in this run";
            return std::nullopt;
        }
    } else if (saved.kind == "value") {
        edit.kind = PointEdit::Kind::Value;
        edit.to_x = saved.to_x;
        edit.point_index = saved.point_index;
        edit.point_value = saved.point_value;
    } else {
        why = "'" + saved.description + "' is an edit of the unknown kind \"" + saved.kind + "\"";
        return std::nullopt;
    }
    edit.id = next_point_edit_id();
    return edit;
}

// Whether the series' edits are the saved choices, in order. A series named by its source is
// the same whichever line shows that source now.
bool same_choices(const std::vector<PointEdit>& now, const std::vector<PointEdit>& saved) {
    const auto comparable = [](PointEdit edit) {
        for (NamedSeries& named : edit.named)
            if (!named.source.empty()) named.series_id = 0;
        return edit;
    };
    return std::ranges::equal(now, saved, [&](const PointEdit& a, const PointEdit& b) {
        return comparable(a).same_choice(comparable(b));
    });
}

SeriesBeforeLoad as_it_is(Series& series) {
    SeriesBeforeLoad kept{&series, series.point_edits, series.source, series.formula_readings, {}, {}};
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    if (point_arrays(&series, x, y)) {
        kept.x = *x;
        kept.y = *y;
    }
    return kept;
}

void give_back(const SeriesBeforeLoad& kept) {
    Series* series = kept.series;
    if (series == nullptr) return;
    series->point_edits = kept.edits;
    series->source = kept.source;
    series->formula_readings = kept.formula_readings;
    set_point_arrays(*series, kept.x, kept.y);
}

// A series whose edits the load replaced: the series while it lives, else the line showing
// the same data now. With the edits go what their formulas read, so that a formula whose
// named series went before the load gives back what it showed.
struct EditsChange {
    Checked<Series> series;
    std::string source;
    std::string label;
    std::vector<PointEdit> before;
    std::vector<PointEdit> after;
    std::vector<FormulaReadings> readings_before;
    std::vector<FormulaReadings> readings_after;  // taken when the load is undone
};

// Gives every changed series `to` in place of `from` (the edits it holds now, told by id),
// with what their formulas read, and shows its source with them; names those it changed and
// those found nowhere.
EditsSwapped swap_edits(std::vector<EditsChange>& changes, bool undoing,
                        const ReachableFigures& reach, const NamedSeriesLookup& lookup) {
    EditsSwapped out;
    for (EditsChange& change : changes) {
        const std::vector<PointEdit>& from = undoing ? change.after : change.before;
        const std::vector<PointEdit>& to = undoing ? change.before : change.after;
        Series* series = change.series;
        if (series == nullptr || !same_point_edits(series->point_edits, from)) {
            series = change.source.empty() ? nullptr : first_series_where(reach, [&](const Series& s) {
                return s.data_source == change.source && same_point_edits(s.point_edits, from);
            });
        }
        if (series == nullptr) {
            add_name(out.missing, shown_name(change.label));
            ++out.missing_count;
            continue;
        }
        (undoing ? change.readings_after : change.readings_before) = series->formula_readings;
        keep_source(*series);
        series->point_edits = to;
        series->formula_readings = undoing ? change.readings_before : change.readings_after;
        add_name(out.changed, shown_name(series->label_text));
        if (const EditsOutcome outcome = show_edits(*series, lookup); !outcome.followed())
            QUORVEL_LOG_WARN("app", "\"Load workspace\" gave {} back its edits; {}",
                             shown_name(series->label_text), outcome.why());
    }
    return out;
}

// Gives the series the edits of their records (see `restore_workspace_edits`), noting in `out`
// each series before it changes, and in `working_on` the name of the one under way.
void put_edits_on(const WorkspaceData& data, const std::vector<Figure*>& by_record,
                  const ReachableFigures& reach, RestoredEdits& out, std::string& working_on) {
    const NamedSeriesLookup lookup = lookup_in_figures(reach);
    auto changes = std::make_shared<std::vector<EditsChange>>();
    for (std::size_t r = 0; r < by_record.size() && r < data.figures.size(); ++r) {
        if (by_record[r] == nullptr) continue;
        const Data::FigureData& record = data.figures[r];
        const std::vector<Series*> taken = Workspace::series_taking(record, *by_record[r]);
        for (std::size_t k = 0; k < taken.size(); ++k) {
            const Data::SeriesData& saved = record.series[k];
            if (!saved.edits) continue;
            Series* series = taken[k];
            working_on = shown_name(series != nullptr ? series->label_text : saved.name);
            if (series == nullptr || !source_points(*series)) {
                if (!saved.edits->empty())
                    out.not_put_back.push_back(shown_name(saved.name) + ": no such series");
                continue;
            }
            std::vector<PointEdit> edits;
            std::string why;
            for (const Data::EditData& edit : *saved.edits) {
                std::optional<PointEdit> made = edit_from_record(edit, by_record, reach, why);
                if (!made) break;
                edits.push_back(std::move(*made));
            }
            if (edits.size() != saved.edits->size()) {
                out.not_put_back.push_back(shown_name(series->label_text) + ": " + why);
                continue;
            }
            if (same_choices(series->point_edits, edits)) continue;
            // Noted before the series changes, so that an exception part-way is taken back too.
            out.before.push_back(as_it_is(*series));
            keep_source(*series);
            series->point_edits = edits;
            if (const EditsOutcome outcome = show_edits(*series, lookup); !outcome.followed()) {
                why = outcome.why();
                give_back(out.before.back());
                out.before.pop_back();
                out.not_put_back.push_back(shown_name(series->label_text) + ": " + why);
                continue;
            }
            add_name(edits.empty() ? out.taken_off : out.put_back, shown_name(series->label_text));
            changes->push_back({series, series->data_source, series->label_text,
                                out.before.back().edits, std::move(edits),
                                out.before.back().formula_readings, {}});
        }
    }
    if (changes->empty()) return;
    out.swap = [changes, reach, lookup](bool undoing) {
        return swap_edits(*changes, undoing, reach, lookup);
    };
}

}  // namespace

void RestoredEdits::take_back() const {
    for (auto kept = before.rbegin(); kept != before.rend(); ++kept) give_back(*kept);
}

RestoredEdits restore_workspace_edits(const WorkspaceData& data,
                                      const std::vector<Figure*>& by_record,
                                      ReachableFigures reach) {
    RestoredEdits out;
    std::string working_on = "the series";
    try {
        put_edits_on(data, by_record, reach, out, working_on);
    } catch (...) {
        out.take_back();
        std::throw_with_nested(std::runtime_error("putting back the edits of " + working_on));
    }
    return out;
}

}  // namespace quorvel
