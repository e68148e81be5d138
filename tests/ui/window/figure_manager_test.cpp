/*
 * Tests FigureManager, the per-window list that keeps a window's figure ids in tab order, their
 * titles and modified flags, and the active id, over a shared FigureRegistry. A manager is built
 * from the registry's current figures, and an optional TabBar attached with set_tab_bar mirrors
 * every add, close, rename and reorder. Requests from the UI are only recorded by queue_create,
 * queue_switch and queue_close, and are carried out together by process_pending, which reports
 * whether it handled anything. Callbacks such as on_figure_closed, on_close_last_figure,
 * on_close_refused and title_taken_elsewhere let the owning window see, veto or widen what the
 * manager does.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/camera.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "core/line_series.hpp"
#include "core/shape_series.hpp"
#include "core/surface_series.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/tab_bar.hpp"

namespace quorvel {
namespace {

// Registers an 800 x 600 figure with one subplot and returns the id the registry hands out; in a
// fresh registry these run 1, 2, 3, ...
FigureId add_figure(FigureRegistry& registry) {
    auto figure = std::make_unique<Figure>(FigureConfig{800, 600});
    figure->subplot(1, 1, 1);
    return registry.register_figure(std::move(figure));
}

// Collects the tab titles in the bar's order, so tests can compare the whole strip at once.
std::vector<std::string> titles(const TabBar& bar) {
    std::vector<std::string> out;
    for (const auto& t : bar.tabs()) out.push_back(t.title);
    return out;
}

TEST(FigureManager, BuiltFromTheRegistryInRegistrationOrder) {
    FigureRegistry registry;
    for (int i = 0; i < 5; ++i) add_figure(registry);
    // Unregistering leaves gaps: ids 3 and 5 keep their numbers, and the manager lists them in
    // that order and activates the first.
    for (FigureId id : {1, 2, 4}) registry.unregister_figure(id);
    FigureManager fm(registry);
    EXPECT_EQ(fm.ordered_ids, (std::vector<FigureId>{3, 5}));
    EXPECT_EQ(fm.get_title(3), "Figure 3");
    EXPECT_EQ(fm.get_title(5), "Figure 5");
    EXPECT_EQ(fm.active_id, 3u);

    FigureRegistry empty;
    FigureManager none(empty);
    EXPECT_EQ(none.active_id, INVALID_FIGURE_ID);
    EXPECT_EQ(none.active_figure(), nullptr);
}

// next_figure_number reads the number after "Figure " in each title, as an unsigned parse would,
// and returns the highest plus one, or 1 when no title yields a number. For example, "Plot 40"
// lacks the prefix and is ignored, so {"Plot 40", "Figure 1"} gives 2.
TEST(FigureManager, TitlesCountOnFromTheHighestFigureNumber) {
    const struct {
        std::vector<std::string> titles;
        std::uint64_t next;
    } cases[] = {
        {{"Figure 1", "Figure 2"}, 3},
        {{"Figure 7"}, 8},
        {{"Figure 12abc"}, 13},
        {{"Figure  4"}, 5},      // leading white space is read past
        {{"Figure "}, 1},        // nothing to convert
        {{"Figure x"}, 1},
        {{"Plot 40", "Figure 1"}, 2},
        {{"Figure 99999999999999999999999"}, 1},  // out of range: skipped
    };
    for (const auto& c : cases) {
        FigureRegistry registry;
        for (std::size_t i = 0; i < c.titles.size(); ++i) add_figure(registry);
        FigureManager fm(registry);
        // Titles are set after construction and replace the default "Figure <id>" of the figure at
        // each position.
        for (std::size_t i = 0; i < c.titles.size(); ++i) fm.set_title(fm.ordered_ids[i], c.titles[i]);
        EXPECT_EQ(fm.next_figure_number(), c.next) << c.titles.front();
    }
}

// "Figure N" names the id, so that a tab, its window's title and the log lines that name
// the id agree, also after figures left the window (detached, closed) or were renamed.
TEST(FigureManager, NewFiguresAreTitledByTheirIds) {
    // Each case readies the manager with `before`, then makes one figure by a single route with
    // `make` and returns its id.
    const struct {
        const char* what;
        std::function<void(FigureManager&)> before;
        std::function<FigureId(FigureManager&)> make;
    } cases[] = {
        {"made after one was detached",
         [](FigureManager& fm) { fm.remove_figure(fm.create_figure({640, 480})); },
         [](FigureManager& fm) { return fm.create_figure({640, 480}); }},
        {"made after one was closed",
         [](FigureManager& fm) { fm.close_figure(fm.create_figure({640, 480})); },
         [](FigureManager& fm) { return fm.create_figure({640, 480}); }},
        {"made after the first one left (a viewer replaces its canvas)",
         [](FigureManager& fm) { fm.remove_figure(1); },
         [](FigureManager& fm) { return fm.create_figure({640, 480}); }},
        {"made after a rename to a higher number",
         [](FigureManager& fm) { fm.set_title(1, "Figure 7"); },
         [](FigureManager& fm) { return fm.create_figure({640, 480}); }},
        {"queued from the tab strip's + after one was detached",
         [](FigureManager& fm) { fm.remove_figure(fm.create_figure({640, 480})); },
         [](FigureManager& fm) {
             // queue_create only records the request; process_pending makes the figure and
             // activates it, so active_id is the new figure's id.
             fm.queue_create();
             fm.process_pending();
             return fm.active_id;
         }},
        {"duplicated after one was detached",
         [](FigureManager& fm) { fm.remove_figure(fm.create_figure({640, 480})); },
         [](FigureManager& fm) { return fm.duplicate_figure(1); }},
        {"read from a file after one was detached",
         [](FigureManager& fm) { fm.remove_figure(fm.create_figure({640, 480})); },
         [](FigureManager& fm) {
             auto read = std::make_unique<Figure>(FigureConfig{640, 480});
             read->subplot(1, 1, 1);
             return fm.adopt_figure(std::move(read));
         }},
    };
    // Every case starts from a single registered figure, id 1, so any figure made here must have a
    // larger id.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FigureRegistry registry;
        add_figure(registry);
        FigureManager fm(registry);
        TabBar bar;
        fm.set_tab_bar(&bar);
        c.before(fm);
        const FigureId made = c.make(fm);
        ASSERT_NE(made, INVALID_FIGURE_ID);
        ASSERT_GT(made, 1u);
        // The title follows the id, not the tab count. For example, after figure 2 was made and
        // detached, the next figure is id 3 and is titled "Figure 3", although the window holds
        // only two figures.
        const std::string expected = "Figure " + std::to_string(made);
        EXPECT_EQ(fm.get_title(made), expected);
        EXPECT_EQ(bar.get_tab_title(fm.id_to_pos(made)), expected);
        EXPECT_EQ(fm.active_id, made);
        ASSERT_NE(fm.get_figure(made), nullptr);
        EXPECT_EQ(fm.get_figure(made)->axes.size(), 1u);
        // No two of the window's tabs read alike.
        std::vector<std::string> seen = titles(bar);
        // Sorting brings equal titles next to each other, so adjacent_find returns end only when
        // all the tabs differ.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    }
}

// After a tab is renamed to the title the next figure would get, the new figure takes the
// first "Figure <id> (n)" that no tab has, here or in another window, by every route that
// makes a figure.
TEST(FigureManager, ANewFigureNeverTakesATitleATabHas) {
    // The four routes, in order: direct create, queued create, duplicate of figure 1, and adoption
    // of a figure built outside the manager.
    const std::function<FigureId(FigureManager&)> routes[] = {
        [](FigureManager& fm) { return fm.create_figure({640, 480}); },
        [](FigureManager& fm) {
            fm.queue_create();
            fm.process_pending();
            return fm.active_id;
        },
        [](FigureManager& fm) { return fm.duplicate_figure(1); },
        [](FigureManager& fm) {
            auto read = std::make_unique<Figure>(FigureConfig{640, 480});
            read->subplot(1, 1, 1);
            return fm.adopt_figure(std::move(read));
        },
    };
    const struct {
        std::vector<std::string> renamed;  // figures 1, 2, ... of the window, renamed so
        std::vector<std::string> elsewhere;
        const char* expected;  // the new figure is the window's figure 1 + renamed.size()
    } cases[] = {
        {{"Figure 2"}, {}, "Figure 2 (2)"},
        {{"Figure 3", "Figure 3 (2)"}, {}, "Figure 3 (3)"},
        {{"Figure 2 (2)"}, {}, "Figure 2"},
        {{"Figure 1"}, {"Figure 2"}, "Figure 2 (2)"},
        {{"Attitude"}, {"Figure 2", "Figure 2 (2)"}, "Figure 2 (3)"},
    };
    // Worked case: figure 1 renamed "Figure 2" blocks the title that new figure 2 would get, so
    // the new one becomes "Figure 2 (2)". "Figure 2 (2)" alone leaves plain "Figure 2" free. A
    // title held in another window, reported through the hook, blocks the same way.
    for (const auto& c : cases) {
        for (std::size_t route = 0; route < std::size(routes); ++route) {
            SCOPED_TRACE(std::string(c.expected) + ", route " + std::to_string(route));
            FigureRegistry registry;
            for (std::size_t i = 0; i < c.renamed.size(); ++i) add_figure(registry);
            FigureManager fm(registry);
            TabBar bar;
            fm.set_tab_bar(&bar);
            // The registry is fresh, so the window's figures have ids 1..n, and position i holds
            // id i + 1.
            for (std::size_t i = 0; i < c.renamed.size(); ++i) fm.set_title(i + 1, c.renamed[i]);
            // The hook lets the manager ask whether another window already shows a title; the
            // lambda captures the case by reference and is used only inside this loop iteration.
            fm.title_taken_elsewhere = [&c](const std::string& title) {
                return std::find(c.elsewhere.begin(), c.elsewhere.end(), title) != c.elsewhere.end();
            };
            const FigureId made = routes[route](fm);
            // The new figure's id is always one past the figures already registered, whatever
            // title it ends up with.
            ASSERT_EQ(made, c.renamed.size() + 1);
            EXPECT_EQ(fm.get_title(made), c.expected);
            EXPECT_EQ(bar.get_tab_title(fm.id_to_pos(made)), c.expected);
        }
    }
}

TEST(FigureManager, QueuedCreateCloseAndSwitch) {
    FigureRegistry registry;
    add_figure(registry);
    FigureManager fm(registry);
    // With nothing queued, process_pending does nothing and returns false.
    EXPECT_FALSE(fm.process_pending());

    fm.queue_create();
    EXPECT_TRUE(fm.process_pending());
    ASSERT_EQ(fm.count(), 2u);
    const FigureId second = fm.ordered_ids[1];
    // A queued create copies the active figure's size, here the 800 width set by add_figure.
    EXPECT_EQ(fm.active_figure()->width, 800u);  // the active figure's size
    EXPECT_FALSE(fm.pending_create);

    fm.queue_switch(1);
    fm.queue_switch(1);  // last call wins, same id
    EXPECT_TRUE(fm.process_pending());
    EXPECT_EQ(fm.active_id, 1u);
    // Switching to the figure that is already active counts as nothing to do, so process_pending
    // returns false.
    fm.queue_switch(1);  // already active: nothing to do
    EXPECT_FALSE(fm.process_pending());

    // A close for an id this window does not list is still consumed: process_pending returns true
    // and clears pending_close without touching the figures.
    fm.queue_close(999);  // another window's figure: handled, nothing changes
    EXPECT_TRUE(fm.process_pending());
    EXPECT_EQ(fm.count(), 2u);
    EXPECT_EQ(fm.pending_close, INVALID_FIGURE_ID);

    fm.queue_close(second);
    EXPECT_TRUE(fm.process_pending());
    EXPECT_EQ(fm.ordered_ids, (std::vector<FigureId>{1}));
    EXPECT_FALSE(registry.contains(second));

    FigureRegistry empty;
    FigureManager none(empty);
    none.queue_create();
    none.process_pending();
    ASSERT_EQ(none.count(), 1u);
    // With no active figure to copy, a queued create falls back to 1280 x 720.
    EXPECT_EQ(none.active_figure()->width, 1280u);
    EXPECT_EQ(none.active_figure()->height, 720u);
}

// A new figure is shown once made, even when a switch was asked for earlier in the same
// frame (a "+" in a split pane first makes that pane, and so its figure, the active one).
TEST(FigureManager, ACreateQueuedAfterASwitchEndsOnTheNewFigure) {
    // Checks the two orders of a queued switch and create within one frame: whichever is queued
    // later decides which figure ends up active.
    FigureRegistry registry;
    add_figure(registry);
    add_figure(registry);
    FigureManager fm(registry);
    fm.switch_to(2);
    fm.queue_switch(1);
    fm.queue_create();
    EXPECT_TRUE(fm.process_pending());
    ASSERT_EQ(fm.count(), 3u);
    EXPECT_EQ(fm.active_id, fm.ordered_ids[2]);

    fm.queue_create();  // the other order: the later switch still wins
    fm.queue_switch(1);
    fm.process_pending();
    EXPECT_EQ(fm.count(), 4u);
    EXPECT_EQ(fm.active_id, 1u);
}

TEST(FigureManager, ClosingPicksTheNeighbourAndRefusesTheLast) {
    struct Case {
        std::size_t active_pos;
        std::size_t close_pos;
        FigureId expected_active;
    };
    // Ids 1..4; closing the active figure makes the one now at its place active, or the new last.
    const Case cases[] = {{0, 0, 2}, {1, 1, 3}, {3, 3, 3}, {2, 0, 3}, {0, 3, 1}};
    // Worked cases with ids 1..4: {2, 0, 3} closes id 1 while id 3 is active, so id 3 stays
    // active. {0, 0, 2} closes active id 1, and id 2, now at position 0, takes over. {3, 3, 3}
    // closes the active last id 4, and the new last, id 3, takes over.
    for (const Case& c : cases) {
        FigureRegistry registry;
        for (int i = 0; i < 4; ++i) add_figure(registry);
        FigureManager fm(registry);
        TabBar bar;
        fm.set_tab_bar(&bar);
        fm.switch_to(fm.ordered_ids[c.active_pos]);
        std::vector<FigureId> closed;
        // on_figure_closed runs before the figure leaves the registry, so the callback can still
        // read it.
        fm.on_figure_closed = [&](FigureId id) {
            closed.push_back(id);
            EXPECT_TRUE(registry.contains(id));  // still alive while the callback runs
        };
        const FigureId victim = fm.ordered_ids[c.close_pos];
        EXPECT_TRUE(fm.close_figure(victim));
        EXPECT_EQ(closed, (std::vector<FigureId>{victim}));
        EXPECT_EQ(fm.active_id, c.expected_active);
        EXPECT_EQ(bar.tab_count(), 3u);
        // The tab bar's highlighted tab must follow the manager's active figure after the close.
        EXPECT_EQ(bar.active_index(), fm.id_to_pos(fm.active_id));
    }

    FigureRegistry registry;
    add_figure(registry);
    FigureManager fm(registry);
    int last_calls = 0;
    fm.on_close_last_figure = [&] { ++last_calls; };
    // A window's only figure cannot be closed here: close_figure refuses it, fires
    // on_close_last_figure once, and leaves the figure registered.
    EXPECT_FALSE(fm.can_close(1));
    EXPECT_FALSE(fm.close_figure(1));
    EXPECT_EQ(last_calls, 1);
    EXPECT_EQ(fm.count(), 1u);
    EXPECT_TRUE(registry.contains(1));
    EXPECT_FALSE(fm.close_figure(42));
}

// A window that keeps its last figure refuses to close it and says why; its other figures
// close as usual, and closable() answers as close_figure would act.
TEST(FigureManager, AWindowThatKeepsItsLastFigureRefusesToCloseIt) {
    FigureRegistry registry;
    add_figure(registry);
    add_figure(registry);
    FigureManager fm(registry);
    fm.keep_last_figure = true;
    int last_calls = 0;
    fm.on_close_last_figure = [&] { ++last_calls; };
    std::vector<std::string> refusals;
    fm.on_close_refused = [&](FigureId id, const std::string& why) {
        refusals.push_back(std::to_string(id) + ": " + why);
    };
    // closable answers for the current state: both figures are closable now, but once id 1 is
    // gone, id 2 is the last one and is not.
    EXPECT_TRUE(fm.closable(1));
    EXPECT_TRUE(fm.closable(2));
    EXPECT_FALSE(fm.closable(42));
    EXPECT_TRUE(fm.close_figure(1));
    EXPECT_FALSE(fm.closable(2));

    // With keep_last_figure set, closing the last figure is refused through on_close_refused with
    // a reason, and on_close_last_figure is not called.
    fm.queue_close(2);
    fm.process_pending();
    EXPECT_EQ(fm.ordered_ids, std::vector<FigureId>{2});
    EXPECT_TRUE(registry.contains(2));
    EXPECT_EQ(last_calls, 0);
    EXPECT_EQ(refusals,
              std::vector<std::string>{"2: Figure 2 stays open: this window keeps its last figure"});

    // Without keep_last_figure, the last figure reports closable, because its close is passed on
    // to on_close_last_figure instead of being refused.
    fm.keep_last_figure = false;  // an ordinary window: the close is carried out or handed on
    EXPECT_TRUE(fm.closable(2));
}

// The window wires each tab's close callback to queue_close. When the manager closes a figure
// it removes the tab itself; that removal must not queue a second close (which would take a
// neighbour's figure with it).
TEST(FigureManager, ATabClosedByTheManagerDoesNotQueueItselfAgain) {
    FigureRegistry registry;
    for (int i = 0; i < 3; ++i) add_figure(registry);
    FigureManager fm(registry);
    TabBar bar;
    fm.set_tab_bar(&bar);
    // The tab index is mapped back to a figure id here, so the manager closes a figure, never a
    // position that could have shifted.
    bar.on_tab_close = [&](std::size_t index) { fm.queue_close(fm.pos_to_id(index)); };
    // request_close only calls on_tab_close; the tab stays until process_pending carries out the
    // queued close.
    bar.request_close(1);  // what the close button does
    EXPECT_EQ(bar.tab_count(), 3u);  // nothing removed yet
    EXPECT_TRUE(fm.process_pending());
    EXPECT_EQ(fm.ordered_ids, (std::vector<FigureId>{1, 3}));
    EXPECT_EQ(titles(bar), (std::vector<std::string>{"Figure 1", "Figure 3"}));
    EXPECT_EQ(fm.pending_close, INVALID_FIGURE_ID);
    // A second pass finding nothing proves that removing the tab did not queue the close again.
    EXPECT_FALSE(fm.process_pending());
    EXPECT_EQ(fm.count(), 2u);
}

TEST(FigureManager, CloseOthersAndToTheRight) {
    FigureRegistry registry;
    for (int i = 0; i < 4; ++i) add_figure(registry);
    FigureManager fm(registry);
    TabBar bar;
    fm.set_tab_bar(&bar);
    fm.switch_to(4);
    std::vector<FigureId> closed;
    fm.on_figure_closed = [&](FigureId id) { closed.push_back(id); };
    // close_to_right returns false when no tab lies to the right of the given figure;
    // close_all_except returns false for an id the window does not list.
    EXPECT_FALSE(fm.close_to_right(4));  // nothing to its right
    EXPECT_TRUE(fm.close_to_right(2));
    EXPECT_EQ(closed, (std::vector<FigureId>{3, 4}));
    // Active id 4 was among those closed, so the figure passed to close_to_right becomes active.
    EXPECT_EQ(fm.active_id, 2u);  // the active figure went: the given one takes over
    EXPECT_EQ(titles(bar), (std::vector<std::string>{"Figure 1", "Figure 2"}));

    closed.clear();
    EXPECT_FALSE(fm.close_all_except(9));
    EXPECT_TRUE(fm.close_all_except(1));
    EXPECT_EQ(closed, (std::vector<FigureId>{2}));
    EXPECT_EQ(fm.ordered_ids, (std::vector<FigureId>{1}));
    EXPECT_EQ(fm.active_id, 1u);
    EXPECT_EQ(registry.count(), 1u);
    EXPECT_EQ(bar.tab_count(), 1u);
}

TEST(FigureManager, MoveTabReorders) {
    const struct {
        std::vector<FigureId> order;
        FigureId from, to;
        std::vector<FigureId> expected;
    } cases[] = {
        {{1, 2, 3}, 1, 3, {2, 3, 1}},   // a, x, b -> x, b, a
        {{2, 3, 1}, 1, 2, {1, 2, 3}},   // x, b, a with (a, x) -> a, x, b
        {{1, 2, 3}, 2, 2, {1, 2, 3}},   // same place
        {{1, 2, 3}, 7, 2, {1, 2, 3}},   // unknown id
    };
    for (const auto& c : cases) {
        FigureRegistry registry;
        for (int i = 0; i < 3; ++i) add_figure(registry);
        FigureManager fm(registry);
        // The order is overwritten before the bar is attached, and move_tab takes figure ids, not
        // positions.
        fm.ordered_ids = c.order;
        TabBar bar;
        fm.set_tab_bar(&bar);
        // The moved figure lands where `to` stood. For example, in {1, 2, 3}, moving 1 to 3's
        // place gives {2, 3, 1}; an unknown id or from == to leaves the order unchanged.
        fm.move_tab(c.from, c.to);
        EXPECT_EQ(fm.ordered_ids, c.expected);
        EXPECT_EQ(bar.get_tab_title(0), "Figure " + std::to_string(c.expected[0]));
    }
}

// Switching back to a figure never undoes a view made while it was not the active one (a
// wheel zoom in its inactive pane, a pan, a command): the axes' own limits are newer than
// what was remembered when the figure was left.
TEST(FigureManager, SwitchingBackKeepsLimitsChangedWhileAway) {
    // Each case applies a change to figure 1's axes while figure 2 is active, and lists the limits
    // expected once figure 1 is active again.
    const struct {
        const char* what;
        std::function<void(Axes&)> change;
        AxisLimits x, y;
    } cases[] = {
        {"nothing changed", [](Axes&) {}, {-5, 5}, {0, 2}},
        {"zoomed", [](Axes& a) { a.xlim(1, 2); a.ylim(0.5, 1); }, {1, 2}, {0.5, 1}},
        {"x only", [](Axes& a) { a.xlim(100, 200); }, {100, 200}, {0, 2}},
        {"y only", [](Axes& a) { a.ylim(-1, 9); }, {-5, 5}, {-1, 9}},
        {"fitted to the data", [](Axes& a) { a.auto_fit(); }, {0, 4}, {10, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FigureRegistry registry;
        add_figure(registry);
        add_figure(registry);
        FigureManager fm(registry);
        Axes& axes = *registry.get(1)->axes[0];
        const std::vector<float> xs{0, 4}, ys{10, 30};
        axes.line(xs, ys);
        // Tight autoscale makes auto_fit match the data exactly, so the fitted limits are x 0..4
        // and y 10..30.
        axes.autoscale_mode(AutoscaleMode::Tight);
        axes.xlim(-5, 5);
        axes.ylim(0, 2);
        // Figure 1 is left with limits x -5..5 and y 0..2; switching back must not put these over
        // a change made while it was away.
        fm.switch_to(2);
        c.change(axes);
        fm.switch_to(1);
        EXPECT_EQ(axes.x_limits(), c.x);
        EXPECT_EQ(axes.y_limits(), c.y);
        // With two figures, next and previous both step to the other figure, wrapping past either
        // end.
        fm.switch_to_next();
        EXPECT_EQ(fm.active_id, 2u);
        fm.switch_to_next();
        EXPECT_EQ(fm.active_id, 1u) << "the step wraps around";
        EXPECT_EQ(axes.x_limits(), c.x) << "and again after a round trip";
        EXPECT_EQ(axes.y_limits(), c.y);
        fm.switch_to_previous();
        EXPECT_EQ(fm.active_id, 2u);
    }
}

TEST(FigureManager, RemoveAndAddMoveAFigureWithItsState) {
    FigureRegistry registry;
    add_figure(registry);
    add_figure(registry);
    FigureManager a(registry);
    a.set_title(2, "Wind");
    a.mark_modified(2, true);
    a.switch_to(2);
    registry.get(2)->axes[0]->xlim(1, 3);
    // remove_figure takes the figure off this window's list but leaves it registered, and returns
    // its title, modified flag and axis-limit snapshots for the window that receives it.
    FigureState moved = a.remove_figure(2);
    EXPECT_EQ(a.ordered_ids, (std::vector<FigureId>{1}));
    EXPECT_EQ(a.active_id, 1u);
    EXPECT_TRUE(registry.contains(2));  // kept for the other window
    EXPECT_EQ(moved.custom_title, "Wind");
    EXPECT_TRUE(moved.is_modified);
    ASSERT_EQ(moved.axes_snapshots.size(), 1u);
    EXPECT_EQ(moved.axes_snapshots[0].first, (AxisLimits{1, 3}));

    FigureManager b(registry);
    // b starts from the same registry and so would list both figures; clearing the list and the
    // active id makes it an empty window.
    b.ordered_ids.clear();
    b.active_id = INVALID_FIGURE_ID;
    b.add_figure(2, std::move(moved));
    EXPECT_EQ(b.ordered_ids, (std::vector<FigureId>{2}));
    EXPECT_EQ(b.active_id, 2u);
    EXPECT_EQ(b.get_title(2), "Wind");
    // add_figure ignores an id that is already listed and one the registry does not hold.
    b.add_figure(2, {});   // already listed
    b.add_figure(77, {});  // not registered
    EXPECT_EQ(b.count(), 1u);

    int last_calls = 0;
    b.on_close_last_figure = [&] { ++last_calls; };
    // Removing the last figure empties the window without calling on_close_last_figure, and a
    // second remove_figure returns an empty state.
    b.remove_figure(2);
    EXPECT_TRUE(b.ordered_ids.empty());
    EXPECT_EQ(b.active_id, INVALID_FIGURE_ID);
    EXPECT_EQ(last_calls, 0);
    EXPECT_EQ(b.remove_figure(2).custom_title, "");
}

TEST(FigureManager, StateOfAnUnknownIdIsAScratchRecord) {
    FigureRegistry registry;
    add_figure(registry);
    FigureManager fm(registry);
    // state() of an unlisted id returns a throwaway record: what is written to it is not seen
    // later, and get_title falls back to "Figure <id>".
    fm.state(99).custom_title = "leak";
    EXPECT_EQ(fm.state(98).custom_title, "");
    EXPECT_EQ(fm.get_title(99), "Figure 99");
    EXPECT_FALSE(fm.is_modified(99));
    // set_title on an unlisted id is ignored.
    fm.set_title(99, "nothing");
    EXPECT_EQ(fm.get_title(99), "Figure 99");
    EXPECT_EQ(fm.id_to_pos(99), FigureManager::npos);
    EXPECT_EQ(fm.pos_to_id(5), INVALID_FIGURE_ID);
}

TEST(FigureManager, DuplicateCopiesAxesSeriesAnd3DButNotShapes) {
    FigureRegistry registry;
    auto source = std::make_unique<Figure>(FigureConfig{900, 500});
    source->background = {0.1f, 0.2f, 0.3f, 1.0f};
    source->legend_padding = 11.0f;
    Axes& axes = source->subplot(1, 2, 1);
    const std::vector<double> x{0, 1, 2};
    const std::vector<double> y{3, 1, 4};
    LineSeries& line = axes.line(x, y);
    line.label("speed");
    line.line_width = 3.5f;
    line.color = {1, 0, 0, 1};
    // Adds shape containers to both kinds of axes; the copy below must hold only the line and the
    // surface.
    axes.shapes();
    axes.xlim(-1, 7);
    axes.ylim(-2, 9);
    axes.title("Top");
    axes.grid(false);
    axes.tick_length = 9.0f;
    Axes3D& axes3d = source->subplot3d(1, 2, 2);
    const std::vector<float> gx{0, 1}, gy{0, 1}, gz{0, 1, 2, 3};
    SurfaceSeries& surface = axes3d.surface(gx, gy, gz);
    surface.wireframe = true;
    axes3d.shapes3d();
    axes3d.zlim(-3, 3);
    axes3d.zlabel("alt");
    axes3d.camera->azimuth = 120.0f;
    axes3d.camera->elevation = 10.0f;
    // The camera position is recomputed from azimuth and elevation, so the copy's position can be
    // compared with it.
    axes3d.camera->update_position_from_orbit();
    const FigureId src_id = registry.register_figure(std::move(source));

    FigureManager fm(registry);
    TabBar bar;
    fm.set_tab_bar(&bar);
    const FigureId copy_id = fm.duplicate_figure(src_id);
    ASSERT_NE(copy_id, INVALID_FIGURE_ID);
    // The copy gets the next id, 2, and a title built from that id, not from the source's title.
    EXPECT_EQ(fm.get_title(copy_id), "Figure 2");
    EXPECT_EQ(fm.active_id, copy_id);
    EXPECT_EQ(bar.tab_count(), 2u);
    const Figure& copy = *registry.get(copy_id);
    EXPECT_EQ(copy.width, 900u);
    EXPECT_EQ(copy.background, (Color{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_FLOAT_EQ(copy.legend_padding, 11.0f);
    ASSERT_GE(copy.axes.size(), 1u);
    const Axes& ca = *copy.axes[0];
    ASSERT_EQ(ca.series().size(), 1u);  // the line, not the shapes
    const auto* cl = dynamic_cast<const LineSeries*>(ca.series()[0].get());
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(cl->y, y);
    EXPECT_EQ(cl->label_text, "speed");
    EXPECT_FLOAT_EQ(cl->line_width, 3.5f);
    EXPECT_EQ(cl->color, (Color{1, 0, 0, 1}));
    // The copied line carries its data and style and is flagged dirty.
    EXPECT_TRUE(cl->dirty);
    EXPECT_EQ(ca.x_limits(), (AxisLimits{-1, 7}));
    EXPECT_EQ(ca.y_limits(), (AxisLimits{-2, 9}));
    EXPECT_EQ(ca.title(), "Top");
    EXPECT_FALSE(ca.grid_visible);
    EXPECT_FLOAT_EQ(ca.tick_length, 9.0f);

    ASSERT_EQ(copy.all_axes.size(), 2u);
    const auto* c3 = dynamic_cast<const Axes3D*>(copy.all_axes[1].get());
    ASSERT_NE(c3, nullptr);
    ASSERT_EQ(c3->series().size(), 1u);  // the surface, not the 3D shapes
    const auto* cs = dynamic_cast<const SurfaceSeries*>(c3->series()[0].get());
    ASSERT_NE(cs, nullptr);
    EXPECT_TRUE(cs->wireframe);
    EXPECT_EQ(c3->z_limits(), (AxisLimits{-3, 3}));
    EXPECT_EQ(c3->zlabel(), "alt");
    EXPECT_FLOAT_EQ(c3->camera->azimuth, 120.0f);
    EXPECT_EQ(c3->camera->position, axes3d.camera->position);

    // Duplicating an id the registry does not hold returns INVALID_FIGURE_ID.
    EXPECT_EQ(fm.duplicate_figure(12345), INVALID_FIGURE_ID);
}

}  // namespace
}  // namespace quorvel
