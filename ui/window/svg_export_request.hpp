#pragma once

#include <string>

#include "core/figure_registry.hpp"

namespace quorvel {

// An SVG file that a window's command asked for. The runtime writes it after the frame in
// which it was asked and says in that window's status bar where it went, or why not. The
// figure is named by id: it may be closed before the file is written.
struct SvgExportRequest {
    FigureId figure = INVALID_FIGURE_ID;
    std::string path;
};

}  // namespace quorvel
