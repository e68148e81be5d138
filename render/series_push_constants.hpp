#pragma once

#include <cstddef>
#include <cstdint>

#include "core/types.hpp"

namespace quorvel {

// The per-draw push-constant block, shader block "SeriesPC" of render/shaders/blocks.glsl,
// pushed to the vertex and fragment stages. The member defaults are the values every draw
// of the renderer starts from.
struct SeriesPushConstants {
    Color color{};
    float line_width = 2.0f;
    float point_size = 4.0f;
    float data_offset_x = 0.0f;  // series upload origin minus view centre
    float data_offset_y = 0.0f;
    std::uint32_t line_style = 1;
    std::uint32_t marker_type = 0;
    float marker_size = 6.0f;
    float opacity = 1.0f;
    float dash_pattern[8] = {};
    float dash_total = 0.0f;
    std::int32_t dash_count = 0;
    float _pad2[2] = {};
};

static_assert(sizeof(SeriesPushConstants) == 96);
static_assert(offsetof(SeriesPushConstants, line_width) == 16);
static_assert(offsetof(SeriesPushConstants, point_size) == 20);
static_assert(offsetof(SeriesPushConstants, data_offset_x) == 24);
static_assert(offsetof(SeriesPushConstants, data_offset_y) == 28);
static_assert(offsetof(SeriesPushConstants, line_style) == 32);
static_assert(offsetof(SeriesPushConstants, marker_type) == 36);
static_assert(offsetof(SeriesPushConstants, marker_size) == 40);
static_assert(offsetof(SeriesPushConstants, opacity) == 44);
static_assert(offsetof(SeriesPushConstants, dash_pattern) == 48);
static_assert(offsetof(SeriesPushConstants, dash_total) == 80);
static_assert(offsetof(SeriesPushConstants, dash_count) == 84);
static_assert(offsetof(SeriesPushConstants, _pad2) == 88);

}  // namespace quorvel
