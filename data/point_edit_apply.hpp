#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/point_edit.hpp"

namespace quorvel {

// The points of a series that a formula names, as their source gives them: before any edit
// of the user's, so that applying a formula again gives what it gave on the same data,
// whatever was done to that series since.
struct SourcePoints {
    std::span<const double> x;
    std::span<const double> y;
    // What `x` and `y` view, when it can be kept by a formula reading it (a series' kept
    // source); else a formula keeps a copy.
    SharedPoints kept = nullptr;
};

// Finds the source points of a series a formula names; nothing when that series is gone.
using NamedSeriesLookup = std::function<std::optional<SourcePoints>(const NamedSeries&)>;

// Applies one kept edit to the points. False, with the points as they were and `why` (may be
// null) saying so, when it cannot be applied: a series it names is gone, its transform is
// not registered in this run, its formula does not read, or the point it sets is gone.
bool apply_point_edit_to(const PointEdit& edit, std::vector<double>& x, std::vector<double>& y,
                         const NamedSeriesLookup& lookup, std::string* why = nullptr);

// Applies `edits` to the points, oldest first. False at the first that cannot be applied
// (see `apply_point_edit_to`), which `why` names; the points then hold what the edits before
// it gave.
bool apply_point_edits(const std::vector<PointEdit>& edits, std::vector<double>& x,
                       std::vector<double>& y, const NamedSeriesLookup& lookup,
                       std::string* why = nullptr);

// How a series' history applied: the edits that could not follow their data, oldest first,
// each with why ("'y + s1_y' can no longer follow its data: s1 (speed) is gone").
struct EditsOutcome {
    struct Unfollowed {
        std::uint64_t edit_id = 0;
        std::string why;
        std::string reason;  // the cause alone: "s1 (speed) is gone"
    };
    std::vector<Unfollowed> unfollowed;

    bool followed() const { return unfollowed.empty(); }
    bool followed(std::uint64_t edit_id) const { return why_not(edit_id).empty(); }
    // Why that edit could not follow; empty when it did.
    std::string why_not(std::uint64_t edit_id) const;
    // Why the first that could not did not; empty when all did.
    std::string why() const { return followed() ? std::string() : unfollowed.front().why; }
};

// Where one edit of a history put the points it was given, so that a sample can be followed
// through the history (see `apply_history`).
struct PointStep {
    enum class Kind : std::uint8_t {
        Same,  // point i after it is point i before it (a value, a formula, most transforms)
        Next,  // point i after it is point i + 1 before it (Diff)
        Kept,  // the points before it that `kept` marks, in order (Log10 or Ln of values <= 0)
        None,  // no point after it is one point before it (a derivative, a spectrum, no points)
    };
    Kind kind = Kind::Same;
    std::size_t count = 0;   // the points after it
    std::vector<bool> kept;  // Kept: one for each point before it
};

// Applies a series' history to the points, oldest first, so that no edit blocks the ones
// after it. An edit that cannot follow its data is named in the outcome, and the next edits
// apply on top of what it gives instead:
// - a formula whose named series is gone applies with what it last read of it (`readings`,
//   which takes what each formula reads this time), or gives no points when it never read it;
// - a value whose point is gone sets nothing, so the points go on as they are;
// - a transform not known in this run (only ever one from elsewhere) gives no points.
// Readings of edits no longer in the history are dropped. `steps` (may be null) takes one step
// for each edit.
EditsOutcome apply_history(const std::vector<PointEdit>& edits, std::vector<double>& x,
                           std::vector<double>& y, const NamedSeriesLookup& lookup,
                           std::vector<FormulaReadings>& readings,
                           std::vector<PointStep>* steps = nullptr);

}  // namespace quorvel
