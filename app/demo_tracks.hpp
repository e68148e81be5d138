#pragma once

#include <cstddef>
#include <memory>

#include "core/figure_registry.hpp"

namespace quorvel {

class KeyframeInterpolator;
class Renderer;
class TimelineEditor;

// Gives every series of the figure's 2D axes its demonstration tracks on the timeline:
// "<name> Opacity", and "<name> Width" for a line or "<name> Size" for a scatter series,
// each keyed over the timeline's duration and bound to the series through the
// interpolator. A series without a label is named "Series <i>", its index among all the
// figure's series. Returns how many tracks were added.
//
// Lifetimes: a binding finds its series through the registry by figure id on every call,
// so a closed figure is never reached; a removed series is unbound by the axes' removal
// callback, chained behind the renderer's. `interpolator_alive` must expire before the
// interpolator goes, since the axes may outlive it.
std::size_t add_demo_tracks(TimelineEditor& timeline, KeyframeInterpolator& interpolator,
                            FigureRegistry& registry, FigureId figure_id, Renderer* renderer,
                            const std::shared_ptr<KeyframeInterpolator*>& interpolator_alive);

}  // namespace quorvel
