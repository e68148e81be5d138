// The drop zone of a figure dropped on another window's panes.
#include "ui/window/pane_drop_zone.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/window/split_pane.hpp"

namespace quorvel {
namespace {

std::unique_ptr<SplitPane> leaf(FigureId figure, Rect bounds) {
    auto pane = std::make_unique<SplitPane>(figure);
    pane->bounds = bounds;
    return pane;
}

TEST(PaneDropZone, EdgeBandsScaleWithThePaneWithinTheirLimits) {
    struct Case {
        float width;
        float x;  // along the middle row
        DropZone zone;
    };
    // Bands: 100 wide -> 40 (the floor), 400 -> 100 (a quarter), 1000 -> 250. A 60-pixel
    // pane's floor of 40 is capped at 40 % (24).
    const Case cases[] = {
        {100, 39.9f, DropZone::Left},   {100, 40.0f, DropZone::Center},
        {100, 60.0f, DropZone::Center}, {100, 60.1f, DropZone::Right},
        {400, 99.0f, DropZone::Left},   {400, 101.0f, DropZone::Center},
        {400, 301.0f, DropZone::Right}, {1000, 249.0f, DropZone::Left},
        {1000, 251.0f, DropZone::Center}, {1000, 751.0f, DropZone::Right},
        {60, 23.0f, DropZone::Left},    {60, 30.0f, DropZone::Center},
        {60, 37.0f, DropZone::Right},
    };
    for (const Case& c : cases) {
        const auto pane = leaf(7, {0, 0, c.width, 1000});
        EXPECT_EQ(pane_drop_zone({pane.get()}, c.x, 500).zone, c.zone) << c.width << " at " << c.x;
    }
}

TEST(PaneDropZone, ZonesNameTheHalfTheFigureWouldTake) {
    const auto pane = leaf(7, {100, 50, 400, 200});  // bands 100 across, 50 down
    struct Case {
        float x, y;
        DropZone zone;
        Rect highlight;
    };
    const Case cases[] = {
        {110, 95, DropZone::Left, {100, 50, 200, 200}},      // corners belong to the sides
        {490, 240, DropZone::Right, {300, 50, 200, 200}},
        {300, 95, DropZone::Top, {100, 50, 400, 100}},       // below the tab strip's band
        {300, 240, DropZone::Bottom, {100, 150, 400, 100}},
        {300, 150, DropZone::Center, {100, 50, 400, 200}},
    };
    for (const Case& c : cases) {
        const PaneDrop drop = pane_drop_zone({pane.get()}, c.x, c.y);
        EXPECT_EQ(drop.zone, c.zone) << c.x << "," << c.y;
        EXPECT_EQ(drop.highlight, c.highlight) << c.x << "," << c.y;
        EXPECT_EQ(drop.figure, 7u);
    }
}

// A tab released on a pane's tab strip (or the band 10 px around it) joins that strip, in a
// one-pane window as in a split, also where the strip crosses the side bands; just past
// the band the zones are as before.
TEST(PaneDropZone, ATabReleasedOnAStripJoinsIt) {
    const auto only = leaf(3, {100, 50, 800, 600});
    const auto left = leaf(5, {0, 0, 400, 300});
    const auto right = leaf(9, {400, 0, 400, 300});
    struct Case {
        std::vector<const SplitPane*> panes;
        float x, y;
        DropZone zone;
        FigureId figure;
    };
    const Case cases[] = {
        {{only.get()}, 500, 60, DropZone::Center, 3},   // the strip's middle
        {{only.get()}, 110, 60, DropZone::Center, 3},   // over the left band
        {{only.get()}, 890, 45, DropZone::Center, 3},   // 5 px above the strip
        {{only.get()}, 500, 85, DropZone::Center, 3},   // 9 px below it
        {{only.get()}, 500, 87, DropZone::Top, 3},      // past the band
        {{left.get(), right.get()}, 600, 10, DropZone::Center, 9},
        {{left.get(), right.get()}, 390, 10, DropZone::Center, 5},
        {{left.get(), right.get()}, 390, 40, DropZone::Right, 5},
    };
    for (const Case& c : cases) {
        const PaneDrop drop = pane_drop_zone(c.panes, c.x, c.y);
        EXPECT_EQ(drop.zone, c.zone) << c.x << "," << c.y;
        EXPECT_EQ(drop.figure, c.figure) << c.x << "," << c.y;
    }
    EXPECT_EQ(pane_drop_zone({only.get()}, 500, 60).highlight, (Rect{100, 50, 800, 600}));
}

TEST(PaneDropZone, PaneUnderThePointOrTheOnlyPane) {
    const auto left = leaf(3, {0, 0, 400, 300});
    const auto right = leaf(9, {400, 0, 400, 300});
    EXPECT_EQ(pane_drop_zone({left.get(), right.get()}, 420, 150).figure, 9u);
    EXPECT_EQ(pane_drop_zone({left.get(), right.get()}, 420, 150).zone, DropZone::Left);
    // Outside every pane: none with two panes, the only pane with one (a title bar drop).
    EXPECT_EQ(pane_drop_zone({left.get(), right.get()}, 300, -20).zone, DropZone::None);
    EXPECT_EQ(pane_drop_zone({left.get(), right.get()}, 300, -20).figure, INVALID_FIGURE_ID);
    const PaneDrop above = pane_drop_zone({left.get()}, 200, -20);
    EXPECT_EQ(above.zone, DropZone::Top);
    EXPECT_EQ(above.figure, 3u);
    // A pane with no area takes nothing; neither does a window without panes.
    const auto flat = leaf(4, {0, 0, 400, 0.5f});
    EXPECT_EQ(pane_drop_zone({flat.get()}, 10, 0).zone, DropZone::None);
    EXPECT_EQ(pane_drop_zone({}, 10, 10).zone, DropZone::None);
}

}  // namespace
}  // namespace quorvel
