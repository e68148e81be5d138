#include "data/number_text.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace quorvel {
namespace {

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The rare forms (hexadecimal, out of range) go through the C library with a "C" locale
// object of their own; the process locale is never consulted.
std::size_t read_with_c_locale(std::string_view text, float& value) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);  // strtof needs a terminated string
    char* end = nullptr;
    value = strtof_l(copy.c_str(), &end, c_locale);
    const auto used = static_cast<std::size_t>(end - copy.c_str());
    if (used == 0) value = 0.0f;
    return used;
}

// Plain decimals with at most 2^24 as their digits and at most ten after the point, the
// common case in data files: the digits and the power of ten are exact floats, so one
// division rounds correctly (Clinger's fast path). Returns the bytes used, 0 when the text
// needs the general conversion.
std::size_t read_simple_decimal(std::string_view text, float& value) {
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                             1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    constexpr std::uint32_t kExactLimit = 1u << 24;
    std::uint32_t digits = 0;
    std::size_t pos = 0;
    std::size_t count = 0;
    int after_point = -1;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
            if (digits > kExactLimit) return 0;
            ++count;
            if (after_point >= 0) ++after_point;
        } else if (c == '.' && after_point < 0) {
            after_point = 0;
        } else {
            break;
        }
    }
    if (count == 0 || after_point > 10) return 0;
    if (pos < text.size()) {
        const char next = text[pos];
        if (next == 'e' || next == 'E' || next == 'x' || next == 'X' || next == '.') return 0;
    }
    value = static_cast<float>(digits);
    if (after_point > 0) value /= kPowersOfTen[after_point];
    return pos;
}

}  // namespace

std::size_t read_float_prefix(std::string_view text, float& value) {
    std::size_t pos = 0;
    while (pos < text.size() && is_c_space(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::string_view rest = text.substr(pos);
    if (rest.empty() || rest[0] == '+' || rest[0] == '-') {
        value = 0.0f;
        return 0;  // one sign at most, and a sign alone converts nothing
    }
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        return read_with_c_locale(text, value);
    }
    float parsed = 0.0f;
    if (const std::size_t used = read_simple_decimal(rest, parsed)) {
        value = negative ? -parsed : parsed;
        return pos + used;
    }
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parsed,
                                              std::chars_format::general);
    if (error == std::errc::result_out_of_range) return read_with_c_locale(text, value);
    if (error != std::errc{}) {
        value = 0.0f;
        return 0;
    }
    value = negative ? -parsed : parsed;
    return pos + static_cast<std::size_t>(end - rest.data());
}

void append_general(std::string& out, double value, int precision) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, precision);
    out.append(buffer, result.ptr);
}

std::string format_general(double value, int precision) {
    std::string text;
    append_general(text, value, precision);
    return text;
}

}  // namespace quorvel
