#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// The text of a JSON string value without its quotes: quote, backslash and every control
// character escaped, bytes that are not UTF-8 replaced by U+FFFD, so that any reply built
// with it is valid JSON.
std::string json_escape(std::string_view text);

// Deepest nesting of arrays and objects a request may have; deeper ones are refused before
// parsing, so that no reader or writer recurses without bound.
inline constexpr std::size_t max_json_depth = 64;

// True when `text` nests arrays and objects deeper than max_json_depth (strings skipped).
bool json_too_deep(std::string_view text);

}  // namespace quorvel
