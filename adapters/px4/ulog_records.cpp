/*
 * Turns the variant value of an information record into text, a signed 64-bit integer or a double,
 * and names the level of a logged string; each conversion falls back to empty text or zero for the
 * kinds it does not take.
 */
#include "adapters/px4/ulog_records.hpp"

#include <array>
#include <charconv>
#include <type_traits>

namespace quorvel::adapters::px4 {

std::string ULogInfoMessage::as_string() const {
    // A variant left empty by a throwing assignment has no alternative to visit, so it reads as
    // empty text.
    if (value.valueless_by_exception()) {
        return {};
    }
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_floating_point_v<T>) {
                // Fixed, six decimals, independent of the process locale.
                std::array<char, 400> text{};
                // 400 characters hold the longest fixed-notation double (about 309 integer digits
                // plus the point and six decimals); 1.5 becomes "1.500000".
                const auto result = std::to_chars(text.data(), text.data() + text.size(),
                                                  static_cast<double>(v),
                                                  std::chars_format::fixed, 6);
                return std::string(text.data(), result.ptr);
            } else {
                // What remains are the four integer kinds, written in plain decimal.
                return std::to_string(v);
            }
        },
        value);
}

std::int64_t ULogInfoMessage::as_int() const {
    if (const auto* v = std::get_if<std::int32_t>(&value)) return *v;
    if (const auto* v = std::get_if<std::uint32_t>(&value)) return *v;
    if (const auto* v = std::get_if<std::int64_t>(&value)) return *v;
    if (const auto* v = std::get_if<std::uint64_t>(&value)) return static_cast<std::int64_t>(*v);
    // float, double, bool and string give 0, so a floating value is ignored here rather than
    // truncated.
    return 0;
}

double ULogInfoMessage::as_double() const {
    if (const auto* v = std::get_if<std::int32_t>(&value)) return *v;
    if (const auto* v = std::get_if<std::uint32_t>(&value)) return *v;
    if (const auto* v = std::get_if<std::int64_t>(&value)) return static_cast<double>(*v);
    if (const auto* v = std::get_if<std::uint64_t>(&value)) return static_cast<double>(*v);
    if (const auto* v = std::get_if<float>(&value)) return *v;
    if (const auto* v = std::get_if<double>(&value)) return *v;
    // bool and string give 0.0.
    return 0.0;
}

const char* ULogLogMessage::level_name() const {
    static constexpr std::array<const char*, 8> kNames{"EMERG",  "ALERT", "CRIT", "ERROR",
                                                       "WARN",   "NOTICE", "INFO", "DEBUG"};
    // Levels are the characters '0' to '7', so '3' maps to index 3, "ERROR".
    if (level >= '0' && level <= '7') {
        return kNames[static_cast<std::size_t>(level - '0')];
    }
    return "UNKNOWN";
}

}  // namespace quorvel::adapters::px4
