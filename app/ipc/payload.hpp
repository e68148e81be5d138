#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvel::ipc {

// A payload is a run of tagged items: a one-byte tag, a u32 value length, the value.
// Integers are little-endian; floats and doubles travel as their bit patterns; a blob holds
// a nested run of items.
inline constexpr std::size_t ITEM_HEAD_SIZE = 5;

class PayloadEncoder {
public:
    void put_u16(std::uint8_t tag, std::uint16_t value);
    void put_u32(std::uint8_t tag, std::uint32_t value);
    void put_u64(std::uint8_t tag, std::uint64_t value);
    void put_string(std::uint8_t tag, const std::string& value);
    // Appends one item whose value is the given bytes.
    void put_bytes(std::uint8_t tag, std::span<const std::uint8_t> value);

    std::vector<std::uint8_t> buffer;
};

void payload_put_float(PayloadEncoder& encoder, std::uint8_t tag, float value);
void payload_put_double(PayloadEncoder& encoder, std::uint8_t tag, double value);
void payload_put_bool(PayloadEncoder& encoder, std::uint8_t tag, bool value);
void payload_put_blob(PayloadEncoder& encoder, std::uint8_t tag,
                      const std::vector<std::uint8_t>& value);
// A u32 count, then the doubles.
void payload_put_double_array(PayloadEncoder& encoder, std::uint8_t tag,
                              const std::vector<double>& values);

// Walks the items of a payload in place; the bytes must outlive it. A value shorter than
// the width asked for reads as 0.
class PayloadDecoder {
public:
    explicit PayloadDecoder(std::span<const std::uint8_t> bytes);

    // Steps onto the next item; false when its head or value does not fit. The walk then
    // stays where it was, so every later call is false too.
    bool next();
    std::uint8_t tag() const { return tag_; }
    std::uint32_t len() const { return len_; }

    std::uint16_t as_u16() const;
    std::uint32_t as_u32() const;
    std::uint64_t as_u64() const;
    std::string as_string() const;
    std::span<const std::uint8_t> value() const;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint8_t tag_ = 0;
    std::uint32_t len_ = 0;
    std::size_t value_offset_ = 0;
};

float payload_as_float(const PayloadDecoder& decoder);
double payload_as_double(const PayloadDecoder& decoder);
bool payload_as_bool(const PayloadDecoder& decoder);
// One-byte enumerations travel in a u16 item; only the first byte counts.
std::uint8_t payload_as_enum(const PayloadDecoder& decoder);
std::vector<std::uint8_t> payload_as_blob(const PayloadDecoder& decoder);
// Empty when the item is too short for its count.
std::vector<double> payload_as_double_array(const PayloadDecoder& decoder);

}  // namespace quorvel::ipc
