/*
 * Converts between a window's live SplitPane tree and the saved WorkspaceData layout, in which
 * panes name figures by their index in the window's figure list. capture_split_layout walks the
 * tree with TreeCapture, gives each figure to the first pane that holds it, and adds unplaced
 * figures to the active pane. apply_split_layout checks the layout with split_layout_problem and
 * the pane limit. It then rebuilds the tree with TreeBuild and hands it to the DockSystem. Both
 * sides count leaves first-child-first, so active_pane names the same leaf in each direction.
 */
#include "ui/window/saved_split_layout.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "core/logger.hpp"
#include "io/workspace_split_layout.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/split_pane.hpp"
#include "ui/window/split_view_manager.hpp"

namespace quorvel {
namespace {

using Layout = WorkspaceData::SplitLayoutData;
using PaneData = WorkspaceData::PaneData;

std::optional<std::size_t> position_of(const std::vector<FigureId>& figures, FigureId id) {
    const auto it = std::find(figures.begin(), figures.end(), id);
    if (it == figures.end()) return std::nullopt;
    return static_cast<std::size_t>(it - figures.begin());
}

// Gives list.size() when the value is missing, so callers compare the result against the size.
std::size_t index_in(const std::vector<std::size_t>& list, std::size_t value) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), value) - list.begin());
}

// Describes the tree one pane at a time, noting which figures it placed.
class TreeCapture {
public:
    TreeCapture(const std::vector<FigureId>& figures, FigureId active)
        : figures_(figures), placed_(figures.size(), false), active_(active) {}

    // False when a pane holds none of the window's figures.
    bool describe(const SplitPane& node, PaneData& out, Layout& layout) {
        if (node.is_leaf()) {
            for (const FigureId id : node.figure_ids) {
                const auto at = position_of(figures_, id);
                // Ids missing from the window's list, or already placed in an earlier pane, are
                // dropped, so each index lands in at most one pane.
                if (!at || placed_[*at]) continue;
                placed_[*at] = true;
                out.figures.push_back(*at);
            }
            // One empty pane makes the whole capture fail.
            if (out.figures.empty()) return false;
            const auto shown = position_of(figures_, node.active_figure);
            // The shown figure is kept only when it was placed in this pane; otherwise the pane's
            // first figure is shown.
            out.shown = shown && index_in(out.figures, *shown) < out.figures.size()
                            ? *shown
                            : out.figures.front();
            // If the active figure is in several panes, the last of them visited becomes the
            // active pane.
            if (node.has_figure(active_)) layout.active_pane = leaves_;
            ++leaves_;
            return true;
        }
        if (!node.first || !node.second) return false;
        out.stacked = node.direction == SplitDirection::Vertical;
        out.ratio = node.ratio;
        out.children.resize(2);
        // The && stops at the first subtree that fails.
        return describe(*node.first, out.children[0], layout) &&
               describe(*node.second, out.children[1], layout);
    }

    const std::vector<bool>& placed() const { return placed_; }

private:
    const std::vector<FigureId>& figures_;
    std::vector<bool> placed_;
    FigureId active_;
    std::size_t leaves_ = 0;
};

PaneData* leaf_at(PaneData& node, std::size_t& remaining) {
    // Counts leaves down in the same order as the capture, so a remaining of 2 finds the third
    // leaf.
    if (node.is_leaf()) return remaining-- == 0 ? &node : nullptr;
    for (PaneData& child : node.children)
        if (PaneData* found = leaf_at(child, remaining)) return found;
    return nullptr;
}

// Builds the panes of a checked layout.
class TreeBuild {
public:
    TreeBuild(const std::vector<FigureId>& figures, std::size_t active_pane)
        : figures_(figures), active_pane_(active_pane) {}

    std::unique_ptr<SplitPane> build(const PaneData& data) {
        if (!data.is_leaf()) {
            const SplitDirection direction =
                data.stacked ? SplitDirection::Vertical : SplitDirection::Horizontal;
            auto first = build(data.children[0]);
            auto second = build(data.children[1]);
            return SplitPane::join(direction, data.ratio, std::move(first), std::move(second));
        }
        // The pane is constructed from its first figure, then every listed figure is added in
        // saved order.
        auto leaf = std::make_unique<SplitPane>(figures_[data.figures.front()]);
        for (const std::size_t at : data.figures) leaf->add_figure(figures_[at]);
        leaf->set_active_local_index(index_in(data.figures, data.shown));
        // The leaf count follows the capture's visiting order, so the saved active_pane index
        // finds the same leaf.
        if (leaves_++ == active_pane_) active_leaf_ = leaf.get();
        return leaf;
    }

    SplitPane* active_leaf() const { return active_leaf_; }

private:
    const std::vector<FigureId>& figures_;
    std::size_t active_pane_;
    std::size_t leaves_ = 0;
    SplitPane* active_leaf_ = nullptr;
};

}  // namespace

std::optional<Layout> capture_split_layout(const SplitViewManager& view,
                                           const std::vector<FigureId>& figures) {
    if (figures.empty()) return std::nullopt;
    const SplitPane* root = view.root();
    const FigureId active = view.active_figure_index();
    Layout layout;
    // With no split, the layout is one leaf holding every figure in order. It shows the root's
    // figure if the list has it, otherwise the view's active figure, otherwise index 0.
    if (root == nullptr || root->is_leaf()) {
        for (std::size_t i = 0; i < figures.size(); ++i) layout.root.figures.push_back(i);
        const FigureId shown = root != nullptr && position_of(figures, root->active_figure)
                                   ? root->active_figure
                                   : active;
        layout.root.shown = position_of(figures, shown).value_or(0);
        return layout;
    }
    TreeCapture capture(figures, active);
    if (!capture.describe(*root, layout.root, layout)) return std::nullopt;
    std::size_t remaining = layout.active_pane;
    PaneData* active_leaf = leaf_at(layout.root, remaining);
    // Figures that no pane placed go to the active pane, so every figure can still be reached.
    for (std::size_t i = 0; i < figures.size(); ++i)
        if (!capture.placed()[i]) active_leaf->figures.push_back(i);
    return layout;
}

bool apply_split_layout(DockSystem& dock, const Layout& layout,
                        const std::vector<FigureId>& figures) {
    // An empty text means the layout passed the check.
    std::string problem = split_layout_problem(layout, figures.size(), "this window");
    if (problem.empty()) {
        const std::size_t panes = split_layout_pane_count(layout.root);
        if (panes > SplitViewManager::max_panes)
            problem = "it has " + std::to_string(panes) + " panes and a window holds at most " +
                      std::to_string(SplitViewManager::max_panes);
    }
    if (!problem.empty()) {
        QUORVEL_LOG_WARN("workspace", "Split layout not applied: {}", problem);
        return false;
    }

    TreeBuild builder(figures, layout.active_pane);
    std::unique_ptr<SplitPane> root = builder.build(layout.root);
    SplitPane* active_leaf = builder.active_leaf();
    // Figures the saving window did not have still need a pane to be reached from.
    const FigureId shown = active_leaf->active_figure;
    for (const FigureId id : figures)
        if (root->find_by_figure(id) == nullptr) active_leaf->add_figure(id);
    active_leaf->set_active_local_index(
        static_cast<std::size_t>(std::find(active_leaf->figure_ids.begin(),
                                           active_leaf->figure_ids.end(), shown) -
                                 active_leaf->figure_ids.begin()));
    return dock.adopt_layout(std::move(root), shown);
}

}  // namespace quorvel
