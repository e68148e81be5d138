#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small readers and writers shared by the layout and link texts. These texts come from
// workspace files, so every reader here is bounded, never throws and treats anything it
// cannot read as missing.
namespace quorvel::layout_json {

// Deepest object nesting a reader follows; a tree of 8 panes needs 8 levels.
inline constexpr int max_depth = 16;

// Writes `text` as a JSON string literal, quotes included.
std::string quote(std::string_view text);

// Position just past the string literal starting at `open` (a double quote), honouring
// backslash escapes; npos when the string does not end.
std::size_t skip_string(std::string_view text, std::size_t open);

// Position just past the bracket that closes the one at `open` ('{' or '['), skipping string
// literals; npos when it never closes.
std::size_t skip_balanced(std::string_view text, std::size_t open);

// The raw value of member `key` of the object spanning `object` (from its '{' to its '}'),
// found among that object's own members only. Strings come back with their quotes, objects
// with their braces, bare tokens trimmed. Empty when the key is missing or the value has no end.
std::string_view member(std::string_view object, std::string_view key);

// The characters of a string literal (quotes included) with its escapes undone; nullopt for
// an unterminated literal or a bad escape.
std::optional<std::string> unquote(std::string_view literal);

// Leading decimal digits (after spaces) as a number; nullopt for no digits or a value that
// does not fit in 64 bits.
std::optional<std::uint64_t> to_u64(std::string_view token);
// Spaces, an optional '-' and leading digits; nullopt for no digits. Values beyond 64 bits
// saturate, so a caller's range check refuses them.
std::optional<std::int64_t> to_i64(std::string_view token);
// A leading number as a float; nullopt when there is none. NaN, infinities and numbers
// beyond range come back as non-finite values, so the caller decides about them.
std::optional<float> to_float(std::string_view token);

}  // namespace quorvel::layout_json
