#pragma once

#include <cstdint>

namespace quorvel {

// The mouse tools of a plot window: chosen on the navigation rail, shown by the status bar,
// run by the input handler.
enum class ToolMode : std::uint32_t {
    Pan = 0,
    BoxZoom = 1,
    Select = 2,
    Measure = 3,
    Annotate = 4,
    ROI = 5,
};

}  // namespace quorvel
