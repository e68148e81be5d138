#pragma once

#include <algorithm>

#include "core/types.hpp"

namespace quorvel {

// The part of `r` inside `clip`; w or h is 0 when they do not meet.
inline Rect intersection(const Rect& r, const Rect& clip) {
    const float x0 = std::max(r.x, clip.x);
    const float y0 = std::max(r.y, clip.y);
    const float x1 = std::min(r.x + r.w, clip.x + clip.w);
    const float y1 = std::min(r.y + r.h, clip.y + clip.h);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// Whether (x, y) lies in `r`, its right and bottom edges excluded.
inline bool contains(const Rect& r, float x, float y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

}  // namespace quorvel
