// The event sequences of the automation input methods.
#include <gtest/gtest.h>

#include "automation/input_events.hpp"

namespace quorvel::automation {
namespace {

using Kind = InputEvent::Kind;

// Each drag is a move to the start, a press with the given button and modifiers, its moves, and a
// release at the target, so the event count is the number of moves plus three.
TEST(AutomationInputEvents, DragMovesInItsStepsAndEndsOnTheTarget) {
    struct Case {
        int steps;
        std::size_t moves;
    };
    // Steps of zero, one and two all give two moves, as the first three cases show; from two on,
    // the moves match the steps.
    for (const Case c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{10, 10}, Case{1000, 1000}}) {
        const auto events = drag_events(10.0, 20.0, 110.0, -30.0, 1, 2, c.steps);
        ASSERT_EQ(events.size(), c.moves + 3) << c.steps;
        EXPECT_EQ(events[0].kind, Kind::Move);
        EXPECT_EQ(events[0].x, 10.0);
        EXPECT_EQ(events[1].kind, Kind::Button);
        EXPECT_EQ(events[1].action, action_press);
        EXPECT_EQ(events[1].code, 1);
        EXPECT_EQ(events[1].mods, 2);
        // Only moves lie between the press and the release, and the last of them is already at the
        // target.
        for (std::size_t i = 2; i < events.size() - 1; ++i) EXPECT_EQ(events[i].kind, Kind::Move);
        const InputEvent& last_move = events[events.size() - 2];
        EXPECT_EQ(last_move.x, 110.0);
        EXPECT_EQ(last_move.y, -30.0);
        const InputEvent& release = events.back();
        EXPECT_EQ(release.action, action_release);
        EXPECT_EQ(release.x, 110.0);
        EXPECT_EQ(release.y, -30.0);
    }
    // The first of ten moves is a tenth of the way.
    EXPECT_EQ(drag_events(0.0, 0.0, 100.0, 50.0, 0, 0, 10)[2].x, 10.0);
    // With ten steps, the first move sits at index 2, after the start move and the press, and lies
    // at 100 / 10 = 10 across and 50 / 10 = 5 down.
    EXPECT_EQ(drag_events(0.0, 0.0, 100.0, 50.0, 0, 0, 10)[2].y, 5.0);
}

TEST(AutomationInputEvents, ClicksScrollAndKeys) {
    // A count of two yields press, release, press, release, each at the click point and with its
    // modifiers.
    const auto twice = click_events(5.0, 6.0, 0, 1, 2);
    ASSERT_EQ(twice.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(twice[i].kind, Kind::Button);
        EXPECT_EQ(twice[i].action, i % 2 == 0 ? action_press : action_release);
        EXPECT_EQ(twice[i].x, 5.0);
        EXPECT_EQ(twice[i].mods, 1);
    }
    EXPECT_EQ(click_events(5.0, 6.0, 0, 0, 1).size(), 2u);

    const auto wheel = scroll_events(3.0, 4.0, 0.0, 1.0);
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(wheel[0].kind, Kind::Scroll);
    EXPECT_EQ(wheel[0].dy, 1.0);
    EXPECT_EQ(wheel[0].x, 3.0);

    // A key is a press and then a release, and both carry the code and the modifiers.
    const auto key = key_events(82, 2);
    ASSERT_EQ(key.size(), 2u);
    EXPECT_EQ(key[0].kind, Kind::Key);
    EXPECT_EQ(key[0].action, action_press);
    EXPECT_EQ(key[1].action, action_release);
    EXPECT_EQ(key[1].code, 82);
    EXPECT_EQ(key[1].mods, 2);
}

}  // namespace
}  // namespace quorvel::automation
