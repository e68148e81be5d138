#pragma once

#include <cstdint>

namespace quorvel {

class Figure;
class FigureRegistry;
class SessionRuntime;
class WindowManager;
struct WindowUIContext;

// What the standard commands of one window close over. Non-owning: every pointee must
// outlive the window's command registry. The first four are required.
struct CommandBindings {
    WindowUIContext* ui = nullptr;
    FigureRegistry* registry = nullptr;
    Figure** active_figure = nullptr;         // read each time a command runs
    std::uint64_t* active_figure_id = nullptr;
    SessionRuntime* session_runtime = nullptr;  // the first window only
    WindowManager* window_manager = nullptr;
};

// Registers the 68 built-in commands into the registry of `bindings.ui`, binds the default
// keys again and logs the totals. Does nothing when a required pointer is null; a second
// call replaces every command with a fresh body.
void register_standard_commands(const CommandBindings& bindings);

}  // namespace quorvel
