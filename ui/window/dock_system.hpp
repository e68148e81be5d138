#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/figure_registry.hpp"
#include "core/types.hpp"
#include "ui/window/split_pane.hpp"
#include "ui/window/split_view_manager.hpp"

namespace quorvel {

enum class DropZone : std::uint8_t {
    None = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Center = 5,
};

struct DropTarget {
    DropZone zone = DropZone::None;
    SplitPane* pane = nullptr;  // the leaf under the point; valid until the tree changes
    Rect highlight{};
};

// One leaf as the pane tab headers draw it.
struct PaneInfo {
    FigureId figure_id = INVALID_FIGURE_ID;
    Rect bounds{};  // below the header strip
    bool is_active = false;
    PaneId pane_id = 0;
};

// A window's docking layer over its split view: named splits, dropping a dragged figure
// onto one of five zones of a pane, moving figures between panes, splitter dragging by
// point and the layout text of the workspace files. Main thread only; it has no lock and
// edits leaves between the split view's own locked calls.
class DockSystem {
public:
    SplitPane* split_right(FigureId figure, float ratio = 0.5f);
    SplitPane* split_down(FigureId figure, float ratio = 0.5f);
    SplitPane* split_figure_right(FigureId figure, FigureId new_figure, float ratio = 0.5f);
    SplitPane* split_figure_down(FigureId figure, FigureId new_figure, float ratio = 0.5f);
    bool close_split(FigureId figure);
    void reset_splits();

    // A figure dragged over the panes.
    void begin_drag(FigureId figure, float x, float y);
    DropTarget update_drag(float x, float y);
    DropTarget compute_drop_target(float x, float y);
    bool end_drag(float x, float y);
    void cancel_drag();
    bool is_dragging() const { return dragging_; }
    FigureId dragged_figure() const { return dragged_figure_; }
    const DropTarget& drop_target() const { return drop_target_; }
    static Rect compute_drop_highlight(const SplitPane* pane, DropZone zone);

    void update_layout(const Rect& canvas);
    std::vector<PaneInfo> get_pane_infos() const;

    bool is_over_splitter(float x, float y);
    SplitDirection splitter_direction_at(float x, float y);
    void begin_splitter_drag(float x, float y);
    void update_splitter_drag(float position);
    void end_splitter_drag();

    void activate_pane_at(float x, float y);
    // Moves a figure from the first leaf listing it into the leaf `pane_id`, collapsing a
    // source left empty. False for an unknown or inner target, an unlisted figure, or a
    // figure already in the target.
    bool move_figure_to_pane(FigureId figure, PaneId pane_id);
    void activate_local_tab(PaneId pane_id, std::size_t local_index);

    std::string serialize() const;
    bool deserialize(std::string_view text);
    // Replaces the pane tree and makes `active` the window's active figure; false, keeping
    // the tree, for one the split view refuses.
    bool adopt_layout(std::unique_ptr<SplitPane> root, FigureId active);

    SplitViewManager split_view;
    std::function<void()> on_layout_changed;

private:
    void layout_changed();
    // Collapses the first leaf, depth first, left without figures into its sibling.
    void collapse_first_empty_leaf();

    bool dragging_ = false;
    FigureId dragged_figure_ = 0;
    float drag_x_ = 0.0f;
    float drag_y_ = 0.0f;
    DropTarget drop_target_{};
};

}  // namespace quorvel
