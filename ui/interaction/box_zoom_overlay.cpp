/*
 * Draws the rubber band of a box zoom as it is dragged, and fades it in and out. update copies the
 * InputHandler's box into rect_, sets active_, and eases opacity_ toward 1 while a box is live or
 * toward 0 otherwise. draw reads only those three fields plus the theme colours. It layers a fill,
 * a top sheen, a glow outline, dashed borders, corner handles, the guides and the size label, each
 * scaled by opacity_. Since rect_ is left untouched once the box ends, the fade-out repaints the
 * last box.
 */
#include "ui/interaction/box_zoom_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "core/axes.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {

namespace {

constexpr float fade_in_rate = 12.0f;
constexpr float fade_out_rate = 8.0f;
constexpr float corner_rounding = 4.0f;
constexpr float handle_size = 8.0f;
constexpr float label_min_width = 30.0f;
constexpr float label_min_height = 20.0f;

// Truncates without clamping, so callers keep the product within 0..255. For example, full opacity
// times the default fill_alpha of 0.12 times 255 gives 30.6, which becomes 30.
int alpha8(float a) { return static_cast<int>(a); }

}  // namespace

void BoxZoomOverlay::update(float dt) {
    if (input_handler_ == nullptr) return;
    const BoxZoomRect& box = input_handler_->box_zoom();
    active_ = box.active;
    if (active_) {
        rect_ = {static_cast<float>(box.x0), static_cast<float>(box.y0), static_cast<float>(box.x1),
                 static_cast<float>(box.y1)};
        // Exponential easing: at 60 fps the step is 12/60 = 0.2 of the remaining gap, so opacity
        // goes 0.2, 0.36, 0.49 and so on. The cap at 1 keeps a long frame from overshooting, and
        // the snap ends the approach.
        opacity_ += (1.0f - opacity_) * std::min(dt * fade_in_rate, 1.0f);
        if (opacity_ > 0.99f) opacity_ = 1.0f;
    } else {
        opacity_ -= opacity_ * std::min(dt * fade_out_rate, 1.0f);
        if (opacity_ < 0.01f) opacity_ = 0.0f;
    }
}

void BoxZoomOverlay::draw(ImDrawList* dl, float /*display_width*/, float /*display_height*/) {
    // Skips drawing once the band has faded out.
    if (opacity_ < 0.01f) return;
    const float op = opacity_;
    // The drag can run in any direction, so the corners are sorted into left/right and top/bottom.
    const float left = std::min(rect_[0], rect_[2]);
    const float right = std::max(rect_[0], rect_[2]);
    const float top = std::min(rect_[1], rect_[3]);
    const float bottom = std::max(rect_[1], rect_[3]);
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();

    dl->AddRectFilled(ImVec2(left, top), ImVec2(right, bottom),
                      ui::pack(c.selection_fill, alpha8(op * fill_alpha * 255.0f)), corner_rounding);
    // A faint sheen over the top of the band.
    const ImU32 sheen_top = IM_COL32(255, 255, 255, alpha8(op * 12.0f));
    const ImU32 sheen_bottom = IM_COL32(255, 255, 255, 0);
    dl->AddRectFilledMultiColor(ImVec2(left, top), ImVec2(right, top + 0.45f * (bottom - top)), sheen_top,
                                sheen_top, sheen_bottom, sheen_bottom);
    // The glow sits one pixel outside the band and is 3 px thick, with alpha at most 46.
    dl->AddRect(ImVec2(left - 1, top - 1), ImVec2(right + 1, bottom + 1),
                ui::pack(c.accent_glow, alpha8(op * 46.0f)), corner_rounding, 0, 3.0f);

    const ImU32 border = ui::pack(c.selection_border, alpha8(op * 255.0f));
    // The four sides are drawn in order around the box, so each side's dash pattern starts at a
    // corner.
    draw_dashed_line_impl(dl, left, top, right, top, border, border_width);
    draw_dashed_line_impl(dl, right, top, right, bottom, border, border_width);
    draw_dashed_line_impl(dl, right, bottom, left, bottom, border, border_width);
    draw_dashed_line_impl(dl, left, bottom, left, top, border, border_width);
    draw_corner_handles_impl(dl, left, top, right, bottom, border);

    const Axes* axes = input_handler_ != nullptr ? input_handler_->active_axes() : nullptr;
    // The guides need the active axes' viewport to know where to stop.
    if (show_crosshair && axes != nullptr) {
        const Rect& vp = axes->viewport;
        draw_zoom_crosshair_impl(dl, left, top, right, bottom, vp.x, vp.y, vp.w, vp.h,
                                 ui::pack(c.selection_border, alpha8(op * 0.24f * 255.0f)));
    }
    // The label is drawn only for boxes at least 30 by 20 pixels.
    if (show_dimensions && right - left >= label_min_width && bottom - top >= label_min_height) {
        draw_dimension_label_impl(dl, left, top, right, bottom, border);
    }
}

void BoxZoomOverlay::draw_dashed_line_impl(ImDrawList* dl, float x0, float y0, float x1, float y1,
                                           std::uint32_t color, float thickness) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written as a negated test so that a NaN length also returns. Sides shorter than a pixel are
    // not drawn.
    if (!(length >= 1.0f)) return;
    const float ux = dx / length;
    const float uy = dy / length;
    const float period = dash_length + gap_length;
    // Without a positive period the loop would never advance, and with no positive dash it would
    // draw nothing.
    if (!(dash_length > 0.0f) || !(period > 0.0f)) return;
    // For a 25 px side with 6 px dashes and 4 px gaps, the dashes run 0-6, 10-16 and 20-25, and
    // the last is clipped at the end.
    for (float s = 0.0f; s < length; s += period) {
        const float e = std::min(s + dash_length, length);
        dl->AddLine(ImVec2(x0 + ux * s, y0 + uy * s), ImVec2(x0 + ux * e, y0 + uy * e), color, thickness);
    }
}

void BoxZoomOverlay::draw_corner_handles_impl(ImDrawList* dl, float left, float top, float right,
                                              float bottom, std::uint32_t color) {
    const float h = handle_size / 2.0f;
    for (const ImVec2 p : {ImVec2(left, top), ImVec2(right, top), ImVec2(right, bottom), ImVec2(left, bottom)}) {
        dl->AddRectFilled(ImVec2(p.x - h, p.y - h), ImVec2(p.x + h, p.y + h), color);
    }
}

// Guides along the box's edges out to the plot area's borders.
void BoxZoomOverlay::draw_zoom_crosshair_impl(ImDrawList* dl, float left, float top, float right, float bottom,
                                              float vx, float vy, float vw, float vh, std::uint32_t color) {
    constexpr float thickness = 0.5f;
    // The horizontal guides run along the top and bottom edges, from the viewport's left border to
    // the box and from the box to the right border. The vertical guides do the same for the left
    // and right edges.
    for (const float y : {top, bottom}) {
        dl->AddLine(ImVec2(vx, y), ImVec2(left, y), color, thickness);
        dl->AddLine(ImVec2(right, y), ImVec2(vx + vw, y), color, thickness);
    }
    for (const float x : {left, right}) {
        dl->AddLine(ImVec2(x, vy), ImVec2(x, top), color, thickness);
        dl->AddLine(ImVec2(x, bottom), ImVec2(x, vy + vh), color, thickness);
    }
}

std::string BoxZoomOverlay::dimension_text(float left, float top, float right, float bottom) const {
    char text[96];
    if (input_handler_ != nullptr && input_handler_->active_axes() != nullptr) {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        input_handler_->screen_to_data(left, top, x0, y0);
        input_handler_->screen_to_data(right, bottom, x1, y1);
        // fabs is applied because the two screen corners may map to data values in either order.
        // %.3g keeps the label short across any scale.
        std::snprintf(text, sizeof text, "%.3g \u00d7 %.3g", std::fabs(x1 - x0), std::fabs(y1 - y0));
    } else {
        // With no active axes, the size is given in whole pixels.
        std::snprintf(text, sizeof text, "%.0f \u00d7 %.0f px", right - left, bottom - top);
    }
    return text;
}

void BoxZoomOverlay::draw_dimension_label_impl(ImDrawList* dl, float left, float top, float right,
                                               float bottom, std::uint32_t color) {
    const std::string text = dimension_text(left, top, right, bottom);
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    // The label is centred under the box, 6 px below its bottom edge.
    const float x = (left + right) / 2.0f - size.x / 2.0f;
    const float y = bottom + 6.0f;
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    // The label's plate keeps fixed alphas; only its text fades with the band.
    dl->AddRectFilled(ImVec2(x - 6, y - 2), ImVec2(x + size.x + 6, y + size.y + 2), ui::pack(c.bg_elevated, 224),
                      corner_rounding);
    dl->AddRect(ImVec2(x - 6, y - 2), ImVec2(x + size.x + 6, y + size.y + 2), ui::pack(c.border_default, 96),
                corner_rounding, 0, 1.0f);
    // The text uses the border colour passed in, which already carries the band's opacity.
    dl->AddText(ImVec2(x, y), color, text.c_str());
}

}  // namespace quorvel
