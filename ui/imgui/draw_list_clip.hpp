#pragma once

#include <algorithm>

#include <imgui.h>

#include "core/types.hpp"

namespace quorvel::ui {

// Cuts every command `list` holds to `clip`. A window placed whole (a legend of an axes
// scrolled half out of its pane) then shows only inside the pane; a command left with
// nothing of it has an empty rectangle, which the renderers skip.
inline void clip_draw_list(ImDrawList& list, const Rect& clip) {
    const float x1 = clip.x + clip.w, y1 = clip.y + clip.h;
    for (ImDrawCmd& cmd : list.CmdBuffer) {
        ImVec4& r = cmd.ClipRect;
        r.x = std::clamp(r.x, clip.x, x1);
        r.y = std::clamp(r.y, clip.y, y1);
        r.z = std::clamp(r.z, r.x, x1);
        r.w = std::clamp(r.w, r.y, y1);
    }
}

}  // namespace quorvel::ui
