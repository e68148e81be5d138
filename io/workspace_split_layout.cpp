/*
 * Checks a saved pane tree against a figure count and reports the first problem as a readable
 * sentence naming its holder, or empty when the tree is sound. TreeCheck walks the tree depth
 * first, checking depth, part count and ratio of each inner pane before recursing into its parts,
 * and marks every listed figure in one shared bitmap so that a figure listed by two different
 * leaves is caught. split_layout_problem counts the leaves and checks the active pane only after
 * the walk passes.
 */
#include "io/workspace_split_layout.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

namespace quorvel {
namespace {

using Pane = WorkspaceData::PaneData;

class TreeCheck {
public:
    TreeCheck(std::size_t figure_count, std::string_view holder)
        : listed_(figure_count, false), holder_(holder) {}

    // The first problem of the subtree, or empty.
    std::string problem(const Pane& pane, int depth) {
        // The root is depth 1, so a lone leaf is depth 1 and a pane at depth 17 fails.
        if (depth > max_split_layout_depth) return "panes nest deeper than 16 levels";
        if (pane.is_leaf()) return leaf_problem(pane);
        if (pane.children.size() != 2) return "a divided pane does not have two parts";
        // Written as a negated range test so that a NaN ratio, for which both comparisons are
        // false, is rejected too.
        if (!(pane.ratio > 0.0f && pane.ratio < 1.0f)) {
            std::ostringstream why;
            why << "a divided pane has the ratio " << pane.ratio << ", not one between 0 and 1";
            return why.str();
        }
        for (const Pane& child : pane.children)
            if (std::string why = problem(child, depth + 1); !why.empty()) return why;
        return {};
    }

private:
    std::string leaf_problem(const Pane& pane) {
        if (pane.figures.empty()) return "a pane lists no figures";
        for (const std::size_t at : pane.figures) {
            // Figure indices are 0-based but messages count from 1: index 3 with 3 figures reads
            // "figure 4 ... has 3".
            if (at >= listed_.size())
                return "a pane lists figure " + std::to_string(at + 1) + " and " +
                       std::string(holder_) + " has " + std::to_string(listed_.size());
            if (listed_[at]) return "figure " + std::to_string(at + 1) + " is in two places";
            // listed_ lives across the whole walk, so one TreeCheck checks exactly one layout.
            listed_[at] = true;
        }
        if (std::find(pane.figures.begin(), pane.figures.end(), pane.shown) == pane.figures.end())
            return "a pane shows a figure it does not list";
        return {};
    }

    std::vector<bool> listed_;
    std::string_view holder_;
};

}  // namespace

std::string split_layout_problem(const WorkspaceData::SplitLayoutData& layout,
                                 std::size_t figure_count, std::string_view holder) {
    TreeCheck check(figure_count, holder);
    // The tree check runs first because the pane count is only meant for trees that passed it.
    if (std::string why = check.problem(layout.root, 1); !why.empty()) return why;
    const std::size_t panes = split_layout_pane_count(layout.root);
    if (layout.active_pane >= panes)
        return "its active pane is not one of its " + std::to_string(panes) + " panes";
    return {};
}

std::size_t split_layout_pane_count(const WorkspaceData::PaneData& root) {
    if (root.is_leaf()) return 1;
    std::size_t count = 0;
    for (const Pane& child : root.children) count += split_layout_pane_count(child);
    return count;
}

}  // namespace quorvel
