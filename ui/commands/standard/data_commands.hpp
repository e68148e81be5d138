#pragma once

#include <cstddef>
#include <string>

#include "ui/window/clipboard_writer.hpp"

namespace quorvel {

class Figure;
class ImGuiIntegration;

// What "data.copy_to_clipboard" did: how many series and bytes of TSV went to the clipboard,
// or why nothing did. `nothing` tells a figure without data to copy from a failed copy.
struct DataCopy {
    std::size_t series = 0;
    std::size_t bytes = 0;
    std::string error;
    bool nothing = false;

    bool ok() const { return error.empty(); }
};

// The selected visible series of `imgui` (may be null) that are on the figure, else every
// visible series of the figure's 2D axes, as TSV to `write`, whatever its size. Nothing is
// written for an empty text; a text the writer refuses is reported with its size and the
// writer's reason.
DataCopy copy_series_tsv(Figure& figure, const ImGuiIntegration* imgui, const ClipboardWriter& write);

// "1.2 MB", "5.0 kB", "12 bytes": the size of a text as the status bar says it.
std::string text_size(std::size_t bytes);

}  // namespace quorvel
