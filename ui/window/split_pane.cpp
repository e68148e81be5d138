/*
 * Keeps a binary tree of panes. Leaves hold an ordered list of figures with one of them shown, and
 * inner nodes divide their rectangle between two owned children at a clamped ratio. split and join
 * build inner nodes and unsplit collapses one back; split and unsplit lay the subtree out again
 * when it already has a size. compute_layout pushes rectangles down the tree and leaves a
 * splitter-wide gap at each division. Queries walk depth first, the first child before the second.
 */
#include "ui/window/split_pane.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace quorvel {
namespace {

// Starts at 1, so 0 stays free for the inner-node constructor and for the manager's "no drag".
// Relaxed order is enough because only uniqueness of the ids matters.
std::atomic<PaneId> pane_counter{1};

bool has_area(const Rect& r) { return r.w > 0.0f && r.h > 0.0f; }

// Half-open, so a point on a right or bottom edge belongs to the next rectangle, and a point in a
// splitter gap belongs to no leaf.
bool contains(const Rect& r, float x, float y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

}  // namespace

float clamp_split_ratio(float value) {
    // An infinity also gives 0.5, not the nearer limit.
    if (!std::isfinite(value)) return 0.5f;
    return std::clamp(value, SplitPane::min_ratio, SplitPane::max_ratio);
}

PaneId SplitPane::next_id() { return pane_counter.fetch_add(1, std::memory_order_relaxed); }

SplitPane::SplitPane(FigureId figure) : id(next_id()), active_figure(figure), figure_ids{figure} {}

// join is the caller and replaces the 0 id with a fresh one.
SplitPane::SplitPane(InnerNode) : id(0), active_figure(INVALID_FIGURE_ID) {}

SplitPane::~SplitPane() = default;

void SplitPane::set_active_local_index(std::size_t index) {
    if (index >= figure_ids.size()) return;
    active_local = index;
    active_figure = figure_ids[index];
}

void SplitPane::add_figure(FigureId figure) {
    if (has_figure(figure)) return;
    figure_ids.push_back(figure);
    active_local = figure_ids.size() - 1;
    active_figure = figure;
}

bool SplitPane::has_figure(FigureId figure) const {
    return std::find(figure_ids.begin(), figure_ids.end(), figure) != figure_ids.end();
}

// The shown figure stays shown when another is removed; otherwise the figure that takes its place
// is shown. Example with [a,b,c,d] showing c at index 2: removing a gives k=0 < 2, so the index
// drops to 1 and c stays. Removing c keeps index 2, so d is shown. Removing d while d is shown
// moves the index to 2, which shows c.
void SplitPane::remove_figure(FigureId figure) {
    const auto it = std::find(figure_ids.begin(), figure_ids.end(), figure);
    if (it == figure_ids.end()) return;
    const auto k = static_cast<std::size_t>(it - figure_ids.begin());
    figure_ids.erase(it);
    if (figure_ids.empty()) {
        active_figure = INVALID_FIGURE_ID;
        active_local = 0;
        return;
    }
    if (active_local >= figure_ids.size()) {
        active_local = figure_ids.size() - 1;
    } else if (k < active_local) {
        --active_local;
    }
    active_figure = figure_ids[active_local];
}

void SplitPane::swap_contents(SplitPane& other) {
    std::swap(active_figure, other.active_figure);
    std::swap(figure_ids, other.figure_ids);
    std::swap(active_local, other.active_local);
}

Rect SplitPane::content_bounds() const {
    // A header strip exists only on a leaf with figures; its height is floored at 0 for a pane
    // shorter than 26 px.
    if (!is_leaf() || figure_ids.empty()) return bounds;
    return {bounds.x, bounds.y + header_height, bounds.w, std::max(bounds.h - header_height, 0.0f)};
}

SplitPane* SplitPane::split(SplitDirection dir, FigureId new_figure, float split_ratio) {
    if (first && second) return nullptr;

    // This node keeps its id and becomes the inner node, while its old contents move to a new
    // first child with a fresh id. A look-up by this id therefore now finds the inner node.
    auto old_contents = std::make_unique<SplitPane>(INVALID_FIGURE_ID);
    old_contents->figure_ids = std::move(figure_ids);
    old_contents->active_local = active_local;
    old_contents->active_figure = active_figure;
    old_contents->parent = this;
    auto added = std::make_unique<SplitPane>(new_figure);
    added->parent = this;

    direction = dir;
    ratio = clamp_split_ratio(split_ratio);
    first = std::move(old_contents);
    second = std::move(added);
    active_figure = INVALID_FIGURE_ID;
    figure_ids.clear();
    active_local = 0;

    relayout_if_sized();
    return second.get();
}

std::unique_ptr<SplitPane> SplitPane::join(SplitDirection dir, float split_ratio,
                                           std::unique_ptr<SplitPane> first_part,
                                           std::unique_ptr<SplitPane> second_part) {
    if (!first_part || !second_part) return nullptr;
    std::unique_ptr<SplitPane> node(new SplitPane(InnerNode{}));
    node->id = next_id();
    node->direction = dir;
    node->ratio = clamp_split_ratio(split_ratio);
    first_part->parent = node.get();
    second_part->parent = node.get();
    node->first = std::move(first_part);
    node->second = std::move(second_part);
    return node;
}

// Example, Horizontal with r = {0, 0, 406, 100} and ratio 0.5: s = 203, so the first child gets x
// 0 and width 200, and the second gets x 206 and width 200. That leaves the 6 px splitter from 200
// to 206.
void SplitPane::compute_layout(const Rect& r) {
    bounds = r;
    if (is_leaf() || !first || !second) return;
    constexpr float half = splitter_width / 2.0f;
    if (direction == SplitDirection::Horizontal) {
        const float s = r.x + r.w * ratio;
        first->compute_layout({r.x, r.y, std::max(0.0f, s - r.x - half), r.h});
        second->compute_layout({s + half, r.y, std::max(0.0f, r.x + r.w - s - half), r.h});
    } else {
        const float s = r.y + r.h * ratio;
        first->compute_layout({r.x, r.y, r.w, std::max(0.0f, s - r.y - half)});
        second->compute_layout({r.x, s + half, r.w, std::max(0.0f, r.y + r.h - s - half)});
    }
}

// This node keeps its id and takes the kept child's figures. When that child is itself split, this
// node also takes its direction, ratio and children, whose parent pointers now point here. When
// the kept child is a leaf, both child pointers end up empty, so this node becomes a leaf.
// Pointers into the dropped subtree dangle afterwards.
bool SplitPane::unsplit(bool keep_first) {
    if (is_leaf()) return false;
    std::unique_ptr<SplitPane> kept = std::move(keep_first ? first : second);
    if (!kept) return false;
    std::unique_ptr<SplitPane> dropped = std::move(keep_first ? second : first);
    dropped.reset();

    active_figure = kept->active_figure;
    figure_ids = std::move(kept->figure_ids);
    active_local = kept->active_local;
    if (!kept->is_leaf()) {
        direction = kept->direction;
        ratio = kept->ratio;
        first = std::move(kept->first);
        second = std::move(kept->second);
        if (first) first->parent = this;
        if (second) second->parent = this;
    }
    kept.reset();
    relayout_if_sized();
    return true;
}

void SplitPane::set_split_ratio(float value) {
    if (!std::isfinite(value)) return;
    ratio = std::clamp(value, min_ratio, max_ratio);
}

// Uses the same formula as compute_layout, so the rectangle covers exactly the gap between the
// children.
Rect SplitPane::splitter_rect() const {
    if (is_leaf()) return {};
    constexpr float half = splitter_width / 2.0f;
    const Rect& b = bounds;
    if (direction == SplitDirection::Horizontal)
        return {b.x + b.w * ratio - half, b.y, splitter_width, b.h};
    return {b.x, b.y + b.h * ratio - half, b.w, splitter_width};
}

void SplitPane::collect_leaves(std::vector<SplitPane*>& out) {
    if (is_leaf()) {
        out.push_back(this);
        return;
    }
    if (first) first->collect_leaves(out);
    if (second) second->collect_leaves(out);
}

void SplitPane::collect_leaves(std::vector<const SplitPane*>& out) const {
    if (is_leaf()) {
        out.push_back(this);
        return;
    }
    if (first) std::as_const(*first).collect_leaves(out);
    if (second) std::as_const(*second).collect_leaves(out);
}

const SplitPane* SplitPane::find_by_figure(FigureId figure) const {
    if (is_leaf()) return has_figure(figure) ? this : nullptr;
    if (first)
        if (const SplitPane* found = std::as_const(*first).find_by_figure(figure)) return found;
    if (second) return std::as_const(*second).find_by_figure(figure);
    return nullptr;
}

SplitPane* SplitPane::find_by_figure(FigureId figure) {
    // Shares the const search; the cast only removes the const that this call added.
    return const_cast<SplitPane*>(std::as_const(*this).find_by_figure(figure));
}

SplitPane* SplitPane::find_at_point(float x, float y) {
    if (is_leaf()) return contains(bounds, x, y) ? this : nullptr;
    if (first)
        if (SplitPane* found = first->find_at_point(x, y)) return found;
    if (second) return second->find_at_point(x, y);
    return nullptr;
}

SplitPane* SplitPane::find_by_id(PaneId pane_id) {
    if (id == pane_id) return this;
    if (first)
        if (SplitPane* found = first->find_by_id(pane_id)) return found;
    if (second) return second->find_by_id(pane_id);
    return nullptr;
}

std::size_t SplitPane::count_nodes() const {
    return 1 + (first ? first->count_nodes() : 0) + (second ? second->count_nodes() : 0);
}

std::size_t SplitPane::count_leaves() const {
    if (is_leaf()) return 1;
    return (first ? first->count_leaves() : 0) + (second ? second->count_leaves() : 0);
}

void SplitPane::relayout_if_sized() {
    if (has_area(bounds)) compute_layout(bounds);
}

}  // namespace quorvel
