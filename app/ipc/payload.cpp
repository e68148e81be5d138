/*
 * Writes and reads the tagged items a payload is made of. PayloadEncoder appends each item (tag,
 * u32 length, value) to its public buffer, and the payload_put_* helpers express floats, doubles,
 * bools, blobs and double arrays through its integer and byte puts. PayloadDecoder walks the same
 * bytes in place: next() checks one item and moves past it, then the as_* accessors and
 * payload_as_* helpers read that item's value, giving 0 or empty when it is shorter than the width
 * wanted.
 */
#include "app/ipc/payload.hpp"

#include <bit>

#include "app/ipc/byte_order.hpp"

namespace quorvel::ipc {

using detail::append_le;
using detail::read_le;

namespace {

// Writes the five-byte item head; the caller must then append exactly `len` value bytes, or every
// later item is framed at the wrong offset.
void put_head(std::vector<std::uint8_t>& out, std::uint8_t tag, std::uint32_t len) {
    out.push_back(tag);
    append_le(out, len);
}

}  // namespace

void PayloadEncoder::put_u16(std::uint8_t tag, std::uint16_t value) {
    put_head(buffer, tag, 2);
    append_le(buffer, value);
}

// For example put_u32(97, 1280) appends nine bytes: 97, then 04 00 00 00, then 00 05 00 00.
void PayloadEncoder::put_u32(std::uint8_t tag, std::uint32_t value) {
    put_head(buffer, tag, 4);
    append_le(buffer, value);
}

void PayloadEncoder::put_u64(std::uint8_t tag, std::uint64_t value) {
    put_head(buffer, tag, 8);
    append_le(buffer, value);
}

void PayloadEncoder::put_string(std::uint8_t tag, const std::string& value) {
    put_bytes(tag, {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
}

void PayloadEncoder::put_bytes(std::uint8_t tag, std::span<const std::uint8_t> value) {
    put_head(buffer, tag, static_cast<std::uint32_t>(value.size()));
    buffer.insert(buffer.end(), value.begin(), value.end());
}

void payload_put_float(PayloadEncoder& encoder, std::uint8_t tag, float value) {
    encoder.put_u32(tag, std::bit_cast<std::uint32_t>(value));
}

void payload_put_double(PayloadEncoder& encoder, std::uint8_t tag, double value) {
    encoder.put_u64(tag, std::bit_cast<std::uint64_t>(value));
}

void payload_put_bool(PayloadEncoder& encoder, std::uint8_t tag, bool value) {
    // A bool takes a two-byte item, which is why payload_as_bool asks for at least two bytes.
    encoder.put_u16(tag, value ? 1 : 0);
}

void payload_put_blob(PayloadEncoder& encoder, std::uint8_t tag,
                      const std::vector<std::uint8_t>& value) {
    encoder.put_bytes(tag, value);
}

void payload_put_double_array(PayloadEncoder& encoder, std::uint8_t tag,
                              const std::vector<double>& values) {
    auto count = static_cast<std::uint32_t>(values.size());
    std::vector<std::uint8_t>& out = encoder.buffer;
    // The declared length covers the count and the doubles: three values give 4 + 3 * 8 = 28.
    put_head(out, tag, 4 + 8 * count);
    append_le(out, count);
    for (double v : values) {
        append_le(out, std::bit_cast<std::uint64_t>(v));
    }
}

PayloadDecoder::PayloadDecoder(std::span<const std::uint8_t> bytes)
    : data_(bytes.data()), size_(bytes.size()) {}

bool PayloadDecoder::next() {
    // pos_ only ever moves to the end of an item that fitted, so it never passes size_ and these
    // subtractions cannot wrap.
    if (size_ - pos_ < ITEM_HEAD_SIZE) {
        return false;
    }
    tag_ = data_[pos_];
    len_ = read_le<std::uint32_t>(data_ + pos_ + 1);
    value_offset_ = pos_ + ITEM_HEAD_SIZE;
    // With 12 bytes and a head announcing 10, the value starts at 5 and only 7 remain, so the call
    // fails and pos_ stays at 0.
    if (size_ - value_offset_ < len_) {
        return false;
    }
    pos_ = value_offset_ + len_;
    return true;
}

std::uint16_t PayloadDecoder::as_u16() const {
    return len_ < 2 ? 0 : read_le<std::uint16_t>(data_ + value_offset_);
}

std::uint32_t PayloadDecoder::as_u32() const {
    return len_ < 4 ? 0 : read_le<std::uint32_t>(data_ + value_offset_);
}

std::uint64_t PayloadDecoder::as_u64() const {
    return len_ < 8 ? 0 : read_le<std::uint64_t>(data_ + value_offset_);
}

std::string PayloadDecoder::as_string() const {
    // No length check is needed: value_offset_ and len_ were both validated by next(), and before
    // any successful next() both are 0, giving an empty string.
    return {reinterpret_cast<const char*>(data_ + value_offset_), len_};
}

std::span<const std::uint8_t> PayloadDecoder::value() const {
    return {data_ + value_offset_, len_};
}

float payload_as_float(const PayloadDecoder& decoder) {
    return decoder.len() < 4 ? 0.0f : std::bit_cast<float>(decoder.as_u32());
}

double payload_as_double(const PayloadDecoder& decoder) {
    return decoder.len() < 8 ? 0.0 : std::bit_cast<double>(decoder.as_u64());
}

bool payload_as_bool(const PayloadDecoder& decoder) {
    return decoder.len() >= 2 && decoder.as_u16() != 0;
}

std::uint8_t payload_as_enum(const PayloadDecoder& decoder) {
    // Only the first byte is read, which in a little-endian u16 is the low byte.
    return decoder.len() < 2 ? 0 : decoder.value()[0];
}

std::vector<std::uint8_t> payload_as_blob(const PayloadDecoder& decoder) {
    std::span<const std::uint8_t> v = decoder.value();
    return {v.begin(), v.end()};
}

std::vector<double> payload_as_double_array(const PayloadDecoder& decoder) {
    std::span<const std::uint8_t> v = decoder.value();
    if (v.size() < 4) {
        return {};
    }
    // 64-bit so that no count can wrap past the real length.
    const std::uint64_t count = read_le<std::uint32_t>(v.data());
    // Dividing the remaining bytes instead of multiplying the count keeps the test free of
    // overflow: a 28-byte value leaves (28 - 4) / 8 = 3, enough for a count of 3 but not 4.
    if ((v.size() - 4) / 8 < count) {
        return {};
    }
    std::vector<double> out(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        out[i] = std::bit_cast<double>(read_le<std::uint64_t>(v.data() + 4 + 8 * i));
    }
    return out;
}

}  // namespace quorvel::ipc
