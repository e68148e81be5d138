/*
 * Checks the command registry through its public calls alone: registering by the six-argument form
 * or by a whole Command record, finding, running, enabling, unregistering, listing and the recent
 * list. Each test builds its own registry, so no state passes from one test to the next. A record
 * keeps its address across re-registering and unregistering, and the tests compare pointers from
 * find to prove it. Log output is captured around calls to show which of them write a line and
 * with what text.
 */
#include "ui/commands/command_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "log_capture.hpp"

namespace quorvel {
namespace {

// Keeps the order of the pointers so a listing compares against a plain vector of ids in one
// expectation; every pointer is read, so none passed in may be null.
std::vector<std::string> ids_of(const std::vector<const Command*>& commands) {
    std::vector<std::string> ids;
    for (const Command* c : commands) ids.push_back(c->id);
    return ids;
}

// Registers with no shortcut and icon 0; the defaults give label Label, category Cat and a body
// that does nothing, enough for tests that only need an id to exist.
void add(CommandRegistry& registry, const std::string& id, const std::string& label = "Label",
         const std::string& category = "Cat", std::function<void()> body = [] {}) {
    registry.register_command(id, label, std::move(body), "", category, 0);
}

// Every query on an empty registry answers with an empty list or a null pointer.
TEST(CommandRegistry, FreshRegistryIsEmpty) {
    CommandRegistry registry;
    EXPECT_EQ(registry.count(), 0u);
    EXPECT_TRUE(registry.all_commands().empty());
    EXPECT_TRUE(registry.categories().empty());
    EXPECT_TRUE(registry.recent_commands(5).empty());
    EXPECT_EQ(registry.find("view.reset"), nullptr);
}

// The six arguments go id, label, body, shortcut, category, icon; the stored record starts
// enabled.
TEST(CommandRegistry, SixArgumentFormBuildsAnEnabledCommand) {
    CommandRegistry registry;
    int runs = 0;
    registry.register_command("file.export_png", "Export PNG", [&] { ++runs; }, "Ctrl+S", "File",
                              0xf03e);
    const Command* c = registry.find("file.export_png");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, "file.export_png");
    EXPECT_EQ(c->label, "Export PNG");
    EXPECT_EQ(c->category, "File");
    EXPECT_EQ(c->shortcut, "Ctrl+S");
    EXPECT_TRUE(c->enabled);
    EXPECT_EQ(c->icon, 0xf03e);
    EXPECT_TRUE(registry.execute("file.export_png"));
    EXPECT_EQ(runs, 1);
}

// Re-registering overwrites the record in place: find gives the same pointer as before and count
// stays at one.
TEST(CommandRegistry, RegisteringAnIdAgainUpdatesTheSameRecord) {
    CommandRegistry registry;
    int first = 0;
    int second = 0;
    registry.register_command("view.reset", "Reset View", [&] { ++first; }, "R", "View", 1);
    const Command* before = registry.find("view.reset");

    // Command's fields in order are id, label, category, shortcut, callback, enabled and icon, as
    // the checks below read them back.
    Command replacement{"view.reset", "Reset All", "Views", "", [&] { ++second; }, false, 7};
    registry.register_command(replacement);
    EXPECT_EQ(registry.count(), 1u);
    EXPECT_EQ(registry.find("view.reset"), before);
    EXPECT_EQ(before->label, "Reset All");
    EXPECT_EQ(before->category, "Views");
    EXPECT_EQ(before->shortcut, "");
    EXPECT_FALSE(before->enabled);  // every field is overwritten, the flag included
    EXPECT_EQ(before->icon, 7);

    // The replacement came in disabled, so it has to be enabled before execute runs it; the run
    // then reaches only the new body, leaving first at 0.
    registry.set_enabled("view.reset", true);
    EXPECT_TRUE(registry.execute("view.reset"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// Four ways a command cannot run: an unknown id, a record registered disabled, a record with an
// empty body, and one disabled after it was registered.
TEST(CommandRegistry, CommandsThatCannotRunAreRefusedAndLeaveRecentAlone) {
    CommandRegistry registry;
    add(registry, "edit.undo");
    // One successful run first, so the recent list holds an entry that the refused calls must
    // leave untouched.
    ASSERT_TRUE(registry.execute("edit.undo"));

    int runs = 0;
    registry.register_command(Command{"off", "Off", "C", "", [&] { ++runs; }, false, 0});
    registry.register_command(Command{"bodiless", "B", "C", "", {}, true, 0});
    add(registry, "later.disabled", "L", "C", [&] { ++runs; });
    registry.set_enabled("later.disabled", false);

    test::LogCapture log;
    // Each refusal writes exactly one line, with the same text whether the id is missing, disabled
    // or without a body.
    for (const std::string id : {"missing", "off", "bodiless", "later.disabled"}) {
        EXPECT_FALSE(registry.execute(id)) << id;
        EXPECT_EQ(log.count("command: Command '" + id + "' not found or disabled"), 1u) << id;
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(ids_of(registry.recent_commands(20)), std::vector<std::string>{"edit.undo"});
}

// run hands back the body's CommandResult, an empty one for a void body, and no value when no body
// ran; execute only says whether a body ran.
TEST(CommandRegistry, RunReportsWhatTheBodySaid) {
    CommandRegistry registry;
    int runs = 0;
    add(registry, "plain", "Plain", "C", [&] { ++runs; });
    registry.register_command("refuses", "Refuses", [&] {
        ++runs;
        return CommandResult::failed("No current figure");
    }, "", "C", 0);
    registry.register_command("succeeds", "Succeeds", [&] {
        ++runs;
        return CommandResult{};
    }, "", "C", 0);
    add(registry, "empty", "Empty", "C", std::function<void()>{});

    // A void body maps to a result whose error string is empty.
    EXPECT_EQ(registry.run("plain").value().error, "");
    EXPECT_TRUE(registry.run("succeeds").value().ok());
    const std::optional<CommandResult> refused = registry.run("refuses");
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->ok());
    EXPECT_EQ(refused->error, "No current figure");
    // A body that ran and failed still counts as run for the shortcut and palette callers.
    EXPECT_TRUE(registry.execute("refuses"));
    // Four runs in all: plain and succeeds through run, then refuses once through run and once
    // through execute.
    EXPECT_EQ(runs, 4);
    // The body that failed still goes to the front of the recent list.
    EXPECT_EQ(registry.recent_commands(1).front()->id, "refuses");
    // An empty std::function is no body at all.
    EXPECT_FALSE(registry.run("empty").has_value());
    EXPECT_FALSE(registry.run("missing").has_value());
}

// Capture starts after registering, so the one line seen is the one execute writes.
TEST(CommandRegistry, ExecuteLogsTheCommandAtTrace) {
    CommandRegistry registry;
    add(registry, "view.reset");
    test::LogCapture log;
    ASSERT_TRUE(registry.execute("view.reset"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"command: Executing command 'view.reset'"});
}

TEST(CommandRegistry, OperationsOnUnknownIdsChangeNothing) {
    CommandRegistry registry;
    add(registry, "a");
    test::LogCapture log;
    registry.unregister_command("b");
    registry.set_enabled("b", false);
    // record_execution is given a known id here and still writes no line.
    registry.record_execution("a");
    EXPECT_EQ(registry.count(), 1u);
    EXPECT_EQ(registry.find("b"), nullptr);
    EXPECT_TRUE(log.lines().empty());  // only execute logs
}

// The list holds twenty ids, newest first: running c0 to c20 pushes c0 out, leaving c20 down to
// c1.
TEST(CommandRegistry, RecentListKeepsTwentyMostRecentFirstWithoutDuplicates) {
    CommandRegistry registry;
    for (int i = 0; i < 21; ++i) add(registry, "c" + std::to_string(i));
    for (int i = 0; i < 21; ++i) ASSERT_TRUE(registry.execute("c" + std::to_string(i)));

    std::vector<std::string> expected;
    for (int i = 20; i >= 1; --i) expected.push_back("c" + std::to_string(i));
    EXPECT_EQ(ids_of(registry.recent_commands(100)), expected);

    // Running c5 again moves it to the front instead of adding a second entry, so the size stays
    // 20 and c20 drops to second place.
    ASSERT_TRUE(registry.execute("c5"));
    const auto recent = ids_of(registry.recent_commands(100));
    ASSERT_EQ(recent.size(), 20u);
    EXPECT_EQ(recent[0], "c5");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "c5"), 1);
    EXPECT_EQ(recent[1], "c20");

    // recent_commands(n) gives the first n entries; zero gives an empty list.
    EXPECT_EQ(ids_of(registry.recent_commands(3)), (std::vector<std::string>{"c5", "c20", "c19"}));
    EXPECT_TRUE(registry.recent_commands(0).empty());
    registry.clear_recent();
    EXPECT_TRUE(registry.recent_commands(20).empty());
}

// Unregistered ids are passed over as the list is read and do not use up the count: asking for 5
// after dropping c7 and c5 gives c6, c4, c3, c2, c1.
TEST(CommandRegistry, RecentSkipsUnregisteredIdsWithoutCountingThem) {
    CommandRegistry registry;
    for (int i = 0; i < 8; ++i) add(registry, "c" + std::to_string(i));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(registry.execute("c" + std::to_string(i)));
    registry.unregister_command("c7");
    registry.unregister_command("c5");
    EXPECT_EQ(ids_of(registry.recent_commands(5)),
              (std::vector<std::string>{"c6", "c4", "c3", "c2", "c1"}));

    // The id stays listed: registering it again brings it back in its old place.
    add(registry, "c7");
    // Registering c7 again puts it back at the front, where it stood before it was dropped.
    EXPECT_EQ(registry.recent_commands(1).at(0)->id, "c7");
}

// After unregistering, the record stays at the same address while no lookup, listing, search or
// run reaches it.
TEST(CommandRegistry, UnregisteredRecordStaysReadableThroughOldPointers) {
    CommandRegistry registry;
    int runs = 0;
    registry.register_command("view.reset", "Reset View", [&] { ++runs; }, "R", "View", 0);
    const Command* held = registry.find("view.reset");

    registry.unregister_command("view.reset");
    EXPECT_EQ(registry.count(), 0u);
    EXPECT_EQ(registry.find("view.reset"), nullptr);
    EXPECT_FALSE(registry.execute("view.reset"));
    EXPECT_TRUE(registry.all_commands().empty());
    EXPECT_TRUE(registry.search("reset", 50).empty());
    EXPECT_EQ(held->label, "Reset View");  // still valid memory (ASan would report otherwise)
    // The body is cleared at unregister time, so whatever its captures hold is released then, not
    // when the id is registered again.
    EXPECT_FALSE(held->callback);          // the body is released

    registry.register_command("view.reset", "Reset", [&] { runs += 10; }, "", "View", 0);
    // Registering the id again revives the held record instead of making a new one.
    EXPECT_EQ(registry.find("view.reset"), held);
    EXPECT_EQ(held->label, "Reset");
    EXPECT_TRUE(registry.execute("view.reset"));
    EXPECT_EQ(runs, 10);
}

// Ordering goes by byte value, so upper-case letters come before lower-case ones and View and view
// are separate categories.
TEST(CommandRegistry, ListingsUseByteWiseOrder) {
    CommandRegistry registry;
    add(registry, "v.b", "beta", "view");
    add(registry, "V.z", "Zoom", "View");
    add(registry, "V.a", "apple", "View");
    add(registry, "f.x", "Export", "File");
    add(registry, "v.a", "Alpha", "view");

    // Sorted by category, then by label: File first, then View with Zoom before apple, then view
    // with Alpha before beta.
    EXPECT_EQ(ids_of(registry.all_commands()),
              (std::vector<std::string>{"f.x", "V.z", "V.a", "v.a", "v.b"}));
    EXPECT_EQ(registry.categories(), (std::vector<std::string>{"File", "View", "view"}));
    EXPECT_EQ(ids_of(registry.commands_in_category("view")),
              (std::vector<std::string>{"v.a", "v.b"}));
    EXPECT_EQ(ids_of(registry.commands_in_category("View")),
              (std::vector<std::string>{"V.z", "V.a"}));
    // Category lookup is exact, with no case folding.
    EXPECT_TRUE(registry.commands_in_category("VIEW").empty());
}

// An exception from a body reaches the caller of execute, leaves no entry in the recent list, and
// leaves the registry free for the next call.
TEST(CommandRegistry, ExceptionFromABodyPassesThroughAndLeavesRegistryUsable) {
    CommandRegistry registry;
    add(registry, "ok");
    add(registry, "boom", "Boom", "C", [] { throw std::runtime_error("body failed"); });
    ASSERT_TRUE(registry.execute("ok"));

    EXPECT_THROW(registry.execute("boom"), std::runtime_error);
    EXPECT_EQ(ids_of(registry.recent_commands(20)), std::vector<std::string>{"ok"});
    EXPECT_TRUE(registry.execute("ok"));  // the lock was released
    EXPECT_EQ(registry.count(), 2u);
}

}  // namespace
}  // namespace quorvel
