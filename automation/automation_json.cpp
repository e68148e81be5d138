/*
 * Parses a request's parameter text into a JSON object, reads typed and range-checked values from
 * it, and writes reply JSON text. The constructor keeps the parsed value only when it is an
 * object, so every getter first asks has() and falls back to an empty, zero or default result
 * otherwise. Numeric reads go through number(), which accepts JSON numbers and strings holding a
 * number; finite, whole and clamped then apply the caller's fallback and either a range check or a
 * clamp. dump and json_escape both serialise with the replace handler, so invalid UTF-8 becomes
 * U+FFFD instead of throwing.
 */
#include "automation/automation_json.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "automation/automation_params.hpp"
#include "core/json_depth.hpp"

namespace quorvel {

// Serialises the text as a JSON string and strips the outer quotes: a"b dumps as the 6 characters
// "a\"b", and substr(1, 4) keeps a\"b.
std::string json_escape(std::string_view text) {
    const automation::Json value = std::string(text);
    std::string quoted = value.dump(-1, ' ', false, automation::Json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

namespace automation {
namespace {

// The whole text as a number ("12", " 1e3"); false for anything else.
bool number_from_text(const std::string& text, double& out) {
    std::string_view view = text;
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t')) view.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign, so it is dropped here; a lone "+" then
    // leaves nothing and is refused.
    if (!view.empty() && view.front() == '+') view.remove_prefix(1);
    if (view.empty()) return false;
    const char* last = view.data() + view.size();
    const auto [end, error] = std::from_chars(view.data(), last, out);
    // The whole trimmed text must be consumed: "12px" stops at "p" and is refused rather than read
    // as 12.
    if (end != last) return false;
    // On an out-of-range result from_chars leaves out untouched, so the value is set here:
    // "-1e400" gives minus infinity, "1e-400" gives 0, and "1e+400" (no minus after the e) gives
    // infinity.
    if (error == std::errc::result_out_of_range) {
        // Too large comes out infinite (and is refused as such), too small as zero.
        const std::size_t e = view.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < view.size() && view[e + 1] == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        out = view.front() == '-' ? -magnitude : magnitude;
        return true;
    }
    return error == std::errc{};
}

std::string not_finite(const char* key) {
    return std::string("Invalid ") + key + ": not a finite number";
}

std::string out_of_range(const char* key, double lo, double hi) {
    const auto text = [](double v) {
        OrderedJson number = v;
        // Whole bounds below 1e15 are written as integers, so the message reads "from 0 to 7"
        // rather than with a decimal part.
        if (v == std::trunc(v) && std::fabs(v) < 1e15)
            number = static_cast<std::int64_t>(v);
        return dump(number);
    };
    return std::string("Invalid ") + key + ": must be from " + text(lo) + " to " + text(hi);
}

}  // namespace

std::string dump(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

Params::Params(const std::string& text) {
    // A text nested too deeply is not parsed at all and gives no parameters; a parse failure
    // without exceptions yields a value that is not an object, with the same result.
    if (json_too_deep(text)) return;
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_object()) object_ = std::move(parsed);
}

bool Params::has(const char* key) const { return object_.is_object() && object_.contains(key); }

std::string Params::string(const char* key) const {
    if (!has(key)) return {};
    const Json& value = object_.at(key);
    return value.is_string() ? value.get<std::string>() : std::string{};
}

std::uint64_t Params::uint64(const char* key) const {
    if (!has(key)) return 0;
    const Json& value = object_.at(key);
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) return 0;  // negative
    double d = 0.0;
    if (value.is_number_float()) {
        d = value.get<double>();
    } else if (!value.is_string() || !number_from_text(value.get<std::string>(), d)) {
        return 0;
    }
    // Only exact whole numbers that fit name a figure.
    if (!(d >= 0.0) || d >= 18446744073709551616.0 || d != std::trunc(d)) return 0;
    return static_cast<std::uint64_t>(d);
}

std::vector<double> Params::double_array(const char* key) const {
    std::vector<double> out;
    if (!has(key)) return out;
    const Json& value = object_.at(key);
    if (!value.is_array()) return out;
    out.reserve(value.size());
    for (const Json& element : value) {
        // Elements that are not numbers are skipped, not set to zero, so the result can be shorter
        // than the array.
        if (!element.is_number()) continue;
        const double d = element.get<double>();
        if (std::isfinite(d)) out.push_back(d);
    }
    return out;
}

bool Params::number(const char* key, double& out) const {
    if (!has(key)) return false;
    const Json& value = object_.at(key);
    if (value.is_number()) {
        out = value.get<double>();
        return true;
    }
    if (value.is_string()) return number_from_text(value.get<std::string>(), out);
    return false;
}

std::string Params::finite(const char* key, double fallback, double lo, double hi,
                           double& out) const {
    double value = fallback;
    // The return is ignored on purpose: absent or unreadable values leave the fallback, while a
    // readable string such as "1e400" becomes infinite and is refused below.
    number(key, value);
    if (!std::isfinite(value)) return not_finite(key);
    if (value < lo || value > hi) return out_of_range(key, lo, hi);
    out = value;
    return {};
}

std::string Params::whole(const char* key, double fallback, std::int64_t lo, std::int64_t hi,
                          std::int64_t& out) const {
    double value = fallback;
    number(key, value);
    if (!std::isfinite(value)) return not_finite(key);
    // Truncation comes before the range check: 7.9 becomes 7 and passes a bound of 7, and -0.5
    // becomes 0 and passes a lower bound of 0.
    value = std::trunc(value);
    if (value < static_cast<double>(lo) || value > static_cast<double>(hi))
        return out_of_range(key, static_cast<double>(lo), static_cast<double>(hi));
    out = static_cast<std::int64_t>(value);
    return {};
}

std::string Params::clamped(const char* key, double fallback, std::int64_t lo, std::int64_t hi,
                            std::int64_t& out) const {
    double value = fallback;
    number(key, value);
    if (!std::isfinite(value)) return not_finite(key);
    value = std::trunc(value);
    // Out-of-range values are pulled to the nearest bound instead of refused: with bounds 2 and
    // 1000, 5000 gives 1000 and 0.5 truncates to 0 and gives 2.
    if (value < static_cast<double>(lo)) {
        out = lo;
    } else if (value > static_cast<double>(hi)) {
        out = hi;
    } else {
        out = static_cast<std::int64_t>(value);
    }
    return {};
}

}  // namespace automation
}  // namespace quorvel
