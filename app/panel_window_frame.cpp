/*
 * Draws a detached panel window's own chrome into the main viewport's background draw list: a
 * body, a title bar with its text, a separator line and a close button that turns red under the
 * cursor. A left click on the close button asks the manager to close the window. A left click
 * elsewhere in the title bar starts a drag that moves the GLFW window while the button is held.
 * The drag flag and origin live in the WindowContext, so a drag lasts across frames. Last, a
 * borderless, fixed ImGui window fills the area under the title bar and runs the panel draw
 * callback.
 */
#include "app/panel_window_frame.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "render/window_context.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

// Sizes in pixels: the title bar's height and the close button's side.
constexpr float title_bar_height = 32.0f;
constexpr float close_size = 28.0f;

}  // namespace

void draw_panel_window_frame(WindowContext& window, WindowManager& manager) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 pos = viewport->Pos;
    const ImVec2 size = viewport->Size;
    ImDrawList* draw = ImGui::GetBackgroundDrawList();

    // The body is filled first and the title bar is painted over it; both round only the top
    // corners, by 8 px.
    draw->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), IM_COL32(22, 22, 26, 255), 8.0f,
                        ImDrawFlags_RoundCornersTop);
    draw->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + title_bar_height),
                        IM_COL32(30, 30, 34, 255), 8.0f, ImDrawFlags_RoundCornersTop);
    draw->AddLine(ImVec2(pos.x, pos.y + title_bar_height),
                  ImVec2(pos.x + size.x, pos.y + title_bar_height), IM_COL32(55, 55, 62, 255), 1.0f);
    const float text_height = ImGui::GetFontSize();
    // The title is centred vertically: with a 13 px font it sits (32 - 13) / 2 = 9.5 px below the
    // top.
    draw->AddText(ImVec2(pos.x + 12.0f, pos.y + (title_bar_height - text_height) / 2),
                  IM_COL32(210, 210, 215, 255), window.title.c_str());

    // The close button is 28 px square, 4 px in from the right edge and 2 px down; for a viewport
    // at x 0 that is 400 wide, it spans x 368..396.
    const ImVec2 close_min(pos.x + size.x - 4.0f - close_size, pos.y + 2.0f);
    const ImVec2 close_max(close_min.x + close_size, close_min.y + close_size);
    // False: the hover test ignores the current clip rectangle.
    const bool over_close = ImGui::IsMouseHoveringRect(close_min, close_max, false);
    if (over_close) draw->AddRectFilled(close_min, close_max, IM_COL32(220, 60, 60, 200), 6.0f);
    const ImU32 cross = over_close ? IM_COL32(255, 255, 255, 255) : IM_COL32(180, 180, 185, 255);
    const ImVec2 c((close_min.x + close_max.x) / 2, (close_min.y + close_max.y) / 2);
    // Two 10 px diagonals through the button's centre draw the cross.
    draw->AddLine(ImVec2(c.x - 5, c.y - 5), ImVec2(c.x + 5, c.y + 5), cross, 1.5f);
    draw->AddLine(ImVec2(c.x + 5, c.y - 5), ImVec2(c.x - 5, c.y + 5), cross, 1.5f);

    const ImGuiIO& io = ImGui::GetIO();
    const bool in_title = io.MousePos.y >= pos.y && io.MousePos.y < pos.y + title_bar_height &&
                          io.MousePos.x >= pos.x && io.MousePos.x < pos.x + size.x;
    // in_title also covers the close button, so the close test comes first and a click there
    // closes the window instead of starting a drag.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        if (over_close) {
            manager.request_close(window.id);
        } else if (in_title) {
            window.window_drag_active = true;
            window.window_drag_origin[0] = io.MousePos.x;
            window.window_drag_origin[1] = io.MousePos.y;
        }
    }
    if (window.window_drag_active) {
        // Releasing the button ends the drag on the next frame.
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            window.window_drag_active = false;
        } else if (window.glfw_window != nullptr) {
            // The cursor keeps its place in the window as the window follows it.
            int x = 0, y = 0;
            glfwGetWindowPos(window.glfw_window, &x, &y);
            // The offset is measured from the fixed origin stored at the click and not from the
            // previous frame.
            const double dx = io.MousePos.x - window.window_drag_origin[0];
            const double dy = io.MousePos.y - window.window_drag_origin[1];
            // No OS call is made while the cursor is still; the new position is truncated to whole
            // pixels.
            if (dx != 0.0 || dy != 0.0)
                glfwSetWindowPos(window.glfw_window, static_cast<int>(x + dx), static_cast<int>(y + dy));
        }
    }

    // Below the title bar's bottom line, which stays in view.
    const float top = title_bar_height + 1.0f;
    // ImGuiCond_Always reapplies the position and size every frame, so the content window follows
    // viewport resizes.
    ImGui::SetNextWindowPos(ImVec2(pos.x, pos.y + top), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(size.x, size.y - top), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus;
    // End runs whether or not Begin reports the window visible; the callback runs only when it is
    // visible and a callback is set.
    if (ImGui::Begin("##PanelContent", nullptr, flags) && window.panel_draw_callback)
        window.panel_draw_callback();
    ImGui::End();
    // Pops the three style values pushed above.
    ImGui::PopStyleVar(3);
}

}  // namespace quorvel
