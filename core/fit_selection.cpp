/*
 * Decides once, when built, whether any series of the axes is visible; takes then admits only
 * visible series, or every non-null one when none is.
 */
#include "core/fit_selection.hpp"

#include <algorithm>

namespace quorvel {

FitSelection::FitSelection(const AxesBase& axes)
    : shown_only_(std::any_of(axes.series().begin(), axes.series().end(),
                              [](const auto& s) { return s != nullptr && s->visible; })) {}

bool FitSelection::takes(const Series* series) const {
    return series != nullptr && (series->visible || !shown_only_);
}

}  // namespace quorvel
