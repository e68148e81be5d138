/*
 * Wraps one window's pane tree. Each public method first takes the mutex through lock() and then
 * works on root_; split_locked, adopt_locked, recompute_layout and notify_active_changed expect
 * the caller to hold it. Callbacks run inside a CallbackScope, which records the calling thread. A
 * call from that thread gets an empty lock and returns a neutral value. The canvas from
 * update_layout is stored, so later tree changes lay the tree out again without a new size.
 */
#include "ui/window/split_view_manager.hpp"

#include <algorithm>
#include <cmath>

#include "core/logger.hpp"
#include "ui/window/layout_json.hpp"

namespace quorvel {
namespace {

bool has_area(const Rect& r) { return r.w > 0.0f && r.h > 0.0f; }

}  // namespace

// Marks the calling thread as running one of this manager's callbacks.
class SplitViewManager::CallbackScope {
public:
    // Stored atomically because lock() reads it from any thread before the mutex is taken.
    explicit CallbackScope(const SplitViewManager& owner) : owner_(owner) {
        owner_.callback_thread_.store(std::this_thread::get_id());
    }
    // The default id matches no running thread, so calls are refused only while a callback runs.
    ~CallbackScope() { owner_.callback_thread_.store(std::thread::id{}); }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    const SplitViewManager& owner_;
};

SplitViewManager::SplitViewManager() : root_(std::make_unique<SplitPane>(FigureId{0})) {}

SplitViewManager::~SplitViewManager() = default;

// The check comes before locking because the callback's thread already holds the non-recursive
// mutex. An empty lock converts to false, which callers treat as refusal.
std::unique_lock<std::mutex> SplitViewManager::lock(const char* operation) const {
    if (callback_thread_.load() == std::this_thread::get_id()) {
        QUORVEL_LOG_ERROR("window_manager",
                          "SplitViewManager::{} called from its own callback; refused",
                          operation);
        return {};
    }
    return std::unique_lock<std::mutex>(mutex_);
}

SplitPane* SplitViewManager::split_pane(FigureId figure, SplitDirection direction,
                                        FigureId new_figure, float ratio) {
    auto guard = lock("split_pane");
    if (!guard) return nullptr;
    return split_locked(figure, direction, new_figure, ratio);
}

SplitPane* SplitViewManager::split_active(SplitDirection direction, FigureId new_figure,
                                          float ratio) {
    auto guard = lock("split_active");
    if (!guard) return nullptr;
    return split_locked(active_figure_, direction, new_figure, ratio);
}

SplitPane* SplitViewManager::split_locked(FigureId figure, SplitDirection direction,
                                          FigureId new_figure, float ratio) {
    // Leaves are counted before splitting, so with 7 panes one more split is allowed and the 8th
    // pane is the last.
    if (!root_ || root_->count_leaves() >= max_panes) return nullptr;
    SplitPane* leaf = root_->find_by_figure(figure);
    if (!leaf) return nullptr;
    SplitPane* added = leaf->split(direction, new_figure, ratio);
    if (!added) return nullptr;
    // split laid out only the split leaf's subtree; this lays out the whole tree against the
    // stored canvas.
    recompute_layout();
    if (on_split) {
        CallbackScope scope(*this);
        on_split(added);
    }
    return added;
}

bool SplitViewManager::close_pane(FigureId figure) {
    auto guard = lock("close_pane");
    if (!guard || !root_ || root_->is_leaf()) return false;
    SplitPane* leaf = root_->find_by_figure(figure);
    if (!leaf || !leaf->parent) return false;

    // The figure to activate is the sibling's shown figure, or that of its first leaf when the
    // sibling is split. It is read before unsplit destroys the leaf.
    SplitPane* parent = leaf->parent;
    const bool closing_first = parent->first.get() == leaf;
    SplitPane* sibling = closing_first ? parent->second.get() : parent->first.get();
    FigureId next_active = INVALID_FIGURE_ID;
    if (sibling) {
        if (sibling->is_leaf()) {
            next_active = sibling->active_figure;
        } else {
            std::vector<SplitPane*> leaves;
            sibling->collect_leaves(leaves);
            if (!leaves.empty()) next_active = leaves.front()->active_figure;
        }
    }

    // The callback sees the closing leaf while it still exists.
    if (on_pane_closed) {
        CallbackScope scope(*this);
        on_pane_closed(leaf);
    }
    parent->unsplit(!closing_first);  // keep the sibling; `leaf` is gone after this

    // The active figure moves only when `figure` itself was the active one. It goes through
    // notify_active_changed so that its callback runs.
    if (figure == active_figure_ && next_active != INVALID_FIGURE_ID) notify_active_changed(next_active);
    recompute_layout();
    return true;
}

void SplitViewManager::unsplit_all() {
    auto guard = lock("unsplit_all");
    if (!guard) return;
    // The new root is one leaf with a fresh id. A drag in progress then finds no node by its id on
    // the next update, and ends there.
    root_ = std::make_unique<SplitPane>(active_figure_);
    recompute_layout();
}

FigureId SplitViewManager::active_figure_index() const {
    auto guard = lock("active_figure_index");
    return active_figure_;
}

void SplitViewManager::set_active_figure_index(FigureId figure) {
    auto guard = lock("set_active_figure_index");
    if (!guard || figure == active_figure_) return;
    notify_active_changed(figure);
}

void SplitViewManager::notify_active_changed(FigureId figure) {
    // Stored before the callback runs; the callers already hold the mutex.
    active_figure_ = figure;
    if (on_active_figure_changed) {
        CallbackScope scope(*this);
        on_active_figure_changed(figure);
    }
}

SplitPane* SplitViewManager::active_pane() {
    auto guard = lock("active_pane");
    if (!guard || !root_) return nullptr;
    return root_->find_by_figure(active_figure_);
}

const SplitPane* SplitViewManager::active_pane() const {
    auto guard = lock("active_pane");
    if (!guard || !root_) return nullptr;
    return std::as_const(*root_).find_by_figure(active_figure_);
}

void SplitViewManager::update_layout(const Rect& canvas) {
    auto guard = lock("update_layout");
    if (!guard) return;
    // The canvas is stored even without a tree, so later splits, closes and drags lay out against
    // it.
    canvas_ = canvas;
    if (root_) root_->compute_layout(canvas_);
}

void SplitViewManager::recompute_layout() {
    // Does nothing until update_layout has given a canvas with positive width and height.
    if (root_ && has_area(canvas_)) root_->compute_layout(canvas_);
}

bool SplitViewManager::is_split() const {
    auto guard = lock("is_split");
    return guard && root_ && !root_->is_leaf();
}

std::size_t SplitViewManager::pane_count() const {
    auto guard = lock("pane_count");
    return guard && root_ ? root_->count_leaves() : 0;
}

std::vector<SplitPane*> SplitViewManager::all_panes() {
    std::vector<SplitPane*> leaves;
    auto guard = lock("all_panes");
    if (guard && root_) root_->collect_leaves(leaves);
    return leaves;
}

std::vector<const SplitPane*> SplitViewManager::all_panes() const {
    std::vector<const SplitPane*> leaves;
    auto guard = lock("all_panes");
    if (guard && root_) std::as_const(*root_).collect_leaves(leaves);
    return leaves;
}

SplitPane* SplitViewManager::pane_at_point(float x, float y) {
    auto guard = lock("pane_at_point");
    return guard && root_ ? root_->find_at_point(x, y) : nullptr;
}

SplitPane* SplitViewManager::pane_for_figure(FigureId figure) {
    auto guard = lock("pane_for_figure");
    return guard && root_ ? root_->find_by_figure(figure) : nullptr;
}

bool SplitViewManager::is_figure_visible(FigureId figure) const {
    auto guard = lock("is_figure_visible");
    return guard && root_ && std::as_const(*root_).find_by_figure(figure) != nullptr;
}

SplitPane* SplitViewManager::splitter_at_point(float x, float y) {
    auto guard = lock("splitter_at_point");
    return guard ? find_splitter_recursive(root_.get(), x, y) : nullptr;
}

SplitPane* SplitViewManager::find_splitter_recursive(SplitPane* node, float x, float y) {
    // A parent's splitter is tested before its children, and the first subtree before the second.
    if (!node || node->is_leaf()) return nullptr;
    const Rect r = node->splitter_rect();
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return node;
    if (SplitPane* found = find_splitter_recursive(node->first.get(), x, y)) return found;
    return find_splitter_recursive(node->second.get(), x, y);
}

void SplitViewManager::begin_splitter_drag(SplitPane* node, float position) {
    auto guard = lock("begin_splitter_drag");
    if (!guard) return;
    // A null node stores 0, which update_splitter_drag treats as no drag.
    dragged_splitter_ = node ? node->id : 0;
    drag_start_pos_ = position;
    drag_start_ratio_ = node ? node->ratio : 0.5f;
}

void SplitViewManager::update_splitter_drag(float position) {
    auto guard = lock("update_splitter_drag");
    if (!guard || dragged_splitter_ == 0 || !root_ || !std::isfinite(position)) return;
    // Looked up by id: a pane closed or collapsed meanwhile simply ends the drag.
    SplitPane* node = root_->find_by_id(dragged_splitter_);
    if (!node || node->is_leaf()) {
        dragged_splitter_ = 0;
        return;
    }
    const float extent =
        node->direction == SplitDirection::Horizontal ? node->bounds.w : node->bounds.h;
    // The comparison is also false for NaN, so a node without a usable size leaves the ratio
    // alone.
    if (!(extent >= 1.0f)) return;
    // Example with extent 500: lo = max(0.2, 0.1) = 0.2 and hi = min(0.8, 0.9) = 0.8. A drag from
    // ratio 0.5 at position 300 to position 400 gives 0.5 + 100/500 = 0.7.
    const float lo = std::max(min_pane_extent / extent, SplitPane::min_ratio);
    const float hi = std::min(1.0f - min_pane_extent / extent, SplitPane::max_ratio);
    // Under 200 px both sides cannot keep their minimum; the ratio stays where it is.
    if (lo > hi) return;
    const float r = std::clamp(drag_start_ratio_ + (position - drag_start_pos_) / extent, lo, hi);
    node->set_split_ratio(r);
    recompute_layout();
}

void SplitViewManager::end_splitter_drag() {
    auto guard = lock("end_splitter_drag");
    if (guard) dragged_splitter_ = 0;
}

bool SplitViewManager::is_dragging_splitter() const {
    auto guard = lock("is_dragging_splitter");
    return guard && dragged_splitter_ != 0;
}

PaneId SplitViewManager::dragged_splitter() const {
    auto guard = lock("dragged_splitter");
    return guard ? dragged_splitter_ : 0;
}

std::string SplitViewManager::serialize() const {
    auto guard = lock("serialize");
    if (!guard) return {};
    std::string out = "{\"active\":" + std::to_string(active_figure_);
    if (root_) {
        out += ",\"root\":";
        out += root_->serialize();
    }
    out += '}';
    return out;
}

bool SplitViewManager::deserialize(std::string_view text) {
    auto guard = lock("deserialize");
    if (!guard || text.empty()) return false;

    constexpr std::string_view active_key = "\"active\":";
    // The first "active": anywhere in the text is used, and its value runs up to the next comma or
    // closing brace.
    if (const auto at = text.find(active_key); at != std::string_view::npos) {
        const std::size_t start = at + active_key.size();
        const std::size_t stop = std::min(text.find_first_of(",}", start), text.size());
        // An unreadable value keeps the current figure instead of inventing one.
        if (const auto figure = layout_json::to_u64(text.substr(start, stop - start)))
            active_figure_ = *figure;
    }

    constexpr std::string_view root_key = "\"root\":";
    const auto at = text.find(root_key);
    if (at == std::string_view::npos) return false;
    const std::size_t start = at + root_key.size();
    if (start >= text.size() || text[start] != '{') return false;
    // Only the object that begins at the root key is handed to the tree reader.
    const std::size_t stop = layout_json::skip_balanced(text, start);
    if (stop == std::string_view::npos) return false;
    return adopt_locked(SplitPane::deserialize(text.substr(start, stop - start)));
}

bool SplitViewManager::adopt_tree(std::unique_ptr<SplitPane> tree) {
    auto guard = lock("adopt_tree");
    return guard && adopt_locked(std::move(tree));
}

bool SplitViewManager::adopt_locked(std::unique_ptr<SplitPane> tree) {
    // A layout of more panes than a window may hold did not come from this program.
    if (!tree || tree->count_leaves() > max_panes) return false;
    // As root the node must have no parent, because close_pane stops at a node without one.
    tree->parent = nullptr;
    root_ = std::move(tree);
    // Any drag in progress ends, since its node belonged to the old tree.
    dragged_splitter_ = 0;
    recompute_layout();
    return true;
}

}  // namespace quorvel
