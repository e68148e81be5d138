#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/commands/command_callback.hpp"

namespace quorvel {

// One named user action: what menus, shortcuts, the palette and the control servers run.
struct Command {
    std::string id;        // "view.reset": lower-case group and action joined by a point
    std::string label;     // "Reset View"
    std::string category;  // "View"; orders listings and heads groups
    std::string shortcut;  // display text only; keys are bound by ShortcutManager
    CommandCallback callback;  // an empty body is never run
    bool enabled = true;   // disabled commands are listed and searched, not run
    std::uint16_t icon = 0;  // icon-font code point, 0 for none
};

struct CommandSearchResult {
    const Command* command = nullptr;
    std::int32_t score = 0;
};

// The commands of one window, by id, with the list of the most recently run ones.
//
// Every operation takes the registry's mutex for its own work only; a command body runs
// after the mutex is released, so it may call back into the registry (execute another
// command, register or unregister commands).
//
// Pointers handed out refer to the stored records and stay valid for the registry's whole
// life: re-registering an id updates its record in place, and unregistering keeps the
// record (with its body released) so that a holder such as an open palette never reads
// freed memory; it simply no longer runs. The fields behind such a pointer are read without
// the lock, so they belong to the thread that registers commands.
class CommandRegistry {
public:
    static constexpr std::size_t max_recent = 20;

    CommandRegistry();
    ~CommandRegistry();
    CommandRegistry(const CommandRegistry&) = delete;
    CommandRegistry& operator=(const CommandRegistry&) = delete;

    // Inserts the command, or overwrites every field of the record stored under its id.
    void register_command(Command command);
    void register_command(const std::string& id, const std::string& label,
                          CommandCallback callback, const std::string& shortcut,
                          const std::string& category, std::uint16_t icon);
    void unregister_command(const std::string& id);

    // Runs the command's body; false (and nothing run) when the id is unknown, the command
    // is disabled or has no body. An exception from the body passes to the caller.
    bool execute(const std::string& id) { return run(id).has_value(); }
    // The same, with what the body reported; empty when nothing was run.
    std::optional<CommandResult> run(const std::string& id);

    // Told, with the command's label, of each body that reports a failure, after it ran
    // The menus, the palette and the keys run
    // commands without looking at the result: the window shows it through this. Called on
    // the thread that ran the command.
    using FailureListener = std::function<void(const std::string& label, const std::string& error)>;
    void set_failure_listener(FailureListener listener);
    void record_execution(const std::string& id);

    const Command* find(const std::string& id) const;
    std::vector<const Command*> all_commands() const;  // by category, then label
    std::vector<const Command*> commands_in_category(const std::string& category) const;
    std::vector<std::string> categories() const;
    std::size_t count() const;
    void set_enabled(const std::string& id, bool enabled);

    // Most recent first; ids no longer registered are skipped.
    std::vector<const Command*> recent_commands(std::size_t max_count) const;
    void clear_recent();

    // Fuzzy search over label, id and (at half weight) category; best first.
    std::vector<CommandSearchResult> search(const std::string& query,
                                            std::size_t max_results) const;
    // 0 for no match; 1 for an empty query; higher for a better match.
    static int fuzzy_score(const std::string& query, const std::string& text);

private:
    using Records = std::unordered_map<std::string, std::unique_ptr<Command>>;

    mutable std::mutex mutex_;
    Records commands_;
    Records retired_;  // unregistered records, kept so that old pointers stay readable
    std::vector<std::string> recent_;  // most recent first, no id twice
    FailureListener on_failure_;
};

}  // namespace quorvel
