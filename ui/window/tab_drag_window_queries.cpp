// The tab drag's view of the window manager's OS windows.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "ui/window/tab_drag_controller.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {

// Every callback holds the manager's address, so the returned queries are usable only while that
// manager lives.
TabDragWindowQueries make_tab_drag_window_queries(WindowManager& manager) {
    TabDragWindowQueries queries;
    queries.candidates = [&manager] {
        std::vector<TabDragWindowQueries::Candidate> out;
        for (const WindowContext* wc : manager.active_windows()) {
            // Windows without a GLFW window and preview windows are skipped, so the ghost that
            // follows the cursor is never offered as a drop target.
            if (wc->glfw_window == nullptr || wc->is_preview) continue;
            TabDragWindowQueries::Candidate c;
            c.id = wc->id;
            // GLFW reports the cursor relative to the window's content area even when the cursor
            // lies outside it, so negative or too-large values mean it is past that edge. These
            // are the values the controller's margin tests read.
            glfwGetCursorPos(wc->glfw_window, &c.cursor_x, &c.cursor_y);
            glfwGetWindowSize(wc->glfw_window, &c.width, &c.height);
            c.focus_order = wc->focus_order;
            out.push_back(c);
        }
        return out;
    };
    WindowManager* wm = &manager;
    queries.is_mouse_button_held = [wm](int button) { return wm->is_mouse_button_held(button); };
    queries.get_global_cursor_pos = [wm](double& x, double& y) {
        return wm->get_global_cursor_pos(x, y);
    };
    queries.begin_mouse_release_tracking = [wm] { wm->begin_mouse_release_tracking(); };
    queries.end_mouse_release_tracking = [wm] { wm->end_mouse_release_tracking(); };
    queries.set_hover_window = [wm](std::uint32_t window) { wm->set_drop_hover_window(window); };
    queries.compute_cross_window_drop_zone = [wm](std::uint32_t window, double x, double y) {
        // The manager takes the cursor as float, so the double position is narrowed here.
        wm->compute_cross_window_drop_zone(window, static_cast<float>(x), static_cast<float>(y));
    };
    queries.request_preview_window = [wm](std::uint32_t width, std::uint32_t height,
                                          std::int32_t x, std::int32_t y,
                                          const std::string& title) {
        wm->request_preview_window(width, height, x, y, title);
    };
    queries.move_preview_window = [wm](std::int32_t x, std::int32_t y) {
        wm->move_preview_window(x, y);
    };
    queries.request_destroy_preview = [wm] { wm->request_destroy_preview(); };
    return queries;
}

}  // namespace quorvel
