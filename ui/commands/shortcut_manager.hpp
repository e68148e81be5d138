#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/commands/shortcut.hpp"

namespace quorvel {

class CommandRegistry;

// Key chords bound to command ids of one window. A pressed chord runs its command through
// the window's CommandRegistry. Every operation takes the manager's mutex for its own work
// only; commands run after it is released, so a command may rebind keys.
class ShortcutManager {
public:
    // Until a registry is set, on_key does nothing.
    void set_command_registry(CommandRegistry* registry);

    // Replaces an earlier binding of the same chord; a chord with key 0 is ignored.
    void bind(Shortcut chord, const std::string& command_id);
    void unbind(Shortcut chord);
    void unbind_command(const std::string& command_id);

    std::string command_for_shortcut(Shortcut chord) const;  // empty when unbound
    Shortcut shortcut_for_command(const std::string& command_id) const;  // key 0 when unbound
    std::vector<std::pair<Shortcut, std::string>> all_bindings() const;
    std::size_t count() const;
    void clear();

    // Binds the chords the application ships with (default_key_bindings.cpp).
    void register_defaults();

    // A GLFW key event; true when a bound command ran. Only presses count, and only the
    // Shift, Ctrl, Alt and Super bits of the modifiers (Caps Lock and Num Lock are dropped).
    bool on_key(int key, int action, int mods);

private:
    mutable std::mutex mutex_;
    CommandRegistry* registry_ = nullptr;
    std::unordered_map<Shortcut, std::string, ShortcutHash> bindings_;
};

}  // namespace quorvel
