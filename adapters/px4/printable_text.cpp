#include "adapters/px4/printable_text.hpp"

#include <cstddef>
#include <cstdint>

#include "core/utf8.hpp"

namespace quorvel::adapters::px4 {
namespace {

constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kBell = 0x07;
constexpr std::uint32_t kCsi8Bit = 0x9b;

bool in(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// End of a control sequence whose parameters start at `i`: parameter bytes, intermediate
// bytes, then the final byte. A sequence broken off by any other byte ends before it, so
// the text that follows is kept.
std::size_t skip_control_sequence(std::string_view text, std::size_t i) {
    while (i < text.size() && in(static_cast<unsigned char>(text[i]), 0x30, 0x3f)) ++i;
    while (i < text.size() && in(static_cast<unsigned char>(text[i]), 0x20, 0x2f)) ++i;
    if (i < text.size() && in(static_cast<unsigned char>(text[i]), 0x40, 0x7e)) ++i;
    return i;
}

// End of an escape sequence that starts with the ESC at `i`.
std::size_t skip_escape(std::string_view text, std::size_t i) {
    if (i + 1 >= text.size()) return i + 1;
    const auto kind = static_cast<unsigned char>(text[i + 1]);
    switch (kind) {
        case '[': return skip_control_sequence(text, i + 2);
        case ']': case 'P': case 'X': case '^': case '_': {
            // A string (window title, device control): up to BEL or ESC "\". Without a
            // terminator only the introducer goes, so no text after it is lost.
            for (std::size_t j = i + 2; j < text.size(); ++j) {
                const auto c = static_cast<unsigned char>(text[j]);
                if (c == kBell) return j + 1;
                if (c == kEscape && j + 1 < text.size() && text[j + 1] == '\\') return j + 2;
            }
            return i + 2;
        }
        default: break;
    }
    if (in(kind, 0x20, 0x2f)) {  // intermediates, then one final byte
        std::size_t j = i + 1;
        while (j < text.size() && in(static_cast<unsigned char>(text[j]), 0x20, 0x2f)) ++j;
        if (j < text.size() && in(static_cast<unsigned char>(text[j]), 0x30, 0x7e)) ++j;
        return j;
    }
    if (in(kind, 0x30, 0x7e)) return i + 2;  // ESC 7, ESC M, ESC c and the like
    return i + 1;                            // a stray ESC
}

}  // namespace

std::string printable_text(std::string_view text, LineBreaks line_breaks) {
    const char line_break = line_breaks == LineBreaks::Keep ? '\n' : ' ';
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == kEscape) {
            i = skip_escape(text, i);
        } else if (c == '\n') {
            out += line_break;
            ++i;
        } else if (c == '\r') {
            out += line_break;
            i += i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else if (c == '\t' || (c >= 0x20 && c < 0x7f)) {
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x80) {
            ++i;  // other C0 controls and DEL
        } else {
            // Decoded as a whole character, so that bytes around one that is removed never
            // join into a control character, and malformed bytes show as U+FFFD.
            const std::size_t start = i;
            const std::uint32_t code = utf8::decode_next(text, i);
            if (code == kCsi8Bit) {
                i = skip_control_sequence(text, i);  // opens a control sequence as ESC "[" does
            } else if (code == utf8::replacement_character) {
                utf8::append(out, code);
            } else if (code > 0x9f) {
                out.append(text.substr(start, i - start));
            }
            // else another C1 control: left out
        }
    }
    return out;
}

}  // namespace quorvel::adapters::px4
