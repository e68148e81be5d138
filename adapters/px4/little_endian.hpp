#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace quorvel::adapters::px4 {

// ULog files and MAVLink frames are little-endian; values are copied out in place.
static_assert(std::endian::native == std::endian::little,
              "little-endian data are read in place");

// Reads a value stored little-endian at any byte position.
template <typename T>
T load_le(const std::uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace quorvel::adapters::px4
