/*
 * Hand-written JSON helpers for the layout texts: quote writes a string literal, and the readers
 * walk the raw text by index without building a tree. skip_string and skip_balanced find where a
 * literal or a bracketed value ends. member uses both to step over other keys and nested values
 * until it reaches a key of the outer object. unquote and the number readers then turn the slice
 * that member returns into a value. A text a reader cannot finish comes back as npos, an empty
 * view or nullopt, never as an exception.
 */
#include "ui/window/layout_json.hpp"

#include "core/utf8.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace quorvel::layout_json {
namespace {

constexpr auto npos = std::string_view::npos;

// Only the four JSON whitespace characters count; a form feed or vertical tab is not skipped.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns text.size() when only spaces remain, so callers check the bound before indexing.
std::size_t skip_spaces(std::string_view text, std::size_t at) {
    while (at < text.size() && is_space(text[at])) ++at;
    return at;
}

}  // namespace

std::string quote(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    // A lower bound: every escaped character makes the output longer than this.
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// The character after a backslash is passed over whatever it is, so an escaped quote does not end
// the literal. For the text "a\"b" with open at 0, the result is 6.
std::size_t skip_string(std::string_view text, std::size_t open) {
    for (std::size_t at = open + 1; at < text.size(); ++at) {
        if (text[at] == '\\') {
            // A backslash as the last character moves past the end, and the loop then finishes
            // with npos.
            ++at;
        } else if (text[at] == '"') {
            return at + 1;
        }
    }
    return npos;
}

std::size_t skip_balanced(std::string_view text, std::size_t open) {
    // Counts brackets of both kinds together; mismatched kinds only matter for texts that
    // are damaged anyway, and those still end or run out here.
    int depth = 0;
    for (std::size_t at = open; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            // skip_string gives the position one past the closing quote. Stepping back one lets
            // the loop's ++at land exactly there, so brackets inside strings are never counted.
            at = skip_string(text, at);
            if (at == npos) return npos;
            --at;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // The caller passes `open` at a bracket, so its first character raises the depth to
            // one and the matching close brings it back to zero.
            if (--depth == 0) return at + 1;
        }
    }
    return npos;
}

std::string_view member(std::string_view object, std::string_view key) {
    // Only a text that starts with '{' is an object; an empty view or any other value gives an
    // empty result.
    if (object.empty() || object.front() != '{') return {};
    std::size_t at = 1;
    while (at < object.size()) {
        const char c = object[at];
        if (c == '{' || c == '[') {
            // A nested value: its members are not ours.
            at = skip_balanced(object, at);
            if (at == npos) return {};
            continue;
        }
        // A closing brace at this level ends the object, so the key is not among its own members.
        if (c == '}') return {};
        // Commas, spaces and bare token values between members are passed over one character at a
        // time.
        if (c != '"') {
            ++at;
            continue;
        }
        const std::size_t end = skip_string(object, at);
        if (end == npos) return {};
        // A string is a key only when a colon follows it, so a string value of another member
        // fails this test and is merely skipped.
        const std::size_t colon = skip_spaces(object, end);
        const bool is_key = colon < object.size() && object[colon] == ':' &&
                            object.substr(at + 1, end - at - 2) == key;
        at = end;
        if (!is_key) continue;

        const std::size_t start = skip_spaces(object, colon + 1);
        if (start >= object.size()) return {};
        const char first = object[start];
        std::size_t stop = npos;
        if (first == '"') {
            stop = skip_string(object, start);
        } else if (first == '{' || first == '[') {
            stop = skip_balanced(object, start);
        } else {
            // A bare token runs to the next comma or closing brace, and trailing spaces are
            // trimmed, so in {"w": 12 } the value is 12.
            stop = object.find_first_of(",}", start);
            if (stop == npos) return {};
            while (stop > start && is_space(object[stop - 1])) --stop;
        }
        if (stop == npos) return {};
        return object.substr(start, stop - start);
    }
    return {};
}

std::optional<std::string> unquote(std::string_view literal) {
    // The literal's closing quote must be its last character, so text after the literal, or an
    // escaped final quote, gives nullopt.
    if (literal.size() < 2 || literal.front() != '"' || skip_string(literal, 0) != literal.size())
        return std::nullopt;
    std::string out;
    const std::string_view body = literal.substr(1, literal.size() - 2);
    for (std::size_t at = 0; at < body.size(); ++at) {
        const char c = body[at];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the end of the body has nothing to escape.
        if (++at >= body.size()) return std::nullopt;
        switch (body[at]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto cp = utf8::read_hex4(body, at + 1);
                if (!cp) return std::nullopt;
                // This leaves `at` on the last hex digit, so the loop's ++at moves past it.
                at += 4;
                if (*cp >= 0xD800 && *cp < 0xDC00) {
                    // A high surrogate must be followed by its low half.
                    if (at + 2 >= body.size() || body[at + 1] != '\\' || body[at + 2] != 'u')
                        return std::nullopt;
                    auto low = utf8::read_hex4(body, at + 3);
                    if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
                    at += 6;
                    *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                } else if (*cp >= 0xDC00 && *cp < 0xE000) {
                    // A low surrogate with no high half before it is refused.
                    return std::nullopt;
                }
                utf8::append(out, *cp);
                break;
            }
            default:
                // Any other escape letter is refused, and so is the whole literal.
                return std::nullopt;
        }
    }
    return out;
}

std::optional<std::uint64_t> to_u64(std::string_view token) {
    const std::size_t start = skip_spaces(token, 0);
    std::uint64_t value = 0;
    // from_chars takes no sign for an unsigned type, so a leading '-' or '+' gives nullopt. It
    // stops at the first non-digit, so "12px" gives 12.
    const auto [end, ec] = std::from_chars(token.data() + start, token.data() + token.size(), value);
    // A value above 2^64-1 reports result_out_of_range and is refused here.
    if (ec != std::errc{}) return std::nullopt;
    (void)end;
    return value;
}

std::optional<std::int64_t> to_i64(std::string_view token) {
    std::size_t at = skip_spaces(token, 0);
    const bool negative = at < token.size() && token[at] == '-';
    if (negative) ++at;
    if (at >= token.size() || token[at] < '0' || token[at] > '9') return std::nullopt;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; at < token.size() && token[at] >= '0' && token[at] <= '9'; ++at) {
        const int digit = token[at] - '0';
        // value * 10 + digit stays within the limit exactly when value <= (limit - digit) / 10.
        // With value 922337203685477580, digit 7 still fits and gives the limit, while digit 8
        // saturates.
        if (value > (limit - digit) / 10) {
            value = limit;  // saturate; the caller's range check refuses it
            break;
        }
        value = value * 10 + digit;
    }
    // The magnitude is negated afterwards, so a negative result is never below -limit.
    return negative ? -value : value;
}

std::optional<float> to_float(std::string_view token) {
    const std::size_t start = skip_spaces(token, 0);
    double value = 0.0;
    // Parsing as double accepts the words nan and inf, as well as finite numbers.
    const auto [end, ec] = std::from_chars(token.data() + start, token.data() + token.size(), value);
    (void)end;
    // Beyond double range the number is no finite value; the caller refuses it.
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<float>::infinity();
    if (ec != std::errc{}) return std::nullopt;
    // A value between the float maximum and the double maximum becomes an infinity with the sign
    // of the value.
    if (std::abs(value) > std::numeric_limits<float>::max())
        return value < 0 ? -std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);  // NaN stays NaN
}

}  // namespace quorvel::layout_json
