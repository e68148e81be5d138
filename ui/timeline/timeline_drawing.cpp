// TimelineEditor::draw: the timeline painted with draw-list primitives.
#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "anim/timeline_editor.hpp"
#include "anim/timeline_ruler.hpp"

namespace quorvel {

namespace {

using namespace timeline_ruler;

constexpr ImU32 kRulerBackground = IM_COL32(40, 40, 40, 255);
constexpr ImU32 kTickLine = IM_COL32(120, 120, 120, 255);
constexpr ImU32 kTickLabel = IM_COL32(180, 180, 180, 255);
constexpr ImU32 kRowOdd = IM_COL32(35, 35, 35, 255);
constexpr ImU32 kRowEven = IM_COL32(30, 30, 30, 255);
constexpr ImU32 kNameShown = IM_COL32(200, 200, 200, 255);
constexpr ImU32 kNameHidden = IM_COL32(100, 100, 100, 128);
constexpr ImU32 kLockMark = IM_COL32(200, 100, 100, 200);
constexpr ImU32 kSelectedMarker = IM_COL32(255, 255, 100, 255);
constexpr ImU32 kSelectedOutline = IM_COL32(255, 255, 255, 200);
constexpr ImU32 kPlayheadLine = IM_COL32(255, 80, 80, 220);
constexpr ImU32 kPlayheadHead = IM_COL32(255, 80, 80, 255);
constexpr ImU32 kLoopRegion = IM_COL32(80, 140, 255, 30);

ImU32 track_color(const Color& c) {
    auto byte = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

void diamond(ImDrawList* dl, ImVec2 c, float s, ImU32 color) {
    dl->AddQuadFilled(ImVec2(c.x, c.y - s), ImVec2(c.x + s, c.y), ImVec2(c.x, c.y + s),
                      ImVec2(c.x - s, c.y), color);
}

void diamond_outline(ImDrawList* dl, ImVec2 c, float s, ImU32 color) {
    dl->AddQuad(ImVec2(c.x, c.y - s), ImVec2(c.x + s, c.y), ImVec2(c.x, c.y + s),
                ImVec2(c.x - s, c.y), color, 1.0f);
}

}  // namespace

void TimelineEditor::draw(float width, float height) {
    // mutex_ is held for the whole draw, including the on_scrub_ call.
    std::lock_guard lock(mutex_);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::BeginChild("##timeline_editor", ImVec2(width, height), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    // The first header_width px hold track names; time is drawn from left onward.
    const float left = o.x + header_width;

    dl->AddRectFilled(ImVec2(left, o.y), ImVec2(o.x + width, o.y + ruler_height), kRulerBackground);

    const float pps = pixels_per_second(width, view_start_, view_end_);
    // x_of maps seconds to screen x: view starting at 2 s with 100 px per second puts t 3 at left
    // + 100.
    auto x_of = [&](double t) { return static_cast<float>(left + (t - view_start_) * pps); };

    for (const Tick& tick : ticks(view_start_, view_end_, tick_step(pps))) {
        const float x = x_of(tick.time);
        // Major ticks span the ruler's height and get a label; minor ticks reach half.
        const float length = tick.major ? ruler_height : ruler_height * 0.5f;
        dl->AddLine(ImVec2(x, o.y + ruler_height - length), ImVec2(x, o.y + ruler_height),
                    kTickLine, 1.0f);
        if (tick.major) {
            dl->AddText(ImVec2(x + 2.0f, o.y + 2.0f), kTickLabel, tick_label(tick.time).c_str());
        }
    }

    ImFont* font = ImGui::GetFont();
    const float font_size = ImGui::GetFontSize();
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        const TimelineTrack& track = tracks_[i];
        // Rows stack below the ruler; index 0 uses kRowEven, then the shades alternate.
        const float y = o.y + ruler_height + track_height * static_cast<float>(i);
        dl->AddRectFilled(ImVec2(o.x, y), ImVec2(o.x + width, y + track_height),
                          i % 2 == 1 ? kRowOdd : kRowEven);
        // A long name stops at the header column (or at the lock mark) instead of running
        // under the markers.
        const float name_end = o.x + (track.locked ? 116.0f : header_width - 4.0f);
        const ImVec4 name_clip(o.x, y, name_end, y + track_height);
        dl->AddText(font, font_size, ImVec2(o.x + 8.0f, y + 6.0f),
                    track.visible ? kNameShown : kNameHidden, track.name.c_str(), nullptr, 0.0f,
                    &name_clip);
        // The lock mark sits at a fixed x of 120, which is why locked names are clipped at 116.
        if (track.locked) dl->AddText(ImVec2(o.x + 120.0f, y + 6.0f), kLockMark, "L");

        const float cy = y + track_height * 0.5f;
        const ImU32 color = track_color(track.color);
        for (const KeyframeMarker& marker : track.keyframes) {
            const ImVec2 c(x_of(marker.time), cy);
            // Markers sit on the row's middle; selected ones are larger and yellow with a white
            // outline.
            const float s = marker.selected ? 6.0f : 4.5f;
            diamond(dl, c, s, marker.selected ? kSelectedMarker : color);
            if (marker.selected) diamond_outline(dl, c, s + 1.0f, kSelectedOutline);
        }
    }

    // Playhead and loop tint reach from the top of the ruler to the last row's bottom, not the
    // child's full height.
    const float bottom = o.y + ruler_height + track_height * static_cast<float>(tracks_.size());
    const float px = x_of(playhead_);
    dl->AddLine(ImVec2(px, o.y), ImVec2(px, bottom), kPlayheadLine, 2.0f);
    dl->AddTriangleFilled(ImVec2(px - 5.0f, o.y), ImVec2(px + 5.0f, o.y), ImVec2(px, o.y + 8.0f),
                          kPlayheadHead);

    if (has_loop_region_) {
        dl->AddRectFilled(ImVec2(x_of(loop_in_), o.y), ImVec2(x_of(loop_out_), bottom), kLoopRegion);
    }

    // ImGui refuses a zero-sized button, so a drawing no wider than its header cannot scrub.
    if (width - header_width > 0.0f) {
        // The invisible button goes over the ruler after drawing, so it only takes input.
        ImGui::SetCursorScreenPos(ImVec2(left, o.y));
        ImGui::InvisibleButton("##ruler_scrub", ImVec2(width - header_width, ruler_height));
        if (ImGui::IsItemActive()) {
            // While the button is held, the playhead follows the mouse each frame and on_scrub_
            // gets the new time.
            playhead_ = scrub_time(ImGui::GetIO().MousePos.x, o.x, view_start_, pps, duration_);
            if (on_scrub_) on_scrub_(playhead_);
        }
    }

    ImGui::EndChild();
    ImGui::PopStyleVar();
}

}  // namespace quorvel
