#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorvel {

// A rectangle of the screen, in screen pixels.
struct ScreenArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const ScreenArea&) const = default;
};

// Where a new window asked for at `requested` opens so that all of it can be seen: on the
// work area that holds the requested corner (else the nearest one), moved inside it, and
// shrunk to it only when it is larger. Areas without size are ignored; with none left the
// request stands as it is.
ScreenArea place_window_on_screen(const ScreenArea& requested,
                                  std::span<const ScreenArea> work_areas);

// The work area (the screen less panels and docks) of every connected monitor; empty when
// GLFW knows no monitor.
std::vector<ScreenArea> monitor_work_areas();

}  // namespace quorvel
