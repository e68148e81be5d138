/*
 * Measures how much a Dear ImGui draw list costs to blend, so the canvas-layer tests can compare
 * the merged and layered drawing. It takes each command's triangles, clips them to the command's
 * clip rectangle and adds up their areas.
 */
#pragma once

#include <imgui.h>

#include <cmath>
#include <utility>
#include <vector>

namespace quorvel::test {

// The area that the triangles of `list` cover inside their clip rectangles, each counted as
// often as it is drawn: the blending a draw list costs.
inline double drawn_area(const ImDrawList& list) {
    double total = 0;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        // A callback command draws no triangles of its own, so it adds nothing.
        if (cmd.UserCallback != nullptr) continue;
        for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
            std::vector<ImVec2> poly;
            for (unsigned k = 0; k < 3; ++k)
                poly.push_back(list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])].pos);
            // Clipped against each side of the clip rectangle in turn.
            const float bounds[4] = {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w};
            // Sutherland–Hodgman clipping. Sides 0 and 1 are the left and top bounds, where points
            // at or past the bound are kept. Sides 2 and 3 are the right and bottom bounds, where
            // points at or before the bound are kept. An emptied polygon stops the loop.
            for (int side = 0; side < 4 && !poly.empty(); ++side) {
                auto inside = [&](const ImVec2& p) {
                    const float v = side % 2 == 0 ? p.x : p.y;
                    return side < 2 ? v >= bounds[side] : v <= bounds[side];
                };
                std::vector<ImVec2> out;
                for (std::size_t j = 0; j < poly.size(); ++j) {
                    const ImVec2 a = poly[j], b = poly[(j + 1) % poly.size()];
                    if (inside(a)) out.push_back(a);
                    if (inside(a) != inside(b)) {
                        const float av = side % 2 == 0 ? a.x : a.y, bv = side % 2 == 0 ? b.x : b.y;
                        // Reached only when the edge crosses the bound, so av and bv differ and t
                        // lies in [0, 1].
                        const float t = (bounds[side] - av) / (bv - av);
                        out.push_back(ImVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
                    }
                }
                poly = std::move(out);
            }
            // The shoelace sum gives twice the signed area, and its absolute value ignores the
            // winding. For example, (0,0), (2,0), (0,2) sums to 4, an area of 2.
            double twice = 0;
            for (std::size_t j = 0; j < poly.size(); ++j) {
                const ImVec2 a = poly[j], b = poly[(j + 1) % poly.size()];
                twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            }
            total += std::abs(twice) / 2;
        }
    }
    return total;
}

}  // namespace quorvel::test
