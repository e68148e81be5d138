#pragma once

#include <string_view>

namespace quorvel {

// The width a line of UTF-8 text takes at `font_size` px in the "sans-serif" face that an SVG
// viewer picks, which the document cannot know: each character at its advance in DejaVu
// Sans, as wide as the widest common sans-serif faces, so that a box sized by it holds the
// text in any of them. A character outside ASCII counts one em.
float estimated_text_width(std::string_view text, float font_size);

// The longest start of `text`, cut between characters, whose estimated width is at most
// `room`.
std::string_view fitting_start(std::string_view text, float font_size, float room);

}  // namespace quorvel
