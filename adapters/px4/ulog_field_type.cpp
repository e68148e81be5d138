/*
 * Turns a ULog field type text into a kind and an element count, and gives the byte size of each
 * primitive kind. Both look up one table whose order matches the enumeration's values, so a kind's
 * value is its index.
 */
#include "adapters/px4/ulog_field_type.hpp"

#include <array>
#include <cstdlib>
#include <string_view>

namespace quorvel::adapters::px4 {

namespace {

struct PrimitiveType {
    std::string_view name;
    std::size_t size;
};

// Indexed by the enumeration's value.
constexpr std::array<PrimitiveType, 12> kPrimitives{{
    {"int8_t", 1},
    {"uint8_t", 1},
    {"int16_t", 2},
    {"uint16_t", 2},
    {"int32_t", 4},
    {"uint32_t", 4},
    {"int64_t", 8},
    {"uint64_t", 8},
    {"float", 4},
    {"double", 8},
    {"bool", 1},
    {"char", 1},
}};

}  // namespace

ULogFieldType parse_ulog_type(const std::string& type_text, int& array_size) {
    array_size = 1;
    std::string_view base = type_text;
    const std::size_t open = type_text.find('[');
    if (open != std::string::npos) {
        // The base is cut at the '[' even when no closing bracket follows, and then the size stays
        // 1.
        base = base.substr(0, open);
        const std::size_t close = type_text.find(']', open + 1);
        if (close != std::string::npos) {
            // atoi semantics on the bracketed text; the copy stops it at the bracket.
            const std::string count = type_text.substr(open + 1, close - open - 1);
            // strtol stops at the first non-digit, so "uint8_t[4x]" gives 4. Text with no digits,
            // a negative count or a count of 1 leaves the size at 1.
            const long value = std::strtol(count.c_str(), nullptr, 10);
            if (value >= 2) {
                // A count larger than int can hold is clamped to the largest int.
                array_size = value > 0x7fffffffL ? 0x7fffffff : static_cast<int>(value);
            }
        }
    }
    for (std::size_t i = 0; i < kPrimitives.size(); ++i) {
        if (kPrimitives[i].name == base) {
            return static_cast<ULogFieldType>(i);
        }
    }
    return ULogFieldType::Nested;
}

std::size_t ulog_field_size(ULogFieldType type) {
    const auto index = static_cast<std::size_t>(type);
    return index < kPrimitives.size() ? kPrimitives[index].size : 0;
}

}  // namespace quorvel::adapters::px4
