// The inspector's series browser: every series of the figure by axes, with visibility,
// selection, drag reordering and the clipboard actions.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "data/series_clipboard.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/inspector/inspector.hpp"
#include "ui/inspector/inspector_internal.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui {

using namespace inspector_detail;

namespace {

// The header strip is 36 px tall, but the cursor is moved 40 px below its top, which leaves a 4-px
// gap. Rows are 30 px apart, and glyphs are drawn at 16 px.
constexpr float header_height = 36.0f;
constexpr float row_height = 30.0f;
constexpr float glyph_size = 16.0f;
const ImVec4 delete_red{0.85f, 0.35f, 0.35f, 1.0f};

// ImGui copies this struct by value into its payload buffer. The target compares the axes pointer
// against its own axes and never reads through it.
struct ReorderPayload {
    AxesBase* axes;
    std::int32_t index;
};

// The current ImGui font is used when the icon font has no 16-px face.
ImFont* glyph_font() {
    ImFont* font = IconFont::instance().get_font(glyph_size);
    return font != nullptr ? font : ImGui::GetFont();
}

const char* glyph(Icon icon) { return IconFont::instance().get_icon_string(icon); }

// The width is measured with the same font and size used to draw, so that centring matches what
// appears on screen.
float glyph_width(const char* text) {
    return glyph_font()->CalcTextSizeA(glyph_size, FLT_MAX, 0.0f, text).x;
}

// 24 x 24 row button; true when clicked.
bool row_button(const char* id, Icon icon, float x, float y, ImVec4 color, const char* tooltip) {
    // The cursor is placed absolutely, the invisible button supplies the hit area and ID, and the
    // glyph is drawn over it. Hovering raises the glyph to full opacity.
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(24, 24));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (hovered) {
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + 24, y + 24), pack(theme().accent_subtle, 0.45f), 4.0f);
        color.w = 1.0f;
    }
    const char* text = glyph(icon);
    // The glyph is centred in the 24-px square, so a 14-px-wide glyph starts at x + 5.
    dl->AddText(glyph_font(), glyph_size, ImVec2(x + (24 - glyph_width(text)) / 2, y + 5),
                ImGui::GetColorU32(color), text);
    if (hovered) ImGui::SetTooltip("%s", tooltip);
    return clicked;
}

// One of the three buttons of the bulk bar, bw x 28.
bool bulk_button(const char* id, Icon icon, const char* caption, float x, float y, float bw,
                 ImVec4 color, const char* tooltip) {
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(bw, 28));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (ImGui::IsItemHovered()) {
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + bw, y + 28), pack(theme().accent_subtle, 0.5f), 4.0f);
        color.w = 1.0f;
    }
    const char* text = glyph(icon);
    const float gw = glyph_width(text);
    const float cw = ImGui::CalcTextSize(caption).x;
    // The glyph, a 3-px gap and the caption are centred as one group. For example, bw 90, glyph 16
    // and caption 41 give left = x + 15.
    const float left = x + (bw - (gw + 3 + cw)) / 2;
    // The 16-px glyph's top sits 7 px below the bar's top, which centres it on the 28-px bar's
    // middle with a 1-px nudge down.
    dl->AddText(glyph_font(), glyph_size, ImVec2(left, y + 14 - 8 + 1), ImGui::GetColorU32(color), text);
    // The caption's line is centred on the bar's middle, 14 px down.
    ImGui::SetCursorScreenPos(ImVec2(left + gw + 3, y + 14 - ImGui::GetTextLineHeight() / 2));
    ImGui::TextColored(color, "%s", caption);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
    return clicked;
}

// 2D axes in order, then the 3D axes: every axes of the figure once.
std::vector<AxesBase*> browsed_axes(Figure& figure) {
    // Every 2D slot is pushed, null ones included, so list positions equal figure.axes indices.
    // Entries from all_axes are appended only when not already listed, or when null. The caller
    // skips null entries.
    std::vector<AxesBase*> list;
    for (const auto& a : figure.axes) list.push_back(a.get());
    for (const auto& a : figure.all_axes)
        if (a == nullptr || std::find(list.begin(), list.end(), a.get()) == list.end())
            list.push_back(a.get());
    return list;
}

// This is a linear search by pointer. It returns −1 when the series is not in the axes.
std::ptrdiff_t index_in(const AxesBase& axes, const Series* series) {
    const auto& list = axes.series();
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.get() == series; });
    return it == list.end() ? -1 : it - list.begin();
}

}  // namespace

void Inspector::remove_series(AxesBase& axes, Series& series, std::size_t index_hint) {
    // The hint is used only if that slot still holds this series; otherwise the series is searched
    // for. Passing size_t(-1) always forces the search. For example, hint 2 for a series that has
    // moved to slot 1 resolves to 1.
    const std::ptrdiff_t index =
        index_hint < axes.series().size() && axes.series()[index_hint].get() == &series
            ? static_cast<std::ptrdiff_t>(index_hint)
            : index_in(axes, &series);
    if (index < 0) return;  // already gone
    // With a hook set, removal is left entirely to it, and no index refresh happens here. Without
    // one, the series is removed by index and the selection's indices are refreshed.
    if (delete_series_hook_) {
        delete_series_hook_(&axes, &series);
    } else {
        axes.remove_series(static_cast<std::size_t>(index));
        refresh_series_indices(axes);
    }
}

// After a move or removal the selection's series indices are looked up again, so they keep
// naming the same series.
void Inspector::refresh_series_indices(const AxesBase& axes) {
    // Only entries whose home axes is this one are touched. An entry whose series is no longer
    // found keeps its old index.
    auto refresh = [&](const AxesBase* home, const Series* s, int& index) {
        if (home != &axes || s == nullptr) return;
        const std::ptrdiff_t found = index_in(axes, s);
        if (found >= 0) index = static_cast<int>(found);
    };
    refresh(context_.axes_base, context_.series, context_.series_index);
    for (SelectedSeries& e : context_.selected_series) refresh(e.axes_base, e.series, e.series_index);
}

// The steps run in order: header, paste button, bulk bar, rows for each browsed axes, then any
// drag reorder. The reorder is applied last so no axes' series vector changes while its rows are
// being drawn.
void Inspector::draw_series_browser(Figure& figure) {
    const ThemeColors& c = theme();
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // Header.
    {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float w = ImGui::GetContentRegionAvail().x;
        dl->AddRectFilled(p, ImVec2(p.x + w, p.y + header_height), pack(c.bg_tertiary, 0.5f));
        dl->AddLine(ImVec2(p.x, p.y + header_height), ImVec2(p.x + w, p.y + header_height),
                    pack(c.border_subtle, 0.4f), 1.0f);
        if (font_heading_ != nullptr) ImGui::PushFont(font_heading_);
        ImGui::SetCursorScreenPos(
            ImVec2(p.x + 8, p.y + (header_height - ImGui::GetTextLineHeight()) / 2));
        ImGui::TextColored(to_vec4(c.text_tertiary, 0.8f), "SERIES");
        if (font_heading_ != nullptr) ImGui::PopFont();
        // The cursor drops 40 px from the header's top, leaving 4 px below the 36-px strip.
        ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + 40));
    }

    const std::vector<AxesBase*> axes_list = browsed_axes(figure);

    // Paste.
    if (clipboard_ != nullptr && clipboard_->has_data()) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, to_vec4(c.accent_subtle, 0.5f));
        ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(c.accent));
        ImFont* icon_font = IconFont::instance().get_font(glyph_size);
        if (icon_font != nullptr) ImGui::PushFont(icon_font);
        const std::size_t count = clipboard_->count();
        std::string caption = glyph(Icon::Clone);
        // A count of 0 or 1 reads "Paste"; a count of 3 reads "Paste 3 Series".
        caption += count < 2 ? "  Paste" : "  Paste " + std::to_string(count) + " Series";
        if (ImGui::Button(caption.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, 24))) {
            AxesBase* target = nullptr;
            // The paste target is the selected axes, preferring axes_base, for an Axes or Series
            // selection. Otherwise it is the first non-null browsed axes. A figure with no axes
            // gets no paste.
            if (context_.kind == SelectionKind::Axes || context_.kind == SelectionKind::Series)
                target = context_.axes_base != nullptr ? context_.axes_base : context_.axes;
            if (target == nullptr) {
                const auto first = std::find_if(axes_list.begin(), axes_list.end(),
                                                [](AxesBase* a) { return a != nullptr; });
                if (first != axes_list.end()) target = *first;
            }
            if (target != nullptr) clipboard_->paste_all(*target);
        }
        if (icon_font != nullptr) ImGui::PopFont();
        ImGui::PopStyleColor(3);
        widgets::small_spacing();
    }

    // Bulk bar.
    if (context_.selected_series.size() > 1 && clipboard_ != nullptr) {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float w = ImGui::GetContentRegionAvail().x;
        dl->AddRectFilled(p, ImVec2(p.x + w, p.y + 28), pack(c.bg_tertiary, 0.6f), 8.0f);
        // Three buttons share the width minus two 6-px side margins and two 4-px gaps. For
        // example, w = 260 gives bw = 80, at x + 6, x + 90 and x + 174.
        const float bw = (w - 12 - 8) / 3;
        const std::size_t n = context_.selected_series.size();
        const ImVec4 muted = to_vec4(c.text_secondary, 0.75f);
        const ImVec4 red{delete_red.x, delete_red.y, delete_red.z, 0.85f};
        // Removals are only collected while the buttons run and happen after the bar. This keeps
        // selected_series intact while it is iterated.
        std::vector<std::pair<AxesBase*, Series*>> cut_pairs;
        std::vector<std::pair<AxesBase*, Series*>> delete_pairs;
        char caption[32];

        std::snprintf(caption, sizeof caption, "Copy %zu", n);
        if (bulk_button("##bulk_cp", Icon::Copy, caption, p.x + 6, p.y, bw, muted,
                        "Copy all selected series")) {
            std::vector<const Series*> all;
            for (const SelectedSeries& e : context_.selected_series)
                if (e.series != nullptr) all.push_back(e.series);
            clipboard_->copy_multi(all);
        }
        std::snprintf(caption, sizeof caption, "Cut %zu", n);
        if (bulk_button("##bulk_ct", Icon::Scissors, caption, p.x + 6 + bw + 4, p.y, bw, muted,
                        "Cut all selected series")) {
            std::vector<const Series*> cut;
            for (const SelectedSeries& e : context_.selected_series) {
                // Cut needs each entry's axes so the series can be removed afterwards. Copy,
                // above, takes every non-null series.
                if (e.series == nullptr || e.axes_base == nullptr) continue;
                cut.push_back(e.series);
                cut_pairs.emplace_back(e.axes_base, e.series);
            }
            clipboard_->cut_multi(cut);
        }
        std::snprintf(caption, sizeof caption, "Delete %zu", n);
        if (bulk_button("##bulk_dl", Icon::Trash, caption, p.x + 6 + 2 * (bw + 4), p.y, bw, red,
                        "Delete all selected series")) {
            for (const SelectedSeries& e : context_.selected_series)
                if (e.series != nullptr && e.axes_base != nullptr)
                    delete_pairs.emplace_back(e.axes_base, e.series);
        }
        ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + 28));
        widgets::small_spacing();

        bool removed = false;
        // Cut pairs are handled first, then delete pairs, each looked up again before removal.
        for (auto* pairs : {&cut_pairs, &delete_pairs}) {
            for (const auto& [axes, series] : *pairs) {
                // The same series may be listed twice (cut, then delete): look it up each time.
                if (index_in(*axes, series) < 0) continue;
                // A hint of size_t(-1) makes remove_series search for the series' current slot.
                remove_series(*axes, *series, static_cast<std::size_t>(-1));
                removed = true;
            }
        }
        // After any removal the whole selection is dropped, because its entries may name removed
        // series.
        if (removed) context_.clear();
    }

    for (std::size_t i = 0; i < axes_list.size(); ++i)
        if (axes_list[i] != nullptr) draw_browser_axes(figure, *axes_list[i], static_cast<int>(i));

    if (pending_reorder_axes_ != nullptr && pending_reorder_from_ >= 0 && pending_reorder_to_ >= 0) {
        AxesBase* axes = pending_reorder_axes_;
        // Indices are refreshed only when move_series reports that it moved something.
        if (axes->move_series(static_cast<std::size_t>(pending_reorder_from_),
                              static_cast<std::size_t>(pending_reorder_to_)))
            refresh_series_indices(*axes);
    }
    // The pending move is cleared every frame, so a drop is applied at most once.
    pending_reorder_axes_ = nullptr;
    pending_reorder_from_ = -1;
    pending_reorder_to_ = -1;
}

void Inspector::draw_browser_axes(Figure& figure, AxesBase& axes, int axes_index) {
    const ThemeColors& c = theme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // This is computed once before the rows, and it hides the per-row clipboard buttons on the
    // rows of a multi-selection.
    const bool multi = context_.selected_series.size() > 1;

    for (std::size_t j = 0; j < axes.series().size(); ++j) {
        Series* series = axes.series()[j].get();
        if (series == nullptr) continue;
        const int row = static_cast<int>(j);
        // The ID combines row and axes index; axes 1, row 3 gives 1003. IDs stay distinct while
        // each axes has fewer than 1000 series.
        ImGui::PushID(row + 1000 * axes_index);
        const bool unnamed = series->label_text.empty();
        const std::string name = unnamed ? "Unnamed" : series->label_text;
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float w = ImGui::GetContentRegionAvail().x;
        // The hover highlight uses a rectangle test rather than an item, so it covers the whole
        // row. It is drawn before the row's own widgets.
        if (ImGui::IsMouseHoveringRect(p, ImVec2(p.x + w, p.y + row_height)))
            dl->AddRectFilled(p, ImVec2(p.x + w, p.y + row_height), pack(c.bg_tertiary, 0.4f), 8.0f);

        // A row counts as selected only while the selection is of Series kind.
        const bool selected = context_.kind == SelectionKind::Series && context_.contains(series);
        if (selected)
            dl->AddRect(ImVec2(p.x + 2, p.y + 2), ImVec2(p.x + w - 2, p.y + 28), pack(c.accent, 0.7f),
                        8.0f, 0, 1.5f);

        // Colour chip.
        const quorvel::Color& sc = series->color;
        // The colour chip is 12 px square, inset 8 px from the left and 9 px from the row's top.
        dl->AddRectFilled(ImVec2(p.x + 8, p.y + 9), ImVec2(p.x + 20, p.y + 21),
                          ImGui::GetColorU32(plot_vec4(sc)), 4.0f);

        // Eye: the glyph shows the state at the start of the frame.
        {
            // The state is read before the button toggles it, so the new glyph appears on the next
            // frame.
            const bool visible = series->visible;
            ImGui::SetCursorScreenPos(ImVec2(p.x + 28, p.y + 3));
            if (ImGui::InvisibleButton("##eye", ImVec2(24, 24))) series->visible = !series->visible;
            const bool hovered = ImGui::IsItemHovered();
            const char* text = glyph(visible ? Icon::Eye : Icon::EyeSlash);
            const Color& base = visible ? c.text_secondary : c.text_tertiary;
            // Opacity is 1.0 for visible and hovered, 0.7 for hidden and hovered, 0.7 for visible
            // and idle, and 0.3 for hidden and idle.
            const float alpha = hovered ? (visible ? 1.0f : 0.7f) : (visible ? 0.7f : 0.3f);
            dl->AddText(glyph_font(), glyph_size,
                        ImVec2(p.x + 28 + (24 - glyph_width(text)) / 2, p.y + 8),
                        pack(base, alpha), text);
        }

        // Name: click selects, Shift-click adds or removes; drag reorders.
        {
            const float line = ImGui::GetTextLineHeight();
            const ImVec2 at(p.x + 62, p.y + 15 - line / 2);
            // The name runs from x + 62 to 4 px short of the first row button at w − 88. It is
            // held at 1 px or more, because ImGui asserts on zero-size buttons.
            const float name_w = std::max((p.x + w - 88) - (p.x + 62) - 4, 1.0f);
            ImGui::SetCursorScreenPos(at);
            if (ImGui::InvisibleButton("##name", ImVec2(name_w, line + 4))) {
                // The Axes pointer is the downcast of the row's axes and is null for axes that are
                // not Axes.
                SelectedSeries entry{series, &axes, dynamic_cast<Axes*>(&axes), axes_index, row};
                // A plain click makes this row the only selection. Clicking an already selected
                // row clears the selection instead.
                if (!ImGui::GetIO().KeyShift) {
                    if (selected) {
                        context_.clear();
                    } else {
                        context_.clear();
                        context_.kind = SelectionKind::Series;
                        context_.figure = &figure;
                        context_.make_primary(entry);
                        context_.selected_series.push_back(entry);
                    }
                } else if (context_.contains(series)) {
                    // A Shift-click on a selected row removes every entry for that series. The
                    // last remaining entry becomes primary, and an empty list clears the
                    // selection.
                    auto& list = context_.selected_series;
                    list.erase(std::remove_if(list.begin(), list.end(),
                                              [&](const SelectedSeries& e) { return e.series == series; }),
                               list.end());
                    if (list.empty()) {
                        context_.clear();
                    } else {
                        context_.make_primary(list.back());
                    }
                } else {
                    // A Shift-click on an unselected row adds it. If the selection was of another
                    // kind, a fresh Series selection is started first.
                    if (context_.kind != SelectionKind::Series) {
                        context_.clear();
                        context_.kind = SelectionKind::Series;
                        context_.figure = &figure;
                    }
                    context_.selected_series.push_back(entry);
                    context_.make_primary(entry);
                    context_.figure = &figure;
                }
            }
            // Dragging the name carries this row's axes and index, and the drag preview shows the
            // name.
            if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAllowNullID)) {
                const ReorderPayload payload{&axes, row};
                ImGui::SetDragDropPayload("SERIES_REORDER", &payload, sizeof payload);
                ImGui::TextUnformatted(name.c_str());
                ImGui::EndDragDropSource();
            }
            if (ImGui::BeginDragDropTarget()) {
                if (const ImGuiPayload* dropped = ImGui::AcceptDragDropPayload("SERIES_REORDER")) {
                    // The payload size is checked before memcpy copies it into the local struct.
                    if (dropped->DataSize == static_cast<int>(sizeof(ReorderPayload))) {
                        ReorderPayload payload;
                        std::memcpy(&payload, dropped->Data, sizeof payload);
                        // Only a drop on another row of the same axes is recorded. The move itself
                        // waits until every row has been drawn.
                        if (payload.axes == &axes && payload.index != row) {
                            pending_reorder_axes_ = &axes;
                            pending_reorder_from_ = payload.index;
                            pending_reorder_to_ = row;
                        }
                    }
                }
                ImGui::EndDragDropTarget();
            }
            // Selected names use the accent colour, named series primary text, and unnamed ones
            // dimmed secondary text.
            const ImVec4 ink = selected  ? to_vec4(c.accent, 1.0f)
                               : !unnamed ? to_vec4(c.text_primary, 1.0f)
                                          : to_vec4(c.text_secondary, 0.7f);
            // Kept to the name's own button, so long names never run under the buttons.
            ImGui::PushStyleColor(ImGuiCol_Text, ink);
            ImGui::RenderTextEllipsis(dl, at, ImVec2(at.x + name_w, at.y + line + 4), at.x + name_w,
                                      at.x + name_w, name.c_str(), nullptr, nullptr);
            ImGui::PopStyleColor();
        }

        // Clipboard buttons, except on rows of a multi-selection (the bulk bar serves those).
        if (clipboard_ != nullptr && !(multi && selected)) {
            char id[32];
            const float y = p.y + 3;
            const ImVec4 muted = to_vec4(c.text_secondary, 0.65f);
            // Button IDs include the axes index and row so that they are unique across the whole
            // browser.
            std::snprintf(id, sizeof id, "##cp%d_%d", axes_index, row);
            // Copy leaves the series in place.
            if (row_button(id, Icon::Copy, p.x + w - 88, y, muted, "Copy")) clipboard_->copy(*series);
            std::snprintf(id, sizeof id, "##ct%d_%d", axes_index, row);
            if (row_button(id, Icon::Scissors, p.x + w - 60, y, muted, "Cut")) {
                clipboard_->cut(*series);
                // After a cut, the selection is dropped and the row loop stops, because the series
                // vector has changed and j no longer lines up. PopID balances the row's PushID
                // before returning.
                remove_series(axes, *series, j);
                context_.clear();
                ImGui::PopID();
                return;
            }
            std::snprintf(id, sizeof id, "##dl%d_%d", axes_index, row);
            if (row_button(id, Icon::Trash, p.x + w - 32, y,
                           ImVec4(delete_red.x, delete_red.y, delete_red.z, 0.75f), "Delete")) {
                // A removed series never stays selected, primary or not.
                context_.forget_series(series);
                // Drawing stops here for the same reason as after a cut: the series vector may
                // have shrunk under the loop.
                remove_series(axes, *series, j);
                ImGui::PopID();
                return;
            }
        }

        // The cursor advances one 30-px row, whatever the widgets above left it at.
        ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + row_height));
        ImGui::PopID();
    }
}

}  // namespace quorvel::ui
