#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::utf8 {

// Appends `code` (a Unicode scalar value) encoded as UTF-8.
inline void append(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point that stands for bytes that are not well-formed UTF-8.
inline constexpr std::uint32_t replacement_character = 0xFFFD;

// Decodes the code point that starts at `at` and moves `at` past it. A byte sequence that is
// not well-formed UTF-8 (a stray continuation byte, a truncated sequence, an overlong form, a
// surrogate or a value above U+10FFFF) yields one replacement character per maximal invalid
// prefix, so that the bytes after it decode on their own.
inline std::uint32_t decode_next(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80) return lead;
    std::size_t length = 0;
    std::uint32_t code = 0;
    // The range the second byte must lie in rules out overlong forms, surrogates and values
    // past U+10FFFF up front.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return replacement_character;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at >= text.size()) return replacement_character;
        const unsigned char next = byte(at);
        if (next < low || next > high) return replacement_character;
        low = 0x80;
        high = 0xBF;
        code = code << 6 | (next & 0x3Fu);
        ++at;
    }
    return code;
}

// The four hex digits of a "\uXXXX" escape starting at `at`; nothing when they are not there.
inline std::optional<std::uint32_t> read_hex4(std::string_view text, std::size_t at) {
    if (at > text.size() || text.size() - at < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = text[at + i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

}  // namespace quorvel::utf8
