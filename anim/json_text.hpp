#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The small JSON texts of the animation classes are written by hand and read by looking
// keys up. These helpers keep both sides honest: names are escaped on the way out and
// unescaped on the way in, lookups never match inside a string, and numbers that cannot be
// read (or are not finite) give the caller's default instead of throwing.
namespace quorvel::json_text {

inline constexpr std::size_t npos = std::string_view::npos;

// Appends `number` in the default stream format (six significant digits, "-0", "1e-07");
// a value that is not finite is written as null, which JSON can hold and readers skip.
void append_number(std::string& out, double number);
// Appends `text` between double quotes with quote, backslash and every control character
// escaped, so that a name can never end its string early.
void append_string(std::string& out, std::string_view text);

// Index of the first character after `"key":` (white space before the colon allowed), where
// the quoted key is a string of its own and not part of another string; npos when absent.
std::size_t find_key(std::string_view text, std::string_view key, std::size_t from = 0);
// Index of the bracket or brace that closes the one at `open`, skipping quoted strings;
// npos when it never closes.
std::size_t matching_close(std::string_view text, std::size_t open);
// Index just past the string whose opening quote is at `quote`; npos when it never ends.
std::size_t skip_string(std::string_view text, std::size_t quote);

// The string that starts at `pos` (after white space) with its escapes undone, \uXXXX as
// UTF-8; nothing when no well-formed string starts there.
std::optional<std::string> read_string(std::string_view text, std::size_t pos);
// The number that starts at `pos` after white space, read as far as it goes; nothing when
// there is none or it is not finite.
std::optional<double> read_number(std::string_view text, std::size_t pos);
// The integer part of such a number: digits read as far as they go, with an optional minus.
std::optional<std::int64_t> read_integer(std::string_view text, std::size_t pos);

// Such a number as a float; nothing also when it lies beyond the float range.
std::optional<float> read_float(std::string_view text, std::size_t pos);

// Looked up by key: the value's conversion, or `fallback`.
float float_or(std::string_view text, std::string_view key, float fallback);
std::int64_t integer_or(std::string_view text, std::string_view key, std::int64_t fallback);

}  // namespace quorvel::json_text
