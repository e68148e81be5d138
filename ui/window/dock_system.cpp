/*
 * Adds docking operations on top of the window's split view: splits of the active pane or of a
 * named figure's pane, dropping a dragged figure onto a pane, moving figures between panes, and
 * dragging splitters picked by a window point. A figure drag runs begin_drag, then update_drag on
 * each move, which caches the target for drawing, then end_drag or cancel_drag. end_drag works out
 * the target again at the release point instead of reusing the cached one. Calls that change the
 * tree report it through layout_changed, which fires on_layout_changed when it is set, and only
 * when the split view accepted the change.
 */
#include "ui/window/dock_system.hpp"

#include <algorithm>
#include <utility>

#include "core/logger.hpp"
#include "ui/window/tab_strip_band.hpp"

namespace quorvel {
namespace {

// The four edge zones split the target leaf. Center adds the figure to the leaf as a tab, and None
// does nothing.
bool is_edge_zone(DropZone zone) {
    return zone == DropZone::Left || zone == DropZone::Right || zone == DropZone::Top ||
           zone == DropZone::Bottom;
}

}  // namespace

// Splits the active pane side by side with `figure` in the new pane. A null pane means the split
// view refused, and then no layout change is reported.
SplitPane* DockSystem::split_right(FigureId figure, float ratio) {
    QUORVEL_LOG_TRACE("dock", "Split right: figure={}", figure);
    SplitPane* pane = split_view.split_active(SplitDirection::Horizontal, figure, ratio);
    if (pane) layout_changed();
    return pane;
}

// The same as split_right, but stacked: the new pane goes below instead of beside.
SplitPane* DockSystem::split_down(FigureId figure, float ratio) {
    QUORVEL_LOG_TRACE("dock", "Split down: figure={}", figure);
    SplitPane* pane = split_view.split_active(SplitDirection::Vertical, figure, ratio);
    if (pane) layout_changed();
    return pane;
}

// Splits the pane that holds `figure`, not the active pane, and puts `new_figure` in the new half.
SplitPane* DockSystem::split_figure_right(FigureId figure, FigureId new_figure, float ratio) {
    SplitPane* pane = split_view.split_pane(figure, SplitDirection::Horizontal, new_figure, ratio);
    if (pane) layout_changed();
    return pane;
}

SplitPane* DockSystem::split_figure_down(FigureId figure, FigureId new_figure, float ratio) {
    SplitPane* pane = split_view.split_pane(figure, SplitDirection::Vertical, new_figure, ratio);
    if (pane) layout_changed();
    return pane;
}

// Reports a layout change only when the split view actually closed a pane for `figure`.
bool DockSystem::close_split(FigureId figure) {
    QUORVEL_LOG_TRACE("dock", "Close split: figure={}", figure);
    const bool closed = split_view.close_pane(figure);
    if (closed) layout_changed();
    return closed;
}

// Reports a change on every call, even when nothing was split.
void DockSystem::reset_splits() {
    split_view.unsplit_all();
    layout_changed();
}

// Clears any target left from an earlier drag, so drop_target() reads as None until the first
// update_drag.
void DockSystem::begin_drag(FigureId figure, float x, float y) {
    QUORVEL_LOG_TRACE("dock", "Dock drag begin: figure={}", figure);
    dragging_ = true;
    dragged_figure_ = figure;
    drag_x_ = x;
    drag_y_ = y;
    drop_target_ = {};
}

// Outside a drag this returns an empty target (zone None) and leaves the stored position
// untouched.
DropTarget DockSystem::update_drag(float x, float y) {
    if (!dragging_) return {};
    drag_x_ = x;
    drag_y_ = y;
    drop_target_ = compute_drop_target(x, y);
    return drop_target_;
}

// Checks the tab strips of every pane before looking up the leaf, so a strip lying over a
// neighbouring pane's edge zone still wins.
DropTarget DockSystem::compute_drop_target(float x, float y) {
    // Over a tab strip the dragged tab joins that strip: no zone there, in any pane.
    for (const SplitPane* pane : split_view.all_panes())
        if (pane != nullptr && in_tab_strip_band(*pane, x, y)) return {};
    SplitPane* leaf = split_view.pane_at_point(x, y);
    // Panes smaller than one pixel in either direction give no target.
    if (!leaf || leaf->bounds.w < 1.0f || leaf->bounds.h < 1.0f) return {};
    const Rect& b = leaf->bounds;
    // The edge band is a quarter of the side, at least 40 px, and at most 40% of the side. For
    // w=400 the band is 100; for w=100 it is 40; for w=80, max(20,40)=40 is capped to 32.
    const float edge_w = std::min(std::max(0.25f * b.w, 40.0f), 0.4f * b.w);
    const float edge_h = std::min(std::max(0.25f * b.h, 40.0f), 0.4f * b.h);
    // Left and right are tested first, so the corners belong to them.
    DropZone zone = DropZone::Center;
    if (x - b.x < edge_w) {
        zone = DropZone::Left;
    } else if (x - b.x > b.w - edge_w) {
        zone = DropZone::Right;
    } else if (y - b.y < edge_h) {
        zone = DropZone::Top;
    } else if (y - b.y > b.h - edge_h) {
        zone = DropZone::Bottom;
    }
    return {zone, leaf, compute_drop_highlight(leaf, zone)};
}

// Highlights the half of the pane the dropped figure would take, or the whole pane for Center.
// None and a null pane give an empty rect.
Rect DockSystem::compute_drop_highlight(const SplitPane* pane, DropZone zone) {
    if (!pane) return {};
    const Rect& b = pane->bounds;
    switch (zone) {
        case DropZone::Left: return {b.x, b.y, b.w / 2.0f, b.h};
        case DropZone::Right: return {b.x + b.w / 2.0f, b.y, b.w / 2.0f, b.h};
        case DropZone::Top: return {b.x, b.y, b.w, b.h / 2.0f};
        case DropZone::Bottom: return {b.x, b.y + b.h / 2.0f, b.w, b.h / 2.0f};
        case DropZone::Center: return b;
        default: return {};
    }
}

// Works out the target again at the release point. Drag state is cleared before any early return,
// so every exit ends the drag.
bool DockSystem::end_drag(float x, float y) {
    if (!dragging_) return false;
    const DropTarget target = compute_drop_target(x, y);
    dragging_ = false;
    drop_target_ = {};

    SplitPane* leaf = target.pane;
    if (!leaf || target.zone == DropZone::None) {
        QUORVEL_LOG_TRACE("dock", "Dock drag ended: no valid drop target");
        return false;
    }
    // With a single pane, a Center drop has nowhere to move the figure from.
    if (target.zone == DropZone::Center && !split_view.is_split()) return false;
    QUORVEL_LOG_TRACE("dock", "Dock drag dropped: figure={} zone={}", dragged_figure_,
                      static_cast<int>(target.zone));
    const FigureId figure = dragged_figure_;
    // Dropping a pane's only figure back onto that same pane would leave it unchanged or empty, so
    // it is ignored.
    if (leaf->active_figure == figure && leaf->figure_ids.size() <= 1) return false;

    // The figure is added to the leaf first, then removed from every other pane, so that
    // afterwards only the leaf lists it.
    if (target.zone == DropZone::Center) {
        leaf->add_figure(figure);
        for (SplitPane* other : split_view.all_panes())
            if (other != leaf) other->remove_figure(figure);
    } else if (is_edge_zone(target.zone)) {
        // Left/Right split side by side (Horizontal) and Top/Bottom split stacked (Vertical).
        const bool across = target.zone == DropZone::Left || target.zone == DropZone::Right;
        // Splits next to the leaf's shown figure. The code treats the returned pane as the split
        // node's second child, which holds the dragged figure.
        SplitPane* added = split_view.split_pane(
            leaf->active_figure, across ? SplitDirection::Horizontal : SplitDirection::Vertical,
            figure, 0.5f);
        if (!added) return false;
        SplitPane* split_node = added->parent;
        SplitPane* holder = added;
        // For Left/Top the contents of the two children are swapped, so the figure ends up first.
        // The new pane stays its holder for Right/Bottom.
        if (target.zone == DropZone::Left || target.zone == DropZone::Top) {
            // The dragged figure goes to the first child: left or top.
            split_node->first->swap_contents(*split_node->second);
            holder = split_node->first.get();
        }
        for (SplitPane* other : split_view.all_panes())
            if (other != holder) other->remove_figure(figure);
    }
    // The pane the figure came from may now be empty. At most one such leaf is folded into its
    // sibling.
    collapse_first_empty_leaf();

    // The dropped figure becomes the window's active figure wherever it landed.
    split_view.set_active_figure_index(figure);
    layout_changed();
    return true;
}

void DockSystem::cancel_drag() {
    dragging_ = false;
    drop_target_ = {};
}

// A leaf counts as empty only with no listed figures and no shown figure, and the root is never
// collapsed. The loop returns right after one unsplit, because the panes it iterates over may no
// longer exist after that.
void DockSystem::collapse_first_empty_leaf() {
    for (SplitPane* pane : split_view.all_panes()) {
        if (!pane->figure_ids.empty() || pane->active_figure != INVALID_FIGURE_ID || !pane->parent)
            continue;
        SplitPane* parent = pane->parent;
        // The flag is true when the empty pane is the parent's second child.
        parent->unsplit(parent->first.get() != pane);
        return;
    }
}

void DockSystem::update_layout(const Rect& canvas) { split_view.update_layout(canvas); }

// One entry per pane. A pane is marked active when the figure it shows is the window's active
// figure. Bounds are the content area below the tab header.
std::vector<PaneInfo> DockSystem::get_pane_infos() const {
    const FigureId active = split_view.active_figure_index();
    std::vector<PaneInfo> infos;
    for (const SplitPane* pane : split_view.all_panes())
        infos.push_back({pane->active_figure, pane->content_bounds(),
                         pane->active_figure == active, pane->id});
    return infos;
}

bool DockSystem::is_over_splitter(float x, float y) {
    return split_view.splitter_at_point(x, y) != nullptr;
}

// With no splitter under the point, Horizontal is returned by default.
SplitDirection DockSystem::splitter_direction_at(float x, float y) {
    const SplitPane* node = split_view.splitter_at_point(x, y);
    return node ? node->direction : SplitDirection::Horizontal;
}

// The drag starts at the coordinate the splitter moves along: y for a Vertical split, x otherwise.
void DockSystem::begin_splitter_drag(float x, float y) {
    SplitPane* node = split_view.splitter_at_point(x, y);
    if (!node) return;
    split_view.begin_splitter_drag(node, node->direction == SplitDirection::Vertical ? y : x);
}

void DockSystem::update_splitter_drag(float position) { split_view.update_splitter_drag(position); }

// Moves during the drag report nothing; the single layout change is reported here at the end.
void DockSystem::end_splitter_drag() {
    split_view.end_splitter_drag();
    layout_changed();
}

// Only changes which figure is active, so no layout change is reported.
void DockSystem::activate_pane_at(float x, float y) {
    if (const SplitPane* leaf = split_view.pane_at_point(x, y))
        split_view.set_active_figure_index(leaf->active_figure);
}

// Checks in order: the target must be a leaf that does not already list the figure, and the
// source, the pane find_by_figure returns, must be a different pane.
bool DockSystem::move_figure_to_pane(FigureId figure, PaneId pane_id) {
    SplitPane* root = split_view.root();
    SplitPane* target = root ? root->find_by_id(pane_id) : nullptr;
    if (!target || !target->is_leaf() || target->has_figure(figure)) return false;
    SplitPane* source = root->find_by_figure(figure);
    if (!source || source == target) return false;

    source->remove_figure(figure);
    target->add_figure(figure);
    // The source is collapsed into its sibling when it has no figures left, unless it is the root.
    if (source->figure_ids.empty() && source->parent) {
        SplitPane* parent = source->parent;
        parent->unsplit(parent->first.get() != source);
    }
    split_view.set_active_figure_index(figure);
    layout_changed();
    return true;
}

// local_index counts within this leaf's own tabs. The window's active figure then follows
// whichever figure the leaf now shows.
void DockSystem::activate_local_tab(PaneId pane_id, std::size_t local_index) {
    SplitPane* root = split_view.root();
    SplitPane* leaf = root ? root->find_by_id(pane_id) : nullptr;
    if (!leaf || !leaf->is_leaf()) return;
    leaf->set_active_local_index(local_index);
    split_view.set_active_figure_index(leaf->active_figure);
}

std::string DockSystem::serialize() const { return split_view.serialize(); }

// Reports a change only when the text was accepted.
bool DockSystem::deserialize(std::string_view text) {
    const bool ok = split_view.deserialize(text);
    if (ok) layout_changed();
    return ok;
}

// The active figure is set only after the split view accepted the new tree.
bool DockSystem::adopt_layout(std::unique_ptr<SplitPane> root, FigureId active) {
    if (!split_view.adopt_tree(std::move(root))) return false;
    split_view.set_active_figure_index(active);
    layout_changed();
    return true;
}

void DockSystem::layout_changed() {
    if (on_layout_changed) on_layout_changed();
}

}  // namespace quorvel
