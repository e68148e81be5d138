// Queued figure detaches and moves carried out over stand-in windows: each window has the
// figure manager, tab bar and panes of a real window's interface, but no OS window.
#include "app/window_requests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "render/window_context.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "ui/window/tab_bar.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_builder.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// Deleter handed to WindowUIContextPtr; add_window allocates each interface context with plain
// new, so plain delete is the matching release.
void destroy_bundle(WindowUIContext* ui) { delete ui; }

class WindowRequestsTest : public ::testing::Test {
protected:
    // Each figure gets one subplot before registration; the returned id is how every test refers
    // to it afterwards.
    FigureId add_figure() {
        auto figure = std::make_unique<Figure>(FigureConfig{320, 240});
        figure->subplot(1, 1, 1);
        return registry.register_figure(std::move(figure));
    }

    // A window showing `figures` (the first active), its root pane listing them as the
    // window's frames would.
    WindowContext& add_window(std::vector<FigureId> figures) {
        // Owned by a unique_ptr, so a WindowContext& handed out here stays valid when later
        // add_window calls, including those made from detach_figure during run(), grow the vector.
        auto wc = std::make_unique<WindowContext>();
        // Ids count up from 1 and are never reused, so the first window of a test is 1, which the
        // "1:<id>" strings and the "target_wid=1" log check rely on.
        wc->id = next_window_id++;
        wc->assigned_figures = figures;
        // A window made with no figures gets no_figure as both its assigned and its active figure.
        wc->assigned_figure = wc->active_figure_id = figures.empty() ? no_figure : figures.front();
        auto* ui = new WindowUIContext();
        wc->ui_ctx = WindowUIContextPtr(ui, WindowUIContextDeleter{&destroy_bundle});
        // The manager is built over the whole registry, so figures belonging to other windows are
        // pruned below.
        ui->fig_manager_owned = std::make_unique<FigureManager>(registry);
        ui->fig_manager = ui->fig_manager_owned.get();
        // The loop walks a copy of ordered_ids because remove_figure changes that list while the
        // loop is running.
        for (const FigureId id : std::vector<FigureId>(ui->fig_manager->ordered_ids))
            if (std::find(figures.begin(), figures.end(), id) == figures.end())
                ui->fig_manager->remove_figure(id);
        // A real tab bar is attached so the tests can read tab titles back after a detach.
        ui->tab_bar = std::make_unique<TabBar>();
        ui->fig_manager->set_tab_bar(ui->tab_bar.get());
        if (!figures.empty()) ui->fig_manager->switch_to(figures.front());
        // The root pane is filled directly rather than through the manager, and the layout is then
        // run over an 800 x 600 area so that panes have bounds before any split or drop.
        SplitPane* root = ui->dock_system.split_view.root();
        root->figure_ids = figures;
        root->active_figure = figures.empty() ? INVALID_FIGURE_ID : figures.front();
        ui->dock_system.split_view.update_layout({0, 0, 800, 600});
        windows.push_back(std::move(wc));
        return *windows.back();
    }

    WindowRequestQueries queries() {
        WindowRequestQueries q;
        // Windows already marked should_close are left out, so a window closed earlier in the same
        // pass is not offered as a source or a target again.
        q.open_windows = [this] {
            std::vector<WindowContext*> open;
            for (const auto& w : windows)
                if (!w->should_close) open.push_back(w.get());
            return open;
        };
        q.detach_figure = [this](const PendingDetach& r) {
            made.push_back(r);
            return &add_window({r.figure_id});
        };
        // Records the window id and marks the window closing, which takes it out of open_windows.
        q.close_emptied_window = [this](WindowContext& w) {
            w.should_close = true;
            closed.push_back(w.id);
        };
        // Records "window id:figure id" for each figure that leaves a window, in the order the
        // leaves happen.
        q.figure_left = [this](WindowContext& w, FigureId id) {
            left.push_back(std::to_string(w.id) + ":" + std::to_string(id));
        };
        return q;
    }

    // Passes the fixture's queues by reference; the pending detaches are cleared by the call, as
    // the first test checks.
    void run() { carry_out_window_requests(queries(), registry, detaches, moves, state); }

    static FigureManager& fm(WindowContext& w) { return *w.ui_ctx->fig_manager; }
    static SplitViewManager& view(WindowContext& w) { return w.ui_ctx->dock_system.split_view; }

    // Figures outlive the windows: the edge-drop test clears windows between cases but keeps
    // registering new figures here.
    FigureRegistry registry;
    std::vector<std::unique_ptr<WindowContext>> windows;
    std::uint32_t next_window_id = 1;
    std::vector<PendingDetach> detaches;
    std::vector<PendingMove> moves;
    FrameState state;
    std::vector<PendingDetach> made;
    std::vector<std::uint32_t> closed;
    std::vector<std::string> left;
};

TEST_F(WindowRequestsTest, DetachOpensOneWindowCarryingTheFigureAndItsTab) {
    const FigureId a = add_figure(), b = add_figure();
    WindowContext& source = add_window({a, b});
    fm(source).switch_to(b);
    source.active_figure_id = b;
    fm(source).set_title(b, "Pressure");

    // Dropped outside twice in one frame (a release seen by two windows): one new window.
    detaches.push_back({b, 640, 480, "Pressure", 300, 200});
    detaches.push_back({b, 640, 480, "Pressure", 310, 200});
    run();

    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].screen_x, 300);
    // The source keeps a, and its assigned and active figure fall back from b to a.
    EXPECT_EQ(source.assigned_figures, std::vector<FigureId>{a});
    EXPECT_EQ(source.active_figure_id, a);
    EXPECT_EQ(source.assigned_figure, a);
    EXPECT_EQ(fm(source).ordered_ids, std::vector<FigureId>{a});
    EXPECT_EQ(left, std::vector<std::string>{"1:" + std::to_string(b)});
    EXPECT_TRUE(closed.empty());

    WindowContext& detached = *windows.back();
    EXPECT_EQ(fm(detached).ordered_ids, std::vector<FigureId>{b});
    EXPECT_EQ(fm(detached).get_title(b), "Pressure") << "the tab state travels with the figure";
    EXPECT_EQ(detached.ui_ctx->tab_bar->get_tab_title(0), "Pressure");
    // The frame state follows the source's new active figure, both as an id and as the registry's
    // Figure pointer.
    EXPECT_EQ(state.active_figure_id, a);
    EXPECT_EQ(state.active_figure, registry.get(a));
    EXPECT_TRUE(detaches.empty());
}

TEST_F(WindowRequestsTest, DetachingTheLastFigureClosesItsWindow) {
    const FigureId a = add_figure();
    WindowContext& source = add_window({a});
    // With a as the source's only figure, the source closes, yet the new window for a is still
    // made (made.size() is 1).
    detaches.push_back({a, 0, 0, "Figure 1", 0, 0});
    run();
    EXPECT_EQ(closed, std::vector<std::uint32_t>{source.id});
    EXPECT_TRUE(source.should_close);
    EXPECT_EQ(source.active_figure_id, no_figure);
    EXPECT_EQ(source.assigned_figure, no_figure);
    EXPECT_EQ(made.size(), 1u);
    // With its window closed, the frame state is left with no active figure at all.
    EXPECT_EQ(state.active_figure_id, INVALID_FIGURE_ID);
    EXPECT_EQ(state.active_figure, nullptr);

    // A figure that no open window shows is dropped silently.
    detaches.push_back({999, 0, 0, "", 0, 0});
    run();
    EXPECT_EQ(made.size(), 1u);
}

// A window that cannot be made (the display refused it) takes nothing: the figure stays
// listed, tabbed and shown where it was, and its window stays open.
TEST_F(WindowRequestsTest, AFigureForWhichNoWindowCanBeMadeStaysWhereItWas) {
    const FigureId a = add_figure(), b = add_figure();
    WindowContext& source = add_window({a, b});
    WindowContext& lone = add_window({add_figure()});
    const FigureId c = lone.assigned_figures.front();
    fm(source).set_title(b, "Pressure");
    WindowRequestQueries q = queries();
    // Every window request fails here, which covers both a window that would keep a figure
    // (source) and one that would be emptied (lone).
    q.detach_figure = [](const PendingDetach&) -> WindowContext* { return nullptr; };
    detaches.push_back({b, 640, 480, "Pressure", 300, 200});
    detaches.push_back({c, 640, 480, "Figure 3", 300, 200});
    carry_out_window_requests(q, registry, detaches, moves, state);

    EXPECT_EQ(source.assigned_figures, (std::vector<FigureId>{a, b}));
    EXPECT_EQ(fm(source).ordered_ids, (std::vector<FigureId>{a, b}));
    EXPECT_EQ(fm(source).get_title(b), "Pressure");
    EXPECT_EQ(view(source).root()->figure_ids, (std::vector<FigureId>{a, b}));
    EXPECT_EQ(lone.assigned_figures, std::vector<FigureId>{c});
    EXPECT_FALSE(lone.should_close);
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(left.empty());
}

TEST_F(WindowRequestsTest, MoveIntoTheSameWindowIsSkippedWithItsLine) {
    const FigureId a = add_figure(), b = add_figure();
    WindowContext& w = add_window({a, b});
    // One move targets its own window (w.id is 1) and one targets id 42, which no window has; both
    // are logged and neither changes anything.
    moves.push_back({b, w.id, 0, 0, 0, INVALID_FIGURE_ID});
    moves.push_back({b, 42, 0, 0, 0, INVALID_FIGURE_ID});
    ::testing::internal::CaptureStderr();
    run();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[move] Processing: fig=" + std::to_string(b) + " \u2192 target_wid=1 drop_zone=0"),
              std::string::npos) << err;
    EXPECT_NE(err.find("same=1"), std::string::npos) << err;
    // The unknown target id is logged with a null destination pointer and same=0.
    EXPECT_NE(err.find("dst=(nil) same=0"), std::string::npos) << err;
    EXPECT_EQ(w.assigned_figures, (std::vector<FigureId>{a, b}));
    EXPECT_EQ(fm(w).ordered_ids, (std::vector<FigureId>{a, b}));
    EXPECT_TRUE(left.empty());
}

TEST_F(WindowRequestsTest, EdgeDropSplitsTheTargetPaneOnThatSide) {
    // zone is the drop side on the target's pane; moved_first tells whether the moved figure's
    // pane becomes the first (left or top) child of the split.
    struct Case {
        int zone;
        SplitDirection direction;
        bool moved_first;
    };
    const Case cases[] = {
        {1, SplitDirection::Horizontal, true},
        {2, SplitDirection::Horizontal, false},
        {3, SplitDirection::Vertical, true},
        {4, SplitDirection::Vertical, false},
    };
    for (const Case& c : cases) {
        // Starts each case without windows, but window ids keep counting, so the test uses
        // target.id rather than a literal.
        windows.clear();
        const FigureId a = add_figure(), seven = add_figure(), moved = add_figure();
        WindowContext& source = add_window({a, moved});
        WindowContext& target = add_window({seven});
        // The fields are figure, target window, drop zone, two zeros, and the figure under the
        // cursor (seven), whose pane is the one split.
        moves.push_back({moved, target.id, c.zone, 0, 0, seven});
        ::testing::internal::CaptureStderr();
        run();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("DONE: fig=" + std::to_string(moved)), std::string::npos) << err;

        SplitPane* root = view(target).root();
        ASSERT_FALSE(root->is_leaf()) << "zone " << c.zone;
        EXPECT_EQ(root->direction, c.direction);
        const SplitPane& moved_pane = c.moved_first ? *root->first : *root->second;
        const SplitPane& other_pane = c.moved_first ? *root->second : *root->first;
        EXPECT_EQ(moved_pane.figure_ids, std::vector<FigureId>{moved}) << "zone " << c.zone;
        EXPECT_EQ(other_pane.figure_ids, std::vector<FigureId>{seven}) << "zone " << c.zone;
        // The moved figure becomes active in the split view and the window right away, but the
        // manager only queues the switch in pending_switch.
        EXPECT_EQ(view(target).active_figure_index(), moved);
        EXPECT_EQ(target.assigned_figures, (std::vector<FigureId>{seven, moved}));
        EXPECT_EQ(target.active_figure_id, moved);
        EXPECT_EQ(fm(target).pending_switch, moved);
        EXPECT_EQ(source.assigned_figures, std::vector<FigureId>{a});
        EXPECT_EQ(fm(source).ordered_ids, std::vector<FigureId>{a});
    }
}

TEST_F(WindowRequestsTest, CentreDropJoinsThePaneOfTheFigureUnderTheCursor) {
    const FigureId a = add_figure(), b = add_figure(), c = add_figure(), moved = add_figure();
    add_window({moved});
    WindowContext& target = add_window({a, b});
    // Splitting puts b into a new right pane; because the root listed both a and b, b is then
    // removed from the left pane.
    ASSERT_NE(target.ui_ctx->dock_system.split_figure_right(a, b, 0.5f), nullptr);
    view(target).root()->first->remove_figure(b);
    fm(target).add_figure(c, {});
    target.assigned_figures.push_back(c);
    view(target).root()->second->add_figure(c);  // right pane: b and c

    // Zone 5 is the centre: the moved figure is appended to the pane that holds c, after b and c.
    moves.push_back({moved, target.id, 5, 0, 0, c});
    ::testing::internal::CaptureStderr();
    run();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(view(target).root()->second->figure_ids, (std::vector<FigureId>{b, c, moved}));
    EXPECT_EQ(view(target).root()->first->figure_ids, std::vector<FigureId>{a});
    EXPECT_EQ(view(target).active_figure_index(), moved);
    EXPECT_TRUE(windows.front()->should_close) << "the source lost its only figure";
}

TEST_F(WindowRequestsTest, MovingOneFigureOfASharedPaneKeepsTheOthersInTheLayout) {
    const FigureId a = add_figure(), b = add_figure(), c = add_figure(), other = add_figure();
    WindowContext& source = add_window({a, b, c});
    // As above, c is split off into a right pane and then removed from the left one, leaving a and
    // b on the left.
    ASSERT_NE(source.ui_ctx->dock_system.split_figure_right(a, c, 0.5f), nullptr);
    view(source).root()->first->remove_figure(c);  // left pane: a and b; right pane: c
    WindowContext& target = add_window({other});

    // Zone 0 with no figure under the cursor adds b to the target without touching its panes; b's
    // old pane keeps a.
    moves.push_back({b, target.id, 0, 0, 0, INVALID_FIGURE_ID});
    ::testing::internal::CaptureStderr();
    // Stderr capture stays open across both runs and is released after the second.
    run();
    EXPECT_EQ(view(source).root()->first->figure_ids, std::vector<FigureId>{a});
    EXPECT_EQ(view(source).root()->second->figure_ids, std::vector<FigureId>{c});

    // The last figure of a pane takes its pane along.
    moves.push_back({c, target.id, 0, 0, 0, INVALID_FIGURE_ID});
    // c was alone in the right pane, so that pane closes and the source is no longer split.
    run();
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(view(source).is_split());
    EXPECT_EQ(source.assigned_figures, std::vector<FigureId>{a});
    EXPECT_EQ(fm(target).ordered_ids, (std::vector<FigureId>{other, b, c}));
    EXPECT_EQ(left, (std::vector<std::string>{"1:" + std::to_string(b), "1:" + std::to_string(c)}));
}

// The active figure leaving its pane hands over to the figure that pane now shows, or, when
// its pane closed with it, to the active pane's; never to its neighbour in tab order, which
// here lies behind another tab. A figure that leaves while another is active changes nothing.
TEST_F(WindowRequestsTest, TheFigureShownInPlaceOfTheActiveOneBecomesActive) {
    const FigureId a = add_figure(), b = add_figure(), c = add_figure(), n = add_figure(),
                   d = add_figure();
    WindowContext& source = add_window({a, b, c, n, d});
    // move_tab reorders only the manager's tabs; the panes below are set up by hand.
    fm(source).move_tab(b, d);  // tab order a, c, n, d, b
    ASSERT_NE(source.ui_ctx->dock_system.split_figure_right(a, c, 0.5f), nullptr);
    SplitPane& left_pane = *view(source).root()->first;
    SplitPane& right_pane = *view(source).root()->second;
    left_pane.remove_figure(c);
    left_pane.remove_figure(n);
    left_pane.set_active_local_index(0);
    right_pane.add_figure(n);  // left pane: a (b and d behind it); right pane: n (c behind it)
    view(source).set_active_figure_index(n);
    fm(source).switch_to(n);

    // d sits behind a in the left pane while n is active, so the first detach must leave n active.
    detaches.push_back({d, 0, 0, "d", 0, 0});
    run();
    EXPECT_EQ(fm(source).active_id, n) << "d was not the active figure";
    EXPECT_EQ(view(source).active_figure_index(), n);

    detaches.push_back({n, 0, 0, "n", 0, 0});
    run();
    EXPECT_EQ(fm(source).active_id, c) << "what the right pane shows now, not b behind a";
    EXPECT_EQ(view(source).active_figure_index(), c);

    // With c gone the right pane is empty and closes, and the active pane's figure a takes over.
    detaches.push_back({c, 0, 0, "c", 0, 0});
    run();
    EXPECT_FALSE(view(source).is_split()) << "the right pane closed with its last figure";
    EXPECT_EQ(fm(source).active_id, a);
}

// The window a figure leaves forgets its links there, so that closing the figure later in
// another window leaves no link pointing at it.
TEST_F(WindowRequestsTest, FigureLeavingAWindowLeavesItsLinkGroups) {
    const FigureId a = add_figure(), b = add_figure();
    WindowContext& w = add_window({a, b});
    // Axes are taken from each figure's registered object, so the links refer to figures the
    // window shows.
    Axes& axes_a = registry.get(a)->subplot(1, 1, 1);
    Axes& axes_b = registry.get(b)->subplot(1, 1, 1);
    AxisLinkManager& links = w.ui_ctx->axis_link_mgr;
    links.link(&axes_a, &axes_b, LinkAxis::X);
    ASSERT_TRUE(links.is_linked(&axes_b));

    WindowUiBuilder builder;
    WindowManager manager;
    // A real WindowManager, given only the registry, supplies the production queries; its
    // figure_left callback is what is expected to clear b from w's link manager.
    manager.init(nullptr, &registry, nullptr);
    manager.set_ui_setup(&builder);
    make_window_request_queries(manager).figure_left(w, b);
    EXPECT_FALSE(links.is_linked(&axes_b));
}

}  // namespace
}  // namespace quorvel
