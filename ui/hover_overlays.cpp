/*
 * Every Tooltip and Crosshair method has an empty body: the draw calls do nothing, layout returns
 * a default Layout and fade returns false.
 */
#include "ui/hover_overlays.hpp"

#include "ui/nearest_point.hpp"

namespace quorvel {

void Tooltip::draw(const NearestPointResult&, float, float) {}
Tooltip::Layout Tooltip::layout(const NearestPointResult&, float, float) const { return {}; }
void Crosshair::draw(const CursorReadout&, const Rect&, float, float, float, float) {}
void Crosshair::draw_all_axes(const CursorReadout&, Figure&, AxisLinkManager*) {}
bool Crosshair::fade(bool) { return false; }

}  // namespace quorvel
