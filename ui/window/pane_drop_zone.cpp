/*
 * Decides where a figure dragged in from another window would land among this window's panes, as a
 * zone and a rectangle to highlight. Tab strip bands of all panes are tested first. Then the leaf
 * under the point is split into edge bands and a middle.
 */
#include "ui/window/pane_drop_zone.hpp"

#include <algorithm>

#include "ui/window/split_pane.hpp"
#include "ui/window/tab_strip_band.hpp"

namespace quorvel {
namespace {

// Half-open, so a point on the shared edge of two adjacent panes belongs to only one of them.
bool contains(const Rect& r, float x, float y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

}  // namespace

PaneDrop pane_drop_zone(const std::vector<const SplitPane*>& panes, float x, float y) {
    // Over a tab strip the tab joins that strip, as a drop within the window does.
    for (const SplitPane* p : panes) {
        // Panes smaller than a pixel either way are ignored.
        if (p == nullptr || p->bounds.w < 1.0f || p->bounds.h < 1.0f || !in_tab_strip_band(*p, x, y))
            continue;
        PaneDrop drop;
        drop.zone = DropZone::Center;
        drop.highlight = p->bounds;
        drop.figure = p->active_figure;
        return drop;
    }
    const SplitPane* pane = nullptr;
    for (const SplitPane* p : panes) {
        if (p != nullptr && p->is_leaf() && contains(p->bounds, x, y)) {
            pane = p;
            break;
        }
    }
    // In a one-pane window, a point outside the pane still targets it.
    if (pane == nullptr && panes.size() == 1) pane = panes.front();
    if (pane == nullptr) return {};
    const Rect& b = pane->bounds;
    if (b.w < 1.0f || b.h < 1.0f) return {};

    // A quarter of the side, at least 40 but at most 40 % of the side. A width of 400 gives 100, a
    // width of 100 gives 40, and a width of 60 gives 24.
    const float bx = std::min(std::max(0.25f * b.w, 40.0f), 0.4f * b.w);
    const float by = std::min(std::max(0.25f * b.h, 40.0f), 0.4f * b.h);
    const float dx = x - b.x;
    const float dy = y - b.y;
    PaneDrop drop;
    drop.figure = pane->active_figure;
    // Left and right are tested before top and bottom, so a corner goes to a side zone.
    if (dx < bx) {
        drop.zone = DropZone::Left;
        drop.highlight = {b.x, b.y, b.w / 2.0f, b.h};
    } else if (dx > b.w - bx) {
        drop.zone = DropZone::Right;
        drop.highlight = {b.x + b.w / 2.0f, b.y, b.w / 2.0f, b.h};
    } else if (dy < by) {
        drop.zone = DropZone::Top;
        drop.highlight = {b.x, b.y, b.w, b.h / 2.0f};
    } else if (dy > b.h - by) {
        drop.zone = DropZone::Bottom;
        drop.highlight = {b.x, b.y + b.h / 2.0f, b.w, b.h / 2.0f};
    } else {
        drop.zone = DropZone::Center;
        drop.highlight = b;
    }
    return drop;
}

}  // namespace quorvel
