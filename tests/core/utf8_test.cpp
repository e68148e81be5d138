/*
 * Tests utf8::decode_next on well-formed and ill-formed byte sequences, and that it decodes back
 * what utf8::append writes. decode_all drives the decoder across a whole string, relying on each
 * call to advance the position it is given.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/utf8.hpp"

namespace quorvel {
namespace {

// Stops with a failure if a call leaves the position where it was, which would otherwise loop
// forever.
std::vector<std::uint32_t> decode_all(const std::string& text) {
    std::vector<std::uint32_t> out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t before = at;
        out.push_back(utf8::decode_next(text, at));
        if (at <= before) {
            ADD_FAILURE() << "no progress at byte " << before;
            break;
        }
    }
    return out;
}

// As the table shows, each byte of an overlong, surrogate or above-range sequence decodes to its
// own replacement, while a sequence cut short, by the end or by the next character, gives one
// replacement for its bytes.
TEST(Utf8Decode, WellFormedAndIllFormedSequences) {
    constexpr std::uint32_t bad = utf8::replacement_character;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::uint32_t> code_points;
    };
    const Case cases[] = {
        {"ascii", "m/s", {'m', '/', 's'}},
        {"two bytes", "m/s\xC2\xB2", {'m', '/', 's', 0xB2}},
        {"three bytes", "\xE2\x86\x92", {0x2192}},
        {"four bytes", "\xF0\x9F\x9A\x80!", {0x1F680, '!'}},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"stray continuation", "a\x80" "b", {'a', bad, 'b'}},
        {"Latin-1 byte, not UTF-8", "\xB0" "C", {bad, 'C'}},
        {"overlong two bytes", "\xC0\xAF", {bad, bad}},
        {"overlong three bytes", "\xE0\x80\xAF", {bad, bad, bad}},
        {"surrogate", "\xED\xA0\x80", {bad, bad, bad}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {bad, bad, bad, bad}},
        {"cut at the end", "A\xE2\x86", {'A', bad}},
        {"cut by the next character", "\xE2\x86" "B", {bad, 'B'}},
        {"invalid lead bytes", "\xF8\xFF", {bad, bad}},
        {"NUL is a character", std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_all(c.bytes), c.code_points) << c.name;
}

TEST(Utf8Decode, RoundTripsWhatAppendWrites) {
    // The code points sit at the edges of each encoded length, one to four bytes, with U+FFFD and
    // the highest code point included.
    for (const std::uint32_t code : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
        std::string text;
        utf8::append(text, code);
        EXPECT_EQ(decode_all(text), std::vector<std::uint32_t>{code}) << std::hex << code;
    }
}

}  // namespace
}  // namespace quorvel
