/*
 * Checks Shortcut's text form in both directions, and pins the project's key, modifier and
 * key-action constants to GLFW's values. named_keys lists every key that to_string gives a name.
 * prefix_of builds the expected modifier prefix in the fixed order Ctrl, Shift, Alt, Super. The
 * round-trip test crosses each named key with all 16 modifier sets. Two table tests cover codes
 * that have no name, stray modifier bits, and loosely written or malformed text for from_string.
 */
#include "ui/commands/shortcut.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "ui/commands/key_codes.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace quorvel {
namespace {

// Our key constants must stay GLFW's values: key events arrive straight from GLFW.
static_assert(key::space == GLFW_KEY_SPACE && key::apostrophe == GLFW_KEY_APOSTROPHE);
static_assert(key::comma == GLFW_KEY_COMMA && key::minus == GLFW_KEY_MINUS);
static_assert(key::period == GLFW_KEY_PERIOD && key::slash == GLFW_KEY_SLASH);
// GLFW_KEY_9 == '9' and GLFW_KEY_Z == 'Z' tie digit and letter keys to their ASCII codes, which
// named_keys relies on when it generates them from character ranges.
static_assert(key::digit_0 == GLFW_KEY_0 && GLFW_KEY_9 == '9');
static_assert(key::semicolon == GLFW_KEY_SEMICOLON && key::equal == GLFW_KEY_EQUAL);
static_assert(key::a == GLFW_KEY_A && key::z == GLFW_KEY_Z && GLFW_KEY_Z == 'Z');
static_assert(key::left_bracket == GLFW_KEY_LEFT_BRACKET);
static_assert(key::backslash == GLFW_KEY_BACKSLASH);
static_assert(key::right_bracket == GLFW_KEY_RIGHT_BRACKET);
static_assert(key::grave_accent == GLFW_KEY_GRAVE_ACCENT);
static_assert(key::escape == GLFW_KEY_ESCAPE && key::enter == GLFW_KEY_ENTER);
static_assert(key::tab == GLFW_KEY_TAB && key::backspace == GLFW_KEY_BACKSPACE);
static_assert(key::insert == GLFW_KEY_INSERT && key::del == GLFW_KEY_DELETE);
static_assert(key::right == GLFW_KEY_RIGHT && key::left == GLFW_KEY_LEFT);
static_assert(key::down == GLFW_KEY_DOWN && key::up == GLFW_KEY_UP);
static_assert(key::page_up == GLFW_KEY_PAGE_UP && key::page_down == GLFW_KEY_PAGE_DOWN);
static_assert(key::home == GLFW_KEY_HOME && key::end == GLFW_KEY_END);
static_assert(key::f1 == GLFW_KEY_F1 && key::f12 == GLFW_KEY_F12);
// prefix_of uses the literals 1, 2, 4 and 8, which these asserts pin to Shift, Ctrl, Alt and
// Super.
static_assert(mod::shift == GLFW_MOD_SHIFT && mod::ctrl == GLFW_MOD_CONTROL);
static_assert(mod::alt == GLFW_MOD_ALT && mod::super == GLFW_MOD_SUPER);
static_assert(key_action::release == GLFW_RELEASE && key_action::press == GLFW_PRESS &&
              key_action::repeat == GLFW_REPEAT);

// Every key that has a name of its own, with that name.
std::vector<std::pair<int, std::string>> named_keys() {
    // 25 keys with fixed names; digits, letters and function keys are appended below.
    std::vector<std::pair<int, std::string>> keys = {
        {32, "Space"},      {39, "'"},         {44, ","},        {45, "-"},
        {46, "."},          {47, "/"},         {59, ";"},        {61, "="},
        {91, "["},          {92, "\\"},        {93, "]"},        {256, "Escape"},
        {257, "Enter"},     {258, "Tab"},      {259, "Backspace"}, {260, "Insert"},
        {261, "Delete"},    {262, "Right"},    {263, "Left"},    {264, "Down"},
        {265, "Up"},        {266, "PageUp"},   {267, "PageDown"}, {268, "Home"},
        {269, "End"},
    };
    for (int c = '0'; c <= '9'; ++c) keys.emplace_back(c, std::string(1, static_cast<char>(c)));
    for (int c = 'A'; c <= 'Z'; ++c) keys.emplace_back(c, std::string(1, static_cast<char>(c)));
    // F1 to F12 are codes 290 to 301, so 289 and 302 fall outside this range and print as Key289
    // and Key302.
    for (int n = 1; n <= 12; ++n) keys.emplace_back(289 + n, "F" + std::to_string(n));
    return keys;
}

// The order of the parts is fixed whatever the bit values; for example, mods 3 gives
// "Ctrl+Shift+". Bits above 8 add nothing.
std::string prefix_of(unsigned mods) {
    std::string prefix;
    if (mods & 2) prefix += "Ctrl+";
    if (mods & 1) prefix += "Shift+";
    if (mods & 4) prefix += "Alt+";
    if (mods & 8) prefix += "Super+";
    return prefix;
}

std::string lowered(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for chars with negative values. The
    // lowered copy checks that from_string ignores case.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(Shortcut, TextRoundTripOverEveryNamedKeyAndModifierSet) {
    const auto keys = named_keys();
    // 25 + 10 + 26 + 12 = 73 keys, each tried with 16 modifier sets.
    ASSERT_EQ(keys.size(), 25u + 10u + 26u + 12u);
    for (const auto& [code, name] : keys) {
        for (unsigned mods = 0; mods <= 15; ++mods) {
            const Shortcut chord{code, static_cast<std::uint8_t>(mods)};
            const std::string text = chord.to_string();
            // ASSERT stops at the first mismatch, because both parse checks below depend on this
            // text.
            ASSERT_EQ(text, prefix_of(mods) + name) << code << " mods " << mods;
            EXPECT_EQ(Shortcut::from_string(text), chord) << text;
            EXPECT_EQ(Shortcut::from_string(lowered(text)), chord) << lowered(text);
        }
    }
}

// Codes with no name are written as "Key" plus the decimal code, including 0 and negative codes.
// {300, 12} is 289 + 11 = F11 with 4 | 8 = Alt+Super. In 0x1f the 0x10 bit is not written.
TEST(Shortcut, ToStringOfOddChords) {
    const struct {
        Shortcut chord;
        const char* text;
    } cases[] = {
        {{90, 3}, "Ctrl+Shift+Z"},
        {{75, 2}, "Ctrl+K"},
        {{258, 0}, "Tab"},
        {{96, 0}, "Key96"},            // grave accent has no name
        {{0, 0}, "Key0"},
        {{97, 0}, "Key97"},            // lower-case ASCII is no GLFW key
        {{92, 2}, "Ctrl+\\"},
        {{300, 12}, "Alt+Super+F11"},
        {{65, 0x1f}, "Ctrl+Shift+Alt+Super+A"},  // bits above Super are not written
        {{289, 0}, "Key289"},
        {{302, 0}, "Key302"},
        {{-1, 1}, "Shift+Key-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.chord.to_string(), c.text);
}

// from_string trims spaces and tabs, ignores case and accepts aliases: control, meta, Cmd and Del,
// plus esc and return. "control+meta+alt+esc" gives 2 | 8 | 4 = 14 on key 256. "f5x" reads only
// the leading 5, giving F5 = 294. An unknown key yields 0 but keeps the modifiers; unknown
// modifier words are skipped. "Key96" does not parse back, so unnamed codes have no round trip.
TEST(Shortcut, FromStringOfOddTexts) {
    const struct {
        const char* text;
        int key;
        unsigned mods;
    } cases[] = {
        {" ctrl + shift + z ", 90, 3},
        {"Cmd+Del", 261, 8},
        {"ctrl", 0, 0},                 // a single part is the key
        {"F13", 0, 0},
        {"F0", 0, 0},
        {"f5x", 294, 0},                // leading digits only
        {"F12", 301, 0},
        {"Ctrl+", 0, 0},                // empty parts are dropped
        {"", 0, 0},
        {"+ +", 0, 0},
        {"ctrl++z", 90, 2},
        {"control+meta+alt+esc", 256, 14},
        {"SUPER+return", 257, 8},
        {"Ctrl+Hyper+A", 65, 2},        // unknown modifier words are ignored
        {"Ctrl+Bogus", 0, 2},           // an unknown key keeps the modifiers
        {"a", 65, 0},
        {"`", 0, 0},                    // the grave accent has no readable name
        {"Key96", 0, 0},
        {"pageup", 266, 0},
        {"\tShift\t+\t\\\t", 92, 1},
        {"shift+shift+x", 88, 1},
    };
    for (const auto& c : cases) {
        const Shortcut parsed = Shortcut::from_string(c.text);
        EXPECT_EQ(parsed.key, c.key) << '"' << c.text << '"';
        EXPECT_EQ(parsed.mods, c.mods) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace quorvel
