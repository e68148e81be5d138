/*
 * Measures, places and draws the legend of one axes as a small ImGui window. measure sizes the box
 * from the series that have a label and from the font. place puts its top-left corner at a
 * viewport corner, shifted by the stored drag offset. draw combines both, cuts the window to the
 * pane's clip rectangle and paints one swatch and label per row. A press on the window starts a
 * drag kept in the shared drag fields, and a click on a row flips the row state and the series'
 * own visibility. Row opacity is only read here; update moves it.
 */
#include <algorithm>
#include <cstdio>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/rect_intersection.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/draw_list_clip.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/interaction/legend_interaction.hpp"

namespace quorvel {
namespace {

// Past eight rows the height stops growing and the mouse wheel scrolls the window instead.
constexpr std::size_t visible_rows = 8;  // more rows scroll
// Gap between the legend and its anchor corner before any offset.
constexpr float corner_inset = 12.0f;
// Smallest gap kept from every viewport edge once the offset is added, so a drag cannot push the
// legend out.
constexpr float edge_inset = 4.0f;

// Exact zero RGB, whatever the alpha, is taken as unset: draw then uses a theme color instead.
bool is_black(const Color& c) { return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f; }
ImVec4 vec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

LegendInteraction::Size LegendInteraction::measure(const Axes& axes,
                                                   const LegendConfig& config) const {
    Size size;
    ImFont* font = font_ != nullptr ? font_ : ImGui::GetFont();
    // A size of zero or less falls back to the font's own size.
    size.font_size = config.font_size > 0.0f ? config.font_size : font->FontSize;
    // Six pixels of room per row, e.g. a 13-pixel font gives 19-pixel rows.
    size.row_height = size.font_size + 6.0f;
    for (const auto& s : axes.series()) {
        // The same filter as the row loop in draw, so the row count here matches the rows drawn.
        if (!s || s->label_text.empty()) continue;
        ++size.rows;
        const ImVec2 t =
            font->CalcTextSizeA(size.font_size, 300.0f, 0.0f, s->label_text.c_str());
        size.label_width = std::max(size.label_width, t.x);
    }
    const float p = config.padding;
    // The horizontal padding p + 2 on each side matches the window padding set in draw, 16 covers
    // the swatch and its gap, and 20 covers the toggle sign. For example, p = 8, a 60-pixel widest
    // label and toggles on give 20 + 16 + 60 + 20 = 116.
    size.w = 2.0f * (p + 2.0f) + 16.0f + size.label_width + (toggles_enabled ? 20.0f : 0.0f);
    // For example, 3 rows of 19 pixels with p = 8 give 57 + 16 = 73.
    size.h = static_cast<float>(size.rows) * size.row_height + 2.0f * p;
    if (size.rows > visible_rows) {
        size.h = static_cast<float>(visible_rows) * size.row_height + 2.0f * p;
        size.w += 8.0f;
    }
    return size;
}

void LegendInteraction::place(const Rect& v, LegendPosition position, float w, float h,
                              LegendOffset offset, float& x, float& y) {
    // TopRight and any other position value take the default branch.
    switch (position) {
        case LegendPosition::TopLeft:
            x = v.x + corner_inset;
            y = v.y + corner_inset;
            break;
        case LegendPosition::BottomRight:
            x = v.x + v.w - w - corner_inset;
            y = v.y + v.h - h - corner_inset;
            break;
        case LegendPosition::BottomLeft:
            x = v.x + corner_inset;
            y = v.y + v.h - h - corner_inset;
            break;
        default:
            x = v.x + v.w - w - corner_inset;
            y = v.y + corner_inset;
            break;
    }
    // min keeps the far edge at least 4 pixels inside, and max, applied last, keeps the near edge
    // inside even when the legend is too big. Example: viewport x = 0, w = 400, legend w = 116 at
    // TopRight gives x = 272; an offset of +50 gives 322, which is held to 280.
    x = std::max(std::min(x + offset.x, v.x + v.w - w - edge_inset), v.x + edge_inset);
    y = std::max(std::min(y + offset.y, v.y + v.h - h - edge_inset), v.y + edge_inset);
}

bool LegendInteraction::draw(Axes& axes, const Rect& viewport, std::size_t axes_index,
                             const LegendConfig& config, std::size_t figure_key,
                             const Rect& clip) {
    // Only the position is checked here for hiding.
    if (config.position == LegendPosition::Hidden) return false;
    const Size size = measure(axes, config);
    if (size.rows == 0) return false;
    const std::uint64_t key = legend_key(figure_key, axes_index);
    // A reference, so the drag code below writes straight into the stored offset; a new legend
    // starts at zero.
    LegendOffset& offset = get_offset(figure_key, axes_index);
    float x = 0.0f, y = 0.0f;
    place(viewport, config.position, size.w, size.h, offset, x, y);
    // A legend scrolled out of its pane is not there; one half out shows and takes the
    // mouse only in the part inside.
    const Rect shown = intersection(Rect{x, y, size.w, size.h}, clip);
    // Nothing is shown and false is returned; the offset stays as it was.
    if (shown.w <= 0.0f || shown.h <= 0.0f) return false;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    const bool pointer_inside = contains(shown, pointer.x, pointer.y);

    const ui::ThemeColors& tc = ui::ThemeManager::instance().colors();
    const float p = config.padding;
    char name[64];
    // The "##" prefix hides the label; the figure key and axes index give each legend its own
    // ImGui window.
    std::snprintf(name, sizeof name, "##legend_%lx_%zu", static_cast<unsigned long>(figure_key),
                  axes_index);
    // Position and size are set on every frame from place, so the window only moves through the
    // offset.
    ImGui::SetNextWindowPos(ImVec2(x, y));
    ImGui::SetNextWindowSize(ImVec2(size.w, size.h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
    // Matches the p + 2 in measure's width, so the labels fit.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(p + 2.0f, p));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.5f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, is_black(config.background)
                                                 ? ui::to_vec4(tc.tooltip_bg)
                                                 : vec4(config.background));
    ImGui::PushStyleColor(ImGuiCol_Border, is_black(config.border) ? ui::to_vec4(tc.border_subtle)
                                                                   : vec4(config.border));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoFocusOnAppearing |
                             ImGuiWindowFlags_NoBringToFrontOnFocus;
    // With eight rows or fewer there is nothing to scroll, so the wheel is not taken.
    if (size.rows <= visible_rows) flags |= ImGuiWindowFlags_NoScrollWithMouse;
    if (!draggable) flags |= ImGuiWindowFlags_NoMove;
    // ImGui finds the hovered window by the flags of the last frame: a legend wholly inside
    // takes the mouse always, or a click made as the pointer arrives would be lost.
    const bool cut = shown.w < size.w || shown.h < size.h;
    // A legend cut by the pane ignores the mouse unless the pointer is in its visible part.
    if (cut && !pointer_inside) flags |= ImGuiWindowFlags_NoMouseInputs;

    bool changed = false;
    // End is called below even when Begin returns false, as ImGui requires.
    const bool open = ImGui::Begin(name, nullptr, flags);
    // Fetched before the open check, so the clipping after End always has the window's list.
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (open) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        if (draggable) {
            // Only a press on the window outside a row button starts a drag, so clicks on rows
            // still toggle.
            if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(0) && !ImGui::IsAnyItemHovered()) {
                dragging = true;
                drag_key = key;
                drag_start_mouse_x = mouse.x;
                drag_start_mouse_y = mouse.y;
                // The press point and the offset are saved, so each frame applies the total
                // movement since the press rather than adding it up frame by frame.
                drag_start_offset = offset;
            }
            // There is one drag for all legends, and the key makes only the legend that was
            // pressed follow the mouse.
            if (dragging && drag_key == key) {
                if (ImGui::IsMouseDown(0)) {
                    // Press at (100, 50) with offset (0, 0) and mouse now at (130, 45): the offset
                    // becomes (30, -5), and place clamps it on the next draw.
                    offset.x = drag_start_offset.x + (mouse.x - drag_start_mouse_x);
                    offset.y = drag_start_offset.y + (mouse.y - drag_start_mouse_y);
                    changed = true;
                } else {
                    dragging = false;
                }
            }
        }

        ImFont* font = font_ != nullptr ? font_ : ImGui::GetFont();
        const float fs = size.font_size;
        const float rh = size.row_height;
        const float label_w = size.label_width;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Rows start at the content origin, inside the window padding.
        const ImVec2 c = ImGui::GetCursorScreenPos();
        int row = 0;
        for (const auto& owned : axes.series()) {
            Series* s = owned.get();
            if (s == nullptr || s->label_text.empty()) continue;
            const float ry = c.y + static_cast<float>(row) * rh;
            LegendSeriesState& state = get_state(s);
            // The series may have been shown or hidden elsewhere since the last frame.
            if (state.visible != s->visible) {
                state.visible = s->visible;
                // The row now fades toward the new state; update moves the opacity.
                state.target_opacity = s->visible ? 1.0f : hidden_row_opacity;
            }
            // Centres the 10-pixel swatch, e.g. 4.5 pixels down in a 19-pixel row.
            const float swatch_y = ry + (rh - 10.0f) * 0.5f;
            dl->AddRectFilled(ImVec2(c.x, swatch_y), ImVec2(c.x + 10.0f, swatch_y + 10.0f),
                              ui::pack(s->color, s->color.a * state.opacity), 2.0f);
            dl->AddText(font, fs, ImVec2(c.x + 16.0f, ry + (rh - fs) * 0.5f),
                        ui::pack(tc.text_secondary, state.opacity), s->label_text.c_str(),
                        nullptr, 300.0f);
            if (toggles_enabled) {
                char id[96];
                // The row number keeps each button's ID unique within the legend.
                std::snprintf(id, sizeof id, "##legend_toggle_%lx_%zu_%d",
                              static_cast<unsigned long>(figure_key), axes_index, row);
                // The invisible button covers this row's swatch and label.
                ImGui::SetCursorScreenPos(ImVec2(c.x, ry));
                // A click writes the new visibility back to the series, so the plot follows the
                // legend.
                if (ImGui::InvisibleButton(id, ImVec2(label_w + 16.0f, rh))) {
                    state.visible = !state.visible;
                    state.target_opacity = state.visible ? 1.0f : hidden_row_opacity;
                    s->visible = state.visible;
                    changed = true;
                }
                if (ImGui::IsItemHovered()) {
                    // The highlight reaches 4 pixels left of the swatch and on to the sign column.
                    dl->AddRectFilled(ImVec2(c.x - 4.0f, ry), ImVec2(c.x + label_w + 20.0f, ry + rh),
                                      ui::pack(tc.accent_subtle, 0.3f), 3.0f);
                    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                }
                // The sign is drawn at 70% of the font size: "o" when the series is shown, "-"
                // when it is hidden.
                const float sign = 0.7f * fs;
                dl->AddText(font, sign, ImVec2(c.x + label_w + 20.0f, ry + (rh - sign) * 0.5f),
                            ui::pack(tc.text_tertiary), state.visible ? "o" : "-");
            }
            ++row;
        }
        if (!toggles_enabled) {
            // With no buttons nothing else sets the content size, so the Dummy gives the window
            // the rows' extent, which scrolling past eight rows needs.
            ImGui::SetCursorScreenPos(c);
            ImGui::Dummy(ImVec2(label_w + 16.0f, static_cast<float>(row) * rh));
        }
    }
    ImGui::End();
    // After End, this trims the window's drawing to the clip rectangle, so a half-hidden legend
    // shows only its inside part.
    ui::clip_draw_list(*list, clip);
    // The pops match the pushes above: two colors and three style vars.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
    return changed;
}

}  // namespace quorvel
