// The drop zone of a figure dropped on another window's panes.
#include "ui/window/pane_drop_zone.hpp"

#include <gtest/gtest.h>

#include <memory>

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
        {110, 60, DropZone::Left, {100, 50, 200, 200}},      // corners belong to the sides
        {490, 240, DropZone::Right, {300, 50, 200, 200}},
        {300, 60, DropZone::Top, {100, 50, 400, 100}},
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
