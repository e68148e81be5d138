#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel {

// One key chord: a key code and the Shift, Ctrl, Alt and Super bits (see key_codes.hpp).
struct Shortcut {
    int key = 0;  // 0: no key
    std::uint8_t mods = 0;

    // "Ctrl+Shift+Z": modifiers always in the order Ctrl, Shift, Alt, Super, then the key.
    std::string to_string() const;
    // Reads what to_string writes, case-insensitively; unreadable text gives key 0.
    static Shortcut from_string(const std::string& text);
    // The chord of a key event: its key with the Shift, Ctrl, Alt and Super bits of its
    // modifiers (Caps Lock and Num Lock dropped). Every reader of key events reads them so.
    static Shortcut of_event(int key, int mods);

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

struct ShortcutHash {
    std::size_t operator()(const Shortcut& s) const noexcept {
        return static_cast<std::size_t>(static_cast<std::int64_t>(s.key) ^
                                        (static_cast<std::int64_t>(s.mods) << 16));
    }
};

}  // namespace quorvel
