// ImGuiIntegration::draw_split_view_splitters: splitters, active pane and dock drop preview.
#include <imgui.h>

#include "theme/theme_manager.hpp"
#include "ui/imgui/canvas_layers.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/imgui_hosts.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/dock_system.hpp"

namespace quorvel {
namespace {

// Labels the drop preview shown while the view is not yet split. Any other zone returns null,
// which shows no preview.
const char* split_label(DropZone zone) {
    switch (zone) {
    case DropZone::Left: return "Split Left";
    case DropZone::Right: return "Split Right";
    case DropZone::Top: return "Split Up";
    case DropZone::Bottom: return "Split Down";
    default: return nullptr;
    }
}

// A Horizontal split is dragged along x, which matches passing mx to update_splitter_drag for that
// direction.
ImGuiMouseCursor resize_cursor(SplitDirection direction) {
    return direction == SplitDirection::Horizontal ? ImGuiMouseCursor_ResizeEW
                                                   : ImGuiMouseCursor_ResizeNS;
}

// Inner nodes before their subtrees, first subtree before second.
void draw_splitters(ImDrawList* list, const SplitPane* node, PaneId dragged,
                    const ui::ThemeColors& colors) {
    // Leaves have no splitter. Each inner node draws its own splitter and then recurses into both
    // children.
    if (node == nullptr || node->is_leaf()) return;
    const Rect r = node->splitter_rect();
    // The splitter being dragged is drawn in the accent colour. The others use the default border
    // colour at lower alpha.
    list->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h),
                        node->id == dragged ? ui::pack(colors.accent, 200)
                                            : ui::pack(colors.border_default, 120));
    const ImVec2 c(r.x + r.w / 2.0f, r.y + r.h / 2.0f);
    // Five grip dots, 6 pixels apart and centred, run along the splitter's length: vertically for
    // a Horizontal split, horizontally otherwise.
    const bool stacked = node->direction == SplitDirection::Horizontal;
    for (const float offset : {-12.0f, -6.0f, 0.0f, 6.0f, 12.0f}) {
        const ImVec2 dot = stacked ? ImVec2(c.x, c.y + offset) : ImVec2(c.x + offset, c.y);
        list->AddCircleFilled(dot, 1.5f, ui::pack(colors.text_tertiary, 150));
    }
    draw_splitters(list, node->first.get(), dragged, colors);
    draw_splitters(list, node->second.get(), dragged, colors);
}

}  // namespace

// This draws the canvas frame, vignette, splitters and active-pane outline into a host window. It
// also activates panes on click, runs splitter drags, and draws drop previews on the foreground
// list.
void ImGuiIntegration::draw_split_view_splitters() {
    if (dock_system == nullptr) return;
    const ImGuiIO& io = ImGui::GetIO();
    const float mx = io.MousePos.x, my = io.MousePos.y;
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();
    ImDrawList* front = ImGui::GetForegroundDrawList();
    SplitViewManager& view = dock_system->split_view;

    // The canvas frame and vignette, the splitters and the active pane's outline lie over
    // the plots and the pane headers but under whatever window opens over them, a dialog or
    // a panel: they go in a window of their own that never comes forward, begun every frame
    // (after the headers) so that it is older than any dialog. Only the passing previews of
    // a drag go on the foreground.
    const Rect canvas = layout_ ? layout_->canvas_rect() : Rect{};
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ui::begin_host_window("##pane_frames", canvas,
                          ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMouseInputs |
                              ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus |
                              ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    ImDrawList* frames = ImGui::GetWindowDrawList();
    // A full-screen clip keeps the drawing from being cut to the host window's rectangle.
    frames->PushClipRectFullScreen();
    // This guard pops the clip and ends the host window on every exit, including the early returns
    // below.
    struct EndFrames {
        ImDrawList* list;
        ~EndFrames() {
            list->PopClipRect();
            ImGui::End();
        }
    } end_frames{frames};
    // The due flags last one frame. They are cleared after drawing, so the frame and vignette
    // appear only on frames that request them again.
    if (canvas_frame_due_) draw_canvas_frame(frames, canvas);
    if (canvas_vignette_due_) canvas_layers_->place_vignette(frames);
    canvas_frame_due_ = canvas_vignette_due_ = false;

    // An unsplit view has no splitters or outline. The only thing it can show is a labelled,
    // rounded preview while a tab drag targets a split zone.
    if (!view.is_split()) {
        if (!dock_system->is_dragging()) return;
        const DropTarget& target = dock_system->drop_target();
        const char* label = split_label(target.zone);
        if (label == nullptr) return;
        const Rect& h = target.highlight;
        const ImVec2 a(h.x, h.y), b(h.x + h.w, h.y + h.h);
        front->AddRectFilled(a, b, ui::pack(colors.accent, 40), 4.0f);
        front->AddRect(a, b, ui::pack(colors.accent, 160), 4.0f, 0, 2.0f);
        const ImVec2 size = ImGui::CalcTextSize(label);
        front->AddText(ImVec2(h.x + (h.w - size.x) / 2.0f, h.y + (h.h - size.y) / 2.0f),
                       ui::pack(colors.accent, 200), label);
        return;
    }

    // A left click activates the pane under the mouse, unless ImGui or a pane tab took the click
    // this frame.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !io.WantCaptureMouse &&
        !pane_tab_interacted)
        dock_system->activate_pane_at(mx, my);

    // The splitter under the mouse takes its press, unless the press is ImGui's.
    if (!io.WantCaptureMouse && dock_system->is_over_splitter(mx, my)) {
        ImGui::SetMouseCursor(resize_cursor(dock_system->splitter_direction_at(mx, my)));
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) dock_system->begin_splitter_drag(mx, my);
    }

    // A dragged id of 0 means no drag is in progress. If the node cannot be found, the direction
    // falls back to Horizontal, and the drag ends on the first frame the button is up.
    if (const PaneId dragged = view.dragged_splitter(); dragged != 0) {
        const SplitPane* node = view.root() != nullptr ? view.root()->find_by_id(dragged) : nullptr;
        const SplitDirection direction = node != nullptr ? node->direction : SplitDirection::Horizontal;
        dock_system->update_splitter_drag(direction == SplitDirection::Horizontal ? mx : my);
        ImGui::SetMouseCursor(resize_cursor(direction));
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) dock_system->end_splitter_drag();
    }

    // The splitters are drawn after this frame's drag update.
    draw_splitters(frames, view.root(), view.dragged_splitter(), colors);

    const std::vector<PaneInfo> infos = dock_system->get_pane_infos();
    // The active outline appears only when there are two or more panes, where it tells them apart.
    if (infos.size() > 1) {
        for (const PaneInfo& info : infos) {
            if (!info.is_active) continue;
            const Rect& b = info.bounds;
            frames->AddRect(ImVec2(b.x, b.y), ImVec2(b.x + b.w, b.y + b.h),
                            ui::pack(colors.accent, 180), 0.0f, 0, 2.0f);
        }
    }

    // In a split view the preview is square-cornered, more strongly filled (60 against 40) and
    // unlabelled.
    if (dock_system->is_dragging() && dock_system->drop_target().zone != DropZone::None) {
        const Rect& h = dock_system->drop_target().highlight;
        const ImVec2 a(h.x, h.y), b(h.x + h.w, h.y + h.h);
        front->AddRectFilled(a, b, ui::pack(colors.accent, 60));
        front->AddRect(a, b, ui::pack(colors.accent, 180), 0.0f, 0, 2.0f);
    }
}

}  // namespace quorvel
