/*
 * Table tests for parse_ulog_type, which splits a type string into a kind and an array size, and
 * for ulog_field_size, which gives a kind's byte width.
 */
#include <gtest/gtest.h>

#include "adapters/px4/ulog_field_type.hpp"

namespace quorvel::adapters::px4 {
namespace {

struct TypeCase {
    const char* text;
    ULogFieldType type;
    int array_size;
};

TEST(ULogFieldType, ParsesBaseNameAndArraySize) {
    // A size of 0 or below, or a missing bracket, becomes 1. Digits are read after leading space
    // and stop at the first non-digit. Unknown or empty base names are Nested, and a size past int
    // range clamps to 0x7fffffff.
    const TypeCase cases[] = {
        {"float", ULogFieldType::Float, 1},
        {"float[4]", ULogFieldType::Float, 4},
        {"uint8_t[1]", ULogFieldType::UInt8, 1},
        {"uint8_t[0]", ULogFieldType::UInt8, 1},
        {"int16_t[", ULogFieldType::Int16, 1},        // no closing bracket
        {"int8_t[-3]", ULogFieldType::Int8, 1},
        {"double[ 12]", ULogFieldType::Double, 12},   // read like atoi
        {"uint64_t[3x]", ULogFieldType::UInt64, 3},
        {"char[40]", ULogFieldType::Char, 40},
        {"bool", ULogFieldType::Bool, 1},
        {"esc_report[8]", ULogFieldType::Nested, 8},
        {"Float", ULogFieldType::Nested, 1},          // names match with case
        {"[4]", ULogFieldType::Nested, 4},
        {"", ULogFieldType::Nested, 1},
        {"int32_t[99999999999999]", ULogFieldType::Int32, 0x7fffffff},  // clamped, no overflow
    };
    for (const TypeCase& c : cases) {
        // Starting from -5 shows that every case writes the size rather than leaving it.
        int array_size = -5;
        EXPECT_EQ(parse_ulog_type(c.text, array_size), c.type) << c.text;
        EXPECT_EQ(array_size, c.array_size) << c.text;
    }
}

TEST(ULogFieldType, ElementSizes) {
    // Nested and values outside the enumerators, 13 and 255, have size 0.
    const std::pair<ULogFieldType, std::size_t> sizes[] = {
        {ULogFieldType::Int8, 1},  {ULogFieldType::UInt8, 1},  {ULogFieldType::Int16, 2},
        {ULogFieldType::UInt16, 2}, {ULogFieldType::Int32, 4}, {ULogFieldType::UInt32, 4},
        {ULogFieldType::Int64, 8}, {ULogFieldType::UInt64, 8}, {ULogFieldType::Float, 4},
        {ULogFieldType::Double, 8}, {ULogFieldType::Bool, 1},  {ULogFieldType::Char, 1},
        {ULogFieldType::Nested, 0}, {static_cast<ULogFieldType>(13), 0},
        {static_cast<ULogFieldType>(255), 0},
    };
    for (const auto& [type, size] : sizes) {
        EXPECT_EQ(ulog_field_size(type), size) << static_cast<int>(type);
    }
    // The type is one byte wide, so 255 is a value it can hold.
    static_assert(sizeof(ULogFieldType) == 1);
}

}  // namespace
}  // namespace quorvel::adapters::px4
