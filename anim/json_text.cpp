/*
 * Writes JSON numbers and strings, and reads JSON text by scanning byte offsets rather than
 * building a tree. find_key locates a "key": pair by skipping over whole string literals.
 * matching_close finds where an object or array ends. The read_* functions parse one value at a
 * position after skipping whitespace. float_or and integer_or combine finding a key with reading
 * its value, and fall back to a default. npos means not found or malformed.
 */
#include "anim/json_text.hpp"

#include "core/utf8.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>

namespace quorvel::json_text {

namespace {

// Only the four whitespace characters JSON allows.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    return pos;
}

}  // namespace

void append_number(std::string& out, double number) {
    if (!std::isfinite(number)) {
        // JSON has no NaN or infinity. read_number refuses such values, so a value written as null
        // cannot be read back as a number.
        out += "null";
        return;
    }
    std::ostringstream stream;
    // The classic locale keeps '.' as the decimal point whatever the global locale. Default stream
    // precision is six significant digits, so 0.1234567 is written as 0.123457.
    stream.imbue(std::locale::classic());
    stream << number;
    out += stream.str();
}

void append_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// `quote` is the index of the opening quote. Returns the index just past the closing quote, or
// npos when the string is unterminated; a backslash skips the next byte so \" does not end the
// string.
std::size_t skip_string(std::string_view text, std::size_t quote) {
    for (std::size_t i = quote + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return npos;
}

// Matches a string equal to key at any nesting depth, but only when a colon follows. It returns
// the position after the colon. A string value such as "x":"time" is skipped whole and never taken
// as a key. Keys are compared as raw text, so an escaped spelling of the key does not match.
std::size_t find_key(std::string_view text, std::string_view key, std::size_t from) {
    std::size_t i = from;
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
            continue;
        }
        const std::size_t end = skip_string(text, i);
        if (end == npos) return npos;
        // end − i − 2 is the length of the literal's content between its quotes.
        if (end - i - 2 == key.size() && text.substr(i + 1, key.size()) == key) {
            const std::size_t colon = skip_space(text, end);
            if (colon < text.size() && text[colon] == ':') return colon + 1;
        }
        i = end;
    }
    return npos;
}

// Counts only brackets of the opener's own kind and ignores any inside strings. Returns the index
// of the matching closer, or npos when the text is unbalanced or `open` is not at { or [.
std::size_t matching_close(std::string_view text, std::size_t open) {
    if (open >= text.size()) return npos;
    const char opener = text[open];
    const char closer = opener == '{' ? '}' : opener == '[' ? ']' : '\0';
    if (closer == '\0') return npos;
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t end = skip_string(text, i);
            if (end == npos) return npos;
            // Set to end − 1 because the loop's increment then lands on the byte after the string.
            i = end - 1;
        } else if (c == opener) {
            ++depth;
        } else if (c == closer) {
            if (--depth == 0) return i;
        }
    }
    return npos;
}

std::optional<std::string> read_string(std::string_view text, std::size_t pos) {
    pos = skip_space(text, pos);
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') return out;
        if (c != '\\') {
            // Raw bytes, including control characters, are copied without checking.
            out += c;
            continue;
        }
        if (++i >= text.size()) return std::nullopt;
        switch (text[i]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto code = utf8::read_hex4(text, i + 1);
                if (!code) return std::nullopt;
                i += 4;
                // A high surrogate followed by a low one is one code point; a lone
                // surrogate cannot be UTF-8 and becomes U+FFFD.
                if (*code >= 0xD800 && *code < 0xDC00 && i + 2 < text.size() &&
                    text[i + 1] == '\\' && text[i + 2] == 'u') {
                    auto low = utf8::read_hex4(text, i + 3);
                    if (low && *low >= 0xDC00 && *low < 0xE000) {
                        *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                        // Consumes the six characters of the second escape.
                        i += 6;
                    }
                }
                if (*code >= 0xD800 && *code < 0xE000) *code = 0xFFFD;
                utf8::append(out, *code);
                break;
            }
            default: return std::nullopt;
        }
    }
    // Reached only when the closing quote is missing.
    return std::nullopt;
}

std::optional<double> read_number(std::string_view text, std::size_t pos) {
    pos = skip_space(text, pos);
    if (pos >= text.size()) return std::nullopt;
    double value = 0.0;
    const char* first = text.data() + pos;
    // from_chars neither skips whitespace nor accepts a leading '+'. It reads "inf" and "nan",
    // which isfinite then refuses, and an out-of-range number reports an error.
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc{} || end == first || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<float> read_float(std::string_view text, std::size_t pos) {
    const auto value = read_number(text, pos);
    // A finite double beyond float's range, such as 1e39, is refused instead of overflowing in the
    // cast.
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*value);
}

std::optional<std::int64_t> read_integer(std::string_view text, std::size_t pos) {
    pos = skip_space(text, pos);
    if (pos >= text.size()) return std::nullopt;
    std::int64_t value = 0;
    const char* first = text.data() + pos;
    // Parsing stops at a '.' or 'e', so 2.5 reads as 2 and 1e3 as 1.
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc{} || end == first) return std::nullopt;
    return value;
}

float float_or(std::string_view text, std::string_view key, float fallback) {
    const std::size_t at = find_key(text, key);
    if (at == npos) return fallback;
    // The fallback is returned both when the key is missing and when its value is not a number
    // that fits in a float.
    return read_float(text, at).value_or(fallback);
}

std::int64_t integer_or(std::string_view text, std::string_view key, std::int64_t fallback) {
    const std::size_t at = find_key(text, key);
    if (at == npos) return fallback;
    return read_integer(text, at).value_or(fallback);
}

}  // namespace quorvel::json_text
