#pragma once

#include "core/axes_base.hpp"
#include "core/series.hpp"

namespace quorvel {

// Which series of an axes a fit reads: derived limits, auto-fit, "view.reset", the streaming
// window's y range. Only the shown ones, so that hiding a series lets the others fill the
// plot; while every series is hidden, all of them, so that a fit still frames the data.
class FitSelection {
public:
    explicit FitSelection(const AxesBase& axes);

    // False for a null entry.
    bool takes(const Series* series) const;

private:
    bool shown_only_ = false;
};

}  // namespace quorvel
