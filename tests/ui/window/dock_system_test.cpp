/*
 * Tests DockSystem, which lays figures out in a split view of panes. A dragged tab dropped on a
 * pane's edge splits that pane, and one dropped in the centre joins that pane's tabs.
 * compute_drop_target maps a point to a pane, a zone and a highlight rect, and begin_drag,
 * update_drag and end_drag carry a drop through it. on_layout_changed fires once for each applied
 * change. The Dock fixture fills the root pane and lays it out over a 1000 x 600 canvas. The tests
 * cover the zone bands, tab-strip exclusion, refused drops, the eight-pane limit, moving figures,
 * pane info, splitter drags and layout text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/window/dock_system.hpp"

namespace quorvel {
namespace {

// A dock whose single pane lists `figures` (the last one shown) in a 1000 x 600 canvas.
struct Dock : ::testing::Test {
    // Expects at least one figure, since the last one is made active. The callback is attached
    // only after update_layout, so the fixture's own layout is not counted as a change.
    void show(std::vector<FigureId> figures) {
        SplitPane* root = dock.split_view.root();
        root->figure_ids = figures;
        root->set_active_local_index(figures.size() - 1);
        dock.split_view.set_active_figure_index(root->active_figure);
        dock.update_layout({0, 0, 1000, 600});
        dock.on_layout_changed = [this] { ++layout_changes; };
    }
    DockSystem dock;
    int layout_changes = 0;
};

TEST_F(Dock, DropZonesOfOnePane) {
    show({1});
    struct Case { float x, y; DropZone zone; Rect highlight; };
    // Here the edge bands are 250 wide and 150 high, a quarter of each side. The side bands take
    // the corners, and each highlight is the half the dropped figure would occupy.
    const Case cases[] = {
        {100, 300, DropZone::Left, {0, 0, 500, 600}},
        {900, 300, DropZone::Right, {500, 0, 500, 600}},
        {500, 100, DropZone::Top, {0, 0, 1000, 300}},
        {500, 550, DropZone::Bottom, {0, 300, 1000, 300}},
        {500, 300, DropZone::Center, {0, 0, 1000, 600}},
        {10, 50, DropZone::Left, {0, 0, 500, 600}},     // corners belong to the side bands
        {995, 595, DropZone::Right, {500, 0, 500, 600}},
        {249.9f, 300, DropZone::Left, {0, 0, 500, 600}},  // edge width 250
        {250, 300, DropZone::Center, {0, 0, 1000, 600}},
        {500, 149.9f, DropZone::Top, {0, 0, 1000, 300}},  // edge height 150
        {1000, 300, DropZone::None, {}},                 // outside the pane
    };
    for (const Case& c : cases) {
        const DropTarget target = dock.compute_drop_target(c.x, c.y);
        EXPECT_EQ(target.zone, c.zone) << c.x << "," << c.y;
        EXPECT_EQ(target.highlight, c.highlight) << c.x << "," << c.y;
        // The pane is null only when no zone is found.
        EXPECT_EQ(target.pane, c.zone == DropZone::None ? nullptr : dock.split_view.root());
    }
}

// A tab released over a tab strip joins it: no zone claims any pane's strip, nor the
// 10 px beside it, even where the band reaches into the pane above. Just off the band the
// zones are as before.
TEST_F(Dock, TabStripsTakeNoDropZone) {
    // split_figure_down puts figure 3 in a new pane below the one showing 2, so the upper pane
    // keeps 1 and 2.
    show({1, 2});
    ASSERT_NE(dock.split_figure_down(2, 3), nullptr);
    // Lays out again so the new panes get bounds.
    dock.update_layout({0, 0, 1000, 600});
    const Rect top = dock.split_view.pane_for_figure(2)->bounds;
    const Rect low = dock.split_view.pane_for_figure(3)->bounds;
    ASSERT_GT(low.y, top.y + top.h);
    struct Case { const char* where; float x, y; DropZone zone; };
    // As tested, no zone exists from 10 px above a pane's top down to 36 px inside it, which
    // covers the strip and 10 px beyond. At low.y + 36 the lower pane's top band begins, and at
    // low.y - 11 the upper pane's bottom band applies.
    const Case cases[] = {
        {"upper strip, beside its tabs", 500, top.y + 13, DropZone::None},
        {"upper strip, left end", 5, top.y + 13, DropZone::None},
        {"upper strip, right end", 995, top.y + 2, DropZone::None},
        {"below the upper strip", 500, top.y + 35, DropZone::None},
        {"lower strip, beside its tabs", 500, low.y + 13, DropZone::None},
        {"above the lower strip, in the upper pane", 500, low.y - 9, DropZone::None},
        {"below the lower strip", 500, low.y + 35.5f, DropZone::None},
        {"just below the lower band", 500, low.y + 36, DropZone::Top},
        {"upper pane, above the lower band", 500, low.y - 11, DropZone::Bottom},
        {"lower pane, left band below the strip", 5, low.y + 40, DropZone::Left},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dock.compute_drop_target(c.x, c.y).zone, c.zone) << c.where;

    // Released there, the dock drag changes nothing (the pane headers move the tab).
    const std::string before = dock.serialize();
    const int changes = layout_changes;
    // Only the no-zone points are dropped on. Each end_drag must refuse, leaving both the layout
    // text and the change count as they were.
    for (const Case& c : cases) {
        if (c.zone != DropZone::None) continue;
        dock.begin_drag(1, 0, 0);
        EXPECT_EQ(dock.update_drag(c.x, c.y).zone, DropZone::None) << c.where;
        EXPECT_FALSE(dock.end_drag(c.x, c.y)) << c.where;
    }
    EXPECT_EQ(dock.serialize(), before);
    EXPECT_EQ(layout_changes, changes);
}

TEST_F(Dock, EdgeBandsHaveFloorAndCeiling) {
    struct Case { float size; float band; };
    // For each square size, the left band ends at the given width (120 gives 40, 80 gives 32, 300
    // gives 75). Points 0.01 either side of that width tell Left from Center.
    for (const Case c : {Case{120, 40}, Case{80, 32}, Case{300, 75}}) {
        DockSystem d;
        d.update_layout({0, 0, c.size, c.size});
        EXPECT_EQ(d.compute_drop_target(c.band - 0.01f, c.size / 2).zone, DropZone::Left) << c.size;
        EXPECT_EQ(d.compute_drop_target(c.band + 0.01f, c.size / 2).zone, DropZone::Center)
            << c.size;
    }
    DockSystem tiny;
    // A pane half a pixel wide yields no zone.
    tiny.update_layout({0, 0, 0.5f, 100});
    EXPECT_EQ(tiny.compute_drop_target(0.2f, 50).zone, DropZone::None);
    // A null pane, or zone None, gives an empty highlight.
    EXPECT_EQ(DockSystem::compute_drop_highlight(nullptr, DropZone::Left), Rect{});
    EXPECT_EQ(DockSystem::compute_drop_highlight(tiny.split_view.root(), DropZone::None), Rect{});
}

TEST_F(Dock, DragWithoutBeginDoesNothing) {
    show({1});
    // Without begin_drag, update_drag reports no zone and end_drag applies nothing.
    EXPECT_EQ(dock.update_drag(100, 300).zone, DropZone::None);
    EXPECT_FALSE(dock.end_drag(100, 300));
    dock.begin_drag(1, 0, 0);
    EXPECT_EQ(dock.update_drag(100, 300).zone, DropZone::Left);
    EXPECT_EQ(dock.drop_target().zone, DropZone::Left);
    // Cancelling ends the drag, so the later end_drag is refused and nothing changes.
    dock.cancel_drag();
    EXPECT_FALSE(dock.is_dragging());
    EXPECT_FALSE(dock.end_drag(100, 300));
    EXPECT_EQ(layout_changes, 0);
}

TEST_F(Dock, DropOnLeftSplitsAndPutsFigureFirst) {
    show({1, 2});
    // Dropping 2 on the left edge splits the pane horizontally, with 2 first and 1 left alone in
    // the second pane. The dropped figure becomes the view's active figure.
    dock.begin_drag(2, 0, 0);
    ASSERT_TRUE(dock.end_drag(100, 300));
    const SplitPane* root = dock.split_view.root();
    ASSERT_FALSE(root->is_leaf());
    EXPECT_EQ(root->direction, SplitDirection::Horizontal);
    EXPECT_EQ(root->first->figure_ids, std::vector<FigureId>{2});
    EXPECT_EQ(root->second->figure_ids, std::vector<FigureId>{1});
    EXPECT_EQ(root->second->active_figure, 1u);
    EXPECT_EQ(dock.split_view.active_figure_index(), 2u);
    EXPECT_EQ(layout_changes, 1);
    EXPECT_FALSE(dock.is_dragging());
}

TEST_F(Dock, EdgeDropsPlaceTheFigureOnThatSide) {
    struct Case { float x, y; SplitDirection dir; bool dragged_first; };
    const Case cases[] = {
        {100, 300, SplitDirection::Horizontal, true},
        {900, 300, SplitDirection::Horizontal, false},
        {500, 100, SplitDirection::Vertical, true},
        {500, 550, SplitDirection::Vertical, false},
    };
    for (const Case& c : cases) {
        DockSystem d;
        // Figure 3 is dragged out of a pane of three. Left and top drops put it first, right and
        // bottom second. Horizontal means side by side and Vertical means stacked.
        d.split_view.root()->figure_ids = {1, 2, 3};
        d.split_view.root()->set_active_local_index(0);
        d.update_layout({0, 0, 1000, 600});
        d.begin_drag(3, 0, 0);
        ASSERT_TRUE(d.end_drag(c.x, c.y));
        const SplitPane* root = d.split_view.root();
        EXPECT_EQ(root->direction, c.dir);
        const SplitPane* dragged = c.dragged_first ? root->first.get() : root->second.get();
        const SplitPane* rest = c.dragged_first ? root->second.get() : root->first.get();
        EXPECT_EQ(dragged->figure_ids, std::vector<FigureId>{3});
        EXPECT_EQ(rest->figure_ids, (std::vector<FigureId>{1, 2}));
    }
}

TEST_F(Dock, CentreDropMovesIntoTabsAndCollapsesEmptiedPane) {
    show({1});
    // This gives two side-by-side panes. Dropping 1 in the right pane's centre appends it after 2
    // there, and the emptied left pane collapses so the remaining pane fills the canvas.
    dock.split_right(2);
    ASSERT_EQ(dock.split_view.pane_count(), 2u);
    dock.begin_drag(1, 0, 0);
    ASSERT_TRUE(dock.end_drag(750, 300));  // centre of the right pane
    EXPECT_EQ(dock.split_view.pane_count(), 1u);
    EXPECT_EQ(dock.split_view.root()->figure_ids, (std::vector<FigureId>{2, 1}));
    EXPECT_EQ(dock.split_view.root()->active_figure, 1u);
    EXPECT_EQ(dock.split_view.root()->bounds, (Rect{0, 0, 1000, 600}));
}

TEST_F(Dock, RefusedDropsChangeNothing) {
    show({1});
    const std::string before = dock.serialize();
    dock.begin_drag(1, 0, 0);
    EXPECT_FALSE(dock.end_drag(500, 300));  // centre of an unsplit view
    dock.begin_drag(1, 0, 0);
    EXPECT_FALSE(dock.end_drag(100, 300));  // the pane's only figure onto itself
    dock.begin_drag(1, 0, 0);
    EXPECT_FALSE(dock.end_drag(-5, 300));   // no pane
    EXPECT_EQ(dock.serialize(), before);
    EXPECT_EQ(layout_changes, 0);
}

TEST_F(Dock, DropBeyondEightPanesIsRefused) {
    // Figure 100 stays in the root so the later drag has something to split off. Figures 2 to 8
    // alternate right splits (odd) and down splits (even), reaching eight panes.
    show({1, 100});
    for (FigureId f = 2; f <= 8; ++f)
        ASSERT_NE(f % 2 ? dock.split_right(f) : dock.split_down(f), nullptr);
    ASSERT_EQ(dock.split_view.pane_count(), 8u);
    // A ninth split is refused with nullptr.
    EXPECT_EQ(dock.split_right(9), nullptr);
    // The tallest pane, low in it, clear of the tab strips' bands.
    const SplitPane* pane = nullptr;
    for (const SplitPane* p : dock.split_view.all_panes())
        if (p->is_leaf() && (pane == nullptr || p->bounds.h > pane->bounds.h)) pane = p;
    ASSERT_NE(pane, nullptr);
    ASSERT_GT(pane->bounds.h, 60.0f);
    // 12 px above the pane's bottom keeps clear of any strip band, and x + 1 lies in the left
    // band.
    const float y = pane->bounds.y + pane->bounds.h - 12;
    ASSERT_EQ(dock.compute_drop_target(pane->bounds.x + 1, y).zone, DropZone::Left);
    dock.begin_drag(100, 0, 0);
    // A left-edge drop would need a ninth pane, so it is refused and the count stays at 8.
    EXPECT_FALSE(dock.end_drag(pane->bounds.x + 1, y));
    EXPECT_EQ(dock.split_view.pane_count(), 8u);
}

TEST_F(Dock, MoveFigureBetweenPanes) {
    show({1});
    dock.split_down(2);
    const PaneId top = dock.split_view.pane_for_figure(1)->id;
    const PaneId bottom = dock.split_view.pane_for_figure(2)->id;
    EXPECT_FALSE(dock.move_figure_to_pane(1, 12345));             // no such pane
    EXPECT_FALSE(dock.move_figure_to_pane(1, dock.split_view.root()->id));  // inner node
    EXPECT_FALSE(dock.move_figure_to_pane(7, bottom));           // no pane lists it
    EXPECT_FALSE(dock.move_figure_to_pane(1, top));              // already there
    const int changes = layout_changes;
    ASSERT_TRUE(dock.move_figure_to_pane(2, top));  // the only figure: its pane collapses
    EXPECT_EQ(dock.split_view.pane_count(), 1u);
    EXPECT_EQ(dock.split_view.root()->figure_ids, (std::vector<FigureId>{1, 2}));
    // The moved figure becomes the active one.
    EXPECT_EQ(dock.split_view.active_figure_index(), 2u);
    EXPECT_EQ(layout_changes, changes + 1);
}

TEST_F(Dock, PaneInfosTabsAndSplitterDrag) {
    show({1});
    dock.split_right(2);
    // The right pane gets a second tab, 3, which infos[1] then reports as its shown figure.
    dock.split_view.pane_for_figure(2)->add_figure(3);
    // A click at (100, 100) makes the left pane active.
    dock.activate_pane_at(100, 100);
    std::vector<PaneInfo> infos = dock.get_pane_infos();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].figure_id, 1u);
    EXPECT_TRUE(infos[0].is_active);
    // The content bounds start below a 26 px strip and are 497 wide within the left 500 px half.
    EXPECT_EQ(infos[0].bounds, (Rect{0, 26, 497, 574}));
    EXPECT_EQ(infos[1].figure_id, 3u);
    EXPECT_FALSE(infos[1].is_active);

    // Local tab 0 of the right pane is figure 2, which becomes active.
    dock.activate_local_tab(infos[1].pane_id, 0);
    EXPECT_EQ(dock.split_view.active_figure_index(), 2u);
    dock.activate_local_tab(dock.split_view.root()->id, 0);  // inner node: nothing
    EXPECT_EQ(dock.split_view.active_figure_index(), 2u);

    EXPECT_FALSE(dock.is_over_splitter(100, 100));
    EXPECT_EQ(dock.splitter_direction_at(100, 100), SplitDirection::Horizontal);
    // x = 499 lies on the splitter between the halves, while x = 100 does not.
    EXPECT_TRUE(dock.is_over_splitter(499, 100));
    // Dragging the splitter to x = 700 on the 1000-wide canvas sets the root ratio to 0.7.
    dock.begin_splitter_drag(500, 100);
    dock.update_splitter_drag(700);
    dock.end_splitter_drag();
    EXPECT_FLOAT_EQ(dock.split_view.root()->ratio, 0.7f);
}

TEST_F(Dock, LayoutTextGoesThroughTheSplitView) {
    show({1});
    // 0.4 is the ratio of the new split.
    dock.split_down(2, 0.4f);
    const std::string text = dock.serialize();
    DockSystem other;
    int changes = 0;
    other.on_layout_changed = [&] { ++changes; };
    // Text without a layout is refused and does not notify; valid text rebuilds the panes and
    // notifies once.
    EXPECT_FALSE(other.deserialize("{\"active\":1}"));
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(other.deserialize(text));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(other.split_view.pane_count(), 2u);
    EXPECT_EQ(other.split_view.root()->direction, SplitDirection::Vertical);
}

}  // namespace
}  // namespace quorvel
