// TabBar: the widget (layout, input, drawing of tabs, add and scroll buttons).
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/logger.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/window/tab_bar.hpp"

namespace quorvel {
namespace {

// Half-open on the right and bottom, so two tabs that share an edge never both claim a point.
bool contains(const Rect& r, float x, float y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

constexpr float add_button_width = 24.0f;
constexpr float add_button_margin = 4.0f;  // on either side of the add button
constexpr float scroll_button_width = 20.0f;
constexpr float scroll_step = 100.0f;
constexpr float wheel_step = 80.0f;  // pixels per notch of the wheel
// The pointer must move more than 30 px sideways from the last swap to move the dragged tab one
// place.
constexpr float reorder_step = 30.0f;
// Vertical movement beyond 30 px turns a reorder drag into a drag out of the strip.
constexpr float drag_out_distance = 30.0f;

}  // namespace

// Uses the current ImGui font, so it needs a live context. A 100 px title gives 124, plus 16 when
// closable = 140. A 10 px title gives 50, raised to 80. A 250 px title gives 290, cut to 200.
float TabBar::tab_width(std::size_t index) const {
    if (!valid(index)) return 0.0f;
    float w = ImGui::CalcTextSize(tabs_[index].title.c_str()).x + 24.0f;
    if (tabs_[index].closable) w += 16.0f;
    return std::clamp(w, min_tab_width, max_tab_width);
}

// Measures every title again on each call; it is called several times per frame.
float TabBar::total_tab_width() const {
    float total = 0.0f;
    for (std::size_t i = 0; i < tabs_.size(); ++i) total += tab_width(i);
    return total;
}

// With scrolling, 2×20 + 24 + 2×4 = 72 px are reserved. The view starts after the left scroll
// button: a 500 px strip gives a view 428 px wide at r.x + 20.
Rect TabBar::tab_view(const Rect& r) const {
    if (!needs_scroll_buttons(r)) return r;
    const float reserved = 2.0f * scroll_button_width + add_button_width + 2.0f * add_button_margin;
    return {r.x + scroll_button_width, r.y, std::max(0.0f, r.w - reserved), r.h};
}

// A 428 px view with 700 px of tabs gives -272. Tabs that fit give 0.
float TabBar::min_scroll(const Rect& r) const {
    return std::min(0.0f, tab_view(r).w - total_tab_width());
}

// Left of 500 and width 120 give right 620. At offset 0, 620 > 428, so the offset becomes -192,
// and the left edge sits at 308 ≥ 0. The left test runs second, so a tab wider than the view shows
// its left end. The final clamp can pull the tab partly out again near the ends.
void TabBar::reveal_tab(std::size_t index, const Rect& r) {
    if (!valid(index)) return;
    float left = 0.0f;
    for (std::size_t i = 0; i < index; ++i) left += tab_width(i);
    const float right = left + tab_width(index);
    const float view = tab_view(r).w;
    if (right + scroll_offset_ > view) scroll_offset_ = view - right;
    if (left + scroll_offset_ < 0.0f) scroll_offset_ = -left;
    scroll_offset_ = std::clamp(scroll_offset_, min_scroll(r), 0.0f);
}

// Tabs run left to right from the view's left edge, shifted by the offset. The close box is 16 px
// square, 4 px inside the right edge and 10 px below the top. Visibility and clipping look only at
// the horizontal overlap with the view.
std::vector<TabBar::TabLayout> TabBar::compute_tab_layouts(const Rect& r) const {
    std::vector<TabLayout> layouts;
    layouts.reserve(tabs_.size());
    const Rect view = tab_view(r);
    float x = view.x + scroll_offset_;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        const float w = tab_width(i);
        TabLayout t;
        t.tab_rect = {x, r.y, w, tab_height};
        if (tabs_[i].closable) t.close_rect = {x + w - 20.0f, r.y + 10.0f, 16.0f, 16.0f};
        t.visible = x < view.x + view.w && x + w > view.x;
        t.clipped = x < view.x || x + w > view.x + view.w;
        layouts.push_back(t);
        x += w;
    }
    return layouts;
}

// The first visible tab holding the point wins; tabs are laid end to end, so at most one can
// match.
std::size_t TabBar::get_tab_at_position(float x, float y, const std::vector<TabLayout>& layouts) const {
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        if (layouts[i].visible && contains(layouts[i].tab_rect, x, y)) return i;
    }
    return none;
}

std::size_t TabBar::get_close_button_at_position(float x, float y,
                                                 const std::vector<TabLayout>& layouts) const {
    // Stops at the shorter of layouts and tabs_, so a layout list longer than the current tabs is
    // never read past tabs_.
    for (std::size_t i = 0; i < layouts.size() && i < tabs_.size(); ++i) {
        if (layouts[i].visible && tabs_[i].closable && contains(layouts[i].close_rect, x, y)) return i;
    }
    return none;
}

// Three 140 px tabs need 420 + 24 + 8 = 452 px; a 450 px strip is too narrow, so they scroll.
bool TabBar::needs_scroll_buttons(const Rect& r) const {
    return total_tab_width() + add_button_width + 2.0f * add_button_margin > r.w;
}

void TabBar::draw(const Rect& r, bool suppress_active) {
    // An empty bar draws nothing, not even its context menu or rename popup.
    if (tabs_.empty()) return;
    // The active tab comes into view whenever it changes, by whatever route, and when the
    // strip's width does; otherwise the user's scroll stands.
    if (active_index_ != revealed_tab_ || r.w != revealed_width_) {
        reveal_tab(active_index_, r);
        revealed_tab_ = active_index_;
        revealed_width_ = r.w;
    }
    // Clamped on every frame, because scroll_to_tab, wheel input or removed tabs can leave the
    // offset out of range.
    scroll_offset_ = std::clamp(scroll_offset_, min_scroll(r), 0.0f);
    ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
    ImGui::PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), true);
    // Input runs before drawing, so the hover and drag state drawn this frame is current.
    handle_input(r);
    draw_tabs(r, suppress_active);
    draw_add_button(r);
    if (needs_scroll_buttons(r)) draw_scroll_buttons(r);
    ImGui::PopClipRect();
    draw_context_menu();
}

void TabBar::handle_input(const Rect& r) {
    const ImVec2 m = ImGui::GetMousePos();
    // While dragging, input belongs to the drag alone, even with the pointer off the strip. The
    // drag ends when the button is released, or when it is no longer down after a missed release.
    if (dragging_) {
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) || !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            end_drag();
        } else if (ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
            update_drag(m.x);
        }
        return;
    }
    if (!contains(r, m.x, m.y)) {
        hovered_tab_ = none;
        hovered_close_ = none;
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    // Both wheel axes add together. One notch up (+1) moves the tabs 80 px right, stopping at 0.
    // This also works with the pointer over the buttons.
    if (io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f) {
        scroll_offset_ = std::clamp(scroll_offset_ + (io.MouseWheel + io.MouseWheelH) * wheel_step,
                                    min_scroll(r), 0.0f);
    }
    // Parts of tabs scrolled under the buttons are not the tabs'.
    if (!contains(tab_view(r), m.x, m.y)) {
        hovered_tab_ = none;
        hovered_close_ = none;
        return;
    }
    const std::vector<TabLayout> layouts = compute_tab_layouts(r);
    hovered_tab_ = get_tab_at_position(m.x, m.y, layouts);
    hovered_close_ = get_close_button_at_position(m.x, m.y, layouts);
    // The close button lies inside its tab's rect, so it is tested first. Clicking a tab activates
    // it and arms a drag; it only reorders if the pointer then moves.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        if (hovered_close_ != none) {
            request_close(hovered_close_);
        } else if (hovered_tab_ != none) {
            set_active_tab(hovered_tab_);
            QUORVEL_LOG_TRACE("ui", "Tab drag started: tab={}", hovered_tab_);
            arm_drag(hovered_tab_, m.x, m.y);
        }
    }
    // Records which tab the menu acts on; draw_context_menu shows it.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && hovered_tab_ != none) {
        context_tab_ = hovered_tab_;
        context_menu_open_ = true;
        ImGui::OpenPopup("##tab_context_menu");
    }
}

void TabBar::start_drag(std::size_t index, float x) {
    QUORVEL_LOG_TRACE("ui", "Tab drag started: tab={}", index);
    // The starting y is the pointer's current height, since only x is passed.
    arm_drag(index, x, ImGui::GetMousePos().y);
}

void TabBar::update_drag(float x) {
    if (!valid(drag_tab_)) return;
    const ImVec2 m = ImGui::GetMousePos();
    // Once dragged out, the drag stays out until it ends and only reports position.
    if (dragged_out_) {
        if (on_tab_drag_update) on_tab_drag_update(drag_tab_, m.x, m.y);
        return;
    }
    // Checked before any reorder, so a drag that leaves vertically never swaps tabs on its way
    // out.
    if (std::fabs(m.y - drag_start_y_) > drag_out_distance) {
        dragged_out_ = true;
        if (on_tab_drag_out) on_tab_drag_out(drag_tab_, m.x, m.y);
        return;
    }
    // Under 5 px nothing happens, and a swap needs more than 30 px. Resetting the start after a
    // swap means the next swap needs another 30 px. From a start of 100, the pointer at 135 gives
    // dx 35 and a swap to the right with the start moved to 135; at 150, dx is 15 and nothing
    // happens.
    const float dx = x - drag_start_x_;
    if (std::fabs(dx) < 5.0f) return;
    if (dx > reorder_step && drag_tab_ + 1 < tabs_.size()) {
        swap_with_neighbour(drag_tab_, drag_tab_ + 1);
        drag_start_x_ = x;
    } else if (dx < -reorder_step && drag_tab_ > 0) {
        swap_with_neighbour(drag_tab_, drag_tab_ - 1);
        drag_start_x_ = x;
    }
}

void TabBar::end_drag() {
    QUORVEL_LOG_TRACE("ui", "Tab drag ended: tab={}", drag_tab_);
    // Only drags that left the strip report an end. A drag released off the display with at least
    // two tabs detaches, using screen coordinates. Any other release gets on_tab_drag_end with
    // window coordinates. Drag state is cleared in every case.
    if (dragged_out_ && valid(drag_tab_)) {
        const ImVec2 m = ImGui::GetMousePos();
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        const bool outside = m.x < 0 || m.y < 0 || m.x >= display.x || m.y >= display.y;
        if (outside && on_tab_detach && tabs_.size() >= 2) {
            on_tab_detach(drag_tab_, m.x + screen_origin_x_, m.y + screen_origin_y_);
        } else if (on_tab_drag_end) {
            on_tab_drag_end(drag_tab_, m.x, m.y);
        }
    }
    dragging_ = false;
    dragged_out_ = false;
    drag_tab_ = none;
}

void TabBar::draw_tabs(const Rect& r, bool suppress_active) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The bottom border spans the whole strip, under the buttons too.
    dl->AddLine(ImVec2(r.x, r.y + r.h - 1), ImVec2(r.x + r.w, r.y + r.h - 1), ui::pack(c.border_subtle));
    const std::vector<TabLayout> layouts = compute_tab_layouts(r);
    const Rect view = tab_view(r);
    // Clips tabs to the view, so parts scrolled under the buttons are hidden.
    dl->PushClipRect(ImVec2(view.x, view.y), ImVec2(view.x + view.w, view.y + view.h), true);
    const float text_height = ImGui::GetTextLineHeight();
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const TabLayout& t = layouts[i];
        if (!t.visible) continue;
        const Rect& tr = t.tab_rect;
        const bool active_look = i == active_index_ && !suppress_active;
        // The dragged tab's colour wins over the active look, which wins over hover.
        const ui::Color& bg = dragging_ && i == drag_tab_ ? c.bg_elevated
                              : active_look               ? c.bg_tertiary
                              : i == hovered_tab_         ? c.accent_subtle
                                                          : c.bg_secondary;
        dl->AddRectFilled(ImVec2(tr.x + 1, tr.y + 4), ImVec2(tr.x + tr.w - 1, tr.y + tr.h),
                          ui::pack(bg), 4.0f, ImDrawFlags_RoundCornersTop);
        if (active_look) {
            dl->AddLine(ImVec2(tr.x + 5, tr.y + tr.h - 1), ImVec2(tr.x + tr.w - 5, tr.y + tr.h - 1),
                        ui::pack(c.accent), 2.0f);
        }
        // The title stays inside its tab (left of the close button): a long title is cut,
        // never drawn over its neighbour.
        const float text_right = tabs_[i].closable ? t.close_rect.x - 2.0f : tr.x + tr.w - 8.0f;
        // std::max keeps the clip from inverting when text_right falls left of the tab. An 80 px
        // closable tab has its close box at x+60, so the text is clipped at x+58 and has 46 px
        // from its start at x+12.
        const ImVec4 clip(tr.x, tr.y, std::max(tr.x, text_right), tr.y + tr.h);
        dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                    ImVec2(tr.x + 12, tr.y + (tr.h - text_height) / 2),
                    ui::pack(active_look ? c.text_primary : c.text_secondary),
                    tabs_[i].title.c_str(), nullptr, 0.0f, &clip);
        if (tabs_[i].closable) {
            const Rect& cr = t.close_rect;
            const ImVec2 centre(cr.x + cr.w / 2, cr.y + cr.h / 2);
            ImU32 cross = ui::pack(c.text_tertiary);
            if (i == hovered_close_) {
                // The hovered close button gets a faint disc in the error colour, and the cross
                // turns that colour too.
                dl->AddCircleFilled(centre, 8.0f, ui::pack(c.error, 38));
                cross = ui::pack(c.error);
            }
            const float d = 4.8f;
            dl->AddLine(ImVec2(centre.x - d, centre.y - d), ImVec2(centre.x + d, centre.y + d), cross, 1.5f);
            dl->AddLine(ImVec2(centre.x - d, centre.y + d), ImVec2(centre.x + d, centre.y - d), cross, 1.5f);
        }
        // The modified mark is a small warning-coloured dot at the tab's top-left.
        if (tabs_[i].modified) dl->AddCircleFilled(ImVec2(tr.x + 8, tr.y + 10), 3.0f, ui::pack(c.warning));
    }
    dl->PopClipRect();
}

void TabBar::draw_add_button(const Rect& r) {
    // After the last tab while the tabs fit, else at the right end, left of the scroll button.
    float left = r.x + r.w - scroll_button_width - add_button_margin - add_button_width;
    if (!needs_scroll_buttons(r)) {
        const std::vector<TabLayout> layouts = compute_tab_layouts(r);
        left = (layouts.empty() ? r.x : layouts.back().tab_rect.x + layouts.back().tab_rect.w) +
               add_button_margin;
    }
    const Rect b{left, r.y + 4.0f, add_button_width, r.h - 8.0f};
    // Skipped when the button would fall outside the strip, for instance when the strip is
    // narrower than the reserved parts.
    if (b.x < r.x || b.x + b.w > r.x + r.w - add_button_margin) return;
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 m = ImGui::GetMousePos();
    // No hover while dragging, so a drag released over the button does not add a tab.
    const bool hovered = !dragging_ && contains(b, m.x, m.y);
    if (hovered) dl->AddRectFilled(ImVec2(b.x, b.y), ImVec2(b.x + b.w, b.y + b.h), ui::pack(c.accent_subtle), 4.0f);
    const ImVec2 centre(b.x + 12.0f, b.y + b.h / 2);
    const ImU32 plus = ui::pack(hovered ? c.accent : c.text_tertiary);
    dl->AddLine(ImVec2(centre.x - 6, centre.y), ImVec2(centre.x + 6, centre.y), plus, 1.5f);
    dl->AddLine(ImVec2(centre.x, centre.y - 6), ImVec2(centre.x, centre.y + 6), plus, 1.5f);
    // The click is handled while drawing, so on_tab_add runs during this frame's draw.
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && on_tab_add) on_tab_add();
}

void TabBar::draw_scroll_buttons(const Rect& r) {
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 m = ImGui::GetMousePos();
    const float h = r.h - 4.0f;
    const float y = r.y + 2.0f;
    // Draws one button and returns true on the frame it is clicked.
    auto button = [&](float x, bool left) {
        const Rect b{x, y, scroll_button_width, h};
        const bool hovered = contains(b, m.x, m.y);
        dl->AddRectFilled(ImVec2(b.x, b.y), ImVec2(b.x + b.w, b.y + b.h),
                          ui::pack(hovered ? c.accent_subtle : c.bg_elevated), 4.0f);
        const ImVec2 cc(x + 10.0f, y + h / 2);
        const ImU32 col = ui::pack(hovered ? c.accent : c.text_secondary);
        if (left) {
            dl->AddTriangleFilled(ImVec2(cc.x + 4, cc.y - 5), ImVec2(cc.x + 4, cc.y + 5), ImVec2(cc.x - 4, cc.y), col);
        } else {
            dl->AddTriangleFilled(ImVec2(cc.x - 4, cc.y - 5), ImVec2(cc.x - 4, cc.y + 5), ImVec2(cc.x + 4, cc.y), col);
        }
        return hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    };
    // The left button shows only when the tabs are scrolled. Each click moves 100 px, stopping at
    // 0: from -30 it goes to 0.
    if (scroll_offset_ < 0.0f && button(r.x, true)) {
        scroll_offset_ = std::min(scroll_offset_ + scroll_step, 0.0f);
    }
    // The right button is always drawn while scrolling and stops at min_scroll: from -250 with a
    // minimum of -272 it goes to -272.
    if (button(r.x + r.w - scroll_button_width, false)) {
        scroll_offset_ = std::max(scroll_offset_ - scroll_step, min_scroll(r));
    }
}

}  // namespace quorvel
