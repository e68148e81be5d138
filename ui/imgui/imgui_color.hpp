#pragma once

#include <imgui.h>

#include "core/types.hpp"
#include "theme/color.hpp"

// Theme colours as ImGui wants them. Packing multiplies each channel by 255 and truncates.
namespace quorvel::ui {

inline ImVec4 to_vec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }
// The colour's red, green and blue with another float alpha.
inline ImVec4 to_vec4(const Color& c, float alpha) { return {c.r, c.g, c.b, alpha}; }

inline ImU32 pack(const Color& c) {
    auto byte = [](float v) {
        v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
        return static_cast<ImU32>(v * 255.0f);
    };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}
// The colour's red, green and blue with the 8-bit alpha `alpha`.
inline ImU32 pack(const Color& c, int alpha) {
    return (pack(c) & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha & 0xFF) << IM_COL32_A_SHIFT);
}
// The colour's red, green and blue with the float alpha `alpha`.
inline ImU32 pack(const Color& c, float alpha) { return pack(Color{c.r, c.g, c.b, alpha}); }
// A plot-model colour (a series colour) with a float alpha.
inline ImU32 pack(const quorvel::Color& c, float alpha) { return pack(Color{c.r, c.g, c.b, alpha}); }

}  // namespace quorvel::ui
