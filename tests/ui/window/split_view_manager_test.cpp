/*
 * Tests SplitViewManager, which owns a pane tree and the window's active figure and adds
 * window-level rules to them: at most eight panes, a sibling that takes over a closed pane,
 * splitter hit tests and drags that keep 100 pixels on each side, and a text form holding the
 * active figure and the tree. Callbacks report splits, closed panes and changes of the active
 * figure, and the tests check how often each fires. A call back into the manager from one of its
 * own callbacks is refused rather than left waiting on a lock. Every fixture test starts with
 * figure 1 shown in a 1000 x 600 canvas.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/window/split_view_manager.hpp"

namespace quorvel {
namespace {

// A manager whose root pane shows figure 1 in a 1000 x 600 canvas.
struct SplitView : ::testing::Test {
    SplitView() {
        view.root()->figure_ids = {1};
        view.root()->active_figure = 1;
        view.set_active_figure_index(1);
        view.update_layout({0, 0, 1000, 600});
    }
    SplitViewManager view;
};

TEST(SplitViewManagerFresh, StartsWithOnePlaceholderPane) {
    SplitViewManager view;
    EXPECT_EQ(view.pane_count(), 1u);
    EXPECT_FALSE(view.is_split());
    // A new manager has no active figure (0), and its one pane writes figure 0.
    EXPECT_EQ(view.active_figure_index(), 0u);
    EXPECT_EQ(view.serialize(),
              "{\"active\":0,\"root\":{\"id\":" + std::to_string(view.root()->id) +
                  ",\"leaf\":true,\"figure\":0}}");
}

TEST_F(SplitView, SplitsUpToEightPanes) {
    std::vector<SplitPane*> added;
    view.on_split = [&](SplitPane* pane) { added.push_back(pane); };
    // Splitting at a figure that no pane shows makes nothing and fires no callback.
    EXPECT_EQ(view.split_pane(42, SplitDirection::Horizontal, 2, 0.5f), nullptr);
    for (FigureId f = 2; f <= 8; ++f)
        ASSERT_NE(view.split_pane(f - 1, SplitDirection::Horizontal, f, 0.5f), nullptr) << f;
    EXPECT_EQ(view.pane_count(), 8u);
    // At eight panes every further split is refused, whether it names a figure or uses the active
    // pane.
    EXPECT_EQ(view.split_pane(8, SplitDirection::Vertical, 9, 0.5f), nullptr);
    EXPECT_EQ(view.split_active(SplitDirection::Vertical, 9, 0.5f), nullptr);
    // on_split fires once for each split that succeeded: seven.
    EXPECT_EQ(added.size(), 7u);
    EXPECT_TRUE(view.is_figure_visible(8));
    EXPECT_FALSE(view.is_figure_visible(9));
    // Laid out in the canvas on every split.
    EXPECT_GT(view.pane_for_figure(8)->bounds.w, 0.0f);
}

TEST_F(SplitView, ClosingActivePaneActivatesSiblingOnce) {
    view.split_active(SplitDirection::Horizontal, 2, 0.5f);
    view.pane_for_figure(2)->add_figure(3);
    std::vector<FigureId> changes;
    std::vector<PaneId> closed;
    view.on_active_figure_changed = [&](FigureId f) { changes.push_back(f); };
    view.on_pane_closed = [&](SplitPane* pane) { closed.push_back(pane->id); };
    const PaneId closing = view.pane_for_figure(1)->id;

    // The sibling holding [2 3] takes the root's place, and its active figure, 3, the last one
    // added, becomes the window's active figure.
    EXPECT_TRUE(view.close_pane(1));
    EXPECT_EQ(closed, std::vector<PaneId>{closing});
    // The active-figure callback fires exactly once for the takeover.
    EXPECT_EQ(changes, std::vector<FigureId>{3});
    EXPECT_EQ(view.active_figure_index(), 3u);
    EXPECT_FALSE(view.is_split());
    EXPECT_EQ(view.root()->figure_ids, (std::vector<FigureId>{2, 3}));
    EXPECT_EQ(view.root()->bounds, (Rect{0, 0, 1000, 600}));
    EXPECT_EQ(view.active_pane(), view.root());
    EXPECT_FALSE(view.close_pane(2));  // the only pane
}

TEST_F(SplitView, ClosingPaneNextToSplitSubtreeActivatesItsFirstLeaf) {
    view.split_active(SplitDirection::Horizontal, 2, 0.5f);
    view.split_pane(2, SplitDirection::Vertical, 3, 0.5f);
    // The sibling is itself split, so the root takes on its vertical split and the sibling's first
    // leaf, figure 2, becomes active.
    EXPECT_TRUE(view.close_pane(1));
    EXPECT_EQ(view.active_figure_index(), 2u);
    EXPECT_EQ(view.pane_count(), 2u);
    EXPECT_EQ(view.root()->direction, SplitDirection::Vertical);
}

TEST_F(SplitView, UnsplitAllKeepsOnlyTheActiveFigure) {
    view.split_active(SplitDirection::Horizontal, 2, 0.5f);
    view.split_active(SplitDirection::Vertical, 3, 0.5f);
    view.set_active_figure_index(2);
    // Only the active figure 2 stays; figures 1 and 3 are dropped from the panes.
    view.unsplit_all();
    EXPECT_EQ(view.pane_count(), 1u);
    EXPECT_EQ(view.root()->figure_ids, std::vector<FigureId>{2});
    EXPECT_EQ(view.root()->bounds, (Rect{0, 0, 1000, 600}));
}

TEST_F(SplitView, SplitterDragKeepsBothSidesUsable) {
    // The new ratio is the drag position over the width, clamped so each side keeps 100 pixels:
    // 0.1–0.9 at 1000, 0.25–0.75 at 400, exactly 0.5 at 200; 700 across 1000 gives 0.7.
    struct Case { float width; float from; float to; float ratio; };
    const Case cases[] = {
        {1000, 500, 50, 0.1f},  {1000, 500, 980, 0.9f}, {1000, 500, 700, 0.7f},
        {400, 200, -5000, 0.25f}, {400, 200, 5000, 0.75f},
        {200, 100, 0, 0.5f},
        // Under 200 px no ratio keeps 100 px per side: the ratio stays put.
        {150, 75, 0, 0.5f}, {150, 75, 150, 0.5f},
    };
    for (const Case& c : cases) {
        SplitViewManager v;
        v.root()->figure_ids = {1};
        v.set_active_figure_index(1);
        v.update_layout({0, 0, c.width, 300});
        v.split_active(SplitDirection::Horizontal, 2, 0.5f);
        // The middle of the canvas lies on the root's splitter, which covers [width/2 − 3, width/2
        // + 3).
        SplitPane* node = v.splitter_at_point(c.width / 2, 10);
        ASSERT_EQ(node, v.root()) << c.width;
        v.begin_splitter_drag(node, c.from);
        EXPECT_TRUE(v.is_dragging_splitter());
        v.update_splitter_drag(c.to);
        EXPECT_NEAR(v.root()->ratio, c.ratio, 1e-6f) << c.width << " to " << c.to;
        // A NaN position is ignored and leaves the ratio as it was.
        v.update_splitter_drag(std::numeric_limits<float>::quiet_NaN());
        EXPECT_NEAR(v.root()->ratio, c.ratio, 1e-6f);
        v.end_splitter_drag();
        EXPECT_FALSE(v.is_dragging_splitter());
    }
}

TEST_F(SplitView, SplitterDragSurvivesTheNodeGoingAway) {
    view.split_active(SplitDirection::Horizontal, 2, 0.5f);
    view.split_pane(2, SplitDirection::Vertical, 3, 0.5f);
    // The parent of figure 2's leaf is the inner vertical node in the right half.
    SplitPane* inner = view.pane_for_figure(2)->parent;
    ASSERT_NE(inner, view.root());
    view.begin_splitter_drag(inner, 300);
    ASSERT_TRUE(view.close_pane(1));  // the root takes over the inner node, which is freed
    view.update_splitter_drag(100);   // under AddressSanitizer: no use of the freed node
    // Losing the node ends the drag, and the root, which now holds the inner split, keeps its
    // ratio of 0.5.
    EXPECT_FALSE(view.is_dragging_splitter());
    EXPECT_FLOAT_EQ(view.root()->ratio, 0.5f);
}

TEST_F(SplitView, FindsSplitterByPoint) {
    // An unsplit view has no splitter anywhere.
    EXPECT_EQ(view.splitter_at_point(500, 300), nullptr);
    view.split_active(SplitDirection::Horizontal, 2, 0.5f);
    view.split_pane(2, SplitDirection::Vertical, 3, 0.5f);
    EXPECT_EQ(view.splitter_at_point(497, 10), view.root());
    EXPECT_EQ(view.splitter_at_point(503, 10), nullptr);  // half-open
    SplitPane* right = view.root()->second.get();
    // The right half is split vertically at 300 − 3 = 297, so a point at y 298 lies on that
    // splitter.
    EXPECT_EQ(view.splitter_at_point(700, 298), right);
    EXPECT_EQ(view.pane_at_point(700, 400)->active_figure, 3u);
}

TEST_F(SplitView, LayoutTextRoundTrips) {
    view.split_active(SplitDirection::Vertical, 2, 0.3f);
    view.set_active_figure_index(2);
    const std::string text = view.serialize();

    SplitViewManager other;
    other.update_layout({0, 0, 1000, 600});
    // The reader lays the tree out in the canvas the manager already has, so figure 2 gets the
    // same bounds as in the source.
    ASSERT_TRUE(other.deserialize(text));
    EXPECT_EQ(other.active_figure_index(), 2u);
    EXPECT_EQ(other.pane_count(), 2u);
    EXPECT_FLOAT_EQ(other.root()->ratio, 0.3f);
    EXPECT_EQ(other.pane_for_figure(2)->bounds, view.pane_for_figure(2)->bounds);
}

// A chain of nine leaves, one more than a window may hold.
std::string nine_panes() {
    std::string text = R"({"leaf":true,"figure":1})";
    for (int i = 2; i <= 9; ++i)
        text = R"({"leaf":false,"first":)" + text + R"(,"second":{"leaf":true,"figure":)" +
               std::to_string(i) + "}}";
    return text;
}

TEST_F(SplitView, LayoutTextReaderRefusesWithoutLosingTheTree) {
    view.split_active(SplitDirection::Horizontal, 2, 0.5f);
    // Each case gives the active figure the text yields even when the tree is refused: 3 and 4 are
    // taken, while unreadable, negative, overflowing or missing values leave 1.
    struct Case { std::string text; FigureId active; };
    const Case cases[] = {
        {"", 1},
        {R"({"active":3})", 3},  // the active figure is taken even though the tree is not
        {R"({"active":4,"root": {"id":1,"leaf":true,"figure":2}})", 4},  // space before root
        {R"({"active":x,"root":{"leaf":true)", 1},       // unreadable active, unclosed root
        {R"({"active":-2,"root":{"leaf":false}})", 1},   // no children
        {R"({"active":99999999999999999999,"root":{"leaf":false,"ratio":nan,"first":{"leaf":true},"second":{"leaf":true}}})", 1},
        {R"({"root":{"leaf":false,"first":)" + std::string(5000, '{') + "}", 1},
        {R"({"root":)" + nine_panes() + "}", 1},
    };
    for (const Case& c : cases) {
        view.set_active_figure_index(1);
        EXPECT_FALSE(view.deserialize(c.text)) << c.text.substr(0, 80);
        EXPECT_EQ(view.active_figure_index(), c.active) << c.text.substr(0, 80);
        // A refused tree leaves the two panes from the split in place.
        EXPECT_EQ(view.pane_count(), 2u);
    }
}

// The window set-up links tab activation and pane activation both ways, guarded by a flag,
// and calls back into the manager from its own callback.
TEST_F(SplitView, TabSyncCycleDoesNotDeadlock) {
    // The guard stops the two callbacks from calling each other without end.
    bool tab_sync_guard = false;
    std::size_t active_tab = 0;
    std::vector<FigureId> tabs{1, 2, 3};
    std::function<void(std::size_t)> on_tab_activate;
    auto set_active_tab = [&](std::size_t index) {  // a tab bar that reports its own changes
        active_tab = index;
        if (on_tab_activate) on_tab_activate(index);
    };
    on_tab_activate = [&](std::size_t index) {
        if (tab_sync_guard) return;
        tab_sync_guard = true;
        view.set_active_figure_index(tabs[index]);
        tab_sync_guard = false;
    };
    view.on_active_figure_changed = [&](FigureId id) {
        if (tab_sync_guard) return;
        tab_sync_guard = true;
        for (std::size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == id) set_active_tab(i);
        tab_sync_guard = false;
    };
    // Activating figure 3 moves the tab bar to index 2; the tab callback that this triggers
    // returns at the guard.
    view.set_active_figure_index(3);
    EXPECT_EQ(active_tab, 2u);
    // A tab change activates figure 2; the manager's callback that follows returns at the guard.
    set_active_tab(1);
    EXPECT_EQ(view.active_figure_index(), 2u);
}

TEST_F(SplitView, CallbackCallingBackInIsRefusedNotDeadlocked) {
    int inner_results = 0;
    view.on_active_figure_changed = [&](FigureId) {
        view.set_active_figure_index(9);  // would wait for its own lock
        // From inside the callback, a split returns null and pane_count returns 0; each refusal
        // adds to inner_results.
        if (view.split_active(SplitDirection::Horizontal, 5, 0.5f) == nullptr) ++inner_results;
        if (view.pane_count() == 0) ++inner_results;
    };
    view.set_active_figure_index(2);
    EXPECT_EQ(inner_results, 2);
    // The inner request for figure 9 had no effect.
    EXPECT_EQ(view.active_figure_index(), 2u);
    EXPECT_EQ(view.pane_count(), 1u);  // usable again once the callback returned
}

}  // namespace
}  // namespace quorvel
