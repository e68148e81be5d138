/*
 * Tests capturing a dock's split arrangement as figure positions and rebuilding it in another dock
 * whose figures have different ids. The helpers make a dock with one pane in a 1000 x 600 canvas
 * (show), build hand-made pane trees (leaf, split), and print any tree as text (shape), so results
 * are compared as strings. capture_split_layout turns each figure id into its position in the list
 * it is given, and apply_split_layout maps positions back through the target's own list. Figures
 * outside the layout go to the active pane, and a layout that is refused must leave the panes and
 * the active figure as they were, with exactly one log line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ui/commands/log_capture.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/saved_split_layout.hpp"

namespace quorvel {
namespace {

using Layout = WorkspaceData::SplitLayoutData;
using PaneData = WorkspaceData::PaneData;

// "[1 3*]" for a pane listing 1 and 3 and showing 3; "H0.3(... | ...)" for panes side by
// side, "V" for stacked ones.
std::string shape(const SplitPane& pane) {
    // Leaves print their figure list and star each leaf's own active figure; inner panes print V
    // or H, the ratio in default stream form (0.3 prints as "0.3"), and then both children in
    // turn.
    std::ostringstream out;
    if (pane.is_leaf()) {
        out << '[';
        for (std::size_t i = 0; i < pane.figure_ids.size(); ++i) {
            if (i > 0) out << ' ';
            out << pane.figure_ids[i] << (pane.figure_ids[i] == pane.active_figure ? "*" : "");
        }
        out << ']';
        return out.str();
    }
    out << (pane.direction == SplitDirection::Vertical ? 'V' : 'H') << pane.ratio << '('
        << shape(*pane.first) << " | " << shape(*pane.second) << ')';
    return out.str();
}

// Prints the whole tree of a dock, starting from the root of its split view.
std::string shape(const DockSystem& dock) { return shape(*dock.split_view.root()); }

// A dock whose one pane lists `figures`, showing the last, in a 1000 x 600 canvas.
void show(DockSystem& dock, const std::vector<FigureId>& figures) {
    // The last figure is made active through its place in the pane, so callers pass non-empty
    // lists.
    SplitPane* root = dock.split_view.root();
    root->figure_ids = figures;
    root->set_active_local_index(figures.size() - 1);
    dock.split_view.set_active_figure_index(root->active_figure);
    // Giving the dock a canvas here means later splits lay their panes out in real bounds.
    dock.update_layout({0, 0, 1000, 600});
}

// `figures` holds positions in the window's figure list rather than ids, and `shown` is also such
// a position, not a place within this pane: leaf({1}, 1) shows the window's second figure.
PaneData leaf(std::vector<std::size_t> figures, std::size_t shown) {
    PaneData pane;
    pane.figures = std::move(figures);
    pane.shown = shown;
    return pane;
}

// By default the two parts sit side by side at ratio 0.5; `stacked` puts them one above the other.
PaneData split(PaneData first, PaneData second, float ratio = 0.5f, bool stacked = false) {
    PaneData pane;
    pane.stacked = stacked;
    pane.ratio = ratio;
    pane.children = {std::move(first), std::move(second)};
    return pane;
}

TEST(SavedSplitLayout, ACapturedLayoutRebuildsWithAnotherWindowsFigures) {
    // [1 3*] beside, stacked, [2] over [4*]; 4 active.
    DockSystem source;
    show(source, {1, 3});
    // Splitting the pane that holds figure 1 puts figure 2 to its right at ratio 0.3; the next
    // split puts 4 below 2 at ratio 0.6.
    ASSERT_NE(source.split_figure_right(1, 2, 0.3f), nullptr);
    ASSERT_NE(source.split_figure_down(2, 4, 0.6f), nullptr);
    source.split_view.set_active_figure_index(4);
    // Each leaf stars its own active figure, so [2*] and [4*] are both starred even though 4 is
    // the window's active figure.
    ASSERT_EQ(shape(source), "H0.3([1 3*] | V0.6([2*] | [4*]))");

    // With the list {1, 2, 3, 4}, figure 1 becomes position 0 and figure 4 position 3; the leaves
    // in depth-first order are [1 3], [2] and [4], so the active pane is index 2.
    const auto layout = capture_split_layout(source.split_view, {1, 2, 3, 4});
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->active_pane, 2u);

    // The same places, filled by position with the other window's figures.
    DockSystem target;
    show(target, {21, 22, 23, 24});
    int changes = 0;
    target.on_layout_changed = [&] { ++changes; };
    // Positions map back through the target's list: 0 becomes 21, 1 becomes 22, and so on.
    ASSERT_TRUE(apply_split_layout(target, *layout, {21, 22, 23, 24}));
    EXPECT_EQ(shape(target), "H0.3([21 23*] | V0.6([22*] | [24*]))");
    EXPECT_EQ(target.split_view.active_figure_index(), 24u);
    EXPECT_EQ(target.split_view.active_pane()->figure_ids, std::vector<FigureId>{24});
    // Applying a layout reports the change once, not once for each pane it builds.
    EXPECT_EQ(changes, 1);
    // Laid out in the canvas the view already had.
    EXPECT_NEAR(target.split_view.pane_for_figure(21)->bounds.w, 297.0f, 0.01f);
}

TEST(SavedSplitLayout, AnUnsplitWindowIsOnePaneOfAllItsFiguresAndUndoesASplit) {
    DockSystem source;
    show(source, {1});  // as the frame update last filled it
    const auto layout = capture_split_layout(source.split_view, {1, 2, 3});
    ASSERT_TRUE(layout.has_value());
    // Figures 2 and 3 are in no pane, so they join the active pane, the only one; the capture is
    // one leaf of all three positions, showing position 0.
    EXPECT_EQ(layout->root, leaf({0, 1, 2}, 0));

    DockSystem target;
    show(target, {5, 6, 7});
    ASSERT_NE(target.split_figure_right(7, 8, 0.5f), nullptr);
    // A layout is its root pane and the index of its active pane among the leaves.
    Layout showing_second{leaf({0, 1, 2}, 1), 0};
    // Figure 8 came from the split, and its position 3 is not in the layout, so it joins the
    // single pane; the split is undone and the second figure, 6, is shown.
    ASSERT_TRUE(apply_split_layout(target, showing_second, {5, 6, 7, 8}));
    EXPECT_EQ(shape(target), "[5 6* 7 8]");
    EXPECT_EQ(target.split_view.active_figure_index(), 6u);
}

TEST(SavedSplitLayout, FiguresOutsideTheLayoutJoinTheActivePane) {
    // Applying: the window's third figure was not in the file; the pane keeps its shown one.
    DockSystem target;
    show(target, {1, 2, 3});
    const Layout layout{split(leaf({0}, 0), leaf({1}, 1)), 1};
    ASSERT_TRUE(apply_split_layout(target, layout, {1, 2, 3}));
    // Figure 3 joins the active second pane, but that pane still shows figure 2.
    EXPECT_EQ(shape(target), "H0.5([1*] | [2* 3])");
    EXPECT_EQ(target.split_view.active_figure_index(), 2u);

    // Capturing: a figure no pane lists is saved in the active pane.
    DockSystem source;
    show(source, {1});
    ASSERT_NE(source.split_figure_right(1, 2, 0.5f), nullptr);
    source.split_view.set_active_figure_index(1);
    const auto captured = capture_split_layout(source.split_view, {1, 2, 3});
    ASSERT_TRUE(captured.has_value());
    // Position 2 (figure 3) is listed by no pane, so it is saved with the active pane that holds
    // figure 1.
    EXPECT_EQ(captured->root, split(leaf({0, 2}, 0), leaf({1}, 1)));
    EXPECT_EQ(captured->active_pane, 0u);
}

TEST(SavedSplitLayout, AnUnsoundLayoutLeavesThePanesAsTheyWereWithALogLine) {
    PaneData nine = leaf({8}, 8);
    // The loop runs i from 7 down to 0 and wraps the chain each time with leaf i first, giving
    // nine leaves for positions 0 to 8.
    for (std::size_t i = 8; i-- > 0;) nine = split(leaf({i}, i), nine);
    PaneData one_part = split(leaf({0}, 0), leaf({1}, 1));
    // Dropping the second child leaves a divided pane with only one part.
    one_part.children.pop_back();
    // The messages count figures from one: position 2 is reported as figure 3, and position 1
    // listed twice is reported as figure 2.
    const struct {
        const char* name;
        Layout layout;
        std::string why;
    } cases[] = {
        {"figure the window lacks", {split(leaf({0}, 0), leaf({2}, 2)), 0},
         "a pane lists figure 3 and this window has 2"},
        {"too many panes", {nine, 0}, "it has 9 panes and a window holds at most 8"},
        {"one part", {one_part, 0}, "a divided pane does not have two parts"},
        {"ratio", {split(leaf({0}, 0), leaf({1}, 1), std::nanf("")), 0},
         "a divided pane has the ratio nan, not one between 0 and 1"},
        {"figure twice", {split(leaf({0, 1}, 0), leaf({1}, 1)), 0}, "figure 2 is in two places"},
        {"empty pane", {split(leaf({0, 1}, 0), leaf({}, 0)), 0}, "a pane lists no figures"},
        {"active pane", {split(leaf({0}, 0), leaf({1}, 1)), 2},
         "its active pane is not one of its 2 panes"},
    };
    std::vector<FigureId> figures(9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The nine-pane case gets nine figures so that only its pane count is at fault; every
        // other case uses two.
        const std::size_t count = c.layout.root == nine ? 9 : 2;
        figures.resize(count);
        for (std::size_t i = 0; i < count; ++i) figures[i] = i + 1;
        DockSystem dock;
        show(dock, figures);
        // Adding figure 10 below the last figure gives a split tree, so an unchanged result is not
        // trivially the one-pane start.
        ASSERT_NE(dock.split_figure_down(count, 10, 0.4f), nullptr);
        // A known active figure lets the test check that a refused apply leaves it alone.
        dock.split_view.set_active_figure_index(1);
        const std::string before = shape(dock);
        // The capture is made inside each case, so it holds only that case's line.
        test::LogCapture log;
        EXPECT_FALSE(apply_split_layout(dock, c.layout, figures));
        EXPECT_EQ(shape(dock), before);
        EXPECT_EQ(dock.split_view.active_figure_index(), 1u);
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"workspace: Split layout not applied: " + c.why});
    }
}

}  // namespace
}  // namespace quorvel
