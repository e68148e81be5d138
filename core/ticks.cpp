#include "core/ticks.hpp"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <limits>
#include <system_error>

namespace quorvel {
namespace {

constexpr int kMaxExaminedTicks = 21;
// Significant decimal digits that tell any two doubles apart, and those every double
// carries unchanged through a decimal text.
constexpr int kDistinctDigits = std::numeric_limits<double>::max_digits10;
constexpr int kCarriedDigits = std::numeric_limits<double>::digits10;

bool usable_step(double s) {
    return s != 0.0 && !std::isnan(s);
}

// A small whole number from a floating-point one, clamped before the conversion so that
// infinities and huge values never reach it.
int clamped_int(double value, int lo, int hi) {
    if (!(value >= lo)) {
        return lo;
    }
    if (value > hi) {
        return hi;
    }
    return static_cast<int>(value);
}

// Fixed or exponent form with `precision` digits, as printf's "%.*f" and "%.*e" write it in
// the "C" locale: a tick label never takes a decimal comma from the process locale.
std::string print(std::chars_format format, int precision, double value) {
    char buffer[128];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc{}) {
        return {};
    }
    return std::string(buffer, result.ptr);
}

TickResult single_tick(double at, double label_step) {
    TickResult result;
    result.positions.push_back(at);
    result.labels.push_back(format_tick_label(at, label_step));
    return result;
}

}  // namespace

std::string format_tick_label(double v, double s) {
    if (std::fabs(v) < s * 1e-6) {
        return "0";
    }
    const bool step_finite = usable_step(s) && std::isfinite(s);

    // Decimals of the fixed form; the value is bounded (|s| is at least the smallest
    // denormal), but is clamped anyway before it becomes an int.
    int decimals = 0;
    int keep = 0;
    if (step_finite) {
        const double k = std::ceil(-std::log10(std::fabs(s)));
        decimals = k < 0 ? 0 : clamped_int(k, 0, 400) + 1;
        keep = clamped_int(k, 0, 400);
    }

    int exponent_digits = 5;
    if (usable_step(s) && usable_step(v)) {
        const double e = std::ceil(std::log10(std::fabs(v) / std::fabs(s)));
        exponent_digits = clamped_int(std::clamp(e, 2.0, 13.0), 2, 13) + 1;
    }

    // Fixed notation for every magnitude it writes plainly, however fine the step (a zoomed
    // longitude reads "8.5455939590", as the latitude beside it does), while its digits down
    // to the step tell doubles apart. The decimal beyond the step is written only where a
    // double still carries it, so that it never shows rounding noise.
    const double magnitude = std::fabs(v);
    if (magnitude >= 0.001 && magnitude < 1e9) {
        const int leading = clamped_int(std::floor(std::log10(magnitude)), -3, 8);
        if (keep <= kDistinctDigits - 1 - leading) {
            decimals = std::max(keep, std::min(decimals, kCarriedDigits - 1 - leading));
            std::string text = print(std::chars_format::fixed, decimals, v);
            const auto point = text.find('.');
            if (point != std::string::npos) {
                while (text.back() == '0' &&
                       text.size() - point - 1 > static_cast<std::size_t>(keep)) {
                    text.pop_back();
                }
                if (text.back() == '.') {
                    text.pop_back();
                }
            }
            return text;
        }
    }
    return print(std::chars_format::scientific, exponent_digits, v);
}

TickResult compute_ticks(double a, double b) {
    const double span = b - a;
    if (span <= 0.0) {
        if (a != 0.0 && span == 0.0) {
            double d = std::fabs(a) * 0.1;
            if (d == 0.0) {
                d = 0.5;
            }
            return compute_ticks(a - d, a + d);
        }
        return single_tick(a, 1.0);
    }

    // Below sixteen units in the last place the range cannot hold two distinct ticks.
    const double tiny = std::max(std::max(std::fabs(a), std::fabs(b)) * 0x1p-52 * 16.0, 1e-300);
    if (span < tiny) {
        return single_tick((a + b) * 0.5, span);
    }

    const double p = std::pow(10.0, std::floor(std::log10(span)));
    const double r = span / p;
    const double nice = p * (r <= 1.0 ? 1.0 : r <= 2.0 ? 2.0 : r <= 5.0 ? 5.0 : 10.0);
    const double raw = nice / 6.0;
    const double q = std::pow(10.0, std::floor(std::log10(raw)));
    const double s = raw / q;
    const double step = q * (s < 1.5 ? 1.0 : s < 3.0 ? 2.0 : s < 7.0 ? 5.0 : 10.0);
    if (!(std::isfinite(step) && step > 0.0)) {
        return single_tick(a, span);
    }

    const double first = step * std::floor(a / step);
    const double last = step * std::ceil(b / step) + 0.5 * step;
    const double lo = a - 0.01 * step;
    const double hi = b + 0.01 * step;

    TickResult result;
    if (first > last) {
        return result;
    }
    double v = first;
    for (int examined = 0; examined < kMaxExaminedTicks && v <= last; ++examined) {
        if (lo <= v && v <= hi) {
            if (std::fabs(v) < step * 1e-6) {
                v = 0.0;
            }
            result.positions.push_back(v);
            result.labels.push_back(format_tick_label(v, step));
        }
        v = v + step;
    }
    return result;
}

}  // namespace quorvel
