/*
 * Tests KnobManager, which holds named float, int, bool and choice knobs, clamps values set by
 * name, and on a change calls the knob's own callback and a manager-wide one. The tests pin the
 * bounds and step each kind of add gives, the address stability of returned references, when
 * set_value reports true, callbacks that call back into the manager, first-match lookup among
 * duplicate names, the queue of pending changes, and what clear keeps.
 */
#include "data/knob_manager.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(KnobManager, AddingSetsKindBoundsAndStep) {
    KnobManager knobs;
    EXPECT_TRUE(knobs.empty());
    // The initial 5.0 stays outside [0, 1]; clamping happens in set_value.
    const Knob& f = knobs.add_float("gain", 5.0f, 0.0f, 1.0f, 0.01f);  // not clamped
    const Knob& i = knobs.add_int("count", 3, -2, 9);
    const Knob& b = knobs.add_bool("on", true);
    // A choice knob ranges from 0 to the number of choices minus one, here 2; an empty list gives
    // a max of 0, not -1.
    const Knob& c = knobs.add_choice("mode", {"a", "b", "c"}, 1);
    const Knob& none = knobs.add_choice("empty", {}, 0);
    EXPECT_EQ(f.value, 5.0f);
    EXPECT_EQ(f.type, KnobType::Float);
    EXPECT_EQ(f.step, 0.01f);
    EXPECT_EQ(i.type, KnobType::Int);
    EXPECT_EQ(i.min_val, -2.0f);
    EXPECT_EQ(i.max_val, 9.0f);
    EXPECT_EQ(i.step, 1.0f);
    EXPECT_EQ(b.value, 1.0f);
    EXPECT_EQ(b.max_val, 1.0f);
    EXPECT_EQ(c.value, 1.0f);
    EXPECT_EQ(c.max_val, 2.0f);
    EXPECT_EQ(c.choices.size(), 3u);
    EXPECT_EQ(none.min_val, 0.0f);
    EXPECT_EQ(none.max_val, 0.0f);
    EXPECT_EQ(knobs.count(), 5u);
    // Knobs keep their address while others are added.
    for (int n = 0; n < 100; ++n) knobs.add_bool("filler " + std::to_string(n), false);
    // find returns the same address that add_float gave, even after 100 more knobs were added.
    EXPECT_EQ(&f, knobs.find("gain"));
    // The second argument is returned when no knob has the name.
    EXPECT_EQ(knobs.value("count", -1.0f), 3.0f);
    EXPECT_EQ(knobs.value("missing", -1.0f), -1.0f);
}

// The cases show that true means a knob was found, the value was a number and at least one
// callback is set, even when nothing changed; callbacks run only when the stored value changes.
TEST(KnobManager, SetValueClampsAndReportsWhetherSomeoneHeard) {
    struct Case {
        const char* what;
        const char* name;
        float requested;
        bool knob_callback;
        bool manager_callback;
        bool result;
        float stored;
        int knob_calls;
        int manager_calls;
    };
    const std::vector<Case> cases = {
        {"above the range: clamped and heard", "k", 5.0f, true, true, true, 1.0f, 1, 1},
        {"below the range", "k", -3.0f, true, false, true, 0.0f, 1, 0},
        {"unchanged: nobody is called", "k", 0.5f, true, true, true, 0.5f, 0, 0},
        {"unchanged after clamping", "top", 7.0f, true, true, true, 1.0f, 0, 0},
        {"changed without callbacks", "k", 0.25f, false, false, false, 0.25f, 0, 0},
        {"only the manager listens", "k", 0.25f, false, true, true, 0.25f, 0, 1},
        {"no such knob", "nope", 0.25f, true, true, false, 0.5f, 0, 0},
        {"not a number: nothing stored", "k", std::numeric_limits<float>::quiet_NaN(), true, true,
         false, 0.5f, 0, 0},
        {"infinity is clamped", "k", std::numeric_limits<float>::infinity(), true, true, true, 1.0f,
         1, 1},
    };
    for (const Case& c : cases) {
        // A fresh manager per case, so no stored value or callback carries over.
        KnobManager knobs;
        int knob_calls = 0;
        int manager_calls = 0;
        float heard = -1.0f;
        std::function<void(float)> on_change;
        if (c.knob_callback) on_change = [&](float v) { ++knob_calls; heard = v; };
        knobs.add_float("k", 0.5f, 0.0f, 1.0f, 0.0f, on_change);
        // "top" starts at its max, so requesting 7 clamps to the value it already has and calls
        // nobody.
        knobs.add_float("top", 1.0f, 0.0f, 1.0f, 0.0f, on_change);
        if (c.manager_callback) knobs.set_on_any_change([&] { ++manager_calls; });

        EXPECT_EQ(knobs.set_value(c.name, c.requested), c.result) << c.what;
        // For "nope" this reads "k", showing it kept 0.5.
        EXPECT_EQ(knobs.value(std::string(c.name) == "top" ? "top" : "k"), c.stored) << c.what;
        EXPECT_EQ(knob_calls, c.knob_calls) << c.what;
        EXPECT_EQ(manager_calls, c.manager_calls) << c.what;
        if (knob_calls > 0) {
            // The knob callback hears the clamped value, not the requested one.
            EXPECT_EQ(heard, c.stored) << c.what;
        }
    }

    // Crossed bounds: the lower one wins.
    KnobManager crossed;
    // Min 2 and max 1: setting 5 ends at 2.
    crossed.add_float("x", 0.0f, 2.0f, 1.0f);
    crossed.set_value("x", 5.0f);
    EXPECT_EQ(crossed.value("x"), 2.0f);
}

// Callbacks run outside the lock: one that sets another knob, or reads the manager, does not
// deadlock.
TEST(KnobManager, CallbacksMayCallTheManager) {
    KnobManager knobs;
    knobs.add_float("follower", 0.0f, 0.0f, 10.0f);
    knobs.add_float("leader", 0.0f, 0.0f, 10.0f, 0.0f,
                    [&knobs](float v) { knobs.set_value("follower", v * 2.0f); });
    int any = 0;
    knobs.set_on_any_change([&] {
        ++any;
        (void)knobs.count();
    });
    EXPECT_TRUE(knobs.set_value("leader", 3.0f));
    EXPECT_EQ(knobs.value("follower"), 6.0f);
    EXPECT_EQ(any, 2);  // once for the follower, once for the leader
    // Calls the manager-wide callback with no value changing.
    knobs.notify_any_changed();
    EXPECT_EQ(any, 3);
}

TEST(KnobManager, DuplicateNamesRemovalAndPendingChanges) {
    KnobManager knobs;
    knobs.add_float("same", 1.0f, 0.0f, 10.0f);
    knobs.add_int("other", 1, 0, 5);
    // A second add under a used name adds a second knob; lookups by name reach the first.
    knobs.add_float("same", 2.0f, 0.0f, 10.0f);
    EXPECT_EQ(knobs.value("same"), 1.0f);  // the first one
    knobs.set_on_any_change([] {});
    EXPECT_TRUE(knobs.set_value("same", 4.0f));
    EXPECT_EQ(knobs.knobs()[0].value, 4.0f);
    // Index 2 is the second "same", untouched by set_value.
    EXPECT_EQ(knobs.knobs()[2].value, 2.0f);
    EXPECT_TRUE(knobs.remove("same"));
    EXPECT_FALSE(knobs.remove("same"));
    // One remove took both knobs named "same", leaving only "other" of the three.
    ASSERT_EQ(knobs.count(), 1u);
    EXPECT_EQ(knobs.knobs()[0].name, "other");

    // Each mark_dirty is queued on its own, in order, with no merging of a repeated name.
    knobs.mark_dirty("other", 2.0f);
    knobs.mark_dirty("other", 3.0f);
    const auto pending = knobs.take_pending_changes();
    EXPECT_EQ(pending, (std::vector<std::pair<std::string, float>>{{"other", 2.0f}, {"other", 3.0f}}));
    // take_pending_changes empties the queue.
    EXPECT_TRUE(knobs.take_pending_changes().empty());

    knobs.panel_visible_ = false;
    knobs.clear();
    EXPECT_TRUE(knobs.empty());
    EXPECT_FALSE(knobs.panel_visible_);  // panel flags survive clearing
    EXPECT_EQ(knobs.find("other"), nullptr);
}

}  // namespace
}  // namespace quorvel
