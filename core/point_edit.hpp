#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/kept_points.hpp"
#include "core/transform_kind.hpp"

namespace quorvel {

// A series that a formula names as s<k>, told by what it shows rather than by where it sits:
// a series moved to another slot, or drawn afresh for the same data, is still the one meant.
struct NamedSeries {
    std::size_t slot = 0;         // the k of s<k> in the formula
    std::string source;           // the series' `data_source`, when it has one
    std::uint64_t series_id = 0;  // else the series itself (`Series::id`)
    std::string label;            // its legend text when named, for what the user is told

    bool operator==(const NamedSeries&) const = default;
};

// A change the user made to a series' points: a transform, a formula or one value typed in,
// kept as what the user chose (a kind and its parameters, the formula's text and the series
// it names, or the point and its new value), so that whoever refills the points from their
// source (a refreshed log field, a live channel, a workspace) applies it again, and the
// user's change stays until the user takes it off. The edits of a series are its history:
// each applies to what the ones before it gave.
struct PointEdit {
    enum class Kind : std::uint8_t { Transform, Formula, Value };

    std::uint64_t id = 0;     // process-wide, never reused: tells an edit apart from an equal one
    std::string description;  // what the user chose, "sqrt" or "y * 1000"
    Kind kind = Kind::Transform;

    // Transform: a kind of its own with its parameters; `Custom` is the transform registered
    // under `transform_name`, looked up when it is applied.
    TransformType transform_type = TransformType::Custom;
    TransformParams params;
    std::string transform_name;

    // Formula: computes y (x with `to_x`) for each point; its s<k> read `named`.
    std::string formula;
    bool to_x = false;
    std::vector<NamedSeries> named;

    // Value: point `point_index` (of the points the edits before it give) takes
    // `point_value` as its y (its x with `to_x`).
    std::uint64_t point_index = 0;
    double point_value = 0.0;

    // The same choice, whatever the id.
    bool same_choice(const PointEdit& other) const;
};

// What a formula read of the series it names the last time it found them, in the order of its
// `named`: it applies with these once one of them is gone, so that its line keeps what it
// showed. Each is that series' kept source when it has one, shared rather than copied.
struct FormulaReadings {
    std::uint64_t edit_id = 0;
    std::vector<SharedPoints> named;
};

// Whether applying `edit` makes x another quantity, so that its points no longer lie on the
// axis their source counts x on (a log's time, a live plot's clock): an FFT makes x the
// frequency of the spectrum, a formula written to x whatever it computes. Every other kind
// and formula changes y alone, and a custom transform is taken to as well: none the program
// registers changes x, and what one would do to it cannot be told from the edit.
bool changes_x_quantity(const PointEdit& edit);

// The last of `edits` that makes x another quantity: what x stands for once they are applied.
// Null while x keeps its source's quantity.
const PointEdit* x_quantity_edit(const std::vector<PointEdit>& edits);

// A fresh id for an edit.
std::uint64_t next_point_edit_id();

// Takes the edit of that id out of `edits`; false when it is not there.
bool remove_point_edit(std::vector<PointEdit>& edits, std::uint64_t id);

// Whether `edits` holds the edit of that id.
bool holds_point_edit(const std::vector<PointEdit>& edits, std::uint64_t id);

// Whether both hold the same edits in the same order (told apart by id), so that a copy
// kept elsewhere is made again only when the list changed.
bool same_point_edits(const std::vector<PointEdit>& a, const std::vector<PointEdit>& b);

}  // namespace quorvel
