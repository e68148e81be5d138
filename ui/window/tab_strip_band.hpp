#pragma once

#include "ui/window/split_pane.hpp"

namespace quorvel {

// Where a dragged tab counts as over a leaf's tab strip: the strip widened 10 px up and
// down. A tab released there joins that strip, so no docking zone may claim the band.
inline constexpr float tab_strip_band_margin = 10.0f;

inline bool in_tab_strip_band(const SplitPane& pane, float x, float y) {
    const Rect& b = pane.bounds;
    return pane.is_leaf() && x >= b.x && x < b.x + b.w && y >= b.y - tab_strip_band_margin &&
           y < b.y + SplitPane::header_height + tab_strip_band_margin;
}

}  // namespace quorvel
