/*
 * Draws a panel window's chrome on the background draw list of ImGui's main viewport, then lays a
 * borderless ImGui window over everything below the title bar for the panel's content. Input is
 * read from ImGui's IO in the same frame. A click on the close square sets should_close and asks
 * the manager to close the window. A press elsewhere on the bar starts a drag that moves the OS
 * window through GLFW while the left button is held. The drag state lives in the WindowContext, so
 * it lasts across frames.
 */
#include "ui/window/panel_window_frame.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>

#include "render/window_context.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

constexpr float title_height = 32.0f;
constexpr float corner = 8.0f;
// With its 2-pixel top margin, the close square fits inside the 32-pixel title bar.
constexpr float close_size = 28.0f;

constexpr ImU32 rgba(int r, int g, int b, int a) { return IM_COL32(r, g, b, a); }

// While the left button stays down after a press on the title bar, the OS window follows
// the cursor's offset from where it was pressed.
void drag_window(WindowContext& window, const ImVec2& mouse, bool press_on_title) {
    // The origin is taken once, at the press, in coordinates relative to the viewport.
    if (press_on_title && !window.window_drag_active) {
        window.window_drag_active = true;
        window.window_drag_origin[0] = mouse.x;
        window.window_drag_origin[1] = mouse.y;
    }
    if (!window.window_drag_active) return;
    // Releasing the button, or having no GLFW window, ends the drag.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) || window.glfw_window == nullptr) {
        window.window_drag_active = false;
        return;
    }
    int x = 0, y = 0;
    glfwGetWindowPos(window.glfw_window, &x, &y);
    // The window follows the cursor, so after each move the cursor's relative position returns to
    // the origin. dx and dy are therefore only the motion since the last frame, and sub-pixel
    // motion is truncated away.
    const int dx = static_cast<int>(mouse.x - window.window_drag_origin[0]);
    const int dy = static_cast<int>(mouse.y - window.window_drag_origin[1]);
    if (dx != 0 || dy != 0) glfwSetWindowPos(window.glfw_window, x + dx, y + dy);
}

}  // namespace

void build_panel_window_ui(WindowManager& manager, WindowContext& window) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 origin = viewport->Pos;
    const ImVec2 size = viewport->Size;
    ImDrawList* draw = ImGui::GetBackgroundDrawList();

    // The background fills the whole viewport, with only the top corners rounded by 8.
    draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), rgba(22, 22, 26, 255),
                        corner, ImDrawFlags_RoundCornersTop);
    draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + title_height),
                        rgba(30, 30, 34, 255), corner, ImDrawFlags_RoundCornersTop);
    // On the bar's last pixel row: the content window covers everything from title_height.
    const float line_y = origin.y + title_height - 1.0f;  // ImGui centres lines on +0.5
    draw->AddLine(ImVec2(origin.x, line_y), ImVec2(origin.x + size.x, line_y), rgba(55, 55, 62, 255),
                  1.0f);
    // This centres the title vertically in the bar; a 13-pixel font gives an offset of (32 - 13) /
    // 2 = 9.5.
    const float text_y = origin.y + (title_height - ImGui::GetFontSize()) * 0.5f;
    draw->AddText(ImVec2(origin.x + 12.0f, text_y), rgba(210, 210, 215, 255), window.title.c_str());

    // The close square sits 4 pixels from the right edge and 2 from the top; for a width of 500 it
    // spans x 468 to 496.
    const ImVec2 close_min(origin.x + size.x - 4.0f - close_size, origin.y + 2.0f);
    const ImVec2 close_max(close_min.x + close_size, close_min.y + close_size);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool over_close = ImGui::IsMouseHoveringRect(close_min, close_max, false);
    if (over_close)
        draw->AddRectFilled(close_min, close_max, rgba(220, 60, 60, 200), 6.0f);
    const ImU32 cross = over_close ? rgba(255, 255, 255, 255) : rgba(180, 180, 185, 255);
    const ImVec2 c((close_min.x + close_max.x) * 0.5f, (close_min.y + close_max.y) * 0.5f);
    draw->AddLine(ImVec2(c.x - 5.0f, c.y - 5.0f), ImVec2(c.x + 5.0f, c.y + 5.0f), cross, 1.5f);
    draw->AddLine(ImVec2(c.x + 5.0f, c.y - 5.0f), ImVec2(c.x - 5.0f, c.y + 5.0f), cross, 1.5f);

    const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    // The should_close check means request_close is sent only once, however often the button is
    // clicked afterwards.
    if (clicked && over_close && !window.should_close) {
        window.should_close = true;
        manager.request_close(window.id);
    }
    // A title press excludes the close square and uses half-open bounds.
    const bool on_title = clicked && !over_close && mouse.y >= origin.y &&
                          mouse.y < origin.y + title_height && mouse.x >= origin.x &&
                          mouse.x < origin.x + size.x;
    drag_window(window, ImVec2(mouse.x - origin.x, mouse.y - origin.y), on_title);

    ImGui::SetNextWindowPos(ImVec2(origin.x, origin.y + title_height));
    // The content height is clamped to zero when the window is shorter than the title bar.
    ImGui::SetNextWindowSize(ImVec2(size.x, std::max(size.y - title_height, 0.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 8.0f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin("##PanelContent", nullptr, flags)) {
        if (window.panel_draw_callback) window.panel_draw_callback();
    }
    // End is called whatever Begin returned, as ImGui requires, and the pop matches the three
    // style pushes above.
    ImGui::End();
    ImGui::PopStyleVar(3);
}

}  // namespace quorvel
