/*
 * Tests TabBar at two levels. The model tests call the tab-list methods directly: adding,
 * removing, titling, marking modified and activating tabs, with callbacks recording what the bar
 * reports. The widget tests draw the bar frame by frame inside an ImGui harness and feed it mouse
 * and key input in between. Positions for clicks come from compute_tab_layouts, which is read
 * inside a frame. The callbacks only record, so any test that expects a removal or an addition
 * checks that the bar merely asked for it.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "harness/imgui_harness.hpp"
#include "ui/window/tab_bar.hpp"

namespace quorvel {
namespace {

// Builds a bar with exactly count tabs titled "Figure 1" onward. clear_tabs is needed first
// because a new TabBar already holds one tab. The final set_active_tab(0) undoes add_tab's
// activation of each new tab, so every test starts on the first tab.
TabBar bar_with(std::size_t count) {
    TabBar bar;
    bar.clear_tabs();
    for (std::size_t i = 0; i < count; ++i) bar.add_tab("Figure " + std::to_string(i + 1));
    bar.set_active_tab(0);
    return bar;
}

TEST(TabBarModel, NewBarAddAndActivate) {
    TabBar bar;
    ASSERT_EQ(bar.tab_count(), 1u);
    EXPECT_EQ(bar.get_tab_title(0), "Figure 1");
    EXPECT_EQ(bar.active_index(), 0u);
    std::vector<std::size_t> activated;
    // The callback is installed after construction, so only later activations are recorded.
    // add_tab's switch to index 1 is the single entry; re-activating the active tab and an index
    // past the end both fire nothing.
    bar.on_tab_activate = [&](std::size_t i) { activated.push_back(i); };
    EXPECT_EQ(bar.add_tab("Second"), 1u);
    EXPECT_EQ(bar.active_index(), 1u);
    bar.set_active_tab(1);   // already active
    bar.set_active_tab(7);   // past the end
    EXPECT_EQ(activated, (std::vector<std::size_t>{1}));
    // Out-of-range queries answer with defaults rather than failing: an empty title and not
    // modified.
    EXPECT_EQ(bar.get_tab_title(9), "");
    EXPECT_FALSE(bar.is_tab_modified(9));
    bar.set_tab_modified(1, true);
    EXPECT_TRUE(bar.is_tab_modified(1));
    bar.set_tab_title(1, "Renamed");
    EXPECT_EQ(bar.get_tab_title(1), "Renamed");
}

TEST(TabBarModel, RemovalMovesTheActiveIndex) {
    const struct {
        std::size_t count, active, remove, expected_active, expected_count;
    } cases[] = {
        {3, 2, 0, 1, 2},  // removed below the active one
        {3, 2, 2, 1, 2},  // the active last tab: the new last becomes active
        {3, 0, 2, 0, 2},  // above the active one: unchanged
        {1, 0, 0, 0, 0},  // the only tab
        {3, 1, 5, 1, 3},  // out of range: nothing
    };
    // Each case builds a new bar, sets the active tab, removes one index, and checks the new
    // active index and count. The close callback must fire once for an in-range index and never
    // for one past the end.
    for (const auto& c : cases) {
        TabBar bar = bar_with(c.count);
        bar.set_active_tab(c.active);
        std::vector<std::size_t> closing;
        bar.on_tab_close = [&](std::size_t i) { closing.push_back(i); };
        bar.remove_tab(c.remove);
        // The streamed count, active tab and removed index name the failing case.
        EXPECT_EQ(bar.active_index(), c.expected_active) << c.count << " " << c.active << " " << c.remove;
        EXPECT_EQ(bar.tab_count(), c.expected_count);
        EXPECT_EQ(closing.size(), c.remove < c.count ? 1u : 0u);
    }
    // A tab added with false as its second argument is not closable. remove_tab leaves it in
    // place, and request_close does not ask through on_tab_close.
    TabBar bar = bar_with(2);
    bar.clear_tabs();
    bar.add_tab("pinned", false);
    bar.remove_tab(0);
    EXPECT_EQ(bar.tab_count(), 1u);  // not closable
    int asked = 0;
    bar.on_tab_close = [&](std::size_t) { ++asked; };
    bar.request_close(0);
    EXPECT_EQ(asked, 0);
}

// The harness display is 1200 x 400 and the strip is 1000 px wide with its top at y 40 and a
// height of 36. Strip rows therefore run from y 40 to 76, and y 58 is the strip's vertical middle.
class TabBarWidget : public ::testing::Test {
protected:
    static constexpr Rect strip{0, 40, 1000, 36};
    test::ImGuiHarness h{1200, 400};

    void draw_frame(TabBar& bar) {
        h.frame([&] { bar.draw(strip, false); });
    }
    // A click takes three frames, one after each input change, so ImGui sees the hover, then the
    // press, then the release; with fewer frames the hover or the press would be missed.
    void click(TabBar& bar, float x, float y, int button = 0) {
        h.mouse_move(x, y);
        draw_frame(bar);
        h.mouse_down(button);
        draw_frame(bar);
        h.mouse_up(button);
        draw_frame(bar);
    }
    // Centre of tab i by the layout of the last frame's widths.
    ImVec2 tab_centre(TabBar& bar, std::size_t i) {
        ImVec2 c;
        // x + 20 lands inside even an 80 px tab, and y + 18 is half the 36 px strip height.
        h.frame([&] {
            const auto layouts = bar.compute_tab_layouts(strip);
            c = ImVec2(layouts[i].tab_rect.x + 20, layouts[i].tab_rect.y + 18);
        });
        return c;
    }
};

// A 120-character title is capped at 200 px and a one-letter title is raised to 80 px, so tab 1
// starts at x 200.
TEST_F(TabBarWidget, TabWidthsAreBounded) {
    TabBar bar = bar_with(0);
    bar.add_tab(std::string(120, 'W'));
    bar.add_tab("A");
    bar.add_tab("A", false);
    h.frame([&] {
        const auto layouts = bar.compute_tab_layouts(strip);
        EXPECT_FLOAT_EQ(layouts[0].tab_rect.w, 200);
        EXPECT_FLOAT_EQ(layouts[1].tab_rect.w, 80);
        EXPECT_FLOAT_EQ(layouts[1].tab_rect.x, 200);
        // Tab 1 spans x 200 to 280, and its 16 px close box starts 20 px before the right edge, at
        // x 260. The box is centred in the strip: y = 40 + (36 - 16) / 2 = 50. A tab that is not
        // closable gets an empty close rect.
        EXPECT_EQ(layouts[1].close_rect, (Rect{260, 50, 16, 16}));
        EXPECT_EQ(layouts[2].close_rect, (Rect{}));
        EXPECT_TRUE(layouts[2].visible);
        EXPECT_FALSE(layouts[2].clipped);
    });
}

// A press and release without motion must activate tab 2 and call none of the drag, reorder or
// drag-out callbacks.
TEST_F(TabBarWidget, ClickActivatesWithoutDragCallbacks) {
    TabBar bar = bar_with(3);
    int drag_calls = 0;
    bar.on_tab_drag_out = [&](std::size_t, float, float) { ++drag_calls; };
    bar.on_tab_drag_end = [&](std::size_t, float, float) { ++drag_calls; };
    bar.on_tab_reorder = [&](std::size_t, std::size_t) { ++drag_calls; };
    const ImVec2 c = tab_centre(bar, 2);
    click(bar, c.x, c.y);
    EXPECT_EQ(bar.active_index(), 2u);
    EXPECT_FALSE(bar.is_dragging());
    EXPECT_EQ(drag_calls, 0);
}

TEST_F(TabBarWidget, CloseButtonOnlyAsks) {
    TabBar bar = bar_with(3);
    std::vector<std::size_t> asked;
    bar.on_tab_close = [&](std::size_t i) { asked.push_back(i); };
    h.frame([&] {});
    const auto layouts = [&] {
        std::vector<TabBar::TabLayout> l;
        h.frame([&] { l = bar.compute_tab_layouts(strip); });
        return l;
    }();
    const Rect& close = layouts[1].close_rect;
    // The click lands at the centre of tab 1's 16 px close box.
    click(bar, close.x + 8, close.y + 8);
    EXPECT_EQ(asked, (std::vector<std::size_t>{1}));
    EXPECT_EQ(bar.tab_count(), 3u);  // the owner removes it through its queued close
    // Pressing the close box does not activate tab 1, so tab 0 stays active.
    EXPECT_EQ(bar.active_index(), 0u);
}

TEST_F(TabBarWidget, DragReordersOrDragsOut) {
    {
        TabBar bar = bar_with(3);
        std::vector<std::pair<std::size_t, std::size_t>> moves;
        bar.on_tab_reorder = [&](std::size_t a, std::size_t b) { moves.emplace_back(a, b); };
        // Reordering needs more than 30 px of horizontal travel: 20 px reports nothing, while 31
        // px swaps tab 0 with tab 1 and reports (0, 1).
        const ImVec2 c = tab_centre(bar, 0);
        h.mouse_move(c.x, c.y);
        draw_frame(bar);
        h.mouse_down();
        draw_frame(bar);
        h.mouse_move(c.x + 20, c.y);  // under 30 px: nothing
        draw_frame(bar);
        EXPECT_TRUE(moves.empty());
        h.mouse_move(c.x + 31, c.y);
        draw_frame(bar);
        EXPECT_EQ(moves, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}}));
        EXPECT_EQ(bar.get_tab_title(1), "Figure 1");
        EXPECT_EQ(bar.active_index(), 1u);  // the active tab moved with the drag
        h.mouse_move(c.x - 1, c.y);  // 32 px back to the left
        draw_frame(bar);
        // Moving back left by 32 px crosses the threshold the other way, so the dragged tab, now
        // at index 1, returns to 0.
        EXPECT_EQ(moves.back(), (std::pair<std::size_t, std::size_t>{1, 0}));
        h.mouse_up();
        draw_frame(bar);
        EXPECT_FALSE(bar.is_dragging());
    }
    {
        TabBar bar = bar_with(3);
        std::vector<std::size_t> out;
        bar.on_tab_drag_out = [&](std::size_t i, float, float) { out.push_back(i); };
        const ImVec2 c = tab_centre(bar, 1);
        h.mouse_move(c.x, c.y);
        draw_frame(bar);
        h.mouse_down();
        draw_frame(bar);
        // Moving 31 px straight down drags tab 1 out: on_tab_drag_out fires once with its index,
        // and is_dragged_out turns true.
        h.mouse_move(c.x, c.y + 31);
        draw_frame(bar);
        EXPECT_EQ(out, (std::vector<std::size_t>{1}));
        EXPECT_TRUE(bar.is_dragged_out());
        h.mouse_up();
        draw_frame(bar);
    }
}

// A tab dragged out and released outside the window detaches with two or more tabs; a lone
// tab ends its drag instead.
TEST_F(TabBarWidget, ReleaseOutsideTheWindow) {
    // The same drag runs once with two tabs and once with one, each time on a new bar.
    for (const std::size_t count : {2u, 1u}) {
        TabBar bar = bar_with(count);
        int detached = 0;
        int ended = 0;
        bar.on_tab_detach = [&](std::size_t, float, float) { ++detached; };
        bar.on_tab_drag_end = [&](std::size_t, float, float) { ++ended; };
        const ImVec2 c = tab_centre(bar, 0);
        h.mouse_move(c.x, c.y);
        draw_frame(bar);
        h.mouse_down();
        draw_frame(bar);
        // The first 100 px move down drags the tab out, and the second takes the cursor past the
        // display's bottom edge before the release.
        h.mouse_move(c.x, c.y + 100);
        draw_frame(bar);
        h.mouse_move(c.x, 500);  // below the 400 px display
        draw_frame(bar);
        h.mouse_up();
        draw_frame(bar);
        EXPECT_EQ(detached, count >= 2 ? 1 : 0) << count;
        EXPECT_EQ(ended, count >= 2 ? 0 : 1) << count;
        EXPECT_FALSE(bar.is_dragging());
        // Parking the cursor at (5, 5) and drawing a frame clears the hover before the next pass.
        h.mouse_move(5, 5);
        draw_frame(bar);
    }
}

// Both ways of detaching a tab name the point on the screen, not in the window: the new
// window opens under the cursor wherever the window lies.
TEST_F(TabBarWidget, DetachGivesTheCursorsScreenPosition) {
    // Every reported point must include this screen origin; with a zero origin, window and screen
    // coordinates could not be told apart.
    const float ox = 300.0f, oy = 200.0f;
    struct Detach {
        std::size_t tab;
        float x, y;
    };
    // Returns a frame body that draws the given bar, for the harness popup helpers that run their
    // own frames.
    auto body_of = [](TabBar& bar) { return [&bar] { bar.draw(strip, false); }; };

    TabBar menu_bar = bar_with(3);
    menu_bar.set_screen_origin(ox, oy);
    std::vector<Detach> detached;
    menu_bar.on_tab_detach = [&](std::size_t i, float x, float y) { detached.push_back({i, x, y}); };
    const ImVec2 at = tab_centre(menu_bar, 1);
    // The right button (1) on tab 1 opens its context menu.
    click(menu_bar, at.x, at.y, 1);
    ImVec2 item;
    // hover_popup_item puts the cursor on the item and returns its position in item, which the
    // reported detach point is compared with.
    ASSERT_TRUE(h.hover_popup_item("Detach to Window", body_of(menu_bar), &item));
    h.mouse_down();
    h.frame(body_of(menu_bar));
    h.mouse_up();
    h.frame(body_of(menu_bar));
    ASSERT_EQ(detached.size(), 1u) << "menu";
    EXPECT_EQ(detached[0].tab, 1u);
    // ImGui reads the pointer at whole pixels.
    EXPECT_FLOAT_EQ(detached[0].x, std::floor(item.x) + ox);
    EXPECT_FLOAT_EQ(detached[0].y, std::floor(item.y) + oy);

    h.mouse_move(5, 5);
    draw_frame(menu_bar);
    TabBar drag_bar = bar_with(2);
    drag_bar.set_screen_origin(ox, oy);
    detached.clear();
    drag_bar.on_tab_detach = [&](std::size_t i, float x, float y) { detached.push_back({i, x, y}); };
    const ImVec2 c = tab_centre(drag_bar, 0);
    h.mouse_move(c.x, c.y);
    draw_frame(drag_bar);
    h.mouse_down();
    draw_frame(drag_bar);
    h.mouse_move(c.x, c.y + 100);
    draw_frame(drag_bar);
    h.mouse_move(c.x, 500);  // below the 400 px display
    draw_frame(drag_bar);
    h.mouse_up();
    draw_frame(drag_bar);
    ASSERT_EQ(detached.size(), 1u) << "drag";
    EXPECT_EQ(detached[0].tab, 0u);
    // The drag detach reports the release point: the tab centre x and y 500, both shifted by the
    // origin.
    EXPECT_FLOAT_EQ(detached[0].x, c.x + ox);
    EXPECT_FLOAT_EQ(detached[0].y, 500 + oy);
}

TEST_F(TabBarWidget, AddButtonFollowsTheLastTabWhileTheTabsFit) {
    // Around twenty tabs in a 2000 px strip, the add button must still sit right after the last
    // tab.
    for (const std::size_t count : {19u, 20u, 21u}) {
        TabBar bar = bar_with(count);
        // One-letter titles make every tab the 80 px minimum, so all positions follow from the
        // count alone.
        for (std::size_t i = 0; i < count; ++i) bar.set_tab_title(i, "T");
        int added = 0;
        bar.on_tab_add = [&] { ++added; };
        // 80 px tabs; the add button sits 4 px after the last one.
        const float x = 80.0f * count + 4 + 12;
        const Rect wide{0, 40, 2000, 36};
        // The display is widened to 2100 px so the wide strip fits, and it is restored at the end
        // of each pass.
        h.io().DisplaySize = ImVec2(2100, 400);
        auto frame = [&] { h.frame([&] { bar.draw(wide, false); }); };
        h.mouse_move(x, 58);
        frame();
        h.mouse_down();
        frame();
        h.mouse_up();
        frame();
        EXPECT_EQ(added, 1) << count;
        h.io().DisplaySize = ImVec2(1200, 400);
    }
}

// Twenty-one tabs (Ctrl+T twenty times) in a 1000 px strip: whatever makes a tab active
// brings it wholly into view, the add button stays at the right end, the wheel and the scroll
// buttons move the tabs no further than their ends, and a tab is pressed only where it shows.
TEST_F(TabBarWidget, AFullStripScrollsAndKeepsTheActiveTabAndTheAddButtonInView) {
    TabBar bar = bar_with(21);
    int added = 0;
    bar.on_tab_add = [&] { ++added; };
    // Clear of the scroll buttons (20 px) and of the add button (24 px, 4 px either side).
    const float view_left = strip.x + 20, view_right = strip.x + strip.w - 20 - 4 - 24 - 4;
    // With the 1000 px strip, view_left is 20 and view_right is 1000 - 52 = 948.
    const auto shown = [&](std::size_t i) {
        Rect tab{};
        h.frame([&] { tab = bar.compute_tab_layouts(strip)[i].tab_rect; });
        return tab.x >= view_left && tab.x + tab.w <= view_right;
    };
    // The cursor starts below the strip, at y 300, so no hover affects the first frames.
    h.mouse_move(500, 300);
    draw_frame(bar);
    ASSERT_TRUE(bar.needs_scroll_buttons(strip));
    // Activating the last, first, middle and second-to-last tabs in turn must each scroll the
    // strip within one frame, so that the tab lies wholly between view_left and view_right.
    for (const std::size_t i : {20u, 0u, 10u, 19u}) {
        bar.set_active_tab(i);
        draw_frame(bar);
        EXPECT_TRUE(shown(i)) << i;
    }
    // The newly added tab becomes active and is also scrolled into view.
    bar.add_tab("Figure 22");
    draw_frame(bar);
    EXPECT_TRUE(shown(21));

    // The add button, left of the right scroll button, in front of the tabs.
    const float add_x = strip.x + strip.w - 20 - 4 - 12;
    // add_x is 964, left of the right scroll button at x 980 to 1000. The add callback only
    // counts, so no tab is added and tab 21 stays active.
    click(bar, add_x, 58);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(bar.active_index(), 21u);

    h.mouse_move(400, 58);
    h.wheel(40.0f);  // up: towards the first tab, and no further
    draw_frame(bar);
    EXPECT_FLOAT_EQ(bar.scroll_offset(), 0.0f);
    EXPECT_FALSE(shown(21));
    // A second frame confirms that the active tab 21 does not scroll the strip back after the
    // wheel moved it.
    draw_frame(bar);
    EXPECT_FALSE(shown(21)) << "the active tab pulled the strip back";
    const float start = tab_centre(bar, 0).x;
    EXPECT_GE(start, view_left);
    // The first tab is clicked at a point already checked to lie right of the left scroll button.
    click(bar, start, 58);
    EXPECT_EQ(bar.active_index(), 0u);

    // Forty presses on the right scroll button at x 990 are more than enough to reach the end. The
    // offset must stop there, and no press may fall through to a tab lying under the button.
    for (int i = 0; i < 40; ++i) click(bar, strip.x + strip.w - 10, 58);  // right button
    EXPECT_TRUE(shown(21));
    EXPECT_EQ(bar.active_index(), 0u) << "a tab under the scroll button was pressed";
    h.frame([&] {
        const auto last = bar.compute_tab_layouts(strip).back().tab_rect;
        // At the end, the last tab's right edge lines up exactly with view_right.
        EXPECT_FLOAT_EQ(last.x + last.w, view_right);
    });
}

TEST_F(TabBarWidget, ScrollButtons) {
    // Twenty long titles make the tabs wider than the strip, so the scroll buttons are needed.
    TabBar bar = bar_with(20);
    for (std::size_t i = 0; i < 20; ++i) bar.set_tab_title(i, "Figure with a long title " + std::to_string(i));
    h.frame([&] { EXPECT_TRUE(bar.needs_scroll_buttons(strip)); });
    const float right = strip.x + strip.w - 10;
    // Each press on the right button moves the offset by 100 px, so two presses give -200. Three
    // presses on the left button at x 10 would overshoot and are clamped at 0.
    click(bar, right, 58);
    click(bar, right, 58);
    EXPECT_FLOAT_EQ(bar.scroll_offset(), -200);
    for (int i = 0; i < 3; ++i) click(bar, strip.x + 10, 58);
    EXPECT_FLOAT_EQ(bar.scroll_offset(), 0);
    h.frame([&] {
        // scroll_to_tab(3) is expected to set the offset to minus the summed widths of tabs 0 to
        // 2, plus 50, with those widths measured in the same frame. scroll_to_tab(0) goes back to
        // 0.
        bar.scroll_to_tab(3);
        const float three = bar.tab_width(0) + bar.tab_width(1) + bar.tab_width(2);
        EXPECT_FLOAT_EQ(bar.scroll_offset(), -(three - 50));
        bar.scroll_to_tab(0);
        EXPECT_FLOAT_EQ(bar.scroll_offset(), 0);
    });
}

TEST_F(TabBarWidget, ContextMenuEntriesFollowTheTabs) {
    // Each case gives the tab count, the tab that is right-clicked, whether the tabs are closable,
    // and which of the conditional entries must appear.
    struct Case {
        std::size_t count, tab;
        bool closable;
        bool close, detach, close_others, close_right;
    };
    // With one tab, only Close shows. On the last of three tabs, Close to the Right is absent. On
    // the first of three tabs that cannot be closed, Close is absent but the other entries remain.
    const Case cases[] = {
        {1, 0, true, true, false, false, false},
        {3, 2, true, true, true, true, false},
        {3, 0, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        TabBar bar = bar_with(0);
        for (std::size_t i = 0; i < c.count; ++i) bar.add_tab("Tab " + std::to_string(i), c.closable);
        const ImVec2 at = tab_centre(bar, c.tab);
        click(bar, at.x, at.y, 1);
        ASSERT_TRUE(h.popup_open());
        EXPECT_EQ(bar.context_tab(), c.tab);
        auto has = [&](const char* label) {
            const bool found = h.hover_popup_item(label, [&] { bar.draw(strip, false); });
            return found;
        };
        // The trace value encodes count and tab, for example 32 for tab 2 of three.
        SCOPED_TRACE(c.count * 10 + c.tab);
        EXPECT_TRUE(has("Rename..."));
        EXPECT_TRUE(has("Split Down"));
        EXPECT_EQ(has("Close"), c.close);
        EXPECT_EQ(has("Detach to Window"), c.detach);
        EXPECT_EQ(has("Close Others"), c.close_others);
        EXPECT_EQ(has("Close to the Right"), c.close_right);
        // Far from the menu it closes itself.
        h.mouse_move(1150, 380);
        draw_frame(bar);
        draw_frame(bar);
        EXPECT_FALSE(h.popup_open());
        EXPECT_FALSE(bar.is_context_menu_open());
    }
}

TEST_F(TabBarWidget, ContextMenuCloseAsksThroughTheCallback) {
    TabBar bar = bar_with(3);
    std::vector<std::size_t> asked;
    std::vector<std::size_t> duplicated;
    bar.on_tab_close = [&](std::size_t i) { asked.push_back(i); };
    bar.on_tab_duplicate = [&](std::size_t i) { duplicated.push_back(i); };
    auto body = [&] { bar.draw(strip, false); };
    // The same right-click and item press run for each item. Close only asks through on_tab_close
    // and Duplicate only through on_tab_duplicate, so the tab count stays 3.
    for (const char* item : {"Close", "Duplicate"}) {
        const ImVec2 at = tab_centre(bar, 1);
        click(bar, at.x, at.y, 1);
        ImVec2 p;
        ASSERT_TRUE(h.hover_popup_item(item, body, &p));
        // The press and the release each get a frame, so the menu item registers the click.
        h.mouse_down();
        h.frame(body);
        h.mouse_up();
        h.frame(body);
    }
    EXPECT_EQ(asked, (std::vector<std::size_t>{1}));
    EXPECT_EQ(duplicated, (std::vector<std::size_t>{1}));
    EXPECT_EQ(bar.tab_count(), 3u);
}

TEST_F(TabBarWidget, RenameThroughThePopup) {
    TabBar bar = bar_with(2);
    std::vector<std::pair<std::size_t, std::string>> renamed;
    bar.on_tab_rename = [&](std::size_t i, const std::string& t) { renamed.emplace_back(i, t); };
    auto body = [&] { bar.draw(strip, false); };
    // Opens the rename popup for tab 1 through its context menu. After the third frame the popup
    // has focus, and rename_tab names tab 1.
    auto open_rename = [&] {
        const ImVec2 at = tab_centre(bar, 1);
        click(bar, at.x, at.y, 1);
        ASSERT_TRUE(h.hover_popup_item("Rename...", body));
        h.mouse_down();
        h.frame(body);
        h.mouse_up();
        h.frame(body);
        h.frame(body);  // the rename popup opens and takes keyboard focus
        EXPECT_EQ(bar.rename_tab(), 1u);
    };
    auto press_enter = [&] {
        h.key_down(ImGuiKey_Enter);
        h.frame(body);
        h.key_up(ImGuiKey_Enter);
        h.frame(body);
    };
    // Ctrl+A selects the whole field and Backspace clears it, with each key given its own frame.
    auto select_all_and_delete = [&] {
        h.set_ctrl(true);
        h.key_down(ImGuiKey_A);
        h.frame(body);
        h.key_up(ImGuiKey_A);
        h.set_ctrl(false);
        h.key_down(ImGuiKey_Backspace);
        h.frame(body);
        h.key_up(ImGuiKey_Backspace);
        h.frame(body);
    };

    open_rename();
    select_all_and_delete();
    // A frame follows the typed text so the field takes it before Enter.
    h.type_text("Attitude \xE2\x80\x94 roll");
    h.frame(body);
    // Enter commits the edit: the title changes, on_tab_rename fires once for index 1, and
    // rename_tab returns to TabBar::none.
    press_enter();
    EXPECT_EQ(bar.get_tab_title(1), "Attitude \xE2\x80\x94 roll");
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].first, 1u);
    EXPECT_EQ(bar.rename_tab(), TabBar::none);

    // An empty title changes nothing and calls nothing.
    open_rename();
    select_all_and_delete();
    press_enter();
    EXPECT_EQ(bar.get_tab_title(1), "Attitude \xE2\x80\x94 roll");
    EXPECT_EQ(renamed.size(), 1u);

    // A title longer than the 255-byte buffer is cut there, on a character boundary.
    bar.set_tab_title(1, std::string(254, 'x') + "\xE2\x80\x94");
    open_rename();
    // Enter without any edit still reports a rename, carrying the shortened text.
    press_enter();
    ASSERT_EQ(renamed.size(), 2u);
    EXPECT_EQ(renamed[1].second, std::string(254, 'x'));
}

}  // namespace
}  // namespace quorvel
