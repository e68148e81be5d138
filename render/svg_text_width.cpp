#include "render/svg_text_width.hpp"

namespace quorvel {
namespace {

// Advance widths of the printable ASCII characters in DejaVu Sans, in thousandths of an em,
// from ' ' (32) to '~' (126).
constexpr unsigned short ascii_advance[95] = {
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337,  //  !"#$%&'()*+,-./
    636, 636, 636, 636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531,  // 0-9 :;<=>?
    1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787,  // @A-O
    603, 787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390, 337, 390, 838, 500,   // P-Z [\]^_
    500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612,   // `a-o
    635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838,        // p-z {|}~
};

bool continues_character(unsigned char byte) { return byte >= 0x80 && byte < 0xC0; }

// The ems of the character that starts with `byte`; nothing for the bytes that continue one.
float advance(unsigned char byte) {
    if (byte >= 32 && byte <= 126) return static_cast<float>(ascii_advance[byte - 32]) / 1000.0f;
    return continues_character(byte) ? 0.0f : 1.0f;
}

}  // namespace

float estimated_text_width(std::string_view text, float font_size) {
    float ems = 0.0f;
    for (const char c : text) ems += advance(static_cast<unsigned char>(c));
    return ems * font_size;
}

std::string_view fitting_start(std::string_view text, float font_size, float room) {
    float ems = 0.0f;
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!continues_character(byte)) {
            end = at;  // everything before this character fits
            ems += advance(byte);
            if (ems * font_size > room) return text.substr(0, end);
        }
    }
    return text;
}

}  // namespace quorvel
