// The tab drag's view of the window manager's OS windows.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "ui/window/tab_drag_controller.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {

TabDragWindowQueries make_tab_drag_window_queries(WindowManager& manager) {
    TabDragWindowQueries queries;
    queries.candidates = [&manager] {
        std::vector<TabDragWindowQueries::Candidate> out;
        for (const WindowContext* wc : manager.active_windows()) {
            if (wc->glfw_window == nullptr || wc->is_preview) continue;
            TabDragWindowQueries::Candidate c;
            c.id = wc->id;
            glfwGetCursorPos(wc->glfw_window, &c.cursor_x, &c.cursor_y);
            glfwGetWindowSize(wc->glfw_window, &c.width, &c.height);
            c.focus_order = wc->focus_order;
            out.push_back(c);
        }
        return out;
    };
    // The ghost window, the global cursor, the button state across windows and the
    // cross-window drop zone belong to moving and detaching figures; they join here with it.
    return queries;
}

}  // namespace quorvel
