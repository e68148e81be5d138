// The tab drag state machine with stand-in windows: the home window (id 1) and another
// window (id 2) lying to its right; each test moves the live cursors as a real drag would.
#include "ui/window/tab_drag_controller.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/commands/log_capture.hpp"
#include "ui/window/dock_system.hpp"

namespace quorvel {
namespace {

using Candidate = TabDragWindowQueries::Candidate;
// The figure id that every press in the fixture carries.
constexpr FigureId figure = 7;

class TabDragTest : public ::testing::Test {
protected:
    // Every window query is a lambda that records into the fixture, so tests can read what the
    // controller asked for: tracking counts, hover id, drop-zone windows, preview requests,
    // preview moves and destructions.
    void SetUp() override {
        TabDragWindowQueries q;
        q.candidates = [this] { return windows; };
        q.begin_mouse_release_tracking = [this] { ++tracking_begun; };
        q.end_mouse_release_tracking = [this] { ++tracking_ended; };
        q.set_hover_window = [this](std::uint32_t id) { manager_hover = id; };
        q.compute_cross_window_drop_zone = [this](std::uint32_t id, double, double) {
            zone_windows.push_back(id);
        };
        q.request_preview_window = [this](std::uint32_t w, std::uint32_t h, std::int32_t x,
                                          std::int32_t y, const std::string& title) {
            previews.push_back({w, h, x, y, title});
        };
        q.move_preview_window = [this](std::int32_t, std::int32_t) { ++preview_moves; };
        q.request_destroy_preview = [this] { ++previews_destroyed; };
        drag.set_window_queries(std::move(q));
        drag.set_dock_system(&dock);
        drag.set_home_window_id(1);
        // Each outcome callback appends one string naming the outcome and the figure, so tests can
        // compare a whole sequence of outcomes.
        drag.set_on_drop_inside([this](FigureId id, float, float) { outcomes.push_back("inside " + std::to_string(id)); });
        drag.set_on_drop_outside([this](FigureId id, float, float) { outcomes.push_back("outside " + std::to_string(id)); });
        drag.set_on_drop_on_window([this](FigureId id, std::uint32_t w, float, float) {
            outcomes.push_back("window " + std::to_string(w) + " " + std::to_string(id));
        });
        drag.set_on_cancel([this](FigureId id) { outcomes.push_back("cancel " + std::to_string(id)); });
        // Home: 800 x 600 at screen (0, 0), focused first; other: 400 x 300 at (1000, 0).
        windows = {{1, 0, 0, 800, 600, 1}, {2, 0, 0, 400, 300, 2}};
    }

    // Puts the cursor at screen (sx, sy) in every window's own coordinates.
    void cursor_at(double sx, double sy) {
        // Window 2 lies 1000 px to the right, so its local cursor x is the screen x minus 1000.
        // The y value is shared because both windows sit at screen y 0.
        windows[0].cursor_x = sx;
        windows[0].cursor_y = sy;
        windows[1].cursor_x = sx - 1000.0;
        windows[1].cursor_y = sy;
    }
    // Press on a tab at (100, 20) of the home window.
    void press() {
        cursor_at(100, 20);
        // Window 1 is the home window set in SetUp, and the title set after the press is what the
        // ghost preview shows.
        drag.on_mouse_down(1, figure, 100, 20);
        drag.set_title("Figure 7");
    }
    void move(float x, float y, bool down = true) {
        cursor_at(x, y);
        // The same point is passed for both coordinate pairs of update, after the window cursors
        // have been moved to match it.
        drag.update(down, x, y, x, y);
    }

    struct Preview {
        std::uint32_t w, h;
        std::int32_t x, y;
        std::string title;
    };
    test::LogCapture log;
    DockSystem dock;
    TabDragController drag;
    std::vector<Candidate> windows;
    std::vector<std::string> outcomes;
    std::vector<Preview> previews;
    std::vector<std::uint32_t> zone_windows;
    // Starts at 99 so a test can see a drop reset the manager's hover to 0.
    std::uint32_t manager_hover = 99;
    int tracking_begun = 0, tracking_ended = 0, preview_moves = 0, previews_destroyed = 0;
};

TEST_F(TabDragTest, ClickOrSmallMotionEndsIdleWithoutOutcome) {
    press();
    EXPECT_EQ(drag.state(), TabDragController::State::Pending);
    EXPECT_EQ(tracking_begun, 1);
    move(106, 28);  // exactly 10 px: still a click
    EXPECT_EQ(drag.state(), TabDragController::State::Pending);
    // Releasing without further motion returns to Idle with no outcome, and mouse-release tracking
    // ends once.
    move(106, 28, false);
    EXPECT_EQ(drag.state(), TabDragController::State::Idle);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(tracking_ended, 1);
    EXPECT_EQ(log.count("tab_drag: Drop: return fig=7 to source window"), 0u);

    // A second press while pending is ignored; more than 10 px starts the drag.
    press();
    // A press carrying figure 3 while Pending must not replace figure 7.
    drag.on_mouse_down(1, 3, 0, 0);
    EXPECT_EQ(drag.figure_id(), figure);
    // 11 px sideways is more than the 10 px limit, so the drag begins.
    move(111, 20);
    EXPECT_EQ(drag.state(), TabDragController::State::Dragging);
}

TEST_F(TabDragTest, VerticalThresholdsForGhostAndDockDrag) {
    struct Case {
        float dy;
        bool ghost, dock;
    };
    // After a 200 px sideways drag, offsets below the header row are tested: 25 px shows nothing,
    // 28 px shows the ghost, and 31 px also starts the dock system's drag.
    for (const Case c : {Case{0, false, false}, Case{25, false, false}, Case{28, true, false},
                         Case{31, true, true}}) {
        SCOPED_TRACE(c.dy);
        previews.clear();
        press();
        move(300, 20);  // 200 px along the header row: dragging
        move(300, 20 + c.dy);
        EXPECT_EQ(drag.preview_shown(), c.ghost);
        EXPECT_EQ(drag.dock_drag_active(), c.dock);
        EXPECT_EQ(dock.is_dragging(), c.dock);
        if (c.ghost) {
            ASSERT_EQ(previews.size(), 1u);
            // The ghost preview is requested once, at 280 x 200, with the title from set_title.
            EXPECT_EQ(previews[0].w, 280u);
            EXPECT_EQ(previews[0].h, 200u);
            EXPECT_EQ(previews[0].title, "Figure 7");
        }
        // cancel returns the controller to Idle for the next case.
        drag.cancel();
    }
}

TEST_F(TabDragTest, ReleaseInsideAboveOrFarOutside) {
    struct Case {
        float sx, sy;
        const char* outcome;
    };
    // Home spans x 0..800, y 0..600 with a 50 px band above and 10 px at the sides.
    for (const Case c : {Case{400, 300, "inside 7"}, Case{400, -30, "inside 7"},
                         Case{400, -60, "outside 7"}, Case{900, 300, "outside 7"},
                         Case{1100, 100, "window 2 7"}}) {
        // y -30 lies within the 50 px band above home, so it counts as inside, while -60 does not.
        // x 900 is 100 px past the right edge, beyond the 10 px side margin. (1100, 100) lies
        // inside window 2.
        SCOPED_TRACE(std::to_string(c.sx) + "," + std::to_string(c.sy));
        outcomes.clear();
        press();
        // Every case moves to (300, 300), 280 px below the press, so each drag shows the ghost
        // before release.
        move(300, 300);
        move(c.sx, c.sy);
        move(c.sx, c.sy, false);
        EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
        EXPECT_EQ(drag.state(), TabDragController::State::Idle);
        EXPECT_FALSE(drag.preview_shown());
        EXPECT_EQ(drag.figure_id(), INVALID_FIGURE_ID);
        EXPECT_EQ(manager_hover, 0u);
        EXPECT_FALSE(dock.is_dragging()) << "the dock drag ends with every outcome";
    }
    EXPECT_EQ(previews_destroyed, 5) << "every drag went far enough down to show the ghost";
    // Only the window drop logs a move, and the two far releases each log a detach.
    EXPECT_EQ(log.count("tab_drag: Drop: move fig=7 to window=2"), 1u);
    EXPECT_EQ(log.count("tab_drag: Drop: detach fig=7 outside all windows"), 2u);
}

TEST_F(TabDragTest, HoverAndDropHonourFocusOrder) {
    // Hovering the other window computes its drop zone; back over home the docking drop
    // still happens.
    press();
    // The first far move starts the drag. The second move, at the same spot, reports window 2 as
    // hovered to both the controller and the manager, and computes its drop zone once.
    move(1100, 100);  // becomes a drag
    move(1100, 101);
    EXPECT_EQ(drag.hover_window_id(), 2u);
    EXPECT_EQ(manager_hover, 2u);
    EXPECT_EQ(zone_windows, std::vector<std::uint32_t>{2});
    // Back over home, the hover id returns to 0 and the release docks inside.
    move(400, 300);
    EXPECT_EQ(drag.hover_window_id(), 0u);
    move(400, 300, false);
    EXPECT_EQ(outcomes, std::vector<std::string>{"inside 7"});

    // A window never focused never takes the figure.
    outcomes.clear();
    // A focus order of 0 marks window 2 as never focused, so the release near it still counts as
    // inside home.
    windows[1].focus_order = 0;
    press();
    move(1100, 100);
    move(1100, 101);
    move(1100, 101, false);
    EXPECT_EQ(outcomes, std::vector<std::string>{"inside 7"}) << "near the unfocused window";
}

TEST_F(TabDragTest, CancelRemovesGhostAndDockDrag) {
    press();
    // 180 px below the press is enough for both the ghost and the dock drag.
    move(300, 200);
    move(300, 201);
    ASSERT_TRUE(drag.preview_shown());
    ASSERT_TRUE(dock.is_dragging());
    drag.cancel();
    EXPECT_EQ(previews_destroyed, 1);
    EXPECT_FALSE(dock.is_dragging());
    EXPECT_EQ(outcomes, std::vector<std::string>{"cancel 7"});
    EXPECT_EQ(drag.state(), TabDragController::State::Idle);
    drag.cancel();  // idle: nothing
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST(TabDragWithoutWindows, DropsInsideAndAnswersNothing) {
    TabDragController drag;
    std::vector<std::string> outcomes;
    drag.set_on_drop_outside([&](FigureId, float, float) { outcomes.push_back("outside"); });
    drag.set_on_drop_inside([&](FigureId, float, float) { outcomes.push_back("inside"); });
    // Neither queries nor a dock system are set. The drag still ends as a drop inside, even with
    // the far-off coordinates.
    drag.on_mouse_down(1, 3, 0, 0);
    drag.update(true, 0, 100, -5000, -5000);
    EXPECT_FALSE(drag.preview_shown()) << "no ghost without a window layer";
    drag.update(false, 0, 100, -5000, -5000);
    EXPECT_EQ(outcomes, std::vector<std::string>{"inside"});
    // get_screen_cursor fails and leaves its out-parameters untouched, as x staying 1 shows.
    double x = 1, y = 2;
    EXPECT_FALSE(drag.get_screen_cursor(x, y));
    EXPECT_EQ(x, 1);
    EXPECT_FALSE(drag.check_mouse_held());
    EXPECT_FALSE(drag.is_outside_all_windows(0, 0));
}

}  // namespace
}  // namespace quorvel
