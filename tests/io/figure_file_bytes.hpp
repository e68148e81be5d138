#pragma once

// Figure files (*.quorvel) changed byte by byte, for the tests that damage one.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel::test {

// The figure file `bytes` with every section of tag `from` given tag `to`: with a tag the
// format does not have, sections of a kind this program cannot read.
inline std::string with_section_tag(std::string bytes, std::uint16_t from, std::uint16_t to) {
    const auto byte = [&bytes](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
    };
    // After the 8-byte head, each section: its tag (u16), its length (u32), its payload.
    for (std::size_t at = 8; at + 6 <= bytes.size();) {
        if ((byte(at) | byte(at + 1) << 8) == from) {
            bytes[at] = static_cast<char>(to & 0xFF);
            bytes[at + 1] = static_cast<char>(to >> 8);
        }
        at += 6 + (byte(at + 2) | byte(at + 3) << 8 | byte(at + 4) << 16 | byte(at + 5) << 24);
    }
    return bytes;
}

}  // namespace quorvel::test
