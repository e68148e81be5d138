#pragma once

// Reads what the last ImGui frame drew: the box around every vertex of one packed colour.

#include <algorithm>
#include <limits>

#include <imgui.h>

namespace quorvel::test {

struct ColorBox {
    int vertices = 0;
    ImVec2 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    ImVec2 max{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
};

inline ColorBox color_box(const ImDrawData* data, ImU32 color) {
    ColorBox box;
    if (data == nullptr) return box;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (v.col != color) continue;
            ++box.vertices;
            box.min = ImVec2(std::min(box.min.x, v.pos.x), std::min(box.min.y, v.pos.y));
            box.max = ImVec2(std::max(box.max.x, v.pos.x), std::max(box.max.y, v.pos.y));
        }
    }
    return box;
}

}  // namespace quorvel::test
