#include "ui/imgui/figure_overlay_window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/imgui/imgui_hosts.hpp"

namespace quorvel::ui {
namespace {

// Just behind the first window that may come forward. Windows that never do (the canvas,
// pane frames and headers, legends, scroll bars, the bars and panels beside the canvas) are
// kept behind all others, a new one going to the very back, so this is in front of them all
// and behind every menu, popup and dialog, whenever each of them appeared.
void place_over_windows_that_stay_back(ImGuiWindow* window) {
    for (ImGuiWindow* other : GImGui->Windows) {
        if (other == window || (other->Flags & ImGuiWindowFlags_ChildWindow) != 0) continue;
        if ((other->Flags & ImGuiWindowFlags_NoBringToFrontOnFocus) != 0) continue;
        ImGui::BringWindowToDisplayBehind(window, other);
        return;
    }
    ImGui::BringWindowToDisplayFront(window);
}

}  // namespace

FigureOverlayWindow::FigureOverlayWindow() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    begin_host_window("##figure_overlays", Rect{0.0f, 0.0f, display.x, display.y},
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMouseInputs |
                          ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus |
                          ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    place_over_windows_that_stay_back(ImGui::GetCurrentWindow());
    list_ = ImGui::GetWindowDrawList();
    list_->PushClipRectFullScreen();
}

FigureOverlayWindow::~FigureOverlayWindow() {
    list_->PopClipRect();
    ImGui::End();
}

}  // namespace quorvel::ui
