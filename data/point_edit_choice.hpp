#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/point_edit.hpp"

namespace quorvel {

class Series;

// The edits a user makes by choosing from the interface, each with a fresh id.

// Applying the transform offered under `name`: a fixed kind keeps its kind and parameters, a
// formula preset its formula, any other registered transform its name (looked up each time
// it is applied). Nothing for a name the registry does not know.
std::optional<PointEdit> transform_choice(const std::string& name);

// Applying `formula` (to x with `to_x`). Each s<k> it reads names `slots[k]` as it is now (see
// `NamedSeries`); a k with no series there names nothing and reads NaN, as it does today.
// Nothing, with `why` (may be null), for a formula that does not read or that names a series
// without line or scatter points.
std::optional<PointEdit> formula_choice(const std::string& formula, bool to_x,
                                        std::span<const Series* const> slots,
                                        std::string* why = nullptr);

}  // namespace quorvel
