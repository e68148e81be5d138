#include "data/number_text.hpp"

#include <charconv>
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
