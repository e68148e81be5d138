// Callbacks that call back into the component that runs them, and several threads sharing
// one component. Also built alone with ThreadSanitizer (see tsan/CMakeLists.txt).

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/commands/shortcut_manager.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel {
namespace {

// Action value passed to on_key for a key press in every test below.
constexpr int press = 1;

// Runs a function when destroyed: state captured by a closure that calls back on release.
class OnRelease {
public:
    explicit OnRelease(std::function<void()> f) : f_(std::move(f)) {}
    // The tests hold an OnRelease in a shared_ptr captured by a lambda, so f_ runs when the last
    // copy of that lambda, the one stored by the registry or manager, is destroyed.
    ~OnRelease() { f_(); }
    // Copying is deleted so the hook cannot run twice from two copies.
    OnRelease(const OnRelease&) = delete;
    OnRelease& operator=(const OnRelease&) = delete;

private:
    std::function<void()> f_;
};

std::vector<std::string> ids_of(const std::vector<const Command*>& commands) {
    std::vector<std::string> ids;
    for (const Command* c : commands) ids.push_back(c->id);
    return ids;
}

// The inner command runs to completion inside the outer body; outer stands newer than inner in the
// recent list, so it is recorded after its body has run.
TEST(Reentrancy, CommandBodyExecutesAnotherCommand) {
    CommandRegistry registry;
    std::vector<std::string> ran;
    registry.register_command("inner", "Inner", [&] { ran.push_back("inner"); }, "", "C", 0);
    registry.register_command("outer", "Outer", [&] {
        ran.push_back("outer begins");
        EXPECT_TRUE(registry.execute("inner"));
        ran.push_back("outer ends");
    }, "", "C", 0);

    EXPECT_TRUE(registry.execute("outer"));
    EXPECT_EQ(ran, (std::vector<std::string>{"outer begins", "inner", "outer ends"}));
    EXPECT_EQ(ids_of(registry.recent_commands(5)), (std::vector<std::string>{"outer", "inner"}));
}

// A body that rewrites the registry while it runs: it adds a command, replaces and then
// unregisters its own record, disables another and clears recent, all from inside execute.
TEST(Reentrancy, CommandBodyChangesTheRegistryAndItsOwnRecord) {
    CommandRegistry registry;
    auto state = std::make_shared<std::vector<std::string>>();
    // state is captured by value, and after the reset below this stored body is its only owner.
    registry.register_command("self", "Self", [&registry, state] {
        registry.register_command("added", "Added", [] {}, "", "C", 0);
        // Replacing its own record releases the stored body while this copy still runs.
        registry.register_command("self", "Replaced", [] {}, "", "C", 0);
        state->push_back("replaced");
        EXPECT_EQ(registry.count(), 2u);
        EXPECT_EQ(registry.search("added", 5).size(), 1u);
        EXPECT_EQ(registry.all_commands().size(), 2u);
        registry.unregister_command("self");
        state->push_back("unregistered");  // captures stay alive until the body returns
        registry.set_enabled("added", false);
        registry.clear_recent();
    }, "", "C", 0);
    // Once state is reset, watch expires exactly when the stored body is destroyed.
    const std::weak_ptr<std::vector<std::string>> watch = state;
    state.reset();

    EXPECT_TRUE(registry.execute("self"));
    EXPECT_TRUE(watch.expired());  // the replaced body is gone once execute returns
    EXPECT_EQ(registry.find("self"), nullptr);
    EXPECT_EQ(registry.count(), 1u);
    // The body cleared recent, and any entry for self is skipped because its record is
    // unregistered.
    EXPECT_EQ(ids_of(registry.recent_commands(5)), std::vector<std::string>{});  // self unregistered
}

// The registry is called from inside a body's destructor, during an overwrite and during
// unregister; both reads give 1, so b is already out of the count when its body is destroyed.
TEST(Reentrancy, ReleasedCommandBodiesMayCallTheRegistry) {
    CommandRegistry registry;
    std::vector<std::size_t> counts_seen;
    // Builds a body whose only capture is a shared OnRelease, so destroying the stored body
    // records the registry's count at that moment.
    const auto body_with_release_hook = [&] {
        auto hook = std::make_shared<OnRelease>([&] { counts_seen.push_back(registry.count()); });
        return [hook] {};
    };
    registry.register_command("a", "A", body_with_release_hook(), "", "C", 0);
    registry.register_command("a", "A", [] {}, "", "C", 0);  // overwrite releases the first body
    registry.register_command("b", "B", body_with_release_hook(), "", "C", 0);
    registry.unregister_command("b");
    EXPECT_EQ(counts_seen, (std::vector<std::size_t>{1, 1}));
}

// A shortcut's command unbinds its own key, binds another and presses it, all inside on_key;
// afterwards the first key is unbound, so pressing it again returns false.
TEST(Reentrancy, ShortcutCommandRebindsKeysAndPressesAnother) {
    CommandRegistry registry;
    ShortcutManager shortcuts;
    shortcuts.set_command_registry(&registry);
    std::vector<std::string> ran;
    registry.register_command("second", "Second", [&] { ran.push_back("second"); }, "", "C", 0);
    registry.register_command("first", "First", [&] {
        ran.push_back("first");
        shortcuts.unbind({65, 0});
        shortcuts.bind({66, 0}, "second");
        // No defaults were registered, so the single binding left is the one just made.
        EXPECT_EQ(shortcuts.count(), 1u);
        EXPECT_TRUE(shortcuts.on_key(66, press, 0));
    }, "", "C", 0);
    shortcuts.bind({65, 0}, "first");

    test::LogCapture log;  // logging from inside a nested press must not deadlock either
    EXPECT_TRUE(shortcuts.on_key(65, press, 0));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(shortcuts.on_key(65, press, 0));
}

// While an undo closure runs, its action has already moved to the redo stack, with its name on
// top.
TEST(Reentrancy, UndoClosureSeesItselfOnTheRedoStackAndMayPush) {
    UndoManager undo_manager;
    undo_manager.push({"first", [] {}, [] {}});
    undo_manager.push({"change", [&] {
        EXPECT_EQ(undo_manager.undo_count(), 1u);
        EXPECT_EQ(undo_manager.redo_count(), 1u);
        EXPECT_EQ(undo_manager.redo_description(), "change");
        undo_manager.push({"pushed while undoing", {}, {}});  // empties the redo stack
    }, [] {}});

    EXPECT_TRUE(undo_manager.undo());
    EXPECT_EQ(undo_manager.undo_count(), 2u);
    // The push inside the closure emptied the redo stack, so the undone action is not there when
    // undo returns; the undo stack holds first and the new push.
    EXPECT_EQ(undo_manager.redo_count(), 0u);  // the action just undone is gone
    EXPECT_EQ(undo_manager.undo_description(), "pushed while undoing");
}

// Undoing group g runs b's undo, which undoes a from inside; redoing the group runs b's redo,
// which records a group of its own.
TEST(Reentrancy, ClosuresMayUndoRedoAndGroup) {
    UndoManager undo_manager;
    std::vector<std::string> ran;
    undo_manager.push({"a", [&] { ran.push_back("undo a"); }, [&] { ran.push_back("redo a"); }});
    undo_manager.begin_group("g");
    undo_manager.push({"b", [&] {
        ran.push_back("undo b");
        EXPECT_TRUE(undo_manager.undo());  // undoes "a" from inside the group's closure
    }, [&] {
        ran.push_back("redo b");
        undo_manager.begin_group("inner");
        undo_manager.push({"c", {}, {}});
        undo_manager.end_group();
    }});
    // Closing g makes it one undo entry holding b, above a.
    undo_manager.end_group();

    EXPECT_TRUE(undo_manager.undo());
    EXPECT_EQ(ran, (std::vector<std::string>{"undo b", "undo a"}));
    // Both g and a are now on the redo stack, a on top because it was undone last.
    EXPECT_EQ(undo_manager.redo_count(), 2u);
    EXPECT_EQ(undo_manager.redo_description(), "a");
    EXPECT_TRUE(undo_manager.redo());  // redoes "a"
    EXPECT_TRUE(undo_manager.redo());  // redoes the group, which records "inner"
    EXPECT_EQ(ran.back(), "redo b");
    // Redoing g ran b's redo, which pushed the inner group on top of it.
    EXPECT_EQ(undo_manager.undo_description(), "inner");
    EXPECT_EQ(undo_manager.redo_count(), 0u);
}

// Actions the manager drops are destroyed where their hooks can call back into it, in four cases:
// a redo stack emptied by push, the oldest entry falling off, begin_group dropping collected
// members, and clear.
TEST(Reentrancy, DiscardedActionsMayCallTheManagerWhenReleased) {
    UndoManager undo_manager;
    int released = 0;
    const auto hooked = [&](const std::string& name) {
        auto hook = std::make_shared<OnRelease>([&] {
            undo_manager.can_undo();
            ++released;
        });
        return UndoAction{name, [hook] {}, {}};
    };
    undo_manager.push(hooked("redo stack"));
    undo_manager.undo();
    undo_manager.push({"x", {}, {}});  // empties the redo stack
    EXPECT_EQ(released, 1);

    // The stack already holds x, so the loop and the push after it together overflow it past the
    // hooked entry and its hook runs.
    for (int i = 0; i < 100; ++i) undo_manager.push(i == 0 ? hooked("oldest") : UndoAction{});
    undo_manager.push({});  // the oldest falls off
    EXPECT_EQ(released, 2);

    undo_manager.begin_group("g");
    undo_manager.push(hooked("group member"));
    undo_manager.begin_group("again");  // drops the collected member
    EXPECT_EQ(released, 3);
    undo_manager.push(hooked("member"));
    // clear also destroys the member collected in the open group again.
    undo_manager.clear();
    EXPECT_EQ(released, 4);
}

// Undo and redo reached by key presses run closures that execute a command by name and by another
// key press, so registry, shortcut manager and undo manager call one another.
TEST(Reentrancy, UndoCommandRunsAClosureThatExecutesACommand) {
    CommandRegistry registry;
    ShortcutManager shortcuts;
    UndoManager undo_manager;
    shortcuts.set_command_registry(&registry);
    // The keys pressed below, including the one inside the redo closure, reach their commands only
    // through the default bindings.
    shortcuts.register_defaults();
    int grid_toggles = 0;
    registry.register_command("view.toggle_grid", "Toggle Grid", [&] { ++grid_toggles; }, "G",
                              "View", 0);
    registry.register_command("edit.undo", "Undo", [&] { undo_manager.undo(); }, "Ctrl+Z", "Edit",
                              0);
    registry.register_command("edit.redo", "Redo", [&] { undo_manager.redo(); }, "Ctrl+Shift+Z",
                              "Edit", 0);
    undo_manager.push({"Toggle grid", [&] { registry.execute("view.toggle_grid"); },
                       [&] { shortcuts.on_key(71, press, 0); }});

    EXPECT_TRUE(shortcuts.on_key(90, press, 2));  // Ctrl+Z
    EXPECT_TRUE(shortcuts.on_key(90, press, 3));  // Ctrl+Shift+Z
    EXPECT_EQ(grid_toggles, 2);
    // Each command is recorded after its body: the toggle from the undo closure sits below
    // edit.undo's later entry, and the second toggle moves to the front before edit.redo is
    // recorded above it.
    EXPECT_EQ(ids_of(registry.recent_commands(3)),
              (std::vector<std::string>{"edit.redo", "view.toggle_grid", "edit.undo"}));
}

// Four threads of 400 rounds each; the counts below are checked against their product, 1600.
constexpr int thread_count = 4;
constexpr int rounds = 400;

// Each worker gets its index; all are joined before returning, so checks after run_threads see
// finished work.
void run_threads(const std::function<void(int)>& work) {
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) threads.emplace_back(work, t);
    for (auto& thread : threads) thread.join();
}

// shared is never unregistered, so every one of its 1600 executes must succeed while the threads
// register, list, unregister and clear around it.
TEST(Concurrency, ThreadsShareARegistry) {
    test::LogCapture log;
    CommandRegistry registry;
    std::atomic<int> shared_runs = 0;
    registry.register_command("shared", "Shared", [&] { ++shared_runs; }, "", "Common", 0);
    std::atomic<int> executed = 0;

    run_threads([&](int t) {
        for (int i = 0; i < rounds; ++i) {
            const std::string own = "t" + std::to_string(t) + "." + std::to_string(i % 8);
            // Each thread cycles through eight ids of its own, so no thread unregisters another's
            // command; the body calls back into the registry while others use it.
            registry.register_command(own, "Own", [&registry] { registry.count(); }, "", "T", 0);
            if (registry.execute("shared")) ++executed;
            registry.execute(own);
            registry.search("sh", 5);
            registry.recent_commands(5);
            registry.all_commands();
            registry.categories();
            if (i % 3 == 0) registry.unregister_command(own);
            if (i % 50 == 0) registry.clear_recent();
        }
    });
    EXPECT_EQ(executed.load(), thread_count * rounds);
    EXPECT_EQ(shared_runs.load(), thread_count * rounds);
    // The recent list stays within its cap after the racing updates.
    EXPECT_LE(registry.recent_commands(100).size(), CommandRegistry::max_recent);
}

// The binding for 83 with mods 6 is made before the threads start and never unbound, so each press
// of it must run; threads also press their own keys, so runs may exceed 1600.
TEST(Concurrency, ThreadsShareAShortcutManager) {
    test::LogCapture log;
    CommandRegistry registry;
    ShortcutManager shortcuts;
    shortcuts.set_command_registry(&registry);
    std::atomic<int> runs = 0;
    registry.register_command("shared", "Shared", [&] { ++runs; }, "", "C", 0);
    shortcuts.bind({83, 6}, "shared");  // Ctrl+Alt+S: not among the defaults

    run_threads([&](int t) {
        // One key per thread, 65 plus its index, so threads bind and unbind different shortcuts.
        const Shortcut own{65 + t, 4};
        for (int i = 0; i < rounds; ++i) {
            // Pressing with the extra bit 0x10 set still finds the binding made with mods 6.
            EXPECT_TRUE(shortcuts.on_key(83, press, 6 | 0x10));
            shortcuts.bind(own, "shared");
            shortcuts.on_key(own.key, press, own.mods);
            shortcuts.command_for_shortcut(own);
            shortcuts.shortcut_for_command("shared");
            shortcuts.all_bindings();
            if (i % 2 == 0) shortcuts.unbind(own);
            // register_defaults runs now and then mid-race; the final check shows the extra
            // binding survives it.
            if (i % 97 == 0) shortcuts.register_defaults();
        }
    });
    EXPECT_GE(runs.load(), thread_count * rounds);
    EXPECT_EQ(shortcuts.command_for_shortcut({83, 6}), "shared");
}

// Threads push, undo and redo on one manager while thread 0 opens and closes groups and thread 1
// clears; interleaving decides the outcome, so only bounds are checked.
TEST(Concurrency, ThreadsShareAnUndoManager) {
    test::LogCapture log;
    UndoManager undo_manager;
    std::atomic<int> undone = 0;
    std::atomic<int> undo_calls = 0;

    run_threads([&](int t) {
        for (int i = 0; i < rounds; ++i) {
            // Thread 0 opens a group on rounds 0, 10, 20 and so on, and closes it five rounds
            // later.
            if (t == 0 && i % 10 == 0) undo_manager.begin_group("g");
            undo_manager.push({"step", [&] { ++undone; }, {}});
            if (undo_manager.undo()) ++undo_calls;
            undo_manager.redo();
            undo_manager.undo_description();
            undo_manager.redo_count();
            if (t == 0 && i % 10 == 5) undo_manager.end_group();
            if (t == 1 && i % 100 == 99) undo_manager.clear();
        }
    });
    undo_manager.end_group();
    // Undo and redo stacks together stay within max_undo.
    EXPECT_LE(undo_manager.undo_count() + undo_manager.redo_count(), UndoManager::max_undo);
    EXPECT_GE(undone.load(), undo_calls.load());  // a group undo runs several members
}

}  // namespace
}  // namespace quorvel
