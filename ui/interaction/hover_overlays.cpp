/*
 * Draws the hover overlays of a plot: a crosshair with value labels at the plot edges, the same
 * crosshair carried across every plot of a figure, and a tooltip for the nearest data point. Each
 * overlay keeps its opacity between frames and eases it toward a target with ImGui's frame time,
 * so drawing must happen every frame in a current ImGui frame. The crosshair maps the cursor to
 * data with the limits of the plot it is over. The tooltip keeps the last point that was within
 * reach in `shown_`, so it can keep showing that point while it fades out. `forget_series` drops
 * that kept point when its series is the one given.
 */
#include "ui/interaction/hover_overlays.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/series.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "data/number_text.hpp"
#include "ui/interaction/nearest_point.hpp"
#include "ui/interaction/readout_text.hpp"
#include "ui/window/cursor_readout.hpp"

namespace quorvel {
namespace {

// A theme colour with its alpha scaled by f.
ImU32 scaled(const ui::Color& c, float f) { return ui::pack(c, c.a * f); }

// Dash, gap, dash ... from a to b; only dashes are stroked.
void dashed_line(ImDrawList* dl, ImVec2 a, ImVec2 b, float dash, float gap, ImU32 color,
                 float thickness = 1.0f) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Lines shorter than one pixel, and non-positive dashes, draw nothing. Example: length 10,
    // dash 4, gap 3 strokes 0–4 and 7–10, the last dash cut at the end.
    if (length < 1.0f || dash <= 0.0f) return;
    const float ux = dx / length, uy = dy / length;
    float pos = 0.0f;
    bool on = true;
    while (pos < length) {
        // A negative gap counts as zero.
        const float end = std::min(pos + (on ? dash : std::max(gap, 0.0f)), length);
        if (on)
            dl->AddLine(ImVec2(a.x + ux * pos, a.y + uy * pos), ImVec2(a.x + ux * end, a.y + uy * end),
                        color, thickness);
        // Ends the loop when a step makes no progress, so it cannot spin forever.
        if (end <= pos) break;
        pos = end;
        on = !on;
    }
}

struct LabelStyle {
    ImU32 text;
    ImU32 background;
};

// The value label under a plot area, following the cursor's x and held inside the area.
void x_label(ImDrawList* dl, float px, const Rect& v, const char* text, const LabelStyle& st) {
    ImFont* font = ImGui::GetFont();
    // Labels use 85% of the current font size.
    const float fs = ImGui::GetFontSize() * 0.85f;
    const ImVec2 t = font->CalcTextSizeA(fs, FLT_MAX, 0.0f, text);
    // Centred on the cursor's x, then pushed in from the left and then from the right, so the
    // right edge wins when the text is wider than the area. Example: area x 100, width 200, text
    // width 50, px 290 gives lx 265; 265+50+6 > 300, so lx becomes 244.
    float lx = px - t.x * 0.5f;
    if (lx < v.x) lx = v.x;
    if (lx + t.x + 6.0f > v.x + v.w) lx = v.x + v.w - t.x - 6.0f;
    // Sits 2 px below the plot's bottom edge, outside the area.
    const float ly = v.y + v.h + 2.0f;
    // The box pads the text by 3 px on each side and 3 px above and below.
    dl->AddRectFilled(ImVec2(lx - 3.0f, ly), ImVec2(lx + t.x + 3.0f, ly + t.y + 6.0f), st.background,
                      3.0f);
    dl->AddText(font, fs, ImVec2(lx, ly + 3.0f), st.text, text);
}

// The value label at the left edge of a plot area, following the cursor's y.
void y_label(ImDrawList* dl, float py, const Rect& v, const char* text, const LabelStyle& st) {
    ImFont* font = ImGui::GetFont();
    const float fs = ImGui::GetFontSize() * 0.85f;
    const ImVec2 t = font->CalcTextSizeA(fs, FLT_MAX, 0.0f, text);
    // Sits inside the area, 4 px from its left edge, centred on the cursor's y and clamped to the
    // area's height.
    const float lx = v.x + 4.0f;
    float ly = py - t.y * 0.5f;
    if (ly < v.y) ly = v.y;
    if (ly + t.y + 6.0f > v.y + v.h) ly = v.y + v.h - t.y - 6.0f;
    dl->AddRectFilled(ImVec2(lx - 3.0f, ly - 3.0f), ImVec2(lx + t.x + 3.0f, ly + t.y + 3.0f),
                      st.background, 3.0f);
    dl->AddText(font, fs, ImVec2(lx, ly), st.text, text);
}

bool inside(const Rect& v, float x, float y) {
    // Edges count as inside.
    return x >= v.x && x <= v.x + v.w && y >= v.y && y <= v.y + v.h;
}

}  // namespace

bool Crosshair::fade(bool cursor_valid) {
    // The crosshair still fades out when disabled or when the cursor leaves, rather than
    // vanishing.
    const float target = enabled && cursor_valid ? 1.0f : 0.0f;
    const float dt = ImGui::GetIO().DeltaTime;
    // Eases toward the target at a rate of 14 per second, with the step capped at the whole gap.
    // At 60 fps the first frame moves 0 to about 0.23; a long frame jumps straight to the target.
    opacity += (target - opacity) * std::min(dt * 14.0f, 1.0f);
    // Snaps to the target within 0.01, so the fade ends exactly.
    if (std::fabs(opacity - target) < 0.01f) opacity = target;
    return opacity >= 0.01f;
}

void Crosshair::draw(ImDrawList* dl, const CursorReadout& cursor, const Rect& v, double xmin,
                     double xmax, double ymin, double ymax) {
    // The fade runs before any other check, so opacity keeps moving even when the cursor is
    // outside the plot.
    if (!fade(cursor.valid)) return;
    const ImVec2 p(static_cast<float>(cursor.screen_x), static_cast<float>(cursor.screen_y));
    if (!inside(v, p.x, p.y)) return;
    const ui::ThemeColors& tc = ui::ThemeManager::instance().colors();
    const float op = opacity;
    // The wide glow strokes are drawn only when the theme's glow is noticeable.
    const bool glow = tc.glow_intensity > 0.01f;
    const ImVec2 top(p.x, v.y), bottom(p.x, v.y + v.h), left(v.x, p.y), right(v.x + v.w, p.y);
    if (glow) {
        const ImU32 g = scaled(tc.accent_glow, op * 0.26f);
        dl->AddLine(top, bottom, g, 4.0f);
        dl->AddLine(left, right, g, 4.0f);
    }
    const ImU32 line = scaled(tc.crosshair, op);
    dashed_line(dl, top, bottom, dash_length, gap_length, line);
    dashed_line(dl, left, right, dash_length, gap_length, line);

    // A filled dot with a ring in the canvas colour sets it off from the lines, plus a faint outer
    // ring.
    dl->AddCircleFilled(p, 4.0f, ui::pack(tc.accent, op), 12);
    dl->AddCircle(p, 4.0f, ui::pack(tc.bg_canvas, op), 12, 1.0f);
    dl->AddCircle(p, 7.0f, scaled(tc.accent, op * 0.28f), 18, 1.0f);
    if (glow) dl->AddCircleFilled(p, 10.0f, scaled(tc.accent_glow, op * 0.56f), 16);

    // The cursor's place, to what a pixel spans.
    const std::string xs = format_readout(cursor.data_x, (xmax - xmin) / v.w);
    const std::string ys = format_readout(cursor.data_y, (ymax - ymin) / v.h);
    const LabelStyle st{ui::pack(tc.text_primary, op), scaled(tc.bg_elevated, op * 0.84f)};
    x_label(dl, p.x, v, xs.c_str(), st);
    y_label(dl, p.y, v, ys.c_str(), st);
}

void Crosshair::draw_all_axes(ImDrawList* dl, const CursorReadout& cursor, Figure& figure,
                              AxisLinkManager*) {
    if (!fade(cursor.valid)) return;
    const float sx = static_cast<float>(cursor.screen_x);
    const float sy = static_cast<float>(cursor.screen_y);
    const Axes* hovered = nullptr;
    // The first plot, in the figure's order, whose area holds the cursor decides the data
    // coordinates.
    for (const auto& axes : figure.axes)
        if (axes && inside(axes->viewport, sx, sy)) {
            hovered = axes.get();
            break;
        }
    if (hovered == nullptr) return;
    const Rect& hv = hovered->viewport;
    const AxisLimits hx = hovered->x_limits(), hy = hovered->y_limits();
    // Example: plot x 100, width 400, limits 0..8, cursor x 200 gives 0 + (100/400)·8 = 2.
    const double dx = hx.min + ((cursor.screen_x - hv.x) / hv.w) * (hx.max - hx.min);
    // Screen y grows downward, so it is flipped: the area's top maps to the y maximum.
    const double dy = hy.min + (1.0 - (cursor.screen_y - hv.y) / hv.h) * (hy.max - hy.min);
    const std::string x_text = format_readout(dx, (hx.max - hx.min) / hv.w);
    const std::string y_text = format_readout(dy, (hy.max - hy.min) / hv.h);
    const char* xs = x_text.c_str();
    const char* ys = y_text.c_str();

    const ui::ThemeColors& tc = ui::ThemeManager::instance().colors();
    const float op = opacity;
    const LabelStyle full{ui::pack(tc.text_primary, op), scaled(tc.bg_elevated, op * 0.9f)};
    const LabelStyle faint{ui::pack(tc.text_primary, op * 0.6f), full.background};
    for (const auto& owned : figure.axes) {
        if (!owned) continue;
        const Axes& a = *owned;
        const Rect& v = a.viewport;
        const AxisLimits xl = a.x_limits(), yl = a.y_limits();
        // A zero span is taken as 1 so the mapping below never divides by zero.
        const double xspan = xl.max - xl.min != 0.0 ? xl.max - xl.min : 1.0;
        const double yspan = yl.max - yl.min != 0.0 ? yl.max - yl.min : 1.0;
        // Each plot whose x range holds the cursor's data x gets its own vertical line and x
        // label.
        const float px = v.x + static_cast<float>((dx - xl.min) / xspan) * v.w;
        if (px >= v.x && px <= v.x + v.w) {
            dashed_line(dl, ImVec2(px, v.y), ImVec2(px, v.y + v.h), dash_length, gap_length,
                        scaled(tc.crosshair, op));
            x_label(dl, px, v, xs, full);
        }
        // The hovered plot uses the cursor's own pixel row. Other plots place the same data y
        // through their own limits and draw it fainter (60%).
        if (&a == hovered) {
            if (sy >= v.y && sy <= v.y + v.h) {
                dashed_line(dl, ImVec2(v.x, sy), ImVec2(v.x + v.w, sy), dash_length, gap_length,
                            scaled(tc.crosshair, op));
                y_label(dl, sy, v, ys, full);
            }
        } else {
            const float py = v.y + static_cast<float>(1.0 - (dy - yl.min) / yspan) * v.h;
            if (py >= v.y && py <= v.y + v.h) {
                dashed_line(dl, ImVec2(v.x, py), ImVec2(v.x + v.w, py), dash_length, gap_length,
                            scaled(tc.crosshair, op * 0.6f));
                y_label(dl, py, v, ys, faint);
            }
        }
    }
}

Tooltip::Layout Tooltip::layout(const NearestPointResult& r, const Rect& area) const {
    ImFont* f = font != nullptr ? font : ImGui::GetFont();
    const float fs = f->FontSize;
    // Widths come from the tooltip's own font when set, else the current one; `draw` must pick the
    // same font so the layout fits.
    auto width = [&](const char* t) { return f->CalcTextSizeA(fs, FLT_MAX, 0.0f, t).x; };
    const PointReadout texts = point_readout(r.data_x, r.data_y, r.slope, r.steps);
    const char* xs = texts.x.c_str();
    const char* ys = texts.y.c_str();
    const char* slope = texts.slope.c_str();
    const char* name =
        r.series != nullptr && !r.series->label_text.empty() ? r.series->label_text.c_str() : "Unknown";
    Layout l;
    l.line_height = fs + 4.0f;
    // The label column is as wide as its widest label, and the value column as its widest value;
    // dy/dx counts only when a slope is shown.
    l.label_width = std::max(width("X"), width("Y"));
    l.value_width = std::max(width(xs), width(ys));
    if (r.has_slope) {
        l.label_width = std::max(l.label_width, width("dy/dx"));
        l.value_width = std::max(l.value_width, width(slope));
    }
    // Inner width is at least 140 px. It must also fit the name plus 16 px for the swatch, and
    // both columns with a 10 px gap.
    l.inner = std::max({width(name) + 16.0f, l.label_width + 10.0f + l.value_width, 140.0f});
    l.w = l.inner + 20.0f;
    l.rows = r.has_slope ? 3 : 2;
    // Rows plus a header line, plus 26 px of padding. Example: font 13 gives line height 17 and,
    // with two rows, 17·3+26 = 77.
    l.h = l.line_height * static_cast<float>(l.rows + 1) + 26.0f;
    const float left = area.x + 4.0f, top = area.y + 4.0f;
    const float right = area.x + area.w - 4.0f, bottom = area.y + area.h - 4.0f;
    // Tries right of the point by 14 px, else left. Then it tries above by 8 px, else below by 16
    // px. The left and bottom clamps come last and win, so the box may end up over the point;
    // `draw` handles that case.
    l.x = r.screen_x + 14.0f;
    if (l.x + l.w > right) l.x = r.screen_x - l.w - 14.0f;
    l.y = r.screen_y - 8.0f - l.h;
    if (l.y < top) l.y = r.screen_y + 16.0f;
    if (l.x < left) l.x = left;
    if (l.y + l.h > bottom) l.y = bottom - l.h;
    return l;
}

void Tooltip::forget_series(const Series* series) {
    // Only a kept point on this very series is dropped.
    if (shown_.series != series) return;
    shown_ = NearestPointResult{};
    // Hidden at once, with no fade, so `draw` returns before reading the dropped point until a new
    // one snaps.
    opacity = target_opacity = 0.0f;
}

void Tooltip::draw(ImDrawList* dl, const NearestPointResult& nearest, const Rect& area) {
    if (!enabled) return;
    const float dt = ImGui::GetIO().DeltaTime;
    // A point counts only when one was found within `snap_radius` pixels.
    const bool snapped = nearest.found && nearest.distance <= snap_radius;
    if (snapped) {
        target_opacity = 1.0f;
        hide_timer = 0.0f;
        shown_ = nearest;
    } else {
        hide_timer += dt;
        // Losing the point for under 0.1 s does not start the fade, so brief misses do not
        // flicker.
        if (hide_timer > 0.1f) target_opacity = 0.0f;
    }
    // Fades in at twice the rate it fades out.
    const float rate = target_opacity > opacity ? 20.0f : 10.0f;
    opacity += (target_opacity - opacity) * std::min(dt * rate, 1.0f);
    if (std::fabs(opacity - target_opacity) < 0.01f) opacity = target_opacity;
    if (opacity < 0.01f) return;

    // While fading out, the last point that was within reach stays on show.
    const NearestPointResult& r = snapped ? nearest : shown_;
    // A point off every scale (limits out of range) has no place to point at.
    if (!std::isfinite(r.screen_x) || !std::isfinite(r.screen_y)) return;
    const Layout l = layout(r, area);
    const ui::ThemeColors& tc = ui::ThemeManager::instance().colors();
    ImFont* f = font != nullptr ? font : ImGui::GetFont();
    const float fs = f->FontSize;
    const float op = opacity;
    const float glow = tc.glow_intensity;
    const Color series_color = r.series != nullptr ? r.series->color : Color{0.5f, 0.5f, 0.5f, 1.0f};
    const float x = l.x, y = l.y, w = l.w, h = l.h, lh = l.line_height;

    // A soft shadow 3 px down and right, at most alpha 40.
    dl->AddRectFilled(ImVec2(x + 3.0f, y + 3.0f), ImVec2(x + w + 3.0f, y + h + 3.0f),
                      IM_COL32(0, 0, 0, static_cast<int>(op * 40.0f)), 10.0f);
    if (glow > 0.01f)
        dl->AddRect(ImVec2(x - 1.0f, y - 1.0f), ImVec2(x + w + 1.0f, y + h + 1.0f),
                    ui::pack(series_color, glow * op * 0.1f), 10.0f, 0, 2.0f);
    const ImU32 bg = scaled(tc.tooltip_bg, op);
    dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), bg, 8.0f);
    dl->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), scaled(tc.tooltip_border, op), 8.0f, 0, 0.75f);

    const ImVec2 swatch(x + 15.0f, y + 10.0f + (lh - 10.0f) * 0.5f + 5.0f);
    dl->AddCircleFilled(swatch, 5.0f, ui::pack(series_color, op));
    dl->AddCircle(swatch, 5.0f, IM_COL32(255, 255, 255, static_cast<int>(op * 0.18f * 255.0f)), 0,
                  1.0f);
    const char* name =
        r.series != nullptr && !r.series->label_text.empty() ? r.series->label_text.c_str() : "Unknown";
    dl->AddText(f, fs, ImVec2(x + 26.0f, y + 10.0f + (lh - fs) * 0.5f), scaled(tc.text_primary, op),
                name);
    dl->AddLine(ImVec2(x + 10.0f, y + lh + 12.5f), ImVec2(x + 10.0f + l.inner, y + lh + 12.5f),
                ui::pack(tc.border_subtle, op * 0.35f), 0.75f);

    const PointReadout texts = point_readout(r.data_x, r.data_y, r.slope, r.steps);
    const char* labels[3] = {"X", "Y", "dy/dx"};
    const char* values[3] = {texts.x.c_str(), texts.y.c_str(), texts.slope.c_str()};
    // X and Y always; dy/dx only when `layout` counted three rows.
    for (int k = 0; k < l.rows; ++k) {
        const float ty = y + lh + 16.0f + static_cast<float>(k) * lh + (lh - fs) * 0.5f;
        dl->AddText(f, fs, ImVec2(x + 10.0f, ty), ui::pack(tc.text_secondary, op * 0.7f), labels[k]);
        dl->AddText(f, fs, ImVec2(x + 10.0f + l.label_width + 10.0f, ty),
                    scaled(tc.text_primary, op), values[k]);
    }

    // A box that is fading out shows no pointer, leader or point dot.
    if (!snapped) return;
    const ImVec2 p(r.screen_x, r.screen_y);
    // The pointer's x follows the point but stays 10 px inside the box; `max` keeps the range
    // valid for a box narrower than 20 px.
    const float tip = std::clamp(p.x, x + 10.0f, std::max(x + 10.0f, x + w - 10.0f));
    // The small triangle sits on the edge facing the point. There is none when the box spans the
    // point's height.
    if (y + h < p.y)
        dl->AddTriangleFilled(ImVec2(tip - 6.0f, y + h), ImVec2(tip + 6.0f, y + h),
                              ImVec2(tip, y + h + 6.0f), bg);
    else if (y > p.y)
        dl->AddTriangleFilled(ImVec2(tip + 6.0f, y), ImVec2(tip - 6.0f, y), ImVec2(tip, y - 6.0f),
                              bg);
    // The leader leaves the box by the side that faces the point, so it never crosses the
    // box (near the pane's top the box sits below the point, near its bottom beside it).
    std::optional<ImVec2> anchor;
    // No anchor when the box covers the point, so no leader is drawn then.
    if (y + h <= p.y) anchor = ImVec2(x + w * 0.5f, y + h);
    else if (y >= p.y) anchor = ImVec2(x + w * 0.5f, y);
    else if (x >= p.x) anchor = ImVec2(x, y + h * 0.5f);
    else if (x + w <= p.x) anchor = ImVec2(x + w, y + h * 0.5f);
    // Leaders of 20 px or less are left out.
    if (anchor && std::hypot(anchor->x - p.x, anchor->y - p.y) > 20.0f)
        dashed_line(dl, *anchor, p, 4.0f, 3.0f, scaled(tc.crosshair, op * 0.4f));
    if (glow > 0.01f) {
        dl->AddCircleFilled(p, 12.0f, ui::pack(series_color, glow * op * 0.12f), 24);
        dl->AddCircleFilled(p, 7.0f, ui::pack(series_color, op * 0.3f * glow), 16);
    }
    // The point itself: a series-coloured dot ringed in the background colour.
    dl->AddCircleFilled(p, 4.5f, ui::pack(series_color, op));
    dl->AddCircle(p, 4.5f, ui::pack(tc.bg_primary, op), 0, 1.0f);
}

}  // namespace quorvel
