#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace quorvel {

// The program that shows the figures of a multi-process run.
inline constexpr const char* DISPLAY_PROGRAM_NAME = "quorvel-backend";

// The absolute path of the running executable; empty when the system cannot say.
std::string own_executable_path();

// The display program beside `executable_path`, else in the folder above it. Only those two
// places are searched: never the program search path or the current folder, so what runs
// is decided by where this program is installed. Empty when neither holds an executable.
std::optional<std::string> locate_display_program(const std::string& executable_path);

// Starts `program --socket socket_path` directly (no shell, no path search). The child
// gets the default signal mask. -1 when it could not be started.
pid_t spawn_display_program(const std::string& program, const std::string& socket_path);

// Collects the child's exit status whenever it ends, without making the caller wait, so it
// never lingers as a zombie.
void reap_in_background(pid_t pid);

}  // namespace quorvel
