/*
 * Measures bracket nesting without parsing, tracking string state so brackets inside strings are
 * not counted.
 */
#include "core/json_depth.hpp"

namespace quorvel {

bool json_too_deep(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            // Stops at the first bracket past the limit; 65 opening brackets return at the 65th.
            if (++depth > max_json_depth) return true;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::string json_too_deep_reason() {
    return "nested deeper than " + std::to_string(max_json_depth) + " levels";
}

}  // namespace quorvel
