/*
 * Checks how LayoutManager splits a window into zones. The command bar is 48 high across the top,
 * the status bar 28 high across the bottom, the nav rail 72 wide on the left, an optional
 * inspector on the right and an optional 36-high tab strip above the canvas. The canvas takes what
 * is left. Zone sizes are read after update(width, height, dt), which moves the shown inspector
 * and rail widths toward their targets through smooth_toward. Rects are compared whole with == or
 * field by field with expect_rect.
 */
#include <gtest/gtest.h>

#include "ui/imgui/layout_manager.hpp"

namespace quorvel {
namespace {

void expect_rect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.w, w);
    EXPECT_FLOAT_EQ(r.h, h);
}

// Before any update the manager already has 1280 x 720 zones. The inspector is width 0 at the
// right edge, the tab strip is empty, and the canvas is 1280 − 72 = 1208 by 720 − 48 − 28 = 644.
TEST(LayoutManager, NewManagerHasTheZonesOf1280x720) {
    const LayoutManager lm;
    expect_rect(lm.command_bar_rect(), 0, 0, 1280, 48);
    expect_rect(lm.nav_rail_rect(), 0, 48, 72, 644);
    expect_rect(lm.inspector_rect(), 1280, 48, 0, 0);
    expect_rect(lm.status_bar_rect(), 0, 692, 1280, 28);
    expect_rect(lm.tab_bar_rect(), 0, 0, 0, 0);
    expect_rect(lm.canvas_rect(), 72, 48, 1208, 644);
}

// Zones for a table of window sizes and settings, all with dt 0 (widths jump to targets).
TEST(LayoutManager, ZoneTable) {
    // bottom is the bottom panel height. The four rects are the expected rail, inspector, tab
    // strip and canvas.
    struct Case {
        const char* name;
        float w, h;
        bool inspector, tab_bar;
        float bottom;
        Rect rail, inspector_zone, tab_zone, canvas;
    };
    // For example, "inspector shown" at 1000 x 600 gives a middle height of 600 − 48 − 28 = 524,
    // the inspector at x 1000 − 320 = 680, and a canvas 680 − 72 = 608 wide. The tab strip starts
    // at x 172 and pushes the canvas down 36 to y 84. Heights and widths that would go negative
    // clamp to 0, as with 60 − 76 in the short case. The inspector's x is not clamped and reaches
    // −20.
    const Case cases[] = {
        {"inspector shown", 1000, 600, true, false, 0, {0, 48, 72, 524}, {680, 48, 320, 524}, {}, {72, 48, 608, 524}},
        {"tab strip", 1280, 720, false, true, 0, {0, 48, 72, 644}, {1280, 48, 0, 0}, {172, 48, 1108, 36}, {72, 84, 1208, 608}},
        {"strip and inspector", 1280, 720, true, true, 0, {0, 48, 72, 644}, {960, 48, 320, 644}, {172, 48, 788, 36}, {72, 84, 888, 608}},
        {"bottom panel", 1280, 720, false, false, 200, {0, 48, 72, 644}, {1280, 48, 0, 0}, {}, {72, 48, 1208, 444}},
        {"bottom panel taller than the middle", 1280, 720, false, true, 700, {0, 48, 72, 644}, {1280, 48, 0, 0}, {172, 48, 1108, 36}, {72, 84, 1208, 0}},
        {"shorter than the bars", 300, 60, true, false, 0, {0, 48, 72, 0}, {-20, 48, 320, 0}, {}, {72, 48, 0, 0}},
        {"narrower than rail and inspector", 350, 400, true, false, 0, {0, 48, 72, 324}, {30, 48, 320, 324}, {}, {72, 48, 0, 324}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutManager lm;
        lm.set_inspector_visible(c.inspector);
        lm.set_tab_bar_visible(c.tab_bar);
        lm.set_bottom_panel_height(c.bottom);
        lm.update(c.w, c.h, 0.0f);
        EXPECT_EQ(lm.nav_rail_rect(), c.rail);
        EXPECT_EQ(lm.inspector_rect(), c.inspector_zone);
        EXPECT_EQ(lm.tab_bar_rect(), c.tab_zone);
        EXPECT_EQ(lm.canvas_rect(), c.canvas);
        expect_rect(lm.status_bar_rect(), 0, c.h - 28, c.w, 28);
        expect_rect(lm.command_bar_rect(), 0, 0, c.w, 48);
    }
}

// With rate 12 at 60 fps each step covers 12/60 = 0.2 of the gap, so the first step shows 0.2 ×
// 320 = 64 px. The canvas is then 1280 − 72 − 64 = 1144.
TEST(LayoutManager, InspectorOpensExponentiallyAndSnaps) {
    LayoutManager lm;
    lm.set_inspector_visible(true);
    lm.update(1280, 720, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(lm.inspector_animated_width(), 64.0f);  // 20 % of 320
    EXPECT_TRUE(lm.is_animating());
    // The canvas shrinks with the shown width, not the target.
    EXPECT_FLOAT_EQ(lm.canvas_rect().w, 1280 - 72 - 64);
    int frames = 1;
    // The 100-frame cap stops the loop if the width never settles. The gap shrinks by 0.8 each
    // frame, so 320 × 0.8ⁿ drops below 0.5 after about 29 frames.
    while (lm.is_animating() && frames < 100) {
        lm.update(1280, 720, 1.0f / 60.0f);
        ++frames;
    }
    EXPECT_LE(frames, 32);  // about half a second at 60 fps
    // Within half a pixel it no longer counts as animating, and the next step snaps.
    EXPECT_NEAR(lm.inspector_animated_width(), 320.0f, 0.5f);
    lm.update(1280, 720, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(lm.inspector_animated_width(), 320.0f);
    // Closing animates back to zero; under one pixel the inspector counts as absent.
    lm.set_inspector_visible(false);
    for (int i = 0; i < 40; ++i) lm.update(1280, 720, 1.0f / 60.0f);
    EXPECT_EQ(lm.inspector_rect(), (Rect{1280, 48, 0, 0}));
    EXPECT_FALSE(lm.is_animating());
}

TEST(LayoutManager, SmoothTowardRules) {
    // A dt of zero or below returns the target at once. A value within half a pixel of the target
    // (319.6 against 320) also snaps to it.
    EXPECT_FLOAT_EQ(LayoutManager::smooth_toward(0, 320, 12, 0), 320);
    EXPECT_FLOAT_EQ(LayoutManager::smooth_toward(0, 320, 12, -1), 320);
    EXPECT_FLOAT_EQ(LayoutManager::smooth_toward(319.6f, 320, 12, 0.001f), 320);
    EXPECT_FLOAT_EQ(LayoutManager::smooth_toward(0, 320, 12, 1.0f / 60), 64);
    // 12 × 1 s would be a step of 12 times the gap; it is capped at 1, so the target is reached
    // exactly.
    EXPECT_FLOAT_EQ(LayoutManager::smooth_toward(0, 320, 12, 1.0f), 320);  // step capped at 1
}

// The wanted width is clamped to 240–480 and resets to 320. While a resize drag is on, a new width
// also becomes the shown width at once, putting the inspector at x 1280 − 300 = 980.
TEST(LayoutManager, InspectorWidthIsClampedAndFollowsAResizeDrag) {
    LayoutManager lm;
    lm.set_inspector_width(100);
    EXPECT_FLOAT_EQ(lm.inspector_width(), 240);
    lm.set_inspector_width(900);
    EXPECT_FLOAT_EQ(lm.inspector_width(), 480);
    // Not resizing: only the wanted width changes.
    EXPECT_FLOAT_EQ(lm.inspector_animated_width(), 0);
    lm.set_inspector_visible(true);
    lm.update(1280, 720, 0);
    lm.set_inspector_resizing(true);
    lm.set_inspector_width(300);
    EXPECT_FLOAT_EQ(lm.inspector_animated_width(), 300);
    EXPECT_EQ(lm.inspector_rect(), (Rect{980, 48, 300, 644}));
    lm.reset_inspector_width();
    EXPECT_FLOAT_EQ(lm.inspector_width(), 320);
    EXPECT_FLOAT_EQ(lm.inspector_animated_width(), 300);  // nothing recomputed until update
}

TEST(LayoutManager, ExpandingTheRailAnimatesItButNeverMovesTheCanvas) {
    LayoutManager lm;
    lm.set_nav_rail_expanded(true);
    EXPECT_FLOAT_EQ(lm.nav_rail_width(), 200);
    lm.update(1280, 720, 1.0f / 60.0f);
    // The first step moves 0.2 of the way from 72 to the expanded 200, giving 72 + 25.6 = 97.6.
    EXPECT_FLOAT_EQ(lm.nav_rail_animated_width(), 72 + 128 * 0.2f);
    for (int i = 0; i < 60; ++i) {
        lm.update(1280, 720, 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(lm.canvas_rect().x, 72);
        EXPECT_FLOAT_EQ(lm.canvas_rect().w, 1208);
    }
    EXPECT_FLOAT_EQ(lm.nav_rail_rect().w, 200);
    // The expanded width cannot go below the collapsed 72.
    lm.set_nav_rail_width(10);
    EXPECT_FLOAT_EQ(lm.nav_rail_expanded_width(), 72);
}

}  // namespace
}  // namespace quorvel
