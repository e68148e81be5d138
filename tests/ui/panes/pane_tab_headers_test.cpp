// Pane tab headers and splitters driven through the CPU ImGui harness: layout by clicks,
// the drag state machine with and without the tab drag controller, the context menu and
// rename popup, splitter drags and the dock drop preview.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/series_clipboard.hpp"
#include "harness/imgui_harness.hpp"
#include "harness/redraw_requests.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/tab_drag_controller.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

constexpr float cx0 = 100.0f;  // canvas origin
constexpr float cy0 = 80.0f;

struct PaneHeaders : ::testing::Test {
    PaneHeaders() {
        ui::ThemeManager::instance().set_theme("dark");
        ui::ThemeManager::instance().apply_to_imgui();
        ui.set_dock_system(&dock);
        ui.set_tab_title_callback([this](std::uint64_t id) {
            const auto it = titles.find(id);
            return it != titles.end() ? it->second : "Figure " + std::to_string(id);
        });
        ui.set_tab_close_callback([this](std::uint64_t id) { closed.push_back(id); });
        ui.set_tab_detach_callback([this](std::uint64_t id, float x, float y) {
            detached.push_back({id, x, y});
        });
    }

    // One pane listing `figures`, the first shown, in a 1200 x 800 canvas.
    void show(std::vector<FigureId> figures, float width = 1200.0f) {
        SplitPane* root = dock.split_view.root();
        root->figure_ids = figures;
        root->set_active_local_index(0);
        dock.update_layout({cx0, cy0, width, 800});
    }
    SplitPane& root() { return *dock.split_view.root(); }
    // Splits figure 1's pane: `figure` gets the right half (the pane returned, null when
    // refused) of the 1200 x 800 canvas.
    SplitPane* split_right(FigureId figure) {
        SplitPane* right = dock.split_view.split_pane(1, SplitDirection::Horizontal, figure, 0.5f);
        dock.update_layout({cx0, cy0, 1200, 800});
        return right;
    }

    void frame() {
        h.bare_frame([this] {
            ui.draw_pane_tab_headers();
            ui.draw_split_view_splitters();
            if (extra) extra();
        });
    }
    void at(float x, float y, int frames = 2) {
        h.mouse_move(x, y);
        for (int i = 0; i < frames; ++i) frame();
    }
    void press(float x, float y) {
        at(x, y);
        h.mouse_down();
        frame();
    }
    void release() {
        h.mouse_up();
        frame();
    }
    void click(float x, float y, int button = 0) {
        at(x, y);
        h.mouse_down(button);
        frame();
        h.mouse_up(button);
        frame();
    }
    float text_width(const char* text) {
        float w = 0;
        h.bare_frame([&] { w = ImGui::CalcTextSize(text).x; });
        return w;
    }

    struct Detach {
        std::uint64_t id;
        float x, y;
    };
    test::ImGuiHarness h{1600, 1000};
    ImGuiIntegration ui;
    DockSystem dock;
    std::map<std::uint64_t, std::string> titles;
    std::vector<std::uint64_t> closed;
    std::vector<Detach> detached;
    std::function<void()> extra;
};

TEST(PaneTabTitle, FallbackNamesTheFigureByItsId) {
    ImGuiIntegration ui;
    EXPECT_EQ(ui.pane_tab_title(1), "Figure 1");
    EXPECT_EQ(ui.pane_tab_title(12), "Figure 12");
    ui.set_tab_title_callback([](std::uint64_t) { return std::string("Attitude"); });
    EXPECT_EQ(ui.pane_tab_title(1), "Attitude");
}

TEST_F(PaneHeaders, NothingWithoutADockSystem) {
    ImGuiIntegration bare;
    h.mouse_move(cx0 + 10, cy0 + 10);
    h.bare_frame([&] {
        bare.draw_pane_tab_headers();
        bare.draw_split_view_splitters();
    });
    EXPECT_EQ(h.vertex_count(), 0u);
}

// Tab widths: title + 28 clamped to 60..150; tabs start at x + 2 and are 1 px apart; the "+"
// follows 4 px after the last tab. Each click lands 3 px inside the expected rectangle, so a
// wrong width or gap activates the wrong tab.
TEST_F(PaneHeaders, LayoutPlacesTabsAndPlusWhereClicksFindThem) {
    titles = {{1, "A"}, {2, "An exceedingly long figure title that is clipped"}, {3, "Battery state"}};
    CommandRegistry registry;
    int created = 0;
    registry.register_command("figure.new", "New Figure", [&] { ++created; }, "", "Figure", 0);
    ui.set_command_registry(&registry);
    show({1, 2, 3});
    at(0, 0);

    const float w3 = std::clamp(text_width("Battery state") + 28.0f, 60.0f, 150.0f);
    const float x1 = cx0 + 2, x2 = x1 + 60 + 1, x3 = x2 + 150 + 1, plus = x3 + w3 + 1 + 4;
    struct Case { float x; FigureId active; };
    for (const Case c : {Case{x2 + 3, 2}, Case{x2 + 150 - 20, 2}, Case{x3 + 3, 3},
                         Case{x1 + 3, 1}, Case{x1 + 57, 1}}) {
        click(c.x, cy0 + 13);
        EXPECT_EQ(root().active_figure, c.active) << c.x;
        EXPECT_TRUE(ui.pane_tab_interacted);
    }
    click(plus + 11, cy0 + 13);
    EXPECT_EQ(created, 1);
    click(plus + 30, cy0 + 13);  // past the button: nothing
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(ui.pane_tab_interacted);
}

TEST_F(PaneHeaders, PlusSitsAtTheStartOfAnEmptyPaneAndAtTheEndOfAFullStrip) {
    show({});
    at(cx0 + 4 + 11, cy0 + 13);
    EXPECT_TRUE(ui.pane_tab_interacted);
    at(cx0 + 40, cy0 + 13);
    EXPECT_FALSE(ui.pane_tab_interacted);

    // Two 60 px tabs end at x + 124; a "+" after them at x + 128 would end at x + 150: in a
    // strip 153 px wide it goes to the strip's end (4 px short of it) instead, over the tabs.
    titles = {{1, "A"}, {2, "B"}};
    show({1, 2}, 150.0f + 3.0f);
    at(cx0 + 153 - 4 - 22 + 2, cy0 + 13);
    EXPECT_TRUE(ui.pane_tab_interacted);
    at(cx0 + 153 - 4 - 22 - 2, cy0 + 13);  // between the cut tabs and the "+"
    EXPECT_FALSE(ui.pane_tab_interacted);
    show({1, 2}, 150.0f + 4.0f);
    at(cx0 + 128 + 11, cy0 + 13);
    EXPECT_TRUE(ui.pane_tab_interacted);
}

// Twenty-one figures (Ctrl+T twenty times) are more than a 1200 px strip shows.
struct FullStrip : PaneHeaders {
    FullStrip() {
        registry.register_command("figure.new", "New Figure", [this] { ++created; }, "", "Figure", 0);
        ui.set_command_registry(&registry);
        std::vector<FigureId> ids;
        for (FigureId id = 1; id <= 21; ++id) ids.push_back(id);
        show(ids);
    }
    float width_of(FigureId id) {
        const std::string title = "Figure " + std::to_string(id);
        return std::clamp(text_width(title.c_str()) + 28.0f, 60.0f, 150.0f);
    }
    float left_of(FigureId id) { return ui.tab_anims[{root().id, id}].x; }
    // Wholly between the strip's left end and the "+" at its right end.
    bool shown(FigureId id) {
        const Rect& b = root().bounds;
        return left_of(id) >= b.x && left_of(id) + width_of(id) <= b.x + b.w - 4 - 22 - 4;
    }
    void activate(std::size_t position) {
        root().set_active_local_index(position);
        frame();
    }
    CommandRegistry registry;
    int created = 0;
};

// Whatever makes a tab active (a new figure, the next or first tab, a number key) brings it
// wholly into view, and a tab is pressed where it is drawn. The "+" stays at the strip's
// end, in front of the tabs that run under it.
TEST_F(FullStrip, TheActiveTabComesIntoViewByAnyRouteAndThePlusStaysAtTheEnd) {
    at(0, 0);
    ASSERT_FALSE(shown(21));
    for (const std::size_t position : {20u, 0u, 10u, 19u, 3u}) {
        activate(position);
        EXPECT_TRUE(shown(static_cast<FigureId>(position + 1))) << "position " << position;
    }
    root().add_figure(22);  // a new figure joins at the end, active
    frame();
    EXPECT_TRUE(shown(22));
    EXPECT_FALSE(shown(1));

    click(left_of(21) + 20, cy0 + 13);
    EXPECT_EQ(root().active_figure, 21u);
    activate(0);  // the row at its start: a tab runs under the "+"
    const float plus = cx0 + 1200 - 4 - 11;
    bool covered = false;
    for (FigureId id = 1; id <= 22; ++id)
        covered = covered || (left_of(id) <= plus && plus < left_of(id) + width_of(id));
    ASSERT_TRUE(covered);
    click(plus, cy0 + 13);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(root().active_figure, 1u);
}

// The wheel over the strip moves the row and the row stays where the user put it; the wheel
// over the plot leaves it alone.
TEST_F(FullStrip, TheWheelOverTheStripScrollsIt) {
    activate(20);
    at(cx0 + 600, cy0 + 13);
    h.wheel(30.0f);  // up: towards the first tab
    frame();
    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(shown(21));
    at(cx0 + 600, cy0 + 13, 10);
    EXPECT_FALSE(shown(21)) << "the active tab pulled the row back";
    click(left_of(2) + 20, cy0 + 13);
    EXPECT_EQ(root().active_figure, 2u);

    h.wheel(-30.0f);  // down: towards the last
    frame();
    EXPECT_TRUE(shown(21));
    h.wheel(0.0f, 30.0f);  // a sideways wheel to the left
    frame();
    EXPECT_TRUE(shown(1));

    const float first = left_of(1);
    at(cx0 + 600, cy0 + 200);
    h.wheel(-30.0f);
    frame();
    EXPECT_FLOAT_EQ(left_of(1), first);
}

// A strip scrolled away from either end shows a sign at that end that tabs lie out of view
// there; a press on the sign brings the next tab that way into view instead of pressing the
// tab cut under it. A strip at its start shows none on the left.
TEST_F(FullStrip, TabsOutOfViewAreSignedAtTheEndTheyLieBeyond) {
    const ImU32 sign = ui::pack(ui::ThemeManager::instance().colors().text_secondary, 230);
    const float plus_left = cx0 + 1200 - 4 - 22;
    const auto sign_between = [&](float from, float to) {
        const ImDrawData* data = h.draw_data();
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
                if (v.col == sign && v.pos.x >= from && v.pos.x <= to && v.pos.y >= cy0 &&
                    v.pos.y <= cy0 + 26)
                    return true;
        return false;
    };
    at(0, 0);
    activate(0);
    frame();
    EXPECT_FALSE(sign_between(cx0, cx0 + 30)) << "nothing lies left of the first tab";
    EXPECT_TRUE(sign_between(plus_left - 30, plus_left)) << "no sign of the tabs on the right";

    activate(20);
    frame();
    EXPECT_TRUE(sign_between(cx0, cx0 + 30)) << "no sign of the tabs on the left";
    EXPECT_FALSE(sign_between(plus_left - 30, plus_left)) << "the last tab is in view";

    // Right of the sign's 18 pixels the tabs are seen whole.
    const float seen_from = cx0 + 2 + 18;
    FigureId under = 1;
    while (left_of(under + 1) < seen_from - 0.5f) ++under;
    ASSERT_GT(under, 1u);
    click(cx0 + 9, cy0 + 13);
    EXPECT_EQ(root().active_figure, 21u) << "the press went to the tab under the sign";
    EXPECT_GE(left_of(under), seen_from - 0.5f) << "the tab under the sign came into view";
    for (int i = 0; i < 40 && !shown(1); ++i) click(cx0 + 9, cy0 + 13);
    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(sign_between(cx0, cx0 + 30)) << "at the start again";
    EXPECT_EQ(root().active_figure, 21u);
}

TEST_F(PaneHeaders, NewTabsArePlacedAtOnceAndLaterMovesSlide) {
    titles = {{1, "A"}, {2, "B"}};
    show({2});
    at(0, 0);
    EXPECT_FLOAT_EQ((ui.tab_anims[{root().id, 2}].x), cx0 + 2);
    root().figure_ids = {1, 2};
    frame();
    const float x = ui.tab_anims[{root().id, 2}].x;
    EXPECT_GT(x, cx0 + 2);
    EXPECT_LT(x, cx0 + 63);  // 14 per second of a 1/60 s frame: a quarter of the way
    EXPECT_NEAR(x, cx0 + 2 + 61 * (14.0f / 60.0f), 0.01);
}

// In a split view each pane's "+" adds to that pane: the pane becomes the active one before
// "figure.new" runs, which puts the new figure into the active pane.
TEST_F(PaneHeaders, PlusMakesItsOwnPaneActiveBeforeAddingAFigure) {
    titles = {{1, "A"}, {2, "B"}, {3, "C"}};
    show({1, 2});
    SplitPane* right = split_right(3);
    ASSERT_NE(right, nullptr);
    const PaneId right_id = right->id;
    const PaneId left_id = dock.split_view.root()->find_by_figure(1)->id;
    CommandRegistry registry;
    std::vector<PaneId> added_to;
    registry.register_command("figure.new", "New Figure", [&] {
        const SplitPane* pane = dock.split_view.active_pane();
        added_to.push_back(pane != nullptr ? pane->id : 0);
    }, "", "Figure", 0);
    ui.set_command_registry(&registry);

    dock.split_view.set_active_figure_index(1);  // the left pane is active
    const Rect rb = right->bounds;
    click(rb.x + 2 + 60 + 1 + 4 + 11, rb.y + 13);  // the right pane's "+", after tab "C"
    const Rect lb = dock.split_view.root()->find_by_id(left_id)->bounds;
    click(lb.x + 2 + 61 + 61 + 4 + 11, lb.y + 13);  // the left pane's, after "A" and "B"
    EXPECT_EQ(added_to, (std::vector<PaneId>{right_id, left_id}));
    EXPECT_EQ(dock.split_view.root()->find_by_id(right_id)->figure_ids, std::vector<FigureId>{3});
}

TEST_F(PaneHeaders, CloseCrossClosesWithoutActivating) {
    titles = {{1, "Attitude"}, {2, "Velocity"}};
    show({1, 2});
    const float w = std::clamp(text_width("Attitude") + 28.0f, 60.0f, 150.0f);
    const float w2 = std::clamp(text_width("Velocity") + 28.0f, 60.0f, 150.0f);
    const float x2 = cx0 + 2 + w + 1;
    click(x2 + w2 - 10, cy0 + 13);
    EXPECT_EQ(closed, std::vector<std::uint64_t>{2});
    EXPECT_EQ(root().active_figure, 1u);
}

// A tab whose close would be refused offers none: no cross, even hovered, and a click where
// it would be closes nothing. Its neighbour keeps its cross.
TEST_F(PaneHeaders, NoCloseCrossWhereClosingIsRefused) {
    titles = {{1, "Attitude"}, {2, "Velocity"}};
    show({1, 2});
    ui.set_tab_closable_callback([](std::uint64_t id) { return id != 1; });
    const ImU32 red = ui::pack(ui::ThemeManager::instance().colors().error, 45);
    const float w = std::clamp(text_width("Attitude") + 28.0f, 60.0f, 150.0f);
    const float w2 = std::clamp(text_width("Velocity") + 28.0f, 60.0f, 150.0f);
    const float cross_1 = cx0 + 2 + w - 10, cross_2 = cx0 + 2 + w + 1 + w2 - 10;
    at(cross_1, cy0 + 13, 3);
    EXPECT_FALSE(h.drew_color(red));
    EXPECT_FALSE(h.drew_inside(ImVec2(cross_1 - 6, cy0 + 5), ImVec2(cross_1 + 6, cy0 + 21)));
    click(cross_1, cy0 + 13);
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(root().active_figure, 1u) << "a click there still picks the tab";

    at(cross_2, cy0 + 13, 3);
    EXPECT_TRUE(h.drew_color(red));
    EXPECT_TRUE(h.drew_inside(ImVec2(cross_2 - 6, cy0 + 5), ImVec2(cross_2 + 6, cy0 + 21)));
    click(cross_2, cy0 + 13);
    EXPECT_EQ(closed, std::vector<std::uint64_t>{2});
}

// A dropdown drawn over the header (as a command-bar menu is) takes the click.
TEST_F(PaneHeaders, ClickOnAWindowOverTheHeaderDoesNotPressTheTab) {
    titles = {{1, "A"}, {2, "B"}};
    show({1, 2});
    extra = [] {
        ImGui::SetNextWindowPos(ImVec2(cx0 + 40, cy0 - 20));
        ImGui::SetNextWindowSize(ImVec2(200, 120));
        ImGui::Begin("menu over the header", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::End();
    };
    click(cx0 + 2 + 61 + 20, cy0 + 13);
    EXPECT_EQ(root().active_figure, 1u);
    EXPECT_FALSE(ui.pane_tab_interacted);
    EXPECT_EQ(ui.pane_tab_drag.figure, ImGuiIntegration::no_figure_id);
}

// Without a controller: 5 px is still a click; beyond it a drag; 31 px down away from every
// header a dock drag; a release outside the display detaches at the screen position.
TEST_F(PaneHeaders, DragWithoutControllerBecomesDockDragAndDetachesOutside) {
    titles = {{1, "A"}, {2, "B"}};
    show({1, 2});
    press(cx0 + 2 + 61 + 20, cy0 + 13);
    EXPECT_EQ(ui.pane_tab_drag.figure, 2u);
    at(cx0 + 2 + 61 + 23, cy0 + 17, 1);  // 5 px
    EXPECT_FALSE(ui.pane_tab_drag.active);
    at(cx0 + 2 + 61 + 26, cy0 + 13, 1);
    EXPECT_TRUE(ui.pane_tab_drag.active);
    EXPECT_FALSE(ui.pane_tab_drag.dock_dragging);
    at(cx0 + 300, cy0 + 13 + 30, 1);
    EXPECT_FALSE(ui.pane_tab_drag.dock_dragging);
    at(cx0 + 300, cy0 + 13 + 31, 1);
    EXPECT_TRUE(ui.pane_tab_drag.dock_dragging);
    EXPECT_TRUE(dock.is_dragging());
    EXPECT_TRUE(ui.pane_tab_drag.left_header);
    at(-40, 300, 1);
    release();
    ASSERT_EQ(detached.size(), 1u);
    EXPECT_EQ(detached[0].id, 2u);
    EXPECT_FLOAT_EQ(detached[0].x, -40.0f);  // main viewport at (0, 0)
    EXPECT_FLOAT_EQ(detached[0].y, 300.0f);
    EXPECT_FALSE(dock.is_dragging());
    EXPECT_EQ(ui.pane_tab_drag.figure, ImGuiIntegration::no_figure_id);
    EXPECT_EQ(root().figure_ids, (std::vector<FigureId>{1, 2}));
}

TEST_F(PaneHeaders, EscapeCancelsADockDragAndTheFigureStays) {
    titles = {{1, "A"}, {2, "B"}};
    show({1, 2});
    press(cx0 + 10, cy0 + 13);
    at(cx0 + 300, cy0 + 400, 1);
    at(cx0 + 310, cy0 + 420, 1);
    ASSERT_TRUE(dock.is_dragging());
    h.key_down(ImGuiKey_Escape);
    frame();
    h.key_up(ImGuiKey_Escape);
    EXPECT_FALSE(dock.is_dragging());
    EXPECT_FALSE(ui.pane_tab_drag.active);
    release();
    EXPECT_FALSE(dock.split_view.is_split());
    EXPECT_EQ(root().figure_ids, (std::vector<FigureId>{1, 2}));
}

// The tab drag controller drives the drag; the window layer is stood in for by queries.
struct ControlledDrag : PaneHeaders {
    ControlledDrag() {
        controller.set_dock_system(&dock);
        controller.set_home_window_id(1);
        TabDragWindowQueries q;
        q.candidates = [this] {
            const ImVec2 m = h.io().MousePos;
            return std::vector<TabDragWindowQueries::Candidate>{{1, m.x, m.y, 1600, 1000, 1}};
        };
        controller.set_window_queries(q);
        controller.set_on_drop_outside([this](FigureId id, float x, float y) {
            detached.push_back({id, x, y});
        });
        controller.set_on_drop_inside(
            [this](FigureId id, float x, float y) { ui.drop_pane_tab_inside(id, x, y); });
        ui.set_tab_drag_controller(&controller);
        ui.set_window_id(1);
    }
    void drag(float x0, float y0, std::vector<ImVec2> path) {
        press(x0, y0);
        for (const ImVec2 p : path) at(p.x, p.y, 1);
        release();
    }
    TabDragController controller;
};

TEST_F(ControlledDrag, AClickIsNoDragAndTheControllerReturnsToIdle) {
    titles = {{1, "A"}, {2, "B"}};
    show({1, 2});
    click(cx0 + 2 + 61 + 20, cy0 + 13);
    EXPECT_EQ(root().active_figure, 2u);
    EXPECT_EQ(controller.state(), TabDragController::State::Idle);
    EXPECT_EQ(ui.pane_tab_drag.figure, ImGuiIntegration::no_figure_id);
}

TEST_F(ControlledDrag, ReorderWithinThePaneFollowsTheOpening) {
    titles = {{1, "A"}, {2, "B"}, {3, "C"}};
    show({1, 2, 3});
    press(cx0 + 20, cy0 + 13);
    at(cx0 + 60, cy0 + 14, 1);
    ASSERT_TRUE(ui.pane_tab_drag.active);
    at(cx0 + 180, cy0 + 14, 3);  // right of B and C: after index 2
    EXPECT_EQ(ui.insert_pane, root().id);
    EXPECT_EQ(ui.insert_index, 2);
    EXPECT_GT(ui.insert_gap, 0.1f);
    release();
    EXPECT_EQ(root().figure_ids, (std::vector<FigureId>{2, 3, 1}));
    EXPECT_EQ(root().active_figure, 1u);
    EXPECT_EQ(root().figure_ids[root().active_local], 1u);

    // Back between B and C, once the tabs have slid to their new places.
    at(0, 0, 60);
    press(cx0 + 2 + 61 + 61 + 20, cy0 + 13);  // figure 1 is third now
    at(cx0 + 2 + 61 + 61 + 40, cy0 + 14, 1);
    at(cx0 + 2 + 61 + 10, cy0 + 14, 3);
    release();
    EXPECT_EQ(root().figure_ids, (std::vector<FigureId>{2, 1, 3}));
}

// In a scrolled strip the opening, and so the drop, is where the pointer is among the tabs
// as drawn: the last tab dropped on the left half of the one before its neighbour goes
// between those two.
TEST_F(ControlledDrag, ReorderInAScrolledStripFollowsTheTabsAsDrawn) {
    std::vector<FigureId> ids;
    for (FigureId id = 1; id <= 21; ++id) ids.push_back(id);
    show(ids);
    root().set_active_local_index(20);
    at(0, 0);
    const float last = ui.tab_anims[{root().id, 21}].x;
    const float before = ui.tab_anims[{root().id, 20}].x;
    ASSERT_LT(last, cx0 + 1200);
    press(last + 20, cy0 + 13);
    at(last + 10, cy0 + 14, 1);
    ASSERT_TRUE(ui.pane_tab_drag.active);
    at(before + 10, cy0 + 14, 3);
    EXPECT_EQ(ui.insert_index, 18);
    release();
    ids.erase(ids.end() - 1);
    ids.insert(ids.end() - 1, 21);
    EXPECT_EQ(root().figure_ids, ids);
}

TEST_F(ControlledDrag, TheOnlyTabOverItsOwnHeaderOpensNoGap) {
    titles = {{1, "A"}};
    show({1});
    press(cx0 + 20, cy0 + 13);
    at(cx0 + 200, cy0 + 14, 3);
    ASSERT_TRUE(ui.pane_tab_drag.active);
    EXPECT_EQ(ui.insert_pane, 0u);
    EXPECT_FLOAT_EQ(ui.insert_gap, 0.0f);
    EXPECT_FALSE(h.drew_color(ui::pack(ui::ThemeManager::instance().colors().accent, 20)));
    release();
    EXPECT_EQ(root().figure_ids, std::vector<FigureId>{1});
}

TEST_F(ControlledDrag, DropOnAnotherPanesHeaderMovesTheFigureThere) {
    titles = {{1, "A"}, {2, "B"}, {3, "C"}};
    show({1, 2});
    SplitPane* right = split_right(3);
    ASSERT_NE(right, nullptr);
    const PaneId right_id = right->id;
    const float rx = right->bounds.x, ry = right->bounds.y;
    SplitPane* left = dock.split_view.root()->first.get();
    ASSERT_EQ(left->figure_ids, (std::vector<FigureId>{1, 2}));
    press(cx0 + 2 + 61 + 20, cy0 + 13);
    at(cx0 + 300, cy0 + 14, 1);
    at(rx + 100, ry + 14, 2);
    EXPECT_TRUE(ui.pane_tab_drag.left_header);
    EXPECT_EQ(ui.insert_pane, right_id);
    release();
    SplitPane* target = dock.split_view.root()->find_by_id(right_id);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->figure_ids, (std::vector<FigureId>{3, 2}));
    EXPECT_FALSE(dock.split_view.root()->find_by_figure(1)->has_figure(2));
}

// A tab dragged out of its strip, through the other pane's plot (a dock drag, its zones
// shown) and released on that pane's tab strip, or within the 10 px beside it, joins that
// strip: no "Split Up", and not nothing. With the controller and without it.
TEST_F(ControlledDrag, ATabDraggedThroughAnotherPanesPlotJoinsItsStrip) {
    titles = {{1, "A"}, {2, "B"}, {3, "C"}};
    struct Case { const char* where; float dx, dy; };
    const Case cases[] = {
        {"on the strip beside its tabs", 200, 13},
        {"on the strip at its right end", 560, 20},
        {"just below the strip", 200, 33},
        {"just above the strip", 200, -6},
    };
    for (const bool with_controller : {true, false}) {
        ui.set_tab_drag_controller(with_controller ? &controller : nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.where) + (with_controller ? ", controller" : ", no controller"));
            ASSERT_TRUE(dock.adopt_layout(std::make_unique<SplitPane>(1), 1));
            show({1, 2});
            SplitPane* right = split_right(3);
            ASSERT_NE(right, nullptr);
            const PaneId right_id = right->id;
            const float rx = right->bounds.x, ry = right->bounds.y;
            const float rcx = rx + right->bounds.w / 2, rcy = ry + right->bounds.h / 2;
            at(0, 0, 30);  // the tabs settle

            press(cx0 + 2 + 61 + 20, cy0 + 13);  // "B"
            at(cx0 + 200, cy0 + 200, 1);
            at(rcx, rcy, 2);  // the other pane's plot: a dock drop would go there
            ASSERT_TRUE(dock.is_dragging());
            EXPECT_EQ(dock.drop_target().zone, DropZone::Center);
            at(rx + c.dx, ry + c.dy, 3);
            EXPECT_EQ(dock.drop_target().zone, DropZone::None) << "no split is offered";
            EXPECT_EQ(ui.insert_pane, right_id) << "the strip opens for the tab";
            release();

            EXPECT_FALSE(dock.is_dragging());
            EXPECT_EQ(controller.state(), TabDragController::State::Idle);
            EXPECT_EQ(ui.pane_tab_drag.figure, ImGuiIntegration::no_figure_id);
            EXPECT_EQ(dock.split_view.pane_count(), 2u);
            const SplitPane* target = dock.split_view.root()->find_by_id(right_id);
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(target->figure_ids, (std::vector<FigureId>{3, 2}));
            EXPECT_EQ(target->active_figure, 2u);
            EXPECT_EQ(dock.split_view.root()->find_by_figure(1)->figure_ids,
                      std::vector<FigureId>{1});
            EXPECT_TRUE(detached.empty());
        }
    }
}

// Dragged into its own pane's plot and back to its own strip, a tab takes the place the
// opening shows; the dock zone of the plot it passed is not used.
TEST_F(ControlledDrag, ATabBroughtBackToItsOwnStripTakesThePlaceShown) {
    titles = {{1, "A"}, {2, "B"}, {3, "C"}};
    for (const bool with_controller : {true, false}) {
        SCOPED_TRACE(with_controller ? "controller" : "no controller");
        ui.set_tab_drag_controller(with_controller ? &controller : nullptr);
        ASSERT_TRUE(dock.adopt_layout(std::make_unique<SplitPane>(1), 1));
        show({1, 2, 3});
        at(0, 0, 30);
        press(cx0 + 2 + 61 + 61 + 20, cy0 + 13);  // "C"
        at(cx0 + 300, cy0 + 150, 1);
        at(cx0 + 600, cy0 + 90, 2);
        ASSERT_TRUE(dock.is_dragging());
        EXPECT_EQ(dock.drop_target().zone, DropZone::Top);
        at(cx0 + 10, cy0 + 14, 3);  // before "A"
        EXPECT_EQ(dock.drop_target().zone, DropZone::None);
        release();
        EXPECT_FALSE(dock.split_view.is_split());
        EXPECT_EQ(root().figure_ids, (std::vector<FigureId>{3, 1, 2}));
        EXPECT_EQ(root().active_figure, 3u);
    }
}

TEST_F(ControlledDrag, DropOutsideTheWindowAsksForADetachAtScreenCoordinates) {
    titles = {{1, "A"}, {2, "B"}};
    show({1, 2});
    press(cx0 + 10, cy0 + 13);
    at(cx0 + 100, cy0 + 200, 1);
    at(-300, -250, 1);
    EXPECT_TRUE(ui.pane_tab_drag.dock_dragging);
    release();
    ASSERT_EQ(detached.size(), 1u);
    EXPECT_EQ(detached[0].id, 1u);
    EXPECT_FLOAT_EQ(detached[0].x, -300.0f);
    EXPECT_FLOAT_EQ(detached[0].y, -250.0f);
    EXPECT_FALSE(dock.is_dragging());
    EXPECT_EQ(controller.state(), TabDragController::State::Idle);
    EXPECT_FALSE(ui.pane_tab_drag.active);
}

TEST_F(ControlledDrag, AGlobalCursorWinsOverTheWindowPosition) {
    titles = {{1, "A"}, {2, "B"}};
    show({1, 2});
    TabDragWindowQueries q;
    q.candidates = [this] {
        const ImVec2 m = h.io().MousePos;
        return std::vector<TabDragWindowQueries::Candidate>{{1, m.x, m.y, 1600, 1000, 1}};
    };
    q.get_global_cursor_pos = [](double& x, double& y) {
        x = 2500;
        y = 40;
        return true;
    };
    controller.set_window_queries(q);
    press(cx0 + 10, cy0 + 13);
    at(cx0 + 100, cy0 + 200, 1);
    at(-300, -250, 1);
    release();
    ASSERT_EQ(detached.size(), 1u);
    EXPECT_FLOAT_EQ(detached[0].x, 2500.0f);
    EXPECT_FLOAT_EQ(detached[0].y, 40.0f);
}

TEST_F(ControlledDrag, RightClickCancelsTheDrag) {
    titles = {{1, "A"}, {2, "B"}};
    show({1, 2});
    press(cx0 + 10, cy0 + 13);
    at(cx0 + 100, cy0 + 300, 2);
    ASSERT_TRUE(dock.is_dragging());
    h.mouse_down(1);
    frame();
    h.mouse_up(1);
    EXPECT_EQ(controller.state(), TabDragController::State::Idle);
    EXPECT_FALSE(dock.is_dragging());
    release();
    EXPECT_EQ(root().figure_ids, (std::vector<FigureId>{1, 2}));
    EXPECT_TRUE(detached.empty());
}

// After a drop no input may come: the strip asks the window layer for the frames that close
// the opening and slide the tabs home, and stops asking once they are there.
TEST_F(ControlledDrag, AfterADropTheStripAsksForFramesUntilItHasSettled) {
    titles = {{1, "A"}, {2, "B"}, {3, "C"}};
    show({1, 2, 3});
    test::RedrawRequests redraws(ui);  // the stand-in queries answer for the drag
    at(0, 0, 60);
    EXPECT_FALSE(redraws.asked_by([&] { frame(); })) << "a settled strip asks for nothing";

    press(cx0 + 20, cy0 + 13);  // "A"
    at(cx0 + 60, cy0 + 14, 1);
    at(cx0 + 200, cy0 + 14, 3);  // after "C"
    ASSERT_GT(ui.insert_gap, 0.1f);
    release();
    ASSERT_EQ(root().figure_ids, (std::vector<FigureId>{2, 3, 1}));

    const int settled_after = redraws.frames_until_quiet([&] { frame(); });
    EXPECT_GT(settled_after, 0) << "the frame after the drop asks for the next";
    ASSERT_GE(settled_after, 0) << "the strip never settled";
    EXPECT_FLOAT_EQ(ui.insert_gap, 0.0f);
    for (const auto& [key, anim] : ui.tab_anims)
        EXPECT_NEAR(anim.x, anim.x_target, 0.5f) << "figure " << key.second;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(redraws.asked_by([&] { frame(); }));
}

// The window manager answers for the button, as in the program: it hears every window's
// button events, and its record decides whether the pressed tab is still held.
struct WindowLayerDrag : PaneHeaders {
    WindowLayerDrag() {
        controller.set_dock_system(&dock);
        controller.set_home_window_id(1);
        controller.set_window_manager(&windows);
        ui.set_tab_drag_controller(&controller);
        ui.set_window_id(1);
    }
    WindowManager windows;
    TabDragController controller;
};

// A quick click (press and release both in before the frame, as xdotool's click sends
// them): ImGui 1.86's back end still shows the button down for that one frame, but the
// gesture ends there. Moving on with the button up drags nothing, shows no ghost window and
// lights no drop zone; a press held across frames still drags.
TEST_F(WindowLayerDrag, APressReleasedBeforeTheFrameIsAClickAndNothingDragsAfterIt) {
    titles = {{1, "A"}, {2, "B"}};
    show({1, 2});
    at(cx0 + 2 + 61 + 20, cy0 + 13);
    windows.note_mouse_press(0);
    windows.note_mouse_release(0);
    h.mouse_down();
    frame();
    h.mouse_up();
    frame();
    EXPECT_EQ(root().active_figure, 2u);
    EXPECT_EQ(controller.state(), TabDragController::State::Idle);
    EXPECT_EQ(ui.pane_tab_drag.figure, ImGuiIntegration::no_figure_id);

    for (const ImVec2 p : {ImVec2(cx0 + 120, cy0 + 60), ImVec2(cx0 + 300, cy0 + 300),
                           ImVec2(cx0 + 20, cy0 + 400)}) {
        at(p.x, p.y, 1);
        EXPECT_EQ(controller.state(), TabDragController::State::Idle);
        EXPECT_FALSE(ui.pane_tab_drag.active);
        EXPECT_FALSE(dock.is_dragging());
        EXPECT_FALSE(windows.has_preview_window());
    }
    EXPECT_EQ(root().figure_ids, (std::vector<FigureId>{1, 2}));
    EXPECT_FALSE(dock.split_view.is_split());

    // Held: the drag starts, and the release heard by the window manager ends it.
    windows.note_mouse_press(0);
    press(cx0 + 10, cy0 + 13);
    at(cx0 + 100, cy0 + 300, 2);
    EXPECT_EQ(controller.state(), TabDragController::State::Dragging);
    EXPECT_TRUE(dock.is_dragging());
    windows.note_mouse_release(0);
    release();
    EXPECT_EQ(controller.state(), TabDragController::State::Idle);
    EXPECT_FALSE(dock.is_dragging());
    EXPECT_FALSE(ui.pane_tab_drag.active);
}

// Context menu entries and their hooks; the rename popup.
struct TabMenu : PaneHeaders {
    TabMenu() {
        titles = {{1, "Attitude"}, {2, "Velocity"}};
        show({1, 2});
        ui.set_tab_duplicate_callback([this](std::uint64_t id) { log.push_back("dup " + std::to_string(id)); });
        ui.set_tab_split_right_callback([this](std::uint64_t id) { log.push_back("right " + std::to_string(id)); });
        ui.set_tab_split_down_callback([this](std::uint64_t id) { log.push_back("down " + std::to_string(id)); });
        ui.set_tab_rename_callback([this](std::uint64_t id, const std::string& t) {
            log.push_back("rename " + std::to_string(id) + " " + t);
        });
    }
    void open_menu_on_first_tab() {
        click(cx0 + 20, cy0 + 13, 1);
        frame();
        ASSERT_TRUE(h.popup_open());
        ASSERT_EQ(ui.tab_ctx_figure, 1u);
    }
    // Moves the mouse down the open popup until ImGui hovers the entry (bare frames: the
    // harness's own host window would sit between the popup host and its popup).
    bool hover(const char* label, ImVec2* where = nullptr) {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return false;
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        const ImGuiID id = ImHashStr(label, 0, popup->ID);
        const ImVec2 pos = popup->Pos, size = popup->Size;
        for (float y = pos.y + 2; y < pos.y + size.y - 1; y += 3) {
            at(pos.x + size.x / 2, y, 1);
            if (g.HoveredId == id) {
                if (where != nullptr) *where = ImVec2(pos.x + size.x / 2, y);
                return true;
            }
        }
        return false;
    }
    bool choose(const char* label) {
        if (!hover(label)) return false;
        h.mouse_down();
        frame();
        h.mouse_up();
        frame();
        return true;
    }
    std::vector<std::string> log;
};

TEST_F(TabMenu, EntriesCallTheirHooks) {
    struct Case { const char* label; std::string expect; };
    for (const Case& c : {Case{"Duplicate", "dup 1"}, Case{"Split Right", "right 1"},
                          Case{"Split Down", "down 1"}}) {
        log.clear();
        open_menu_on_first_tab();
        ASSERT_TRUE(choose(c.label)) << c.label;
        EXPECT_EQ(log, std::vector<std::string>{c.expect});
        EXPECT_FALSE(h.popup_open());
    }
    open_menu_on_first_tab();
    ASSERT_TRUE(choose("Close"));
    EXPECT_EQ(closed, std::vector<std::uint64_t>{1});

    // Detach opens the window where the cursor is.
    open_menu_on_first_tab();
    ImVec2 where;
    ASSERT_TRUE(hover("Detach to Window", &where));
    where = h.io().MousePos;  // as ImGui rounded it
    h.mouse_down();
    frame();
    h.mouse_up();
    frame();
    ASSERT_EQ(detached.size(), 1u);
    EXPECT_EQ(detached[0].id, 1u);
    EXPECT_FLOAT_EQ(detached[0].x, where.x);
    EXPECT_FLOAT_EQ(detached[0].y, where.y);
}

// Entries that cannot act are greyed: "Split Right" and "Split Down" on the only tab of a
// pane, "Close" where the close would be refused. Choosing them does nothing.
TEST_F(TabMenu, EntriesThatCannotActAreGreyedAndDoNothing) {
    ui.set_tab_closable_callback([](std::uint64_t) { return false; });
    show({1});
    for (const char* label : {"Split Right", "Split Down", "Close"}) {
        open_menu_on_first_tab();
        ASSERT_TRUE(choose(label)) << label;
        EXPECT_TRUE(h.popup_open()) << "a greyed entry is not chosen";
        click(800, 900);  // a click outside closes the menu
        ASSERT_FALSE(h.popup_open());
    }
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(closed.empty());

    show({1, 2});
    ui.set_tab_closable_callback({});
    open_menu_on_first_tab();
    ASSERT_TRUE(choose("Split Right"));
    open_menu_on_first_tab();
    ASSERT_TRUE(choose("Close"));
    EXPECT_EQ(log, std::vector<std::string>{"right 1"});
    EXPECT_EQ(closed, std::vector<std::uint64_t>{1});
}

TEST_F(TabMenu, NewTabAndPasteAreListedOnlyWhenTheyCanAct) {
    open_menu_on_first_tab();
    EXPECT_FALSE(hover("New Tab"));
    EXPECT_FALSE(hover("Paste Series"));
    click(800, 900);  // a click outside closes the menu
    ASSERT_FALSE(h.popup_open());

    CommandRegistry registry;
    int created = 0;
    registry.register_command("figure.new", "New Figure", [&] { ++created; }, "", "Figure", 0);
    ui.set_command_registry(&registry);
    Figure figure({800, 600});
    Axes& axes = figure.subplot(1, 1, 1);
    const float xs[] = {0, 1, 2}, ys[] = {1, 3, 2};
    SeriesClipboard clipboard;
    ui.set_figure_lookup_callback([&](std::uint64_t id) { return id == 1 ? &figure : nullptr; });
    ui.series_clipboard = &clipboard;
    Figure source({800, 600});
    clipboard.copy(source.subplot(1, 1, 1).line(xs, ys).label("roll"));

    open_menu_on_first_tab();
    ASSERT_TRUE(choose("New Tab"));
    EXPECT_EQ(created, 1);
    open_menu_on_first_tab();
    ASSERT_TRUE(choose("Paste Series"));
    ASSERT_EQ(axes.series().size(), 1u);
    EXPECT_EQ(axes.series()[0]->label_text, "roll");
}

TEST_F(TabMenu, EscapeClosesTheMenuAndTheRenamePopupWithoutActing) {
    const auto escape = [this] {
        h.key_down(ImGuiKey_Escape);
        frame();
        h.key_up(ImGuiKey_Escape);
        frame();
    };
    open_menu_on_first_tab();
    ASSERT_TRUE(h.popup_open());
    escape();
    EXPECT_FALSE(h.popup_open());

    open_menu_on_first_tab();
    ASSERT_TRUE(choose("Rename..."));
    frame();
    ASSERT_TRUE(h.popup_open());
    h.type_text("x");
    frame();
    escape();
    EXPECT_FALSE(h.popup_open());
    EXPECT_TRUE(log.empty()) << "nothing renamed";
    EXPECT_EQ(ui.tab_rename_figure, ImGuiIntegration::no_figure_id);
}

TEST_F(TabMenu, RenameSubmitsTheFieldAndAnEmptyFieldRenamesNothing) {
    open_menu_on_first_tab();
    ASSERT_TRUE(choose("Rename..."));
    frame();
    ASSERT_TRUE(h.popup_open());
    EXPECT_STREQ(ui.tab_rename_buffer, "Attitude");
    // The field has the keyboard focus: replace its text and press Enter.
    h.set_ctrl(true);
    h.key_down(ImGuiKey_A);
    frame();
    h.key_up(ImGuiKey_A);
    h.set_ctrl(false);
    h.type_text("Roll");
    frame();
    h.key_down(ImGuiKey_Enter);
    frame();
    h.key_up(ImGuiKey_Enter);
    frame();
    EXPECT_EQ(log, std::vector<std::string>{"rename 1 Roll"});
    EXPECT_FALSE(h.popup_open());
    EXPECT_EQ(ui.tab_rename_figure, ImGuiIntegration::no_figure_id);

    log.clear();
    open_menu_on_first_tab();
    ASSERT_TRUE(choose("Rename..."));
    frame();
    h.set_ctrl(true);
    h.key_down(ImGuiKey_A);
    frame();
    h.key_up(ImGuiKey_A);
    h.set_ctrl(false);
    h.key_down(ImGuiKey_Backspace);
    frame();
    h.key_up(ImGuiKey_Backspace);
    h.key_down(ImGuiKey_Enter);
    frame();
    h.key_up(ImGuiKey_Enter);
    frame();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(h.popup_open());
}

// Splitters: dragging follows the mouse within the split view's limits; the splitter press
// starts only there; a click elsewhere activates the pane under it.
TEST_F(PaneHeaders, SplitterDragIsLimitedAndAClickActivatesThePane) {
    titles = {{1, "A"}, {2, "B"}};
    show({1});
    ASSERT_NE(split_right(2), nullptr);
    SplitPane& node = root();
    const Rect s = node.splitter_rect();
    press(s.x + s.w / 2, s.y + 400);
    EXPECT_NE(dock.split_view.dragged_splitter(), 0u);
    at(cx0 + 900, s.y + 400, 1);
    EXPECT_NEAR(node.ratio, 0.75f, 0.01f);
    at(cx0 - 500, s.y + 400, 1);  // far past the left edge
    const float left_width = node.first->bounds.w;
    EXPECT_GE(left_width, SplitViewManager::min_pane_extent - 1.0f);
    EXPECT_GE(node.ratio, SplitPane::min_ratio);
    release();
    EXPECT_EQ(dock.split_view.dragged_splitter(), 0u);
    const float ratio = node.ratio;
    at(cx0 + 1000, cy0 + 400, 2);  // moving without the button changes nothing
    EXPECT_FLOAT_EQ(node.ratio, ratio);

    click(node.second->bounds.x + 200, cy0 + 400);
    EXPECT_EQ(dock.split_view.active_figure_index(), 2u);
    click(node.first->bounds.x + 20, cy0 + 400);
    EXPECT_EQ(dock.split_view.active_figure_index(), 1u);
}

// The canvas frame, the splitter and the active pane's outline lie under a window opened
// over them, as a dialog is: its opaque body hides them.
TEST_F(PaneHeaders, WindowOverThePaneFramesHidesThem) {
    ui.layout_manager().update(1600, 1000, 0.0f);
    const Rect canvas = ui.layout_manager().canvas_rect();
    Figure figure({800, 600});
    figure.subplot(1, 1, 1);
    root().figure_ids = {1};
    ASSERT_NE(dock.split_view.split_pane(1, SplitDirection::Horizontal, 2, 0.5f), nullptr);
    dock.split_view.set_active_figure_index(2);
    dock.update_layout(canvas);
    const Rect s = root().splitter_rect();
    Rect active{};
    for (const PaneInfo& pane : dock.get_pane_infos())
        if (pane.is_active) active = pane.bounds;
    ASSERT_GT(active.w, 0.0f);

    const ImVec2 body_min(canvas.x - 60, canvas.y + 300), body_max(active.x + 200, canvas.y + 500);
    const ImU32 body = IM_COL32(200, 40, 40, 255);
    h.mouse_move(canvas.x + 1100, canvas.y + 700);
    for (int i = 0; i < 2; ++i)
        h.bare_frame([&] {
            ui.draw_canvas(figure);
            ui.draw_pane_tab_headers();
            ui.draw_split_view_splitters();
            ImGui::SetNextWindowPos(body_min);
            ImGui::SetNextWindowSize(ImVec2(body_max.x - body_min.x, body_max.y - body_min.y));
            ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(body));
            ImGui::Begin("Dialog over the panes", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::End();
            ImGui::PopStyleColor();
        });
    const std::vector<std::uint8_t> rgba = h.rasterize();
    const auto pixel = [&](float x, float y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 1600 + static_cast<std::size_t>(x)) * 4;
        return IM_COL32(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
    };
    const float inside = canvas.y + 400, outside = canvas.y + 600;
    EXPECT_EQ(pixel(canvas.x, inside), body) << "the canvas frame shows through";
    EXPECT_EQ(pixel(s.x + s.w / 2, inside), body) << "the splitter shows through";
    EXPECT_EQ(pixel(active.x, inside), body) << "the outline shows through";
    // Outside the window all three are still drawn.
    EXPECT_NE(pixel(canvas.x, outside), pixel(canvas.x + 100, outside));
    EXPECT_NE(pixel(s.x + s.w / 2, outside), pixel(s.x + 100, outside));
    EXPECT_NE(pixel(active.x, outside), pixel(active.x + 100, outside));
}

TEST_F(PaneHeaders, UnsplitDropPreviewShowsOnlyForEdgeZones) {
    titles = {{1, "A"}, {2, "B"}};
    show({1, 2});
    const ImU32 fill = ui::pack(ui::ThemeManager::instance().colors().accent, 40);
    dock.begin_drag(2, cx0 + 600, cy0 + 400);
    dock.update_drag(cx0 + 600, cy0 + 400);  // centre
    frame();
    EXPECT_FALSE(h.drew_color(fill));
    dock.update_drag(cx0 + 20, cy0 + 400);  // left band
    frame();
    EXPECT_TRUE(h.drew_color(fill));
    dock.cancel_drag();
}

}  // namespace
}  // namespace quorvel
