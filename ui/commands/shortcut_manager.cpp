/*
 * Keeps a map from chord to command id, guarded by one mutex, and turns key presses into command
 * runs. on_key looks up the chord under the lock, copies out the registry pointer and the id, and
 * only then logs and executes.
 */
#include "ui/commands/shortcut_manager.hpp"

#include "core/logger.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/commands/key_codes.hpp"

namespace quorvel {

void ShortcutManager::set_command_registry(CommandRegistry* registry) {
    std::lock_guard lock(mutex_);
    registry_ = registry;
}

void ShortcutManager::bind(Shortcut chord, const std::string& command_id) {
    // Checked before locking; a chord without a key never reaches the map.
    if (chord.key == key::none) return;
    std::lock_guard lock(mutex_);
    bindings_.insert_or_assign(chord, command_id);
}

void ShortcutManager::unbind(Shortcut chord) {
    std::lock_guard lock(mutex_);
    bindings_.erase(chord);
}

void ShortcutManager::unbind_command(const std::string& command_id) {
    std::lock_guard lock(mutex_);
    // Removes every chord bound to the id, not just the first.
    std::erase_if(bindings_, [&](const auto& binding) { return binding.second == command_id; });
}

std::string ShortcutManager::command_for_shortcut(Shortcut chord) const {
    std::lock_guard lock(mutex_);
    auto it = bindings_.find(chord);
    return it == bindings_.end() ? std::string() : it->second;
}

Shortcut ShortcutManager::shortcut_for_command(const std::string& command_id) const {
    std::lock_guard lock(mutex_);
    for (const auto& [chord, id] : bindings_) {
        // With several chords for one id, which one is returned follows the unordered map's
        // iteration order.
        if (id == command_id) return chord;
    }
    return {};
}

std::vector<std::pair<Shortcut, std::string>> ShortcutManager::all_bindings() const {
    std::lock_guard lock(mutex_);
    return {bindings_.begin(), bindings_.end()};
}

std::size_t ShortcutManager::count() const {
    std::lock_guard lock(mutex_);
    return bindings_.size();
}

void ShortcutManager::clear() {
    std::lock_guard lock(mutex_);
    bindings_.clear();
}

bool ShortcutManager::on_key(int key, int action, int mods) {
    if (action != key_action::press) return false;
    const Shortcut chord = Shortcut::of_event(key, mods);
    CommandRegistry* registry = nullptr;
    std::string command_id;
    {
        std::lock_guard lock(mutex_);
        if (!registry_) return false;
        auto it = bindings_.find(chord);
        if (it == bindings_.end()) return false;
        registry = registry_;
        // The id is copied rather than kept as an iterator, since a bind or unbind after the lock
        // is released could invalidate it.
        command_id = it->second;
    }
    QUORVEL_LOG_TRACE("input", "Shortcut {} -> command '{}'", chord.to_string(), command_id);
    return registry->execute(command_id);
}

}  // namespace quorvel
