/*
 * Converts key chords between Shortcut values and text such as "Ctrl+Shift+Z". from_string splits
 * the text at '+', trims each part, ORs in the modifier bit of every part but the last, and
 * resolves the last part as a key name. to_string writes the set modifier bits in a fixed order,
 * then the key's name. Both directions use the same named-key table, so a key written by its table
 * name reads back as the same code. of_event builds a chord from a key event by masking its
 * modifiers.
 */
#include "ui/commands/shortcut.hpp"

#include <string_view>
#include <vector>

#include "ui/commands/key_codes.hpp"

namespace quorvel {
namespace {

// Pairs a key code with its display name; named_keys is searched by code in to_string and by
// lower-cased name in key_from_name.
struct NamedKey {
    int key;
    std::string_view name;
};

// Names of the keys that are not written as their own character.
constexpr NamedKey named_keys[] = {
    {key::space, "Space"},         {key::escape, "Escape"},   {key::enter, "Enter"},
    {key::tab, "Tab"},             {key::backspace, "Backspace"},
    {key::insert, "Insert"},       {key::del, "Delete"},      {key::right, "Right"},
    {key::left, "Left"},           {key::down, "Down"},       {key::up, "Up"},
    {key::page_up, "PageUp"},      {key::page_down, "PageDown"},
    {key::home, "Home"},           {key::end, "End"},
};

// Further names that from_string accepts (compared in lower case).
constexpr NamedKey key_aliases[] = {
    {key::escape, "esc"}, {key::enter, "return"}, {key::del, "del"},
};

// Punctuation keys whose code is their ASCII character.
constexpr std::string_view punctuation = "',-./;=[]\\";

// Callers pass the upper-case form, so a lower-case letter counts as self-named only after
// to_upper.
bool is_self_named(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           punctuation.find(c) != std::string_view::npos;
}

char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = to_lower(c);
    return result;
}

std::string_view trimmed(std::string_view part) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = part.find_first_not_of(blanks);
    // An all-blank part becomes empty, which split_parts then drops.
    if (first == std::string_view::npos) return {};
    const auto last = part.find_last_not_of(blanks);
    return part.substr(first, last - first + 1);
}

// Splits at every '+' and keeps the trimmed, non-empty pieces, e.g. " Ctrl + Z " gives "Ctrl" and
// "Z".
std::vector<std::string_view> split_parts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto plus = text.find('+', start);
        const auto part = trimmed(text.substr(start, plus == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : plus - start));
        if (!part.empty()) parts.push_back(part);
        if (plus == std::string_view::npos) return parts;
        start = plus + 1;
    }
}

// Takes an already lower-cased word; an unknown word yields 0, so it adds no modifier bit.
std::uint8_t modifier_bit(const std::string& word) {
    if (word == "ctrl" || word == "control") return mod::ctrl;
    if (word == "shift") return mod::shift;
    if (word == "alt") return mod::alt;
    if (word == "super" || word == "cmd" || word == "meta") return mod::super;
    return 0;
}

// "f" followed by a number 1-12 (its leading digits) names a function key.
int function_key(const std::string& name) {
    if (name.size() < 2 || name[0] != 'f') return key::none;
    int number = 0;
    std::size_t i = 1;
    // The number <= 12 test stops reading once the value can no longer be valid, so a long run of
    // digits cannot overflow: "f12" reads 1 then 12 and gives key::f1 + 11, while "f123" reads up
    // to 123 and is refused.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && number <= 12; ++i) {
        number = number * 10 + (name[i] - '0');
    }
    // i == 1 means no digit followed the 'f', as in "fx"; number 0 comes from "f0".
    if (i == 1 || number < 1 || number > 12) return key::none;
    return key::f1 - 1 + number;
}

int key_from_name(std::string_view part) {
    // A single character is upper-cased first, so "z" and "Z" both give the code 'Z'.
    if (part.size() == 1 && is_self_named(to_upper(part[0]))) return to_upper(part[0]);
    const std::string name = lower(part);
    for (const auto& k : named_keys) {
        if (lower(k.name) == name) return k.key;
    }
    for (const auto& k : key_aliases) {
        if (k.name == name) return k.key;
    }
    return function_key(name);
}

}  // namespace

std::string Shortcut::to_string() const {
    std::string text;
    if (mods & mod::ctrl) text += "Ctrl+";
    if (mods & mod::shift) text += "Shift+";
    if (mods & mod::alt) text += "Alt+";
    if (mods & mod::super) text += "Super+";

    // The range test keeps codes above 127 from being cast onto a character.
    if (key >= 0 && key < 128 && is_self_named(static_cast<char>(key))) {
        text += static_cast<char>(key);
        return text;
    }
    if (key >= key::f1 && key <= key::f12) return text + "F" + std::to_string(key - key::f1 + 1);
    for (const auto& k : named_keys) {
        if (k.key == key) return text.append(k.name);
    }
    return text + "Key" + std::to_string(key);
}

Shortcut Shortcut::from_string(const std::string& text) {
    const auto parts = split_parts(text);
    if (parts.empty()) return {};
    Shortcut chord;
    // Every part before the last is read as a modifier and the last is always the key, so "Ctrl"
    // alone yields a chord with key::none.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) chord.mods |= modifier_bit(lower(parts[i]));
    chord.key = key_from_name(parts.back());
    return chord;
}

Shortcut Shortcut::of_event(int key, int mods) {
    return {key, static_cast<std::uint8_t>(static_cast<unsigned>(mods) & mod::all)};
}

}  // namespace quorvel
