#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/lifetime.hpp"
#include "core/point_edit.hpp"
#include "core/series_history.hpp"

namespace quorvel {

class Axes;
class Figure;
class Series;
class UndoManager;

// The figures an edit's undo and redo may reach: every figure a window shows, so that a line
// drawn afresh for the same data (a figure closed and drawn again, a row that moved) is found.
using ReachableFigures = std::function<std::vector<Figure*>()>;

// `figure` alone, while it lives: for an edit applied where no other figure is known.
ReachableFigures figure_alone(Figure& figure);

// The series of `reach`'s figures (2D axes) for which `keep` is true, in figure, axes and
// series order.
std::vector<Series*> reachable_series_where(const ReachableFigures& reach,
                                            const std::function<bool(const Series&)>& keep);

// A series as an undo step knows it: itself while it lives, and where it hands its history
// over (see `HistoryHandoff`), by which the series a view drew afresh for the same data once
// the series went with its figure (the canvas closed) is known as the same line.
struct TracedSeries {
    Checked<Series> series;
    std::weak_ptr<KeptHistory> history;

    TracedSeries() = default;
    explicit TracedSeries(Series* series);
    // Whether `other` is the series drawn afresh in its place: this series is gone, and `other`
    // holds the history it handed over, in view.
    bool drawn_afresh_as(const Series& other) const;
};

// A series where it sits: its figure and 2D axes.
struct SeriesPlace {
    Figure* figure = nullptr;
    Axes* axes = nullptr;
    Series* series = nullptr;
};

// The series drawn afresh for `traced` among `reach`'s figures; an empty place when none is.
SeriesPlace find_drawn_afresh(const TracedSeries& traced, const ReachableFigures& reach);

// "roll, pitch, yaw and 2 more": the first `most` series named as the status bar names them,
// the rest counted.
std::string shown_names(const std::vector<const Series*>& series, std::size_t most = 3);

// What applying an edit did: how many series took it, and when none did, why in words.
struct EditApplied {
    std::size_t changed = 0;
    std::string refusal;  // "'y + s1_y' cannot apply to speed: s1 (time) is gone"

    explicit operator bool() const { return changed != 0; }
};

// Applies `edit` to the points of every line or scatter series in `targets` as the newest step
// of each one's history (`point_edits`, with the points before the first edit as the series'
// source), so that a view refilling the points applies it again. A formula's named series are
// read at their source values as they are before this application, whichever of them it
// changes. An older edit that can no longer follow its data does not stop it: it applies on
// top of what that edit gives (see `apply_history`).
//
// With an undo manager the whole application is one step. Undo takes the edit off every
// series holding it among `reach`'s figures, wherever its line went, and shows each one's
// source with its other edits; redo puts it back, in its place in each history, on the series
// that undo took it off, and on no other: where one went with its figure since, on the series
// drawn afresh with its history. A line kept out of view (`Series::kept_out`: deleted, and its
// delete's undo refused to give it back) keeps the edit through both. A step that finds
// nothing, or leaves such a line, says so through the undo manager, naming what it did beside;
// one that reached a line drawn afresh since says that it did, and on which.
// Other kinds are skipped. `reach` also lists the figures of the series a formula names.
EditApplied apply_point_edit(const std::vector<Series*>& targets, const PointEdit& edit,
                             ReachableFigures reach, UndoManager* undo);

// `apply_point_edit`, then, when a series changed, fits `fitted` to the edited points. With an
// undo manager both are one step: its undo takes the edit off and gives each axes the view it
// had, so the points show again as they were, unless the user set a view on it since (then
// that view stays).
EditApplied apply_point_edit_and_fit(const std::vector<Series*>& targets, const PointEdit& edit,
                                     ReachableFigures reach, UndoManager* undo,
                                     const std::vector<Axes*>& fitted);

// The name of the step an edit makes: "Apply y * 1000", or a typed value's own description.
std::string point_edit_step_name(const PointEdit& edit);

}  // namespace quorvel
