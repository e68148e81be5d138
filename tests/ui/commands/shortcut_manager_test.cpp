/*
 * Tests ShortcutManager's binding table: which key events run a bound command through the command
 * registry, how bind, unbind and lookups behave, and that register_defaults installs exactly the
 * key map listed here. A fixture wires a manager to a registry whose commands append their own id
 * to a list, so each check can set on_key's return value against what actually ran. The
 * default-map tests walk a table of chord text, key, modifier bits and command id, checked against
 * Shortcut::to_string and against the manager's lookups.
 */
#include "ui/commands/shortcut_manager.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "log_capture.hpp"
#include "ui/commands/command_registry.hpp"

namespace quorvel {
namespace {

// Values passed as on_key's action argument; they equal GLFW's press, repeat and release codes.
constexpr int press = 1;
constexpr int repeat = 2;
constexpr int release = 0;

// A registry whose commands record the ids they ran, wired to a manager.
class ShortcutManagerTest : public ::testing::Test {
protected:
    // Without this wiring on_key runs nothing and returns false, as UnwiredManagerDoesNothing
    // shows.
    void SetUp() override { shortcuts.set_command_registry(&registry); }

    // Registers a command labelled with its own id; running it appends that id to ran, so a test
    // reads which commands ran and in what order.
    void add(const std::string& id) {
        registry.register_command(id, id, [this, id] { ran.push_back(id); }, "", "Test", 0);
    }

    CommandRegistry registry;
    ShortcutManager shortcuts;
    std::vector<std::string> ran;
};

// Only a press runs the command; repeat and release return false. The Caps Lock bit (0x10), the
// Num Lock bit (0x20) and bits above them are stripped before matching, while Shift (1) still
// makes a different chord. For example, mods 0x12 reduces to 2 and matches {90, 2}.
TEST_F(ShortcutManagerTest, OnlyPressesOfTheExactChordRunTheCommand) {
    add("edit.undo");
    shortcuts.bind({90, 2}, "edit.undo");
    const struct {
        int action;
        int mods;
        bool runs;
    } cases[] = {
        {press, 2, true},
        {repeat, 2, false},
        {release, 2, false},
        {press, 0x12, true},   // Caps Lock on
        {press, 0x22, true},   // Num Lock on
        {press, 0, false},     // plain Z is another chord
        {press, 3, false},     // so is Ctrl+Shift+Z
        {press, 2 | 0x100, true},  // unknown high bits are dropped too
    };
    for (const auto& c : cases) {
        // Cleared per case so the size check counts only this event.
        ran.clear();
        // on_key returns true exactly when the command ran, so this check and the size check must
        // agree.
        EXPECT_EQ(shortcuts.on_key(90, c.action, c.mods), c.runs)
            << "action " << c.action << " mods " << c.mods;
        EXPECT_EQ(ran.size(), c.runs ? 1u : 0u);
    }
}

// bind stores mods as given, but on_key strips the lock bits from incoming mods before lookup. A
// chord saved with 0x12 therefore can never be reached by a key event, though a lookup by that
// same chord still finds it.
TEST_F(ShortcutManagerTest, ChordWithAnExtraModifierBitNeverMatches) {
    add("x");
    shortcuts.bind({88, 0x12}, "x");  // bound with Caps Lock: on_key drops that bit
    EXPECT_FALSE(shortcuts.on_key(88, press, 0x12));
    EXPECT_EQ(shortcuts.command_for_shortcut({88, 0x12}), "x");
}

// Binding works with no registry set. on_key returns false while none is set, runs the command
// once after wiring, and returns false again after the registry is reset to nullptr, so ran holds
// one id.
TEST_F(ShortcutManagerTest, UnwiredManagerDoesNothing) {
    add("edit.undo");
    ShortcutManager unwired;
    unwired.bind({90, 2}, "edit.undo");
    EXPECT_FALSE(unwired.on_key(90, press, 2));
    unwired.set_command_registry(&registry);
    EXPECT_TRUE(unwired.on_key(90, press, 2));
    unwired.set_command_registry(nullptr);
    EXPECT_FALSE(unwired.on_key(90, press, 2));
    EXPECT_EQ(ran.size(), 1u);
}

// view.reset is bound but never registered, and "disabled" is registered and then disabled. Both
// key events return false and log two lines each: the input line writes the chord as to_string
// does ({82, 0} gives "R", {68, 1} gives "Shift+D"), and the command line says the command was not
// found or is disabled.
TEST_F(ShortcutManagerTest, BoundIdThatCannotRunLogsBothLinesAndReportsUnhandled) {
    shortcuts.bind({82, 0}, "view.reset");
    add("disabled");
    registry.set_enabled("disabled", false);
    shortcuts.bind({68, 1}, "disabled");

    // Capture starts after the bindings, so only lines from the three key events are compared.
    test::LogCapture log;
    EXPECT_FALSE(shortcuts.on_key(82, press, 0));
    EXPECT_FALSE(shortcuts.on_key(68, press, 1));
    EXPECT_FALSE(shortcuts.on_key(69, press, 0));  // unbound: nothing logged
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "input: Shortcut R -> command 'view.reset'",
                               "command: Command 'view.reset' not found or disabled",
                               "input: Shortcut Shift+D -> command 'disabled'",
                               "command: Command 'disabled' not found or disabled",
                           }));
}

// A chord maps to one command, while one command may own several chords.
TEST_F(ShortcutManagerTest, BindingTableOperations) {
    // A chord with key 0 is refused and leaves the table empty.
    shortcuts.bind({0, 2}, "ignored");  // key 0 is no chord
    EXPECT_EQ(shortcuts.count(), 0u);

    shortcuts.bind({83, 0}, "tool.select");
    shortcuts.bind({83, 2}, "file.export_png");
    shortcuts.bind({87, 2}, "figure.close");
    shortcuts.bind({81, 0}, "figure.close");
    EXPECT_EQ(shortcuts.count(), 4u);

    // Rebinding an existing chord replaces its command and keeps the count at 4.
    shortcuts.bind({83, 0}, "tool.pan");  // rebinding replaces
    EXPECT_EQ(shortcuts.count(), 4u);
    EXPECT_EQ(shortcuts.command_for_shortcut({83, 0}), "tool.pan");
    EXPECT_EQ(shortcuts.command_for_shortcut({83, 2}), "file.export_png");
    // Shift+S ({83, 1}) was never bound, so the lookup gives an empty string.
    EXPECT_EQ(shortcuts.command_for_shortcut({83, 1}), "");

    EXPECT_EQ(shortcuts.shortcut_for_command("file.export_png"), (Shortcut{83, 2}));
    const Shortcut close = shortcuts.shortcut_for_command("figure.close");
    // Either of figure.close's two chords is accepted, since the test does not fix which one is
    // returned.
    EXPECT_TRUE(close == (Shortcut{87, 2}) || close == (Shortcut{81, 0}));
    // An unknown command gives {0, 0}, the same chord that bind refuses.
    EXPECT_EQ(shortcuts.shortcut_for_command("nothing"), (Shortcut{0, 0}));

    auto bindings = shortcuts.all_bindings();
    // all_bindings has no order this test relies on, so it is sorted by (key, mods) before
    // comparing.
    std::sort(bindings.begin(), bindings.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.key, a.first.mods) < std::pair(b.first.key, b.first.mods);
    });
    EXPECT_EQ(bindings, (std::vector<std::pair<Shortcut, std::string>>{
                            {{81, 0}, "figure.close"},
                            {{83, 0}, "tool.pan"},
                            {{83, 2}, "file.export_png"},
                            {{87, 2}, "figure.close"},
                        }));

    // unbind_command removes every chord of that id, taking the count from 4 to 2; unbind removes
    // a single chord.
    shortcuts.unbind_command("figure.close");
    EXPECT_EQ(shortcuts.count(), 2u);
    shortcuts.unbind({83, 2});
    shortcuts.unbind({83, 4});  // not bound: nothing happens
    EXPECT_EQ(shortcuts.count(), 1u);
    shortcuts.clear();
    EXPECT_EQ(shortcuts.count(), 0u);
}

// One row of the shipped map: the text to_string must produce, the key code, the modifier bits and
// the command id.
struct DefaultBinding {
    const char* chord;
    int key;
    unsigned mods;
    const char* command_id;
};

// The whole key map the application ships with.
const std::vector<DefaultBinding>& default_key_map() {
    // Built once, on first call, and handed out by reference afterwards.
    static const std::vector<DefaultBinding> map = [] {
        std::vector<DefaultBinding> rows = {
            {"R", 82, 0, "view.reset"},
            {"A", 65, 0, "view.autofit"},
            {"G", 71, 0, "view.toggle_grid"},
            {"C", 67, 0, "view.toggle_crosshair"},
            {"F", 70, 0, "view.fullscreen"},
            {"Home", 268, 0, "view.home"},
            {"Ctrl+K", 75, 2, "app.command_palette"},
            {"Ctrl+S", 83, 2, "file.export_png"},
            {"Ctrl+Shift+S", 83, 3, "file.export_svg"},
            {"Ctrl+T", 84, 2, "figure.new"},
            {"Ctrl+W", 87, 2, "figure.close"},
            {"Q", 81, 0, "figure.close"},
            {"Ctrl+Z", 90, 2, "edit.undo"},
            {"Ctrl+Shift+Z", 90, 3, "edit.redo"},
            {"Ctrl+/", 47, 2, "view.split_right"},
            {"Ctrl+Shift+/", 47, 3, "view.split_down"},
            {"Ctrl+\\", 92, 2, "view.split_right"},
            {"Ctrl+Shift+\\", 92, 3, "view.split_down"},
            {"Space", 32, 0, "anim.toggle_play"},
            {"[", 91, 0, "anim.step_back"},
            {"]", 93, 0, "anim.step_forward"},
            {"T", 84, 0, "panel.toggle_timeline"},
            {"Shift+T", 84, 1, "panel.toggle_curve_editor"},
            {"1", 49, 0, "figure.tab_1"},
            {"2", 50, 0, "figure.tab_2"},
            {"3", 51, 0, "figure.tab_3"},
            {"4", 52, 0, "figure.tab_4"},
            {"5", 53, 0, "figure.tab_5"},
            {"6", 54, 0, "figure.tab_6"},
            {"7", 55, 0, "figure.tab_7"},
            {"8", 56, 0, "figure.tab_8"},
            {"9", 57, 0, "figure.tab_9"},
            {"Tab", 258, 0, "series.cycle_selection"},
            {"Ctrl+Tab", 258, 2, "figure.next_tab"},
            {"Ctrl+Shift+Tab", 258, 3, "figure.prev_tab"},
            {"Ctrl+Shift+N", 78, 3, "app.new_window"},
            {"Ctrl+Shift+M", 77, 3, "figure.move_to_window"},
            {"Ctrl+C", 67, 2, "series.copy"},
            {"Ctrl+X", 88, 2, "series.cut"},
            {"Ctrl+V", 86, 2, "series.paste"},
            {"Delete", 261, 0, "series.delete"},
            {"Ctrl+Shift+D", 68, 3, "data.copy_to_clipboard"},
            {"P", 80, 0, "tool.pan"},
            {"S", 83, 0, "tool.select"},
            {"Z", 90, 0, "tool.box_zoom"},
            {"M", 77, 0, "tool.measure"},
            {"L", 76, 0, "view.toggle_legend"},
            {"B", 66, 0, "view.toggle_border"},
            {"Escape", 256, 0, "app.cancel"},
        };
        return rows;
    }();
    return map;
}

TEST(DefaultKeyBindings, TheWholeKeyMap) {
    const auto& map = default_key_map();
    // There are 49 rows but only 46 distinct ids, because figure.close, view.split_right and
    // view.split_down each own two chords: 49 − 3 = 46.
    ASSERT_EQ(map.size(), 49u);
    std::set<std::string> ids;
    for (const auto& row : map) ids.insert(row.command_id);
    ASSERT_EQ(ids.size(), 46u);

    ShortcutManager shortcuts;
    shortcuts.register_defaults();
    // A count of 49 also proves that no two rows share a chord.
    EXPECT_EQ(shortcuts.count(), 49u);
    for (const auto& row : map) {
        // mods is narrowed to the uint8_t that Shortcut holds; every value in the table fits.
        const Shortcut chord{row.key, static_cast<std::uint8_t>(row.mods)};
        EXPECT_EQ(chord.to_string(), row.chord);
        EXPECT_EQ(shortcuts.command_for_shortcut(chord), row.command_id) << row.chord;
    }

    // The second call rebinds each chord to the same id, so nothing is duplicated.
    shortcuts.register_defaults();  // a second call leaves the same table
    EXPECT_EQ(shortcuts.count(), 49u);
    for (const auto& row : map) {
        const Shortcut chord{row.key, static_cast<std::uint8_t>(row.mods)};
        EXPECT_EQ(shortcuts.command_for_shortcut(chord), row.command_id) << row.chord;
    }
}

// register_defaults overwrites a chord that is already bound (R) but leaves alone a chord outside
// the map ({82, 4}): 49 + 1 = 50. Unbinding figure.close then drops its two chords, leaving 48.
TEST(DefaultKeyBindings, RebindsChordsButKeepsOtherBindings) {
    ShortcutManager shortcuts;
    shortcuts.bind({82, 0}, "custom.reset");
    shortcuts.bind({82, 4}, "custom.alt_r");
    shortcuts.register_defaults();
    EXPECT_EQ(shortcuts.count(), 50u);
    EXPECT_EQ(shortcuts.command_for_shortcut({82, 0}), "view.reset");
    EXPECT_EQ(shortcuts.command_for_shortcut({82, 4}), "custom.alt_r");

    shortcuts.unbind_command("figure.close");  // Ctrl+W and Q
    EXPECT_EQ(shortcuts.count(), 48u);
    EXPECT_EQ(shortcuts.command_for_shortcut({87, 2}), "");
    EXPECT_EQ(shortcuts.command_for_shortcut({81, 0}), "");
}

// The same key reaches different commands under different modifiers, and two keys (47 and 92)
// share the split commands. Escape with Caps Lock (0x10) still runs app.cancel because that bit is
// stripped.
TEST_F(ShortcutManagerTest, DefaultsKeepPlainAndModifiedKeysApart) {
    shortcuts.register_defaults();
    for (const auto& row : default_key_map()) add(row.command_id);

    const struct {
        int key;
        int mods;
        const char* runs;
    } cases[] = {
        {83, 0, "tool.select"},      {83, 2, "file.export_png"}, {83, 3, "file.export_svg"},
        {90, 0, "tool.box_zoom"},    {90, 2, "edit.undo"},       {90, 3, "edit.redo"},
        {67, 0, "view.toggle_crosshair"}, {67, 2, "series.copy"},
        {84, 0, "panel.toggle_timeline"}, {84, 1, "panel.toggle_curve_editor"},
        {84, 2, "figure.new"},
        {47, 2, "view.split_right"}, {92, 2, "view.split_right"},
        {47, 3, "view.split_down"},  {92, 3, "view.split_down"},
        {87, 2, "figure.close"},     {81, 0, "figure.close"},
        {256, 0x10, "app.cancel"},   // Escape with Caps Lock
    };
    for (const auto& c : cases) {
        ran.clear();
        EXPECT_TRUE(shortcuts.on_key(c.key, press, c.mods)) << c.runs;
        EXPECT_EQ(ran, std::vector<std::string>{c.runs});
    }

    // The digit keys are bound only without modifiers.
    ran.clear();
    // Keys 49 to 57 are '1' to '9'. mods 1 to 15 covers every non-empty mix of Shift, Ctrl, Alt
    // and Super, giving 9 × 15 = 135 presses, none of which may run anything.
    for (int digit = 49; digit <= 57; ++digit) {
        for (int mods = 1; mods <= 15; ++mods) {
            EXPECT_FALSE(shortcuts.on_key(digit, press, mods)) << digit << " mods " << mods;
        }
    }
    EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace quorvel
