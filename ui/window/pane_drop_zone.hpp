#pragma once

#include <vector>

#include "core/figure_registry.hpp"
#include "core/types.hpp"
#include "ui/window/dock_system.hpp"

namespace quorvel {

class SplitPane;

// Where a figure dropped at window point (x, y) on another window lands among that window's
// panes: the edge band of the pane under the point (a quarter of the side, at least 40 and at
// most 40 % of it) names the half it takes, the middle the whole pane. A point on a pane's
// tab strip (see in_tab_strip_band) is that pane's middle: the figure joins the strip. A
// point outside every pane of a one-pane window still counts for that pane.
struct PaneDrop {
    DropZone zone = DropZone::None;
    Rect highlight{};
    FigureId figure = INVALID_FIGURE_ID;  // the pane's shown figure
};

PaneDrop pane_drop_zone(const std::vector<const SplitPane*>& panes, float x, float y);

}  // namespace quorvel
