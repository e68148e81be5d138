/*
 * Holds one window's commands in records keyed by id and runs them by id. Each record is owned
 * through a unique_ptr, so its address stays fixed while the map rehashes. register_command and
 * unregister_command move records between commands_ and retired_ and never free them. run copies
 * the body and label under the mutex, then calls the body outside it. It then records the id in
 * the recent list and hands any failure to the listener. A callback that is being replaced is kept
 * in a local declared before the lock, so it is destroyed only after the lock is released.
 */
#include "ui/commands/command_registry.hpp"

#include <algorithm>
#include <utility>

#include "core/logger.hpp"
#include "ui/commands/command_order.hpp"

namespace quorvel {
namespace {

bool by_category_then_label(const Command* a, const Command* b) {
    return detail::command_before(*a, *b);
}

}  // namespace

CommandRegistry::CommandRegistry() = default;
CommandRegistry::~CommandRegistry() = default;

void CommandRegistry::register_command(Command command) {
    CommandCallback replaced;  // destroyed after unlocking: its captures may call back
    std::lock_guard lock(mutex_);
    auto it = commands_.find(command.id);
    if (it == commands_.end()) {
        // A record retired by unregister_command comes back, so old pointers see the new fields.
        auto retired = retired_.extract(command.id);
        std::unique_ptr<Command> record =
            retired ? std::move(retired.mapped()) : std::make_unique<Command>();
        // The key is copied from command.id here, before the command is moved into the record
        // below.
        it = commands_.emplace(command.id, std::move(record)).first;
    }
    // Moving the old body into `replaced` means the assignment below does not destroy it while the
    // mutex is held.
    replaced = std::move(it->second->callback);
    *it->second = std::move(command);
}

void CommandRegistry::register_command(const std::string& id, const std::string& label,
                                       CommandCallback callback,
                                       const std::string& shortcut, const std::string& category,
                                       std::uint16_t icon) {
    // Command's fields run id, label, category, shortcut, so category and shortcut swap places
    // relative to this parameter list. The command starts enabled.
    register_command(Command{id, label, category, shortcut, std::move(callback), true, icon});
}

void CommandRegistry::unregister_command(const std::string& id) {
    CommandCallback released;  // destroyed after unlocking: its captures may call back
    std::lock_guard lock(mutex_);
    // Extracting the node keeps the key and the unique_ptr together, so the record moves to
    // retired_ without being copied. An unknown id changes nothing.
    auto node = commands_.extract(id);
    if (!node) return;
    released = std::move(node.mapped()->callback);
    // A moved-from std::function is left valid but unspecified; assigning nullptr makes the
    // retired body surely empty.
    node.mapped()->callback = nullptr;
    retired_.insert(std::move(node));
}

std::optional<CommandResult> CommandRegistry::run(const std::string& id) {
    CommandCallback body;
    std::string label;
    {
        std::lock_guard lock(mutex_);
        auto it = commands_.find(id);
        if (it != commands_.end() && it->second->enabled) {
            // A copy, so the body still runs even if it unregisters or re-registers its own id.
            body = it->second->callback;
            label = it->second->label;
        }
    }
    // Logged out of the lock: a log sink may take locks of its own.
    if (!body) {
        QUORVEL_LOG_TRACE("command", "Command '{}' not found or disabled", id);
        return std::nullopt;
    }
    QUORVEL_LOG_TRACE("command", "Executing command '{}'", id);
    CommandResult result = body();
    // This runs only once the body has returned, whether it reported success or failure; a body
    // that throws is never recorded.
    record_execution(id);
    if (!result.ok()) {
        FailureListener told;
        {
            std::lock_guard lock(mutex_);
            // The listener is copied under the lock and called outside it, so the listener may
            // itself replace the listener.
            told = on_failure_;
        }
        if (told) told(label, result.error);
    }
    return result;
}

void CommandRegistry::set_failure_listener(FailureListener listener) {
    FailureListener replaced;  // destroyed after unlocking: its captures may call back
    std::lock_guard lock(mutex_);
    replaced = std::move(on_failure_);
    on_failure_ = std::move(listener);
}

void CommandRegistry::record_execution(const std::string& id) {
    std::lock_guard lock(mutex_);
    // Erasing before inserting keeps each id once. For example, [a, b, c] after running b becomes
    // [b, a, c], and the list is then cut to max_recent.
    std::erase(recent_, id);
    recent_.insert(recent_.begin(), id);
    if (recent_.size() > max_recent) recent_.resize(max_recent);
}

const Command* CommandRegistry::find(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->second.get();
}

std::vector<const Command*> CommandRegistry::all_commands() const {
    std::lock_guard lock(mutex_);
    std::vector<const Command*> result;
    result.reserve(commands_.size());
    for (const auto& [id, command] : commands_) result.push_back(command.get());
    // Iteration order of an unordered_map is arbitrary; sorting gives a fixed listing order.
    std::sort(result.begin(), result.end(), by_category_then_label);
    return result;
}

std::vector<const Command*> CommandRegistry::commands_in_category(
    const std::string& category) const {
    std::lock_guard lock(mutex_);
    std::vector<const Command*> result;
    for (const auto& [id, command] : commands_) {
        if (command->category == category) result.push_back(command.get());
    }
    std::sort(result.begin(), result.end(), by_category_then_label);
    return result;
}

std::vector<std::string> CommandRegistry::categories() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const auto& [id, command] : commands_) result.push_back(command->category);
    std::sort(result.begin(), result.end());
    // std::unique removes only adjacent repeats, which is why the sort comes first; afterwards
    // each category appears once.
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::size_t CommandRegistry::count() const {
    std::lock_guard lock(mutex_);
    return commands_.size();
}

void CommandRegistry::set_enabled(const std::string& id, bool enabled) {
    std::lock_guard lock(mutex_);
    auto it = commands_.find(id);
    if (it != commands_.end()) it->second->enabled = enabled;
}

std::vector<const Command*> CommandRegistry::recent_commands(std::size_t max_count) const {
    std::lock_guard lock(mutex_);
    std::vector<const Command*> result;
    for (const auto& id : recent_) {
        // A max_count of 0 gives an empty list. Unregistered ids are skipped here but stay in
        // recent_.
        if (result.size() >= max_count) break;
        auto it = commands_.find(id);
        if (it != commands_.end()) result.push_back(it->second.get());
    }
    return result;
}

void CommandRegistry::clear_recent() {
    std::lock_guard lock(mutex_);
    // Only the history is cleared; the commands themselves are untouched.
    recent_.clear();
}

}  // namespace quorvel
