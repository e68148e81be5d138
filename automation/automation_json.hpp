#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The text of a JSON string value without its quotes: quote, backslash and every control
// character escaped, bytes that are not UTF-8 replaced by U+FFFD, so that any reply built
// with it is valid JSON.
std::string json_escape(std::string_view text);

}  // namespace quorvel
