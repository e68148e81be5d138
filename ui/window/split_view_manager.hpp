#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/figure_registry.hpp"
#include "core/types.hpp"
#include "ui/window/split_pane.hpp"

namespace quorvel {

// One window's pane tree behind a mutex: splitting and closing panes, layout in the canvas,
// look-ups by point, figure or splitter, splitter dragging, the window's active figure and
// the layout's JSON text.
//
// Lock rules:
// - Every public operation takes the mutex for its whole run.
// - The callbacks (`on_split`, `on_pane_closed`, `on_active_figure_changed`) run while the
//   mutex is held. A callback must not call back into this manager: the mutex is not
//   recursive. The window set-up breaks the tab bar <-> pane cycle with its tab_sync_guard
//   flag; should a callback call in anyway, the inner call is refused and logged rather
//   than deadlocking.
// - Pane pointers returned by the queries stay valid only until the tree next changes.
class SplitViewManager {
public:
    static constexpr std::size_t max_panes = 8;
    static constexpr float min_pane_extent = 100.0f;  // per side while a splitter is dragged

    SplitViewManager();
    ~SplitViewManager();
    SplitViewManager(const SplitViewManager&) = delete;
    SplitViewManager& operator=(const SplitViewManager&) = delete;

    // Splits the leaf that lists `figure`; null when no leaf lists it or 8 panes exist.
    SplitPane* split_pane(FigureId figure, SplitDirection direction, FigureId new_figure,
                          float ratio);
    SplitPane* split_active(SplitDirection direction, FigureId new_figure, float ratio);
    // Removes the leaf that lists `figure`, with all its figures; false for the only pane.
    bool close_pane(FigureId figure);
    // One leaf holding only the active figure; no callback.
    void unsplit_all();

    FigureId active_figure_index() const;
    // Calls `on_active_figure_changed` when the value changes.
    void set_active_figure_index(FigureId figure);
    SplitPane* active_pane();
    const SplitPane* active_pane() const;

    void update_layout(const Rect& canvas);
    bool is_split() const;
    std::size_t pane_count() const;
    std::vector<SplitPane*> all_panes();
    std::vector<const SplitPane*> all_panes() const;
    SplitPane* pane_at_point(float x, float y);
    SplitPane* pane_for_figure(FigureId figure);
    bool is_figure_visible(FigureId figure) const;
    // The inner node whose splitter contains the point, or null.
    SplitPane* splitter_at_point(float x, float y);

    // `position` is the mouse coordinate along the node's direction (x for Horizontal).
    // The drag follows the node by id, so a tree change during a drag ends it safely.
    void begin_splitter_drag(SplitPane* node, float position);
    void update_splitter_drag(float position);
    void end_splitter_drag();
    bool is_dragging_splitter() const;
    // Id of the inner node whose splitter is being dragged; 0 when none.
    PaneId dragged_splitter() const;

    // {"active":N,"root":{...}}
    std::string serialize() const;
    // Sets the active figure when the text names one (even if the tree is then refused);
    // replaces the tree when "root" reads as a tree of at most 8 panes, else returns false
    // and keeps it.
    bool deserialize(std::string_view text);

    // Replaces the pane tree (ending a splitter drag); false, keeping the old tree, for a
    // null tree or one of more than `max_panes` leaves. The active figure is left to the
    // caller; no callback runs.
    bool adopt_tree(std::unique_ptr<SplitPane> tree);

    // For the drawing code, which walks the tree for splitters on the main thread.
    SplitPane* root() { return root_.get(); }
    const SplitPane* root() const { return root_.get(); }

    std::function<void(SplitPane*)> on_split;
    std::function<void(SplitPane*)> on_pane_closed;
    std::function<void(FigureId)> on_active_figure_changed;

private:
    class CallbackScope;
    // Locked, or empty (and logged) when called from inside one of this manager's callbacks.
    std::unique_lock<std::mutex> lock(const char* operation) const;
    void recompute_layout();
    bool adopt_locked(std::unique_ptr<SplitPane> tree);
    SplitPane* find_splitter_recursive(SplitPane* node, float x, float y);
    SplitPane* split_locked(FigureId figure, SplitDirection direction, FigureId new_figure,
                            float ratio);
    void notify_active_changed(FigureId figure);

    std::unique_ptr<SplitPane> root_;
    FigureId active_figure_ = 0;
    Rect canvas_{};
    mutable std::mutex mutex_;
    mutable std::atomic<std::thread::id> callback_thread_{};
    PaneId dragged_splitter_ = 0;  // 0: no drag
    float drag_start_pos_ = 0.0f;
    float drag_start_ratio_ = 0.5f;
};

}  // namespace quorvel
