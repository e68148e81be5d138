#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvel::ui {

// `text` as it fits in `width` by `measure`: whole, or cut at a character and ended with
// `dots` so that what is shown says it goes on (the whole is then in its tooltip). Nothing
// when not even the dots fit.
std::string fit_with_dots(std::string_view text, float width,
                          const std::function<float(std::string_view)>& measure,
                          std::string_view dots = "...");

// The same in the current ImGui font, ended with its ellipsis ("…", or "..." when the font
// lacks that glyph). Inside a frame.
std::string fit_to_width(std::string_view text, float width);

}  // namespace quorvel::ui
