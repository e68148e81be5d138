#pragma once

#include <string>
#include <string_view>

namespace quorvel::adapters::px4 {

// Text read from a log as the panels show it. Messages written for a terminal carry escape
// sequences (colours, "erase line") and other control characters, which a font draws as
// "?" boxes: those are left out, and only the text a terminal would show remains.
//
// Left out: ESC sequences (CSI such as "\x1b[32m", OSC and the other strings up to their
// BEL or ESC "\" terminator, and the two-byte and intermediate forms), the 8-bit CSI
// (U+009B) with its parameters, the other C0 and C1 control characters and DEL. A tab
// stays. A line break ("\n", "\r\n" or a lone "\r") is kept as "\n" for
// LineBreaks::Keep and becomes one space for LineBreaks::AsSpace (a one-line table row).
// The text is read as UTF-8: a byte sequence that is not well-formed becomes U+FFFD, so
// bytes on either side of one that goes never join into a control character.
enum class LineBreaks { Keep, AsSpace };

std::string printable_text(std::string_view text, LineBreaks line_breaks);

}  // namespace quorvel::adapters::px4
