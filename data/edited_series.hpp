#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/point_edit.hpp"
#include "data/point_edit_apply.hpp"

namespace quorvel {

class Figure;
class Series;

// A line or scatter series with the user's edits: its points are its source with
// `point_edits` applied (see `Series::point_edits`).

// The points of a line or scatter series before its edits: its kept source while it has
// edits, else its points. Nothing for other kinds.
std::optional<SourcePoints> source_points(const Series& series);

// Before a first edit: keeps the points as the series' source.
void keep_source(Series& series);

// Shows the series' source with its history applied again (an edit was added or taken off):
// an edit that can no longer follow its data is named in the outcome and the rest apply on
// top (see `apply_history`). Without edits the points are the source and the kept copy goes,
// unless a view fills the series from it (`data_source`) and shares it: then keeping it costs
// nothing, and a next edit starts from it without a copy.
EditsOutcome show_edits(Series& series, const NamedSeriesLookup& lookup);

// Takes `x` and `y` as the series' new source (a refill) and shows them with its edits
// applied again, as `show_edits` does.
EditsOutcome show_source(Series& series, std::span<const double> x, std::span<const double> y,
                         const NamedSeriesLookup& lookup);
// The same for a view's shared points (null: none), which the series keeps as its source
// also without edits: its source, what formulas naming it read, and the view's own copy are
// then the one buffer.
EditsOutcome show_source(Series& series, SharedPoints points, const NamedSeriesLookup& lookup);

// Takes the edit of that id out of the series' history and shows the rest; false when the
// series does not hold it.
bool take_off_edit(Series& series, std::uint64_t edit_id, const NamedSeriesLookup& lookup);

// The bytes of points the series' history keeps beyond its source and shown points: what its
// formulas read of the series they name, each buffer once (shared ones too, so this is at
// most what the history costs).
std::size_t held_bytes(const Series& series);

// What a formula's s<slot> names when it reads `series`.
NamedSeries name_series(const Series& series, std::size_t slot);

// Whether `series` is the one `named` stands for: by its data source when the name has one,
// else by its id.
bool is_named_series(const Series& series, const NamedSeries& named);

// Finds named series among the series of the figures that `figures` lists at each look, and
// reads their source points.
NamedSeriesLookup lookup_in_figures(std::function<std::vector<Figure*>()> figures);

}  // namespace quorvel
