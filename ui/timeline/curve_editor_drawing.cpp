// AnimationCurveEditor::draw: grid, curves, keyframes, handles and playhead.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <imgui.h>

#include "anim/animation_curve_editor.hpp"
#include "anim/keyframe_interpolator.hpp"

namespace quorvel {

namespace {

constexpr ImU32 kBackground = IM_COL32(25, 25, 30, 255);
constexpr ImU32 kGridLine = IM_COL32(50, 50, 55, 255);
constexpr ImU32 kZeroLine = IM_COL32(80, 80, 90, 255);
constexpr ImU32 kHandleLine = IM_COL32(150, 150, 150, 150);
constexpr ImU32 kHandleDot = IM_COL32(180, 180, 180, 200);
constexpr ImU32 kSelected = IM_COL32(255, 255, 100, 255);
constexpr ImU32 kSelectedOutline = IM_COL32(255, 255, 255, 200);
constexpr ImU32 kValueText = IM_COL32(200, 200, 200, 180);
constexpr ImU32 kPlayhead = IM_COL32(255, 80, 80, 200);
// However the view is zoomed, no more grid lines than this per direction.
constexpr int kMaxGridLines = 1000;

// Each component is clamped to 0..1 and scaled to a byte; alpha is always 200, whatever c carries.
ImU32 curve_color(const Color& c) {
    auto byte = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), 200);
}

bool is_zero(const TangentHandle& h) { return h.dt == 0.0f && h.dv == 0.0f; }

}  // namespace

// Lines run from the first multiple of step at or below lo up to hi inclusive: lo -0.3, hi 1, step
// 0.5 gives first -1 and lines -0.5, 0, 0.5, 1. A non-positive or NaN step, or an infinite bound,
// gives none.
std::vector<float> curve_grid_lines(float lo, float hi, float step) {
    std::vector<float> lines;
    if (!(step > 0.0f) || !std::isfinite(lo) || !std::isfinite(hi)) return lines;
    const double first = std::floor(static_cast<double>(lo) / step);
    for (int i = 0; i < kMaxGridLines; ++i) {
        const double value = (first + i) * step;
        if (value > hi) break;
        lines.push_back(static_cast<float>(value));
    }
    return lines;
}

// Picks a 1, 2 or 5 times power-of-ten step aiming at one line per 60 px: range 30 over 400 px
// gives g 4.5, a 1, ratio 4.5, so step 2. Unusable input returns 0, which curve_grid_lines turns
// into no lines.
float curve_grid_step(float range, float pixels) {
    const float g = range / (pixels / 60.0f);
    if (!std::isfinite(g) || g <= 0.0f) return 0.0f;
    const float a = std::pow(10.0f, std::floor(std::log10(g)));
    if (!std::isfinite(a) || a <= 0.0f) return 0.0f;
    const float ratio = g / a;
    if (ratio < 2.0f) return a;
    if (ratio < 5.0f) return 2.0f * a;
    return 5.0f * a;
}

void AnimationCurveEditor::draw(float width, float height) {
    if (!interpolator_) return;
    // The size and screen origin go into view_ before any time_to_x or value_to_y call in this
    // frame.
    view_.width = width;
    view_.height = height;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::BeginChild("##curve_editor", ImVec2(width, height), true);
    const ImVec2 o = ImGui::GetCursorScreenPos();
    view_.origin_x = o.x;
    view_.origin_y = o.y;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float right = o.x + width;
    const float bottom = o.y + height;

    dl->AddRectFilled(o, ImVec2(right, bottom), kBackground);

    if (show_grid_) {
        const float t_step = curve_grid_step(view_.t_max - view_.t_min, width);
        for (const float t : curve_grid_lines(view_.t_min, view_.t_max, t_step)) {
            const float x = view_.time_to_x(t);
            dl->AddLine(ImVec2(x, o.y), ImVec2(x, bottom), kGridLine, 1.0f);
        }
        const float v_step = curve_grid_step(view_.v_max - view_.v_min, height);
        for (const float v : curve_grid_lines(view_.v_min, view_.v_max, v_step)) {
            const float y = view_.value_to_y(v);
            dl->AddLine(ImVec2(o.x, y), ImVec2(right, y), kGridLine, 1.0f);
        }
        // Zero lines are drawn only when time 0 or value 0 falls inside the child.
        const float x0 = view_.time_to_x(0.0f);
        if (x0 >= o.x && x0 <= right) dl->AddLine(ImVec2(x0, o.y), ImVec2(x0, bottom), kZeroLine, 1.0f);
        const float y0 = view_.value_to_y(0.0f);
        if (y0 >= o.y && y0 <= bottom) dl->AddLine(ImVec2(o.x, y0), ImVec2(right, y0), kZeroLine, 1.0f);
    }

    std::vector<ImVec2> points;
    for (const KeyframeInterpolator::Entry& entry : interpolator_->channels()) {
        const AnimationChannel& channel = entry.channel;
        if (channel.keyframes.empty() || !is_channel_visible(entry.id)) continue;
        const ImU32 color = curve_color(channel_color(entry.id));

        // Sample i sits at t_min + i × dt, so the first and last samples land on the view edges:
        // view 0..2 s with 5 samples gives dt 0.5.
        const std::vector<float> values = channel.sample(view_.t_min, view_.t_max, sample_count_);
        // points is reused across channels so its storage is kept.
        points.clear();
        const float dt = values.size() > 1
                             ? (view_.t_max - view_.t_min) / static_cast<float>(values.size() - 1)
                             : 0.0f;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const float t = view_.t_min + static_cast<float>(i) * dt;
            points.emplace_back(view_.time_to_x(t), view_.value_to_y(values[i]));
        }
        if (points.size() > 1) {
            dl->AddPolyline(points.data(), static_cast<int>(points.size()), color, ImDrawFlags_None, 2.0f);
        }

        for (const TypedKeyframe& k : channel.keyframes) {
            const ImVec2 p(view_.time_to_x(k.time), view_.value_to_y(k.value));
            // Handles are shown only for cubic Bézier keys, at the key plus the handle's time and
            // value offsets.
            if (show_tangents_ && k.interp == InterpMode::CubicBezier) {
                for (const TangentHandle* h : {&k.in_tangent, &k.out_tangent}) {
                    if (is_zero(*h)) continue;
                    const ImVec2 hp(view_.time_to_x(k.time + h->dt), view_.value_to_y(k.value + h->dv));
                    dl->AddLine(p, hp, kHandleLine, 1.0f);
                    dl->AddCircleFilled(hp, 3.0f, kHandleDot);
                }
            }
            // Selected keys get a larger diamond (6 against 4.5 px half-diagonal), yellow, with a
            // white outline 1 px further out.
            const float s = k.selected ? 6.0f : 4.5f;
            dl->AddQuadFilled(ImVec2(p.x, p.y - s), ImVec2(p.x + s, p.y), ImVec2(p.x, p.y + s),
                              ImVec2(p.x - s, p.y), k.selected ? kSelected : color);
            if (k.selected) {
                const float r = s + 1.0f;
                dl->AddQuad(ImVec2(p.x, p.y - r), ImVec2(p.x + r, p.y), ImVec2(p.x, p.y + r),
                            ImVec2(p.x - r, p.y), kSelectedOutline, 1.0f);
            }
            if (show_values_) {
                char text[32];
                // Two decimals, placed 8 px right of and above the key.
                std::snprintf(text, sizeof text, "%.2f", k.value);
                dl->AddText(ImVec2(p.x + 8.0f, p.y - 8.0f), kValueText, text);
            }
        }
    }

    const float px = view_.time_to_x(playhead_);
    // The playhead line is skipped when its time falls outside the child horizontally.
    if (px >= o.x && px <= right) dl->AddLine(ImVec2(px, o.y), ImVec2(px, bottom), kPlayhead, 1.5f);

    ImGui::EndChild();
    ImGui::PopStyleVar();
}

}  // namespace quorvel
