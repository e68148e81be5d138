#include "data/number_text.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace quorvel {
namespace {

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

float c_library_convert(const char* text, char** end, locale_t locale, float) {
    return strtof_l(text, end, locale);
}
double c_library_convert(const char* text, char** end, locale_t locale, double) {
    return strtod_l(text, end, locale);
}

// The rare forms (hexadecimal, out of range) go through the C library with a "C" locale
// object of their own; the process locale is never consulted.
template <typename T>
std::size_t read_with_c_locale(std::string_view text, T& value) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);  // strtof needs a terminated string
    char* end = nullptr;
    value = c_library_convert(copy.c_str(), &end, c_locale, T{});
    const auto used = static_cast<std::size_t>(end - copy.c_str());
    if (used == 0) value = T{};
    return used;
}

// Plain decimals whose digits and power of ten are exact in T (at most 2^24 and ten places
// for float, 2^53 and 22 places for double), the common case in data files: one division
// then rounds correctly (Clinger's fast path). Returns the bytes used, 0 when the text
// needs the general conversion.
template <typename T>
std::size_t read_simple_decimal(std::string_view text, T& value) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr bool is_float = sizeof(T) == sizeof(float);
    constexpr std::uint64_t kExactLimit = is_float ? 1u << 24 : std::uint64_t{1} << 53;
    constexpr int kMaxPlaces = is_float ? 10 : 22;
    std::uint64_t digits = 0;
    std::size_t pos = 0;
    std::size_t count = 0;
    int after_point = -1;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (digits > kExactLimit) return 0;
            ++count;
            if (after_point >= 0) ++after_point;
        } else if (c == '.' && after_point < 0) {
            after_point = 0;
        } else {
            break;
        }
    }
    if (count == 0 || after_point > kMaxPlaces) return 0;
    if (pos < text.size()) {
        const char next = text[pos];
        if (next == 'e' || next == 'E' || next == 'x' || next == 'X' || next == '.') return 0;
    }
    value = static_cast<T>(digits);
    if (after_point > 0) value /= static_cast<T>(kPowersOfTen[after_point]);
    return pos;
}

template <typename T>
std::size_t read_prefix(std::string_view text, T& value) {
    std::size_t pos = 0;
    while (pos < text.size() && is_c_space(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::string_view rest = text.substr(pos);
    if (rest.empty() || rest[0] == '+' || rest[0] == '-') {
        value = T{};
        return 0;  // one sign at most, and a sign alone converts nothing
    }
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        return read_with_c_locale(text, value);
    }
    T parsed{};
    if (const std::size_t used = read_simple_decimal(rest, parsed)) {
        value = negative ? -parsed : parsed;
        return pos + used;
    }
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parsed,
                                              std::chars_format::general);
    if (error == std::errc::result_out_of_range) return read_with_c_locale(text, value);
    if (error != std::errc{}) {
        value = T{};
        return 0;
    }
    value = negative ? -parsed : parsed;
    return pos + static_cast<std::size_t>(end - rest.data());
}

void append_chars(std::string& out, const std::to_chars_result& result, const char* buffer) {
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

std::size_t read_float_prefix(std::string_view text, float& value) {
    return read_prefix(text, value);
}

std::size_t read_double_prefix(std::string_view text, double& value) {
    return read_prefix(text, value);
}

void append_general(std::string& out, double value, int precision) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, precision);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::string format_general(double value, int precision) {
    std::string text;
    append_general(text, value, precision);
    return text;
}

}  // namespace quorvel

namespace quorvel {

void append_shortest(std::string& out, double value) {
    char buffer[400];
    if (value == 0.0) {
        // -0 is a value of its own (a typed -0 is kept as such): it reads back only as "-0".
        out += std::signbit(value) ? "-0" : "0";
        return;
    }
    // Plain digits where they stay readable (a time in microseconds since 1970 has sixteen),
    // the exponent form beyond.
    const double magnitude = std::fabs(value);
    const auto format = magnitude >= 1e-5 && magnitude < 1e17 ? std::chars_format::fixed
                                                               : std::chars_format::scientific;
    // A value that a float holds exactly most likely came from one: its shortest float text
    // ("3.214946") reads back to that float, where the double's would show the float's
    // binary tail ("3.2149459838867188").
    const auto narrowed = static_cast<float>(value);
    if (std::isfinite(value) && static_cast<double>(narrowed) == value) {
        append_chars(out, std::to_chars(buffer, buffer + sizeof buffer, narrowed, format), buffer);
        return;
    }
    append_chars(out, std::to_chars(buffer, buffer + sizeof buffer, value, format), buffer);
}

std::string format_shortest(double value) {
    std::string text;
    append_shortest(text, value);
    return text;
}

namespace {

// The gap from `x` (finite, not negative) to the next double up; below the largest double,
// which has none above, the gap to the one under it.
double unit_in_last_place(double x) {
    const double above = std::nextafter(x, HUGE_VAL);
    return std::isfinite(above) ? above - x : x - std::nextafter(x, 0.0);
}

// The power of ten of the leading digit of a step between samples near `value`. Samples stand
// for decimals each within half a unit in the last place of their own, so two samples logged
// one decimal unit apart can measure a hair under that unit (474057512 / 1e7 - 474057511 / 1e7
// gives 9.999999406e-8): up to a unit in the last place of the larger, which costs no digit.
int step_exponent(double step, double value) {
    // Sums near the top of the range are held at the largest double: an infinite one would
    // make the logarithm below infinite or NaN, which no int can take.
    const double largest = std::min(std::fabs(value) + step, DBL_MAX);
    const double measured = std::min(step + 2.0 * unit_in_last_place(largest), DBL_MAX);
    int exponent = static_cast<int>(std::floor(std::log10(measured)));
    // log10 may land a hair beside an exact power of ten.
    if (std::pow(10.0, exponent + 1) <= measured) {
        ++exponent;
    } else if (std::pow(10.0, exponent) > measured) {
        --exponent;
    }
    return exponent;
}

bool usable_step(double step) { return step > 0.0 && std::isfinite(step); }

}  // namespace

int readout_decimals(double resolution, double value) {
    if (!usable_step(resolution) || !std::isfinite(value)) return 0;
    // The place of the step's leading digit: places past it that read zero are not shown.
    return std::clamp(-step_exponent(resolution, value), 0, 17);
}

std::string format_readout(double value, double resolution) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "nan" : value > 0.0 ? "inf" : "-inf";
    }
    if (value == 0.0) value = 0.0;  // no "-0"
    const double magnitude = std::fabs(value);
    const int needed = readout_decimals(resolution, value);
    char buffer[400];
    std::string text;
    // Fixed notation up to the digits a double holds (a time in microseconds since 1970 has
    // sixteen); places beyond what the step needs are kept only while they are not zeros.
    if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e17)) {
        const int whole_digits =
            magnitude >= 1.0 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
        // Rounded one place past the step's leading digit, so that a value keeps the digits it
        // was logged with (47.397742183 a step of 2.2e-8 from its neighbour) and two values a
        // step apart never round alike; that place goes again when it reads zero (a latitude
        // sent in 1e-7 degrees reads its seven places), and is not taken past the sixteen
        // digits a double gives back as written (1710773360.054000 is not 1710773360.0539999).
        const bool guard = usable_step(resolution) && whole_digits + needed + 1 <= 16;
        const int rounded_at = guard ? needed + 1 : needed;
        // At least six significant digits, as a "%g" readout gives; at most seventeen.
        int places = std::max(rounded_at, 6 - std::max(whole_digits, 1));
        if (magnitude > 0.0 && magnitude < 1.0) {
            const int leading_zeros = static_cast<int>(std::ceil(-std::log10(magnitude))) - 1;
            places = std::max(places, leading_zeros + 6);
        }
        const int most = std::max(0, 17 - whole_digits);
        places = std::clamp(places, 0, most);
        append_chars(text,
                     std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                   places),
                     buffer);
        const std::size_t point = text.find('.');
        if (point != std::string::npos) {
            const std::size_t keep = static_cast<std::size_t>(std::min(needed, most));
            while (text.back() == '0' && text.size() - point - 1 > keep) text.pop_back();
            if (text.back() == '.') text.pop_back();
        }
        if (text == "-0") text = "0";
        return text;
    }
    // Very large or small: as many significant digits as the step needs, six at least.
    int digits = 6;
    if (usable_step(resolution)) {
        const int wanted = static_cast<int>(std::floor(std::log10(magnitude))) -
                           step_exponent(resolution, value) + 1;
        digits = std::clamp(wanted, 6, 17);
    }
    append_chars(text,
                 std::to_chars(buffer, buffer + sizeof buffer, value,
                               std::chars_format::scientific, digits - 1),
                 buffer);
    return text;
}

}  // namespace quorvel
