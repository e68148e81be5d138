#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel::adapters::px4 {

// Kind of one field of a ULog message format. Any base name that is not a primitive
// type names another format, whose bytes are embedded in place.
enum class ULogFieldType : std::uint8_t {
    Int8 = 0,
    UInt8 = 1,
    Int16 = 2,
    UInt16 = 3,
    Int32 = 4,
    UInt32 = 5,
    Int64 = 6,
    UInt64 = 7,
    Float = 8,
    Double = 9,
    Bool = 10,
    Char = 11,
    Nested = 12,
};

// Reads a field type text such as "float", "uint8_t[4]" or "esc_report[8]". Stores the
// array size (1 for a scalar, and for sizes below 2) through `array_size`. Never fails:
// an unknown base name is `Nested`.
ULogFieldType parse_ulog_type(const std::string& type_text, int& array_size);

// Bytes of one element; 0 for `Nested` (its size depends on the nested format) and for
// values outside the enumeration.
std::size_t ulog_field_size(ULogFieldType type);

}  // namespace quorvel::adapters::px4
