#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quorvel {

class Figure;
class ImGuiIntegration;

// The largest TSV text "data.copy_to_clipboard" puts on the clipboard.
inline constexpr std::size_t tsv_clipboard_limit = 4194304;

// Puts text on the system clipboard.
using ClipboardWriter = std::function<void(const std::string& text)>;
// The platform clipboard, through GLFW (no window needed).
ClipboardWriter system_clipboard_writer();

// The selected visible series of `imgui` (may be null) that are on the figure, else every
// visible series of the figure's 2D axes, as TSV to `write`. Nothing is written for an empty
// text; a text above the limit is refused with a WARN line. True when something was written.
bool copy_series_tsv(Figure& figure, const ImGuiIntegration* imgui, const ClipboardWriter& write);

}  // namespace quorvel
