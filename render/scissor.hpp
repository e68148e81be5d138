#pragma once

#include <algorithm>
#include <cstdint>

#include "core/rect_intersection.hpp"
#include "core/types.hpp"

namespace quorvel {

// A scissor rectangle inside a width x height target. Vulkan forbids negative offsets,
// which panes scrolled past the top edge produce.
struct Scissor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
};

inline Scissor clamped_scissor(const Rect& r, double width, double height) {
    const double x0 = std::clamp(static_cast<double>(r.x), 0.0, width);
    const double y0 = std::clamp(static_cast<double>(r.y), 0.0, height);
    const double x1 = std::clamp(static_cast<double>(r.x) + r.w, 0.0, width);
    const double y1 = std::clamp(static_cast<double>(r.y) + r.h, 0.0, height);
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::uint32_t>(std::max(x1 - x0, 0.0)),
            static_cast<std::uint32_t>(std::max(y1 - y0, 0.0))};
}

}  // namespace quorvel
