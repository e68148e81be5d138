/*
 * Picks where a new window opens so all of it can be seen. place_window_on_screen scores each work
 * area that has a size by squared distance to the requested top-left corner, takes the nearest,
 * then shrinks and moves the window into it. monitor_work_areas reads those areas from GLFW, in
 * GLFW's monitor order, which is the order the tie-break relies on.
 */
#include "ui/window/window_placement.hpp"

#include <algorithm>
#include <limits>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace quorvel {
namespace {

// Squared distance from (x, y) to the nearest point of the area; 0 inside it.
std::int64_t distance_squared(const ScreenArea& area, std::int32_t x, std::int32_t y) {
    // Inclusive last column and row, computed in 64 bits so x + width cannot overflow; an area at
    // x 0 with width 1920 gives right 1919.
    const std::int64_t right = std::int64_t{area.x} + area.width - 1;
    const std::int64_t bottom = std::int64_t{area.y} + area.height - 1;
    // At most one term is positive: left of the area gives area.x - x, right of it x - right,
    // inside gives 0; x 2000 against right 1919 gives dx 81.
    const std::int64_t dx = std::max<std::int64_t>({area.x - std::int64_t{x}, 0, x - right});
    const std::int64_t dy = std::max<std::int64_t>({area.y - std::int64_t{y}, 0, y - bottom});
    return dx * dx + dy * dy;
}

}  // namespace

ScreenArea place_window_on_screen(const ScreenArea& requested,
                                  std::span<const ScreenArea> work_areas) {
    const ScreenArea* area = nullptr;
    // Starting at the largest value means the first area with a size is always taken.
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const ScreenArea& candidate : work_areas) {
        if (candidate.width <= 0 || candidate.height <= 0) continue;
        // The first of equally near areas wins: GLFW lists the primary monitor first.
        const std::int64_t distance = distance_squared(candidate, requested.x, requested.y);
        if (distance < best) {
            best = distance;
            area = &candidate;
        }
    }
    // All areas empty or sizeless leaves area null.
    if (area == nullptr) return requested;
    ScreenArea placed;
    placed.width = std::clamp(requested.width, 1, area->width);
    placed.height = std::clamp(requested.height, 1, area->height);
    // Since placed.width never exceeds area->width, the upper bound is never below area->x, as
    // std::clamp requires; a 2500-wide request on a 1920 area becomes width 1920 at x = area.x.
    placed.x = std::clamp(requested.x, area->x, area->x + area->width - placed.width);
    placed.y = std::clamp(requested.y, area->y, area->y + area->height - placed.height);
    return placed;
}

std::vector<ScreenArea> monitor_work_areas() {
    std::vector<ScreenArea> areas;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; monitors != nullptr && i < count; ++i) {
        ScreenArea area;
        glfwGetMonitorWorkarea(monitors[i], &area.x, &area.y, &area.width, &area.height);
        areas.push_back(area);
    }
    return areas;
}

}  // namespace quorvel
