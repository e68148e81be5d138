/*
 * Tests the undo manager through actions whose closures append "undo <name>" or "redo <name>" to a
 * shared journal, so each test can check both the order closures ran in and, through
 * expect_counts, the sizes of the two stacks. Pushes go to the undo stack, undo moves the newest
 * action to the redo stack, and redo moves it back. Between begin_group and end_group, pushes are
 * collected and recorded as one step, which undoes its members newest first and redoes them oldest
 * first. Further tests cover the hundred-step limit, cancel_group, clear, and closures that are
 * empty or throw.
 */
#include "ui/commands/undo_manager.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "log_capture.hpp"

namespace quorvel {
namespace {

// Actions that write "undo <name>" and "redo <name>" into a shared journal.
class UndoManagerTest : public ::testing::Test {
protected:
    // Each closure captures name by value, so it stays valid after the caller's string is gone;
    // the captured this ties the closures to this fixture's journal.
    UndoAction action(const std::string& name) {
        return {name, [this, name] { journal.push_back("undo " + name); },
                [this, name] { journal.push_back("redo " + name); }};
    }
    // can_undo and can_redo are checked against the counts, so each call also confirms that the
    // flags agree with the stacks.
    void expect_counts(std::size_t undo, std::size_t redo) {
        EXPECT_EQ(undo_manager.undo_count(), undo);
        EXPECT_EQ(undo_manager.redo_count(), redo);
        EXPECT_EQ(undo_manager.can_undo(), undo > 0);
        EXPECT_EQ(undo_manager.can_redo(), redo > 0);
    }

    UndoManager undo_manager;
    std::vector<std::string> journal;
};

TEST_F(UndoManagerTest, FreshManagerHasNothingToUndoOrRedo) {
    test::LogCapture log;
    expect_counts(0, 0);
    EXPECT_EQ(undo_manager.undo_description(), "");
    EXPECT_EQ(undo_manager.redo_description(), "");
    EXPECT_FALSE(undo_manager.undo());
    EXPECT_FALSE(undo_manager.redo());
    EXPECT_FALSE(undo_manager.in_group());
    // Failed undo and redo calls on an empty history write nothing to the log.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(UndoManagerTest, UndoThenRedoRunsEachClosureOnceAndRestoresCounts) {
    undo_manager.push(action("a"));
    undo_manager.push(action("b"));
    expect_counts(2, 0);
    EXPECT_EQ(undo_manager.undo_description(), "b");

    test::LogCapture log;
    EXPECT_TRUE(undo_manager.undo());
    expect_counts(1, 1);
    EXPECT_EQ(undo_manager.undo_description(), "a");
    EXPECT_EQ(undo_manager.redo_description(), "b");
    EXPECT_TRUE(undo_manager.redo());
    expect_counts(2, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"undo b", "redo b"}));
    // Each successful undo or redo logs one line of the form "undo: Undo: <description>" or "undo:
    // Redo: <description>".
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"undo: Undo: b", "undo: Redo: b"}));
}

TEST_F(UndoManagerTest, UndoAndRedoWalkTheHistoryInOrder) {
    for (const char* name : {"a", "b", "c"}) undo_manager.push(action(name));
    while (undo_manager.undo()) {}
    while (undo_manager.redo()) {}
    EXPECT_EQ(journal, (std::vector<std::string>{"undo c", "undo b", "undo a", "redo a",
                                                 "redo b", "redo c"}));
    expect_counts(3, 0);
}

// Pushing 101 actions keeps 100 and drops the oldest, so undoing everything runs "undo 101" down
// to "undo 2", and "2" is left on top of the redo stack.
TEST_F(UndoManagerTest, HistoryHoldsTheNewestHundred) {
    for (int i = 1; i <= 101; ++i) undo_manager.push(action(std::to_string(i)));
    expect_counts(100, 0);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(undo_manager.undo()) << i;
    EXPECT_FALSE(undo_manager.undo());
    expect_counts(0, 100);
    EXPECT_EQ(journal.front(), "undo 101");
    EXPECT_EQ(journal.back(), "undo 2");  // the first action pushed is gone
    EXPECT_EQ(undo_manager.redo_description(), "2");
}

// Two undos leave a and b on the redo stack; pushing c empties it, which gives counts of 1 and 0.
TEST_F(UndoManagerTest, PushEmptiesTheRedoStack) {
    undo_manager.push(action("a"));
    undo_manager.push(action("b"));
    undo_manager.undo();
    undo_manager.undo();
    undo_manager.push(action("c"));
    expect_counts(1, 0);
    EXPECT_FALSE(undo_manager.redo());
    EXPECT_EQ(undo_manager.undo_description(), "c");
}

// After two undos and one redo, b is still undone, so the counts are 1 and 1.
TEST_F(UndoManagerTest, RedoDoesNotTrimOrClear) {
    undo_manager.push(action("a"));
    undo_manager.push(action("b"));
    undo_manager.undo();
    undo_manager.undo();
    undo_manager.redo();
    expect_counts(1, 1);  // redo keeps what is still undone
}

// Default-constructed closures are not called, yet the action still moves between the stacks in
// both directions.
TEST_F(UndoManagerTest, EmptyClosuresStillMoveTheAction) {
    undo_manager.push({"nothing", {}, {}});
    EXPECT_TRUE(undo_manager.undo());
    expect_counts(0, 1);
    EXPECT_TRUE(undo_manager.redo());
    expect_counts(1, 0);
}

// The three members count as nothing until end_group; after it the group is a single step named
// after the group. Undo logs only the group's name.
TEST_F(UndoManagerTest, GroupIsOneStepUndoneBackwardsAndRedoneForwards) {
    undo_manager.push(action("before"));
    undo_manager.begin_group("Toggle grid");
    EXPECT_TRUE(undo_manager.in_group());
    for (const char* name : {"first", "second", "third"}) undo_manager.push(action(name));
    expect_counts(1, 0);  // nothing recorded until the group ends
    undo_manager.end_group();
    EXPECT_FALSE(undo_manager.in_group());
    expect_counts(2, 0);
    EXPECT_EQ(undo_manager.undo_description(), "Toggle grid");

    test::LogCapture log;
    ASSERT_TRUE(undo_manager.undo());
    EXPECT_EQ(journal, (std::vector<std::string>{"undo third", "undo second", "undo first"}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"undo: Undo: Toggle grid"});

    journal.clear();
    ASSERT_TRUE(undo_manager.redo());
    EXPECT_EQ(journal, (std::vector<std::string>{"redo first", "redo second", "redo third"}));
    expect_counts(2, 0);
}

// A member with empty closures is skipped on both undo and redo, while the members around it still
// run in group order.
TEST_F(UndoManagerTest, GroupSkipsEmptyMemberClosures) {
    undo_manager.begin_group("mixed");
    undo_manager.push(action("a"));
    undo_manager.push({"hollow", {}, {}});
    undo_manager.push(action("b"));
    undo_manager.end_group();
    undo_manager.undo();
    undo_manager.redo();
    EXPECT_EQ(journal, (std::vector<std::string>{"undo b", "undo a", "redo a", "redo b"}));
}

// A push inside a group leaves the redo stack alone; end_group with members records the step and
// empties the redo stack; an empty group records nothing, so "g" stays redoable.
TEST_F(UndoManagerTest, RedoStackSurvivesUntilAGroupIsRecorded) {
    undo_manager.push(action("a"));
    undo_manager.undo();
    undo_manager.begin_group("g");
    undo_manager.push(action("b"));
    expect_counts(0, 1);  // a group member does not empty the redo stack
    undo_manager.end_group();
    expect_counts(1, 0);

    undo_manager.undo();
    undo_manager.begin_group("empty");
    undo_manager.end_group();
    expect_counts(0, 1);  // an empty group records nothing and keeps the redo stack
    EXPECT_EQ(undo_manager.redo_description(), "g");
}

// The second begin_group throws away "dropped", so only "kept" is recorded, under the name
// "second".
TEST_F(UndoManagerTest, SecondBeginGroupStartsOver) {
    undo_manager.begin_group("first");
    undo_manager.push(action("dropped"));
    undo_manager.begin_group("second");
    undo_manager.push(action("kept"));
    undo_manager.end_group();
    expect_counts(1, 0);
    EXPECT_EQ(undo_manager.undo_description(), "second");
    undo_manager.undo();
    EXPECT_EQ(journal, std::vector<std::string>{"undo kept"});
}

// A change that failed part-way and was put back records nothing: both stacks stay as they
// were, and what is pushed next is a step of its own.
TEST_F(UndoManagerTest, CancelGroupDropsWhatItCollectedAndKeepsBothStacks) {
    undo_manager.push(action("a"));
    undo_manager.push(action("b"));
    undo_manager.undo();
    undo_manager.begin_group("load");
    undo_manager.push(action("dropped"));
    undo_manager.cancel_group();
    EXPECT_FALSE(undo_manager.in_group());
    expect_counts(1, 1);
    EXPECT_EQ(undo_manager.redo_description(), "b");
    undo_manager.redo();
    // After the cancel and the redo, c is pushed as a step of its own: the undo stack holds a, b
    // and c, so the counts are 3 and 0.
    undo_manager.push(action("c"));
    expect_counts(3, 0);
    undo_manager.undo();
    undo_manager.undo();
    EXPECT_EQ(journal, (std::vector<std::string>{"undo b", "redo b", "undo c", "undo b"}));
}

// With no open group, end_group leaves both stacks as they were.
TEST_F(UndoManagerTest, EndGroupWithoutAGroupDoesNothing) {
    undo_manager.push(action("a"));
    undo_manager.undo();
    undo_manager.end_group();
    expect_counts(0, 1);
}

// clear empties both stacks and closes the open group, so the following end_group has nothing to
// record and d is pushed directly as its own step.
TEST_F(UndoManagerTest, ClearEndsAGroupAndDiscardsEverything) {
    undo_manager.push(action("a"));
    undo_manager.push(action("b"));
    undo_manager.undo();
    undo_manager.begin_group("g");
    undo_manager.push(action("c"));
    undo_manager.clear();
    EXPECT_FALSE(undo_manager.in_group());
    expect_counts(0, 0);
    undo_manager.end_group();
    expect_counts(0, 0);
    undo_manager.push(action("d"));  // not swallowed by a group
    expect_counts(1, 0);
}

// The 150 members are not limited inside the group, and the recorded group counts as one step, so
// the oldest action, "1", is dropped. Undoing everything then runs 150 member undos plus actions
// 100 down to 2, which is 99 more.
TEST_F(UndoManagerTest, GroupsCountTowardsTheLimit) {
    for (int i = 1; i <= 100; ++i) undo_manager.push(action(std::to_string(i)));
    undo_manager.begin_group("g");
    for (int i = 0; i < 150; ++i) undo_manager.push(action("member"));  // no limit inside
    undo_manager.end_group();
    expect_counts(100, 0);
    while (undo_manager.undo()) {}
    EXPECT_EQ(undo_manager.redo_description(), "2");
    EXPECT_EQ(journal.size(), 150u + 99u);
}

// The action changes stacks before its closure throws, so the counts move as if the call had
// succeeded. A push after both throws is still recorded as a step of its own.
TEST_F(UndoManagerTest, ThrowingClosurePassesThroughAfterMovingTheAction) {
    undo_manager.push({"fails", [] { throw std::runtime_error("undo failed"); },
                       [] { throw std::runtime_error("redo failed"); }});
    EXPECT_THROW(undo_manager.undo(), std::runtime_error);
    expect_counts(0, 1);
    EXPECT_THROW(undo_manager.redo(), std::runtime_error);
    expect_counts(1, 0);
    undo_manager.push(action("next"));  // the lock was released
    expect_counts(2, 0);
}

}  // namespace
}  // namespace quorvel
