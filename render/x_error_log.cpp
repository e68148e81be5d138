#include "render/x_error_log.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

#include "core/logger.hpp"

// Xlib's macros (None, Status, ...) come last, after every header of our own.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// GLFW's native-access header also wants the XRandR headers; these two are all we need.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace quorvel {
namespace {

constexpr const char* category = "x11";

// Resources that errors showed to be gone. A window goes through a few more failing requests
// while it is torn down; those need not be shouted about again.
class MissingResources {
public:
    bool contains(unsigned long resource) {
        const std::lock_guard lock(mutex_);
        return std::find(ids_.begin(), ids_.end(), resource) != ids_.end();
    }

    void clear() {
        const std::lock_guard lock(mutex_);
        ids_.clear();
    }

    // True when the resource was not listed yet.
    bool add(unsigned long resource) {
        const std::lock_guard lock(mutex_);
        if (std::find(ids_.begin(), ids_.end(), resource) != ids_.end()) return false;
        ids_.push_back(resource);
        if (ids_.size() > kKept) ids_.pop_front();
        return true;
    }

private:
    static constexpr std::size_t kKept = 64;
    std::mutex mutex_;
    std::deque<unsigned long> ids_;
};

MissingResources& missing_resources() {
    static MissingResources resources;
    return resources;
}

// Runs inside Xlib with the display locked: it must not send requests or read events.
// XGetErrorText and XGetErrorDatabaseText only read Xlib's own tables.
int log_x_error(Display* display, XErrorEvent* error) {
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, static_cast<int>(sizeof text));
    // Core requests have names in Xlib's error database; extension requests only numbers.
    char request[80] = {};
    char major[16] = {};
    std::snprintf(major, sizeof major, "%d", static_cast<int>(error->request_code));
    if (error->request_code < 128)
        XGetErrorDatabaseText(display, "XRequest", major, "", request, static_cast<int>(sizeof request));
    char resource[24] = {};
    std::snprintf(resource, sizeof resource, "0x%lx", error->resourceid);
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (!gone || missing_resources().add(error->resourceid)) {
        QUORVEL_LOG_WARN(category,
                         "X error {} ({}) on request {}.{} {}, resource {}; carrying on",
                         static_cast<int>(error->error_code), text,
                         static_cast<int>(error->request_code), static_cast<int>(error->minor_code),
                         request, resource);
    } else {
        QUORVEL_LOG_DEBUG(category, "X error {} on request {}.{}, resource {} (already gone)",
                          static_cast<int>(error->error_code),
                          static_cast<int>(error->request_code),
                          static_cast<int>(error->minor_code), resource);
    }
    return 0;
}

}  // namespace

void install_x_error_log() {
    // Resource ids are the connection's: a new one may hand out the ids of a closed one.
    missing_resources().clear();
    XSetErrorHandler(log_x_error);
}

bool x_window_reported_gone(GLFWwindow* window) {
    if (window == nullptr) return false;
    const Window handle = glfwGetX11Window(window);
    return handle != 0 && missing_resources().contains(handle);
}

bool x_window_vanished(GLFWwindow* window) {
    if (window == nullptr) return false;
    Display* display = glfwGetX11Display();
    const Window handle = glfwGetX11Window(window);
    if (display == nullptr || handle == 0) return false;
    if (missing_resources().contains(handle)) return true;
    // GetGeometry is answered in one round trip; on a window that is gone it fails
    // (BadDrawable), and the log above records that.
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    return XGetGeometry(display, handle, &root, &x, &y, &width, &height, &border, &depth) == 0;
}

}  // namespace quorvel
