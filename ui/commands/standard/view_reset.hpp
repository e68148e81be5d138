#pragma once

#include <array>
#include <functional>
#include <vector>

#include "core/types.hpp"
#include "ui/commands/standard/undoable.hpp"

namespace quorvel {

// How a reset brings an axes that shows no live stream to its reset view; each way to ask
// for a reset keeps its own (Reset View glides to the fit, Zoom to Fit fits at once).
struct ResetMotion {
    // The limits (x, y) it goes to. Without one it is auto-fitted at once, its limits
    // following its data from then on.
    std::function<std::array<AxisLimits, 2>(Axes&)> target;
    // Glides it from its limits of now to the target; without one the target is set at once.
    std::function<void(Axes&, AxisLimits x, AxisLimits y)> glide;
    // Stops the view animations running on an axes: one that lands later sets its limits.
    std::function<void(Axes&)> stop;
};

// The views of the axes a reset changed: before it, and after it (where a glide lands).
struct ViewChange {
    ViewSnapshot before;
    ViewSnapshot after;
};

// The reset view of 2D axes, the one rule of every way to ask for it (Reset View, R, A, a
// double-click, the command bar's home button). A live plot (an axes with a streaming window,
// following or paused) takes the live view at once: it follows its newest data over the
// window's full width, y fitted; a glide would end on fixed limits, which pause it. A paused
// one's view before keeps the samples it shows (see `Axes::PausedSamples`). Any other
// axes moves as `motion` says. Axes are named in the views by what `registry` finds of them.
ViewChange reset_views(const std::vector<Axes*>& axes, FigureRegistry* registry,
                       const ResetMotion& motion);

// The reset view of every plot of `figure`, which `ref` names in the views: its 2D axes as
// reset_views moves them, its 3D axes fitted at once.
ViewChange reset_figure_views(Figure& figure, const FigureRef& ref, const ResetMotion& motion);

// What `axes` shows now, named by what `registry` finds of it.
Axes2DView view_now(FigureRegistry* registry, const Axes& axes);

// The auto-fit limits (x, y) of `axes`, its view left as it is.
std::array<AxisLimits, 2> fitted_limits(Axes& axes);

}  // namespace quorvel
