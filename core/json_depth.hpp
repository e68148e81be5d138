#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// Deepest nesting of arrays and objects accepted in JSON that comes from outside the process
// (workspace and theme files, automation and MCP requests). The deepest text this program
// writes is a workspace with a split layout of 16 levels, about 20 deep; a request or a theme
// file is a few levels. What reads such a text after it is built recurses once per level:
// nlohmann's copy (an ordered object copies its members each time it grows), dump and
// comparison. Those of a text 64 levels deep take about 55 KiB of stack, some 200 KiB with
// the sanitizers' larger frames: far inside the megabytes a thread's stack holds, with room
// for the caller's own frames.
inline constexpr std::size_t max_json_depth = 64;

// True when `text` nests arrays and objects deeper than max_json_depth. A linear scan that
// counts brackets outside strings (escapes honoured) and stops at the bound, so it can run
// before anything is built; whether the text is otherwise JSON is for its reader to say.
bool json_too_deep(std::string_view text);

// "nested deeper than 64 levels": the reason every refusal of such a text gives.
std::string json_too_deep_reason();

}  // namespace quorvel
