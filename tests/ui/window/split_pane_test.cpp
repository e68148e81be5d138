/*
 * Tests SplitPane as a binary tree: a leaf holds an ordered list of figures with one active, and
 * split turns a leaf into an inner node by moving its list into a new first child and putting the
 * new figure in a new second child. Ratios are clamped to 0.1–0.9 and non-finite values are
 * ignored. compute_layout divides a pane's bounds and leaves a 6-pixel splitter. unsplit,
 * remove_figure and the depth-first searches keep parent links and active figures consistent.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ui/window/split_pane.hpp"

namespace quorvel {
namespace {

// Returns a copy of the list so it can be compared with expected vectors.
std::vector<FigureId> figures_of(const SplitPane& pane) { return pane.figure_ids; }

TEST(SplitPane, NewPaneHoldsItsFigure) {
    SplitPane pane(7);
    EXPECT_EQ(pane.figure_ids, std::vector<FigureId>{7});
    EXPECT_EQ(pane.active_figure, 7u);
    EXPECT_EQ(pane.active_local, 0u);
    EXPECT_FLOAT_EQ(pane.ratio, 0.5f);
    EXPECT_TRUE(pane.is_leaf());
    SplitPane other(8);
    // Each new pane gets a larger id than the one made before it.
    EXPECT_GT(other.id, pane.id);
}

TEST(SplitPane, SplitMovesContentsToFirstChildAndClampsRatio) {
    SplitPane pane(7);
    pane.add_figure(8);
    ASSERT_EQ(pane.active_figure, 8u);
    const PaneId own_id = pane.id;

    // 0.95 is clamped to the upper limit of 0.9.
    SplitPane* added = pane.split(SplitDirection::Horizontal, 9, 0.95f);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added, pane.second.get());
    // The split node keeps its id; its children get new consecutive ids, the first child's before
    // the second's.
    EXPECT_EQ(pane.id, own_id);
    EXPECT_FLOAT_EQ(pane.ratio, 0.9f);
    EXPECT_TRUE(pane.figure_ids.empty());
    // An inner node lists no figures and has no active figure.
    EXPECT_EQ(pane.active_figure, INVALID_FIGURE_ID);
    EXPECT_EQ(figures_of(*pane.first), (std::vector<FigureId>{7, 8}));
    EXPECT_EQ(pane.first->active_figure, 8u);
    EXPECT_EQ(pane.first->active_local, 1u);
    EXPECT_EQ(figures_of(*pane.second), std::vector<FigureId>{9});
    EXPECT_EQ(pane.first->parent, &pane);
    EXPECT_EQ(pane.second->id, pane.first->id + 1);

    EXPECT_EQ(pane.split(SplitDirection::Vertical, 10, 0.5f), nullptr);  // already split
}

TEST(SplitPane, RatiosAreClampedAndNonFiniteValuesIgnored) {
    struct Case { float given; float expected; };
    for (const Case c : {Case{0.05f, 0.1f}, Case{0.95f, 0.9f}, Case{0.3f, 0.3f},
                         Case{-3.0f, 0.1f}, Case{0.5f, 0.5f}}) {
        SplitPane pane(1);
        pane.split(SplitDirection::Horizontal, 2, c.given);
        EXPECT_FLOAT_EQ(pane.ratio, c.expected) << c.given;
        pane.set_split_ratio(c.given);
        EXPECT_FLOAT_EQ(pane.ratio, c.expected) << c.given;
    }
    SplitPane pane(1);
    // A NaN given at split leaves the default ratio of 0.5.
    pane.split(SplitDirection::Horizontal, 2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(pane.ratio, 0.5f);
    pane.set_split_ratio(0.3f);
    pane.set_split_ratio(std::numeric_limits<float>::infinity());
    pane.set_split_ratio(std::numeric_limits<float>::quiet_NaN());
    // Infinity and NaN are both ignored, so the earlier 0.3 stays.
    EXPECT_FLOAT_EQ(pane.ratio, 0.3f);
}

TEST(SplitPane, LayoutLeavesSixPixelSplitter) {
    struct Case { SplitDirection dir; Rect first; Rect second; Rect splitter; };
    const Case cases[] = {
        {SplitDirection::Horizontal, {0, 0, 497, 600}, {503, 0, 497, 600}, {497, 0, 6, 600}},
        {SplitDirection::Vertical, {0, 0, 1000, 297}, {0, 303, 1000, 297}, {0, 297, 1000, 6}},
    };
    for (const Case& c : cases) {
        SplitPane pane(1);
        pane.compute_layout({0, 0, 1000, 600});
        pane.split(c.dir, 2, 0.5f);  // relayouts itself: the bounds are already set
        EXPECT_EQ(pane.first->bounds, c.first);
        EXPECT_EQ(pane.second->bounds, c.second);
        EXPECT_EQ(pane.splitter_rect(), c.splitter);
        // The point 496.9 lies inside the first part, which covers [0, 497).
        EXPECT_EQ(pane.find_at_point(496.9f, 10), pane.first.get());
        EXPECT_EQ(pane.find_at_point(1000, 10), nullptr);  // half-open
    }
    SplitPane leaf(1);
    // A leaf has no splitter, so its splitter rectangle is empty.
    EXPECT_EQ(leaf.splitter_rect(), Rect{});
}

TEST(SplitPane, RatioOutsideLimitsGivesEmptyChildNotNegative) {
    SplitPane pane(1);
    pane.split(SplitDirection::Vertical, 2, 0.5f);
    // Setting the field directly skips the clamp that the setters apply.
    pane.ratio = 1.5f;  // as an old text could hold
    pane.compute_layout({0, 0, 100, 100});
    // A ratio above 1 would leave the second child a negative height; it gets 0 instead.
    EXPECT_FLOAT_EQ(pane.second->bounds.h, 0.0f);
}

TEST(SplitPane, RemoveFigureKeepsActiveSensible) {
    struct Case {
        std::vector<FigureId> figures;
        std::size_t active;
        FigureId removed;
        FigureId expected_active;
        std::size_t expected_local;
    };
    const Case cases[] = {
        {{1, 2, 3}, 2, 3, 2, 1},  // the active one at the end: the one before it
        {{1, 2, 3}, 2, 1, 3, 1},  // one before the active: the same figure, one place on
        {{1, 2, 3}, 0, 2, 1, 0},  // one after the active: nothing moves
        {{1, 2, 3}, 1, 9, 2, 1},  // not listed: nothing
        {{5}, 0, 5, INVALID_FIGURE_ID, 0},
    };
    for (const Case& c : cases) {
        SplitPane pane(c.figures[0]);
        for (std::size_t i = 1; i < c.figures.size(); ++i) pane.add_figure(c.figures[i]);
        // The active place is set only after all figures are added, since add_figure makes each
        // added figure active.
        pane.set_active_local_index(c.active);
        pane.remove_figure(c.removed);
        EXPECT_EQ(pane.active_figure, c.expected_active) << c.removed;
        EXPECT_EQ(pane.active_local, c.expected_local) << c.removed;
    }
}

TEST(SplitPane, LocalTabsIgnoreDuplicatesAndBadIndices) {
    SplitPane pane(1);
    pane.add_figure(2);
    // Adding a figure that is already listed changes neither the order nor the active figure,
    // which stays 2.
    pane.add_figure(1);
    EXPECT_EQ(pane.figure_ids, (std::vector<FigureId>{1, 2}));
    EXPECT_EQ(pane.active_figure, 2u);
    // An index past the end is ignored.
    pane.set_active_local_index(5);
    EXPECT_EQ(pane.active_figure, 2u);
    pane.set_active_local_index(0);
    EXPECT_EQ(pane.active_figure, 1u);
}

TEST(SplitPane, ContentBoundsLeaveHeaderStrip) {
    SplitPane pane(1);
    pane.bounds = {10, 20, 300, 20};
    // The header strip is 26 pixels: the content starts at 20 + 26 = 46, and its height of 20 − 26
    // is held at 0.
    EXPECT_EQ(pane.content_bounds(), (Rect{10, 46, 300, 0}));
    pane.remove_figure(1);
    // A pane with no figures has no header, so its content fills its bounds.
    EXPECT_EQ(pane.content_bounds(), pane.bounds);
}

TEST(SplitPane, UnsplitKeepsChosenSubtree) {
    SplitPane root(1);
    root.compute_layout({0, 0, 1000, 600});
    root.split(SplitDirection::Horizontal, 2, 0.5f);
    root.first->split(SplitDirection::Vertical, 3, 0.3f);
    SplitPane* kept_first = root.first->first.get();
    // The root, its two children and the first child's two children make 5 nodes, 3 of them
    // leaves.
    EXPECT_EQ(root.count_nodes(), 5u);
    EXPECT_EQ(root.count_leaves(), 3u);

    // Unsplitting with true keeps the first subtree: the root takes on its vertical split, its 0.3
    // ratio and its children, and the subtree holding figure 2 is dropped.
    ASSERT_TRUE(root.unsplit(true));
    EXPECT_EQ(root.direction, SplitDirection::Vertical);
    EXPECT_FLOAT_EQ(root.ratio, 0.3f);
    EXPECT_EQ(root.first.get(), kept_first);
    EXPECT_EQ(kept_first->parent, &root);
    EXPECT_EQ(root.second->active_figure, 3u);
    EXPECT_FLOAT_EQ(root.second->bounds.w, 1000.0f);  // relaid in the full rectangle
    EXPECT_EQ(root.find_by_figure(2), nullptr);

    // Unsplitting with false keeps the second child, the leaf holding 3, so the root becomes that
    // leaf.
    ASSERT_TRUE(root.unsplit(false));
    EXPECT_TRUE(root.is_leaf());
    EXPECT_EQ(root.figure_ids, std::vector<FigureId>{3});
    // A leaf has nothing to unsplit.
    EXPECT_FALSE(root.unsplit(true));
}

TEST(SplitPane, SearchesWalkDepthFirst) {
    SplitPane root(1);
    root.split(SplitDirection::Horizontal, 2, 0.5f);
    root.second->split(SplitDirection::Vertical, 3, 0.5f);
    root.second->second->add_figure(1);  // 1 also listed later in the order
    std::vector<SplitPane*> leaves;
    root.collect_leaves(leaves);
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(leaves[0]->active_figure, 1u);
    EXPECT_EQ(leaves[1]->active_figure, 2u);
    // Figure 1 is listed in two leaves; the search returns the first one met in depth-first order.
    EXPECT_EQ(root.find_by_figure(1), leaves[0]);
    EXPECT_EQ(root.find_by_id(leaves[2]->id), leaves[2]);
    EXPECT_EQ(root.find_by_id(root.id), &root);
    // Id 0 matches no pane.
    EXPECT_EQ(root.find_by_id(0), nullptr);
}

}  // namespace
}  // namespace quorvel
