#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "render/svg_marker.hpp"

namespace quorvel {

class Figure;

// Writes the 2D axes of a figure as a standalone SVG document, straight from the plot
// model: per axes a clip region, the optional dashed grid, the frame, line and scatter
// series, ticks with labels, title, axis labels and a legend, unless the figure hides its
// legend (as the screen then does), and the data tips pinned in its plots. A series the user
// hid is neither drawn nor listed, as on screen; a legend lies in the figure's legend corner
// of its plot, as wide as its labels, and on the page. Colours and fonts are fixed (the
// theme is not consulted); 3D axes and other series kinds are not drawn.
//
// The document is always well-formed XML: texts are escaped and any byte sequence that
// XML cannot hold (invalid UTF-8, control characters) becomes U+FFFD; non-finite samples
// are left out, a polyline being split where they occur.
class SvgExporter {
public:
    static std::string to_string(const Figure& figure);
    // The same on a page `page_height` pixels tall (never less than the figure's height):
    // a figure whose rows scroll in their pane is written whole, one page below the other.
    static std::string to_string(const Figure& figure, std::uint32_t page_height);
    // The same with the data tips the screen shows; a tip whose point lies outside its plot
    // is left out, as on screen.
    static std::string to_string(const Figure& figure, std::uint32_t page_height,
                                 std::span<const SvgMarker> markers);

    // Builds the document, then replaces the file as a whole (a failure leaves the previous
    // one). False when it cannot be written: `error` receives why, or, when null, a WARN
    // line says so.
    static bool write_svg(const std::string& path, const Figure& figure,
                          std::string* error = nullptr);
    static bool write_svg(const std::string& path, const Figure& figure,
                          std::uint32_t page_height, std::string* error);
    static bool write_svg(const std::string& path, const Figure& figure,
                          std::uint32_t page_height, std::span<const SvgMarker> markers,
                          std::string* error);
};

}  // namespace quorvel
