// ImGuiIntegration::draw_pane_tab_headers: the tab strip on top of every leaf pane, and the
// tab drags that start on it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "theme/theme_manager.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/imgui_keys.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/tab_drag_controller.hpp"
#include "ui/window/tab_strip_band.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

// Height of every pane's tab strip. The header windows, the hover and click tests and the tab
// rectangles all use it, so changing it moves all of them together.
constexpr float header_height = 26.0f;
// Size of the "+" button that makes a new figure; the overflow test and has_plus depend on plus_w.
constexpr float plus_w = 22.0f;
constexpr float plus_h = 18.0f;
// Width that the drop opening grows to in the strip a dragged tab is over.
constexpr float gap_width = 60.0f;
// Applied to MouseWheel plus MouseWheelH, so horizontal and vertical wheels both scroll the row.
constexpr float wheel_step = 80.0f;  // pixels of tab row per notch of the wheel
constexpr float sign_w = 18.0f;      // the sign at an end of a strip with tabs out of view

// One tab as laid out this frame. x is the animated position, not the target, so hit tests follow
// what is actually drawn.
struct PaneTabItem {
    std::uint64_t figure = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    bool is_active = false;
    bool is_hovered = false;
};

// Layout of one leaf pane's strip. It is built in the layout pass, then read by the drawing pass,
// which also uses it for its hand-made hit tests.
struct PaneTabHeader {
    SplitPane* pane = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float tabs_right = 0.0f;  // tabs are seen and pressed left of this, the "+" right of it
    std::vector<PaneTabItem> tabs;
    // Top-left corner of the "+"; has_plus is false when the button would not fit inside the
    // strip.
    float plus_x = 0.0f;
    float plus_y = 0.0f;
    bool has_plus = false;
    // Tabs lie out of view past the strip's left end, or past its right end (before the
    // "+"); a press on the sign there scrolls to the offset given.
    bool hidden_left = false;
    bool hidden_right = false;
    float back_offset = 0.0f;
    float forward_offset = 0.0f;
};

// Where a pane's row of tabs lies, before scrolling: each tab's offset from the row's start
// (the opening of a drop included), and the row's whole width.
struct TabRow {
    std::vector<float> offsets;
    std::vector<float> widths;
    // Sum of every tab width plus 1 px after each tab, plus any opening, so the total ends with a
    // 1 px trailing gap.
    float width = 0.0f;
};

// The scroll that shows the row's tab `index` whole in a view `view` wide, changed as little
// as it takes.
float scroll_revealing(const TabRow& row, std::size_t index, float view, float scroll) {
    // An index past the row, such as active_local on an empty pane, leaves the scroll unchanged.
    if (index >= row.offsets.size()) return scroll;
    const float left = row.offsets[index];
    const float right = left + row.widths[index];
    // Clear of the signs of the tabs beyond it, which lie over the strip's ends.
    const float before = index > 0 ? sign_w : 0.0f;
    const float after = index + 1 < row.offsets.size() ? sign_w : 0.0f;
    // Example: offsets 0, 101, 202, widths 100, view 150, scroll 0, index 1. Then right is 201 and
    // after is 18, so 201 > 132 gives scroll 69. The left check, 101 - 69 = 32 ≥ 18, keeps it.
    if (right - scroll > view - after) scroll = right - view + after;
    // This runs second, so for a tab wider than the room between the signs, the tab's start wins
    // over its end.
    if (left - scroll < before) scroll = left - before;
    return scroll;
}

float tab_width_for(const std::string& title) {
    // Text width plus 28 px, held between 60 and 150. The drop opening and the layout both call
    // this, so their positions agree.
    return std::clamp(ImGui::CalcTextSize(title.c_str()).x + 28.0f, 60.0f, 150.0f);
}

// Where a press reaches the tabs: not on the signs of tabs out of view.
float tabs_left(const PaneTabHeader& h) { return h.x + (h.hidden_left ? sign_w : 0.0f); }
// When a sign shows, it covers the last sign_w px before tabs_right, so presses there go to the
// sign rather than a tab.
float tabs_right(const PaneTabHeader& h) { return h.tabs_right - (h.hidden_right ? sign_w : 0.0f); }

bool in_strip(const PaneTabHeader& h, float mx, float my) {
    // Covers the whole header width, the "+" and the signs included, and is used for the wheel and
    // the drag preview.
    return mx >= h.x && mx < h.x + h.width && my >= h.y && my < h.y + header_height;
}

// The int form passes an alpha to ui::pack and the float form an opacity; the argument type picks
// the overload.
ImU32 blend(const ui::Color& a, const ui::Color& b, float t, int alpha) {
    return ui::pack(ui::lerp(a, b, t), alpha);
}

ImU32 blend(const ui::Color& a, const ui::Color& b, float t, float opacity) {
    return ui::pack(ui::lerp(a, b, t), opacity);
}

}  // namespace

std::string ImGuiIntegration::pane_tab_title(std::uint64_t figure_id) const {
    // With no callback, the title is the figure id after "Figure ".
    if (tab_title_callback) return tab_title_callback(figure_id);
    return "Figure " + std::to_string(figure_id);
}

bool ImGuiIntegration::pane_tab_closable(std::uint64_t figure_id) const {
    // A figure is closable unless a callback is set and refuses it.
    return !tab_closable_callback || tab_closable_callback(figure_id);
}

bool ImGuiIntegration::over_pane_tab_header(float x, float y) const {
    if (dock_system == nullptr) return false;
    // Tests the header band of every leaf pane across its full width, tabs, signs and "+" alike.
    for (const SplitPane* pane : dock_system->split_view.all_panes()) {
        if (pane == nullptr || !pane->is_leaf()) continue;
        const Rect& b = pane->bounds;
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + header_height) return true;
    }
    return false;
}

bool ImGuiIntegration::pane_tab_splittable(std::uint64_t figure_id) const {
    if (dock_system == nullptr || dock_system->split_view.root() == nullptr) return false;
    // as_const selects the const find_by_figure. A figure can be split off only when its pane
    // holds at least one other figure.
    const SplitPane* pane = std::as_const(*dock_system->split_view.root()).find_by_figure(figure_id);
    return pane != nullptr && pane->figure_ids.size() >= 2;
}

// Screen position of the window's client area, added to ImGui mouse coordinates to give screen
// coordinates. Without a GLFW window, the main viewport's position is used.
ImGuiIntegration::ScreenPoint ImGuiIntegration::pane_tab_screen_origin() const {
    if (window_ != nullptr) {
        int x = 0, y = 0;
        glfwGetWindowPos(window_, &x, &y);
        return {static_cast<float>(x), static_cast<float>(y)};
    }
    const ImVec2 pos = ImGui::GetMainViewport()->Pos;
    return {pos.x, pos.y};
}

// Runs once a frame. It computes the drop opening, lays out every leaf strip using scroll and
// animation state kept across frames, and draws each strip in an ImGui window that takes no input,
// testing clicks by hand. It then advances any tab drag, draws its preview, handles cancel and
// finally draws the tab menus.
void ImGuiIntegration::draw_pane_tab_headers() {
    if (dock_system == nullptr) return;
    const ImGuiIO& io = ImGui::GetIO();
    const float mx = io.MousePos.x, my = io.MousePos.y;
    // Fraction of the remaining distance each eased value covers this frame. At 60 fps it is about
    // 0.23; it is capped at 1, so a long frame lands exactly on the target.
    const float s = std::min(io.DeltaTime * 14.0f, 1.0f);
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    // While a menu is open, the strip background fill and the active tab styling are left out.
    const bool menu_open = !open_menu_name.empty();
    // Clicks act only on a header ImGui leaves alone: no popup, menu or window over it and
    // no press that began elsewhere (the header windows themselves take no mouse input).
    const bool mouse_free = !io.WantCaptureMouse;

    std::vector<SplitPane*> panes = dock_system->split_view.all_panes();
    // Only leaf panes carry tab strips, both here and in the helpers above.
    std::erase_if(panes, [](const SplitPane* p) { return p == nullptr || !p->is_leaf(); });
    // A press that has not yet moved far enough (active false) opens no gap.
    const bool dragging_tab = pane_tab_drag.active && pane_tab_drag.figure != no_figure_id;

    // Drop opening: where the dragged tab would go.
    insert_gap_target = 0.0f;
    // The opening goes to the first leaf pane whose strip band holds the mouse. If that is the
    // source pane with its only tab, the search stops with no opening, since a drop there would
    // leave the order unchanged.
    if (dragging_tab) {
        for (SplitPane* pane : panes) {
            if (!in_tab_strip_band(*pane, mx, my)) continue;
            if (pane->id == pane_tab_drag.source_pane && pane->figure_ids.size() < 2) break;
            insert_pane = pane->id;
            insert_index = -1;
            const auto scrolled = pane_strip_scroll.find(pane->id);
            // Starts at the row's on-screen left edge, scroll included, matching row_left in the
            // layout below.
            float left = pane->bounds.x + 2.0f -
                         (scrolled != pane_strip_scroll.end() ? scrolled->second.offset : 0.0f);
            // insert_index ends as the figure_ids index of the last other tab whose middle lies
            // left of the mouse, or -1 for before the first. Example: tabs A and B, 100 wide from
            // x 2: a mouse at 60 is past A's middle at 52, giving 0; a mouse at 40 gives -1.
            for (std::size_t i = 0; i < pane->figure_ids.size(); ++i) {
                const std::uint64_t id = pane->figure_ids[i];
                if (id == pane_tab_drag.figure) continue;
                const float w = tab_width_for(pane_tab_title(id));
                if (mx > left + w / 2.0f) insert_index = static_cast<std::int64_t>(i);
                left += w + 1.0f;
            }
            insert_gap_target = gap_width;
            break;
        }
    }
    // The opening eases toward its target, opening while over a strip and closing otherwise.
    insert_gap += (insert_gap_target - insert_gap) * s;
    // Once nearly shut, the opening snaps closed and forgets its pane and index, so a later
    // release over the source strip does not reorder.
    if (insert_gap < 0.5f && insert_gap_target == 0.0f) {
        insert_gap = 0.0f;
        insert_pane = 0;
        insert_index = -1;
    }

    // Layout.
    bool sliding = insert_gap > 0.0f;  // the opening, or a tab, still on its way
    std::vector<PaneTabHeader> headers;
    headers.reserve(panes.size());
    for (SplitPane* pane : panes) {
        PaneTabHeader h;
        h.pane = pane;
        h.x = pane->bounds.x;
        h.y = pane->bounds.y;
        h.width = pane->bounds.w;
        // The opening takes space in the row only above 0.1 px.
        const bool opening_here = insert_gap > 0.1f && pane->id == insert_pane;
        TabRow row;
        for (std::size_t i = 0; i < pane->figure_ids.size(); ++i) {
            // The opening goes before tab 0 for index -1, else before tab insert_index + 1. When
            // insert_index is the last tab, no tab follows it and the row gets no extra width.
            if (opening_here && ((i == 0 && insert_index == -1) ||
                                 static_cast<std::int64_t>(i) == insert_index + 1))
                row.width += insert_gap;
            const float w = tab_width_for(pane_tab_title(pane->figure_ids[i]));
            row.offsets.push_back(row.width);
            row.widths.push_back(w);
            row.width += w + 1.0f;
        }

        // A row that leaves no room for the "+" after it scrolls, and the "+" stays at the
        // strip's right end, so that a new figure can always be made.
        const float right = h.x + h.width;
        const float row_left = h.x + 2.0f;
        // Example: strip at x 0, 300 wide, so row_left is 2. A 250 px row needs 2 + 250 + 4 + 22 =
        // 278 ≤ 296 and fits; a 280 px row needs 308 and overflows.
        const bool overflow =
            !pane->figure_ids.empty() && row_left + row.width + 4.0f + plus_w > right - 4.0f;
        h.plus_y = h.y + 4.0f;
        // An empty pane shows only the "+" at its left, an overflowing row pins it at the right
        // end, and otherwise it follows the last tab.
        h.plus_x = pane->figure_ids.empty() ? h.x + 4.0f
                   : overflow               ? right - 4.0f - plus_w
                                            : row_left + row.width + 4.0f;
        // On a strip too narrow for the button, the "+" is not drawn or pressable.
        h.has_plus = h.plus_x >= h.x && h.plus_x + plus_w <= right - 4.0f;
        // When overflowing, the tabs end 4 px before the "+" but never left of the strip;
        // otherwise they may reach its right edge.
        h.tabs_right = overflow ? std::max(h.x, h.plus_x - 4.0f) : right;

        // operator[] makes fresh scroll state for a pane seen for the first time; entries of panes
        // that are gone are erased after the loop.
        PaneStripScroll& scroll = pane_strip_scroll[pane->id];
        // The offset before this frame's wheel, reveal and clamp. The difference becomes shift, so
        // scrolling moves placed tabs at once instead of animating.
        const float before = scroll.offset;
        const float view = std::max(0.0f, h.tabs_right - row_left);
        // Only an overflowing strip under a free mouse scrolls. A wheel notch up moves the row 80
        // px toward its start.
        if (overflow && mouse_free && in_strip(h, mx, my))
            scroll.offset -= (io.MouseWheel + io.MouseWheelH) * wheel_step;
        const std::uint64_t active = pane->active_local < pane->figure_ids.size()
                                         ? pane->figure_ids[pane->active_local]
                                         : no_figure_id;
        // The active tab is revealed only when it or the strip width changed since the last
        // reveal, so a wheel scroll is not undone next frame.
        if (active != scroll.shown_active || h.width != scroll.width) {
            scroll.offset = scroll_revealing(row, pane->active_local, view, scroll.offset);
            scroll.shown_active = active;
            scroll.width = h.width;
        }
        // Keeps the offset within [0, row.width - view]; a row that fits always ends at 0.
        scroll.offset = std::clamp(scroll.offset, 0.0f, std::max(0.0f, row.width - view));
        // Scrolling moves the row at once; only moves within it slide.
        const float shift = before - scroll.offset;
        // The 0.5 px slack keeps rounding from showing a sign for a row that is just at its limit.
        h.hidden_left = overflow && scroll.offset > 0.5f;
        // The row's width ends with the gap after its last tab.
        h.hidden_right = overflow && row.width - 1.0f - scroll.offset > view + 0.5f;
        // A press on a sign shows whole the tab whose start (or end) lies under it or beyond.
        bool forward_found = false;
        // back_offset ends from the last tab starting under the left sign or before it, set back
        // by sign_w to clear the sign. forward_offset comes from the first tab ending past the
        // right sign. Example: view 200, scroll 0, tabs at 0 and 101, each 100 wide: tab 1 ends at
        // 201 > 182.5, so forward is 201 - 200 + 18 = 19.
        for (std::size_t i = 0; i < row.offsets.size(); ++i) {
            if (row.offsets[i] < scroll.offset + sign_w - 0.5f)
                h.back_offset = std::max(0.0f, row.offsets[i] - sign_w);
            const float end = row.offsets[i] + row.widths[i];
            if (!forward_found && end > scroll.offset + view - sign_w + 0.5f) {
                h.forward_offset = end - view + sign_w;
                forward_found = true;
            }
        }

        for (std::size_t i = 0; i < pane->figure_ids.size(); ++i) {
            const std::uint64_t id = pane->figure_ids[i];
            const float w = row.widths[i];
            // Animation state is keyed by pane and figure, so a tab moved to another pane starts
            // there with fresh state.
            TabAnim& anim = tab_anims[{pane->id, id}];
            anim.x_target = row_left + row.offsets[i] - scroll.offset;
            // x == 0 marks a tab not yet placed. A placed tab moves with the scroll change at
            // once, so only moves within the row slide.
            if (anim.x != 0.0f) anim.x += shift;
            // A new tab appears at its target instead of sliding in from x 0.
            if (anim.x == 0.0f && anim.x_target != 0.0f) anim.x = anim.x_target;
            anim.x += (anim.x_target - anim.x) * s;
            sliding = sliding || std::fabs(anim.x_target - anim.x) >= 0.5f;
            PaneTabItem item;
            item.figure = id;
            item.x = anim.x;
            item.y = h.y;
            item.width = w;
            // Hover needs the mouse within the tab's drawn span, trimmed to the part the signs do
            // not cover.
            item.is_hovered = mouse_free && my >= h.y && my < h.y + header_height &&
                              mx >= std::max(anim.x, tabs_left(h)) &&
                              mx < std::min(anim.x + w, tabs_right(h));
            item.is_active = i == pane->active_local;
            // The highlight eases toward 1 while hovered, 0.72 on the active tab and 0 otherwise.
            anim.hover_target = item.is_hovered ? 1.0f : item.is_active ? 0.72f : 0.0f;
            anim.hover += (anim.hover_target - anim.hover) * s;
            h.tabs.push_back(item);
        }
        headers.push_back(std::move(h));
    }
    // Panes that have gone take their scroll along.
    std::erase_if(pane_strip_scroll, [&panes](const auto& entry) {
        return std::none_of(panes.begin(), panes.end(),
                            [&entry](const SplitPane* p) { return p->id == entry.first; });
    });

    // Reset every frame. It is set below when the mouse is over a tab, a sign or the "+", or when
    // a close cross is pressed.
    pane_tab_interacted = false;
    // No input may come to draw the frames that close the opening and slide the tabs home
    // after a drop: without them the strip would stay half way.
    if (sliding && window_manager != nullptr) window_manager->request_redraw("tab_slide");

    // The header windows take no mouse or navigation input and are never brought to the front.
    // Clicks are instead tested by hand against mouse_free.
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavInputs |
        ImGuiWindowFlags_NoNavFocus;

    for (PaneTabHeader& h : headers) {
        char name[32];
        // The window name carries the pane id, so each strip has its own ImGui window.
        std::snprintf(name, sizeof name, "##pane_tab_%u", static_cast<unsigned>(h.pane->id));
        ImGui::SetNextWindowPos(ImVec2(h.x, h.y), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(h.width, header_height), ImGuiCond_Always);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
        // The style pushes only shape the window itself, so they are popped right after Begin. End
        // runs even when Begin returns false, as ImGui requires.
        const bool visible = ImGui::Begin(name, nullptr, flags);
        ImGui::PopStyleColor();
        ImGui::PopStyleVar(4);
        if (!visible) {
            ImGui::End();
            continue;
        }
        ImDrawList* list = ImGui::GetWindowDrawList();
        const float x = h.x, y = h.y, right = h.x + h.width;

        if (!menu_open)
            list->AddRectFilled(ImVec2(x, y), ImVec2(right, y + header_height),
                                ui::pack(ui::lerp(colors.bg_secondary, colors.bg_primary, 0.12f)));
        list->AddLine(ImVec2(x, y), ImVec2(right, y), ui::pack(colors.border_subtle, 71), 1.0f);
        // The bottom rule sits at 25 px, 1 px inside the 26 px header.
        list->AddLine(ImVec2(x, y + 25.0f), ImVec2(right, y + 25.0f),
                      ui::pack(colors.border_default, 178), 1.0f);

        // Opening marker.
        if (insert_gap > 0.1f && h.pane->id == insert_pane) {
            float mark_x = x + 8.0f;
            if (!h.tabs.empty()) {
                if (insert_index == -1) {
                    // The marker stands in the middle of the opening: left of the first tab for
                    // -1, else right of tab insert_index, clamped to the last tab.
                    mark_x = h.tabs.front().x - insert_gap / 2.0f;
                } else {
                    const std::size_t k = std::min(static_cast<std::size_t>(insert_index),
                                                   h.tabs.size() - 1);
                    mark_x = h.tabs[k].x + h.tabs[k].width + insert_gap / 2.0f;
                }
            }
            list->AddLine(ImVec2(mark_x, y + 5), ImVec2(mark_x, y + 21),
                          ui::pack(colors.accent_hover, 234), 2.0f);
            list->AddLine(ImVec2(mark_x, y + 5), ImVec2(mark_x, y + 21),
                          ui::pack(colors.accent_glow, 51), 5.0f);
        }

        // Tabs scrolled past either end are cut there, and never drawn under the "+".
        list->PushClipRect(ImVec2(x, y), ImVec2(h.tabs_right, y + header_height), true);
        for (const PaneTabItem& tab : h.tabs) {
            const bool dragged = pane_tab_drag.active && pane_tab_drag.figure == tab.figure &&
                                 pane_tab_drag.source_pane == h.pane->id;
            // A dragged tab that has left its header or been torn off is not drawn in its strip;
            // only the drag preview stands for it, and not at all once torn off.
            if (dragged && (pane_tab_drag.left_header || pane_tab_drag.torn_off)) continue;
            const bool lifted = dragged;
            const TabAnim& anim = tab_anims[{h.pane->id, tab.figure}];
            const bool active_style = tab.is_active && !menu_open;
            const float hov = std::clamp(anim.hover, 0.0f, 1.0f);
            // hv is at least 0.45 while hovered and otherwise a fading share of hover; act is at
            // least 0.72 on the active tab. lift raises the tab: an active, fully hovered tab gets
            // 2 + 0.7 = 2.7 px, and its top moves 1.4 px more.
            const float hv = tab.is_hovered ? std::max(hov, 0.45f) : 0.45f * hov;
            const float act = active_style ? std::max(hov, 0.72f) : 0.0f;
            const float lift = 2.0f * act + 0.7f * hv;

            ImU32 fill, border;
            if (lifted) {
                fill = ui::pack(colors.bg_elevated);
                border = ui::pack(colors.border_strong, 224);
            } else if (active_style) {
                fill = blend(colors.bg_tertiary, colors.accent, 0.1f + 0.08f * act, 244);
                border = ui::pack(colors.border_default, 234);
            } else if (tab.is_hovered) {
                fill = blend(colors.bg_tertiary, colors.accent, 0.06f + 0.06f * hv,
                             0.72f + 0.18f * hv);
                border = ui::pack(colors.border_subtle, 0.68f + 0.14f * hv);
            } else {
                fill = blend(colors.bg_secondary, colors.bg_tertiary, 0.18f, 89);
                border = ui::pack(colors.border_subtle, 51);
            }
            const float l = tab.x, r = tab.x + tab.width;
            const float top = y + 4.0f - 1.4f * act - lift;
            const float bottom = y + header_height - 0.3f * lift;
            // A soft shadow, 3 px lower than the tab, sits under lifted and active tabs only.
            if (lifted || active_style)
                list->AddRectFilled(ImVec2(l, top + 1), ImVec2(r, bottom + 3), IM_COL32(0, 0, 0, 44),
                                    6.0f, ImDrawFlags_RoundCornersTop);
            if (hv > 0.01f || act > 0.01f)
                list->AddRectFilled(ImVec2(l - 1, top - 1), ImVec2(r + 1, bottom + 1.5f),
                                    ui::pack(colors.accent_glow, 0.06f + 0.04f * hv + 0.08f * act),
                                    6.0f, ImDrawFlags_RoundCornersTop);
            list->AddRectFilled(ImVec2(l, top), ImVec2(r, bottom), fill, 4.0f,
                                ImDrawFlags_RoundCornersTop);
            list->AddRect(ImVec2(l, top), ImVec2(r, bottom), border, 4.0f,
                          ImDrawFlags_RoundCornersTop, 1.0f);
            // The underline spans 18% of the inner width when faint and grows to the full width;
            // an active tab always draws it at full width.
            const float u = active_style ? 1.0f : hv;
            if (u > 0.01f) {
                const float cx = (l + r) / 2.0f;
                const float half = (0.18f + 0.82f * u) * (tab.width - 10.0f) / 2.0f;
                list->AddLine(ImVec2(cx - half, bottom - 1), ImVec2(cx + half, bottom - 1),
                              ui::pack(active_style ? colors.accent_hover : colors.accent,
                                       0.35f + 0.65f * u),
                              active_style ? 2.5f : 1.5f);
            }
            const std::string title = pane_tab_title(tab.figure);
            const float text_h = ImGui::GetFontSize();
            // The title is clipped 14 px before the tab's end, leaving room for the close cross.
            const ImVec4 clip(tab.x, y, tab.x + tab.width - 14.0f, y + header_height);
            list->AddText(nullptr, 0.0f, ImVec2(tab.x + 8.0f, y + (header_height - text_h) / 2.0f),
                          ui::pack(active_style ? colors.text_primary : colors.text_secondary),
                          title.c_str(), nullptr, 0.0f, &clip);

            // Close cross, only where a close would be carried out.
            const float v = !pane_tab_closable(tab.figure) ? 0.0f
                            : tab.is_hovered              ? 1.0f
                            : tab.is_active               ? 0.24f
                                                          : 0.0f;
            // The cross is drawn fully on hover and faintly on the active tab, and never on a
            // figure that pane_tab_closable refuses.
            if (v > 0.01f) {
                const float cx = tab.x + tab.width - 10.0f, cy = y + 13.0f - 0.2f * lift;
                // The press area is a 12 px square round the cross, and must also lie within the
                // tabs' visible span, not on a sign.
                const bool over = mouse_free && std::fabs(mx - cx) < 6 && std::fabs(my - cy) < 6 &&
                                  mx >= tabs_left(h) && mx < tabs_right(h);
                ImU32 cross = ui::pack(colors.text_tertiary, 0.45f + 0.4f * v);
                if (over) {
                    list->AddCircleFilled(ImVec2(cx, cy), 6.0f, ui::pack(colors.error, 45));
                    cross = ui::pack(colors.error);
                }
                list->AddLine(ImVec2(cx - 3.5f, cy - 3.5f), ImVec2(cx + 3.5f, cy + 3.5f), cross, 1.5f);
                list->AddLine(ImVec2(cx + 3.5f, cy - 3.5f), ImVec2(cx - 3.5f, cy + 3.5f), cross, 1.5f);
                // A press on the cross closes the figure and skips the select and drag handling
                // below for this tab.
                if (over && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
                    if (tab_close_callback) tab_close_callback(tab.figure);
                    pane_tab_interacted = true;
                    continue;
                }
            }

            if (!tab.is_hovered) continue;
            pane_tab_interacted = true;
            // A left press first activates the tab, then records a possible drag. Both the
            // controller, when set, and pane_tab_drag get the press point; the drag becomes active
            // only after the mouse moves.
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
                const auto& ids = h.pane->figure_ids;
                const auto at = std::find(ids.begin(), ids.end(), tab.figure);
                if (at != ids.end())
                    dock_system->activate_local_tab(h.pane->id,
                                                    static_cast<std::size_t>(at - ids.begin()));
                if (tab_drag_controller != nullptr) {
                    tab_drag_controller->on_mouse_down(window_id, tab.figure, mx, my);
                    tab_drag_controller->set_title(title);
                }
                // Reset first, so left_header, torn_off and dock_dragging from an earlier drag do
                // not carry over.
                pane_tab_drag = PaneTabDrag{};
                pane_tab_drag.source_pane = h.pane->id;
                pane_tab_drag.figure = tab.figure;
                pane_tab_drag.press_x = mx;
                pane_tab_drag.press_y = my;
                pane_tab_drag.tab_rect = Rect{tab.x, tab.y, tab.width, header_height};
            } else if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
                tab_ctx_figure = tab.figure;
                // Opened in the popup host below, whose ID stack the menu lives in.
                tab_ctx_open_requested = true;
            }
        }
        list->PopClipRect();

        // Tabs out of view at either end: the row fades into the strip there under a chevron,
        // and a press on it brings the next tab that way into view.
        const ImU32 strip_fill = ui::pack(ui::lerp(colors.bg_secondary, colors.bg_primary, 0.12f));
        // The same colour with its alpha cleared, so the gradient fades to transparent.
        const ImU32 clear_fill = strip_fill & ~IM_COL32_A_MASK;
        for (const bool left : {true, false}) {
            if (left ? !h.hidden_left : !h.hidden_right) continue;
            // The right sign sits just left of tabs_right, which is before the "+" when the row
            // overflows.
            const float x0 = left ? x : h.tabs_right - sign_w;
            const float x1 = x0 + sign_w;
            const float top = y + 1.0f, bottom = y + header_height - 1.0f;
            // Solid under the chevron, fading into the row beyond it.
            const float fade_w = 14.0f;
            const float fade_x = left ? x1 : x0 - fade_w;
            list->AddRectFilled(ImVec2(x0, top), ImVec2(x1, bottom), strip_fill);
            const ImU32 fade_left = left ? strip_fill : clear_fill;
            const ImU32 fade_right = left ? clear_fill : strip_fill;
            // Corners go upper-left, upper-right, lower-right, lower-left, so the fade runs
            // horizontally away from the chevron.
            list->AddRectFilledMultiColor(ImVec2(fade_x, top), ImVec2(fade_x + fade_w, bottom),
                                          fade_left, fade_right, fade_right, fade_left);
            const bool over = mouse_free && mx >= x0 && mx < x1 && my >= y && my < y + header_height;
            if (over) pane_tab_interacted = true;
            const float cx = (x0 + x1) / 2.0f, cy = y + header_height / 2.0f;
            const float d = left ? 1.0f : -1.0f;
            const ImU32 chevron = over ? ui::pack(colors.accent) : ui::pack(colors.text_secondary, 230);
            list->AddLine(ImVec2(cx + 2.0f * d, cy - 4.5f), ImVec2(cx - 2.0f * d, cy), chevron, 1.6f);
            list->AddLine(ImVec2(cx - 2.0f * d, cy), ImVec2(cx + 2.0f * d, cy + 4.5f), chevron, 1.6f);
            if (over && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
                // The row moves at once, as under the wheel.
                PaneStripScroll& scroll = pane_strip_scroll[h.pane->id];
                const float to = left ? h.back_offset : h.forward_offset;
                // Each tab's animated x shifts by the same amount as the scroll, so nothing
                // slides. The clamp still applies next frame.
                for (const PaneTabItem& tab : h.tabs) tab_anims[{h.pane->id, tab.figure}].x += scroll.offset - to;
                scroll.offset = to;
            }
        }

        if (h.has_plus) {
            const ImVec2 a(h.plus_x, h.plus_y), b(h.plus_x + plus_w, h.plus_y + plus_h);
            const bool over = mouse_free && mx >= a.x && mx < b.x && my >= a.y && my < b.y;
            if (over) pane_tab_interacted = true;
            list->AddRectFilled(a, b,
                                over ? blend(colors.bg_tertiary, colors.accent, 0.08f, 214)
                                     : blend(colors.bg_secondary, colors.bg_tertiary, 0.18f, 89),
                                4.0f);
            list->AddRect(a, b,
                          over ? ui::pack(colors.border_default, 224)
                               : ui::pack(colors.border_subtle, 61),
                          4.0f, 0, 1.0f);
            const ImVec2 c((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
            const ImU32 sign = ui::pack(over ? colors.accent : colors.text_tertiary);
            list->AddLine(ImVec2(c.x - 4.5f, c.y), ImVec2(c.x + 4.5f, c.y), sign, 1.5f);
            list->AddLine(ImVec2(c.x, c.y - 4.5f), ImVec2(c.x, c.y + 4.5f), sign, 1.5f);
            // The click needs a command registry; without one, the "+" highlights but does
            // nothing.
            if (over && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && command_registry != nullptr) {
                // The new figure joins the active pane: make it this one.
                if (!h.pane->figure_ids.empty())
                    dock_system->activate_local_tab(h.pane->id, h.pane->active_local);
                command_registry->execute("figure.new");
            }
        }
        ImGui::End();
    }

    // Drag update.
    const bool tracked = pane_tab_drag.figure != no_figure_id;
    // With an active controller, the controller drives the drag and pane_tab_drag mirrors its
    // state. Without one, this function tracks the press itself in the branches below.
    if (tab_drag_controller != nullptr && tab_drag_controller->is_active()) {
        double sx = 0.0, sy = 0.0;
        // Without a screen cursor from the controller, one is built from ImGui's mouse plus the
        // window origin.
        if (!tab_drag_controller->get_screen_cursor(sx, sy)) {
            const ScreenPoint origin = pane_tab_screen_origin();
            sx = mx + origin.x;
            sy = my + origin.y;
        }
        // The window layer hears the button in every window, the ghost included, and knows a
        // release that came in before this frame; ImGui's state stands in only without it.
        const bool held = tab_drag_controller->answers_mouse_held()
                              ? tab_drag_controller->check_mouse_held()
                              : ImGui::IsMouseDown(0);
        tab_drag_controller->update(held, mx, my, static_cast<float>(sx), static_cast<float>(sy));
        // Pending leaves pane_tab_drag as it is: the press is recorded but is not yet a drag.
        switch (tab_drag_controller->state()) {
        case TabDragController::State::Idle:
            pane_tab_drag.active = false;
            pane_tab_drag.figure = no_figure_id;
            pane_tab_drag.left_header = false;
            pane_tab_drag.dock_dragging = false;
            break;
        case TabDragController::State::Dragging:
            pane_tab_drag.active = true;
            pane_tab_drag.dock_dragging = tab_drag_controller->dock_drag_active();
            break;
        case TabDragController::State::Pending:
            break;
        }
    } else if (tracked && ImGui::IsMouseDown(0)) {
        if (!pane_tab_drag.active) {
            // Without a controller, a press becomes a drag after 5 px of movement.
            if (std::hypot(mx - pane_tab_drag.press_x, my - pane_tab_drag.press_y) > 5.0f)
                pane_tab_drag.active = true;
        } else if (!pane_tab_drag.dock_dragging) {
            const bool over_any = std::any_of(panes.begin(), panes.end(), [&](const SplitPane* p) {
                return in_tab_strip_band(*p, mx, my);
            });
            // It becomes a dock drag once the mouse is more than 30 px above or below the press
            // and off every strip band. update_drag follows begin_drag so the dock system has a
            // position at once.
            if (std::fabs(my - pane_tab_drag.press_y) > 30.0f && !over_any) {
                pane_tab_drag.dock_dragging = true;
                dock_system->begin_drag(pane_tab_drag.figure, mx, my);
                dock_system->update_drag(mx, my);
            }
        } else {
            dock_system->update_drag(mx, my);
        }
    } else if (tracked && tab_drag_controller == nullptr) {
        // Release without a controller.
        const std::uint64_t figure = pane_tab_drag.figure;
        if (pane_tab_drag.active && pane_tab_drag.dock_dragging) {
            // A release outside the window's display area cancels the dock drag and hands the
            // figure, with its screen point, to the detach callback. Otherwise the dock drag ends
            // there and the tab may still join a strip.
            const bool outside = mx < 0 || my < 0 || mx >= io.DisplaySize.x || my >= io.DisplaySize.y;
            if (outside && tab_detach_callback) {
                dock_system->cancel_drag();
                const ScreenPoint origin = pane_tab_screen_origin();
                tab_detach_callback(figure, mx + origin.x, my + origin.y);
            } else {
                dock_system->end_drag(mx, my);
                drop_pane_tab_inside(figure, mx, my);
            }
        } else if (pane_tab_drag.active) {
            // A drag that never became a dock drag can only land in a strip.
            drop_pane_tab_inside(figure, mx, my);
        }
        pane_tab_drag.active = false;
        pane_tab_drag.figure = no_figure_id;
        pane_tab_drag.left_header = false;
        pane_tab_drag.dock_dragging = false;
    } else if (tracked && !ImGui::IsMouseDown(0)) {
        // The controller refused the press (it was busy): forget it.
        pane_tab_drag = PaneTabDrag{};
    }

    if (pane_tab_drag.active) {
        ImDrawList* front = ImGui::GetForegroundDrawList();
        const auto strip = std::find_if(headers.begin(), headers.end(),
                                        [&](const PaneTabHeader& h) { return in_strip(h, mx, my); });
        if (strip != headers.end()) {
            // left_header turns true over another pane's strip, or off every strip when no dock
            // drag runs. It is not cleared here, only when the drag ends or is cancelled.
            if (strip->pane->id != pane_tab_drag.source_pane) pane_tab_drag.left_header = true;
        } else if (!pane_tab_drag.dock_dragging) {
            pane_tab_drag.left_header = true;
        }
        if (tab_drag_controller != nullptr && tab_drag_controller->preview_shown())
            pane_tab_drag.torn_off = true;
        if (!pane_tab_drag.torn_off) {
            const std::string title = pane_tab_title(pane_tab_drag.figure);
            const float w = tab_width_for(title);
            // The preview is centred on the mouse horizontally and starts 13 px, half a header,
            // above it.
            const float l = mx - w / 2.0f, t = my - 13.0f;
            front->AddRectFilled(ImVec2(l + 2, t + 2), ImVec2(l + w + 2, t + header_height + 2),
                                 IM_COL32(0, 0, 0, 40), 6.0f);
            front->AddRectFilled(ImVec2(l, t), ImVec2(l + w, t + header_height),
                                 ui::pack(colors.bg_elevated), 6.0f);
            front->AddRect(ImVec2(l, t), ImVec2(l + w, t + header_height),
                           ui::pack(colors.accent, 153), 6.0f, 0, 1.5f);
            front->AddText(ImVec2(l + 8.0f, t + (header_height - ImGui::GetFontSize()) / 2.0f),
                           ui::pack(colors.text_primary), title.c_str());
        }
        // Each strip band under the mouse is tinted, except the source pane holding only this tab,
        // with a line after the last tab whose middle lies left of the mouse.
        for (const PaneTabHeader& h : headers) {
            if (h.pane->id == pane_tab_drag.source_pane && h.pane->figure_ids.size() < 2) continue;
            if (!in_tab_strip_band(*h.pane, mx, my)) continue;
            front->AddRectFilled(ImVec2(h.x, h.y), ImVec2(h.x + h.width, h.y + header_height),
                                 ui::pack(colors.accent, 20));
            float ix = h.x + 4.0f;
            for (const PaneTabItem& tab : h.tabs)
                if (tab.x + tab.width / 2.0f < mx) ix = tab.x + tab.width + 1.0f;
            front->AddLine(ImVec2(ix, h.y + 4), ImVec2(ix, h.y + 22), ui::pack(colors.accent), 2.0f);
        }
    }

    // Cancel: Escape or a right click.
    if (pane_tab_drag.figure != no_figure_id &&
        (ui::key_pressed(ImGuiKey_Escape, true) || ImGui::IsMouseClicked(ImGuiMouseButton_Right))) {
        // The cancel goes to whichever drag runs, the controller's or else the dock system's; the
        // tracked press is forgotten either way.
        if (tab_drag_controller != nullptr && tab_drag_controller->is_active())
            tab_drag_controller->cancel();
        else if (pane_tab_drag.dock_dragging)
            dock_system->cancel_drag();
        pane_tab_drag.active = false;
        pane_tab_drag.figure = no_figure_id;
        pane_tab_drag.left_header = false;
        pane_tab_drag.dock_dragging = false;
    }

    // Runs last, after this frame may have set tab_ctx_open_requested.
    draw_pane_tab_menus();
}

void ImGuiIntegration::drop_pane_tab_inside(std::uint64_t figure, float mx, float my) {
    if (dock_system == nullptr || figure == no_figure_id) return;
    // Off the tab strips a dock drag has ended through the dock system; over one, the dock
    // system took no zone and the tab joins the strip, whichever way the drag went.
    for (SplitPane* pane : dock_system->split_view.all_panes()) {
        if (pane == nullptr || !pane->is_leaf() || !in_tab_strip_band(*pane, mx, my)) continue;
        // A strip of another pane takes the figure through the dock system.
        if (pane->id != pane_tab_drag.source_pane) {
            dock_system->move_figure_to_pane(figure, pane->id);
            return;
        }
        // Its own header: the figure takes the place the opening showed.
        auto& ids = pane->figure_ids;
        const auto at = std::find(ids.begin(), ids.end(), figure);
        // The order changes only if the opening was in this pane at release; once the opening has
        // shut, a release leaves the order as it was.
        if (at == ids.end() || insert_pane != pane->id) return;
        std::size_t to = 0;  // position among the other figures
        // to counts the other figures at indices 0 to insert_index, the ones that stay before it.
        // Example: ids A, B, C, D, dragging B, insert_index 2: A and C count, so to is 2 and the
        // result is A, C, B, D. Index -1 puts it first.
        if (insert_index >= 0) {
            for (std::size_t i = 0; i <= static_cast<std::size_t>(insert_index) && i < ids.size(); ++i)
                if (ids[i] != figure) ++to;
        }
        ids.erase(at);
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(std::min(to, ids.size())), figure);
        // active_local is an index, so after the reorder it is set again from active_figure; if
        // that figure is not in the list, it stays as it was.
        const auto shown = std::find(ids.begin(), ids.end(), pane->active_figure);
        if (shown != ids.end()) pane->active_local = static_cast<std::size_t>(shown - ids.begin());
        return;
    }
}

}  // namespace quorvel
