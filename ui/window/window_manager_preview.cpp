// The ghost window that follows the cursor while a tab is dragged, and the left button across
// windows. The first drag makes the ghost; afterwards it waits hidden in a pool of one, so
// that later drags need not wait for a new OS window.
#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>

#include "core/logger.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/imgui_clipboard.hpp"
#include "ui/window/window_hints.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

constexpr const char* category = "window_manager";
// A showing window can deliver the release of the press that started the drag late.
constexpr auto release_grace = std::chrono::milliseconds(200);

void destroy_bundle(WindowUIContext* ui) { delete ui; }

}  // namespace

GLFWwindow* WindowManager::create_ghost_handle(std::uint32_t width, std::uint32_t height,
                                               const char* title) {
    apply_window_hints();
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_FLOATING, GLFW_TRUE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
    // Shown only once placed under the cursor: GLFW 3.3 has no position hint.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* handle = glfwCreateWindow(static_cast<int>(width), static_cast<int>(height),
                                          title, nullptr, nullptr);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, GLFW_TRUE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
    glfwWindowHint(GLFW_FOCUSED, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
    glfwWindowHint(GLFW_FLOATING, GLFW_FALSE);
    return handle;
}

bool WindowManager::attach_imgui_only_ui(WindowContext& window) {
    if (backend_ == nullptr || window.glfw_window == nullptr) return false;
    auto ui = std::unique_ptr<WindowUIContext>(new WindowUIContext());
    ui->imgui = make_imgui_integration();
    ImGuiContext* previous_context = ImGui::GetCurrentContext();
    WindowContext* previous_window = backend_->active_window();
    backend_->set_active_window(&window);
    const bool ok = ui->imgui->init(*backend_, window.glfw_window, false);
    ImGuiContext* created = ImGui::GetCurrentContext();
    backend_->set_active_window(previous_window);
    if (!ok) {
        ImGui::SetCurrentContext(previous_context);
        return false;
    }
    ui->imgui->set_window_id(window.id);
    ui->imgui->set_window_manager(this);
    ui->glfw_window = window.glfw_window;
    window.imgui_context = created;
    use_program_clipboard(created, window.glfw_window);
    if (previous_context != nullptr) ImGui::SetCurrentContext(previous_context);
    window.ui_ctx = WindowUIContextPtr(ui.release(), WindowUIContextDeleter{&destroy_bundle});
    return true;
}

bool WindowManager::make_pooled_preview(std::uint32_t width, std::uint32_t height,
                                        const std::string& title) {
    GLFWwindow* handle = create_ghost_handle(width, height, title.c_str());
    if (handle == nullptr) {
        QUORVEL_LOG_ERROR(category, "create_preview_window: glfwCreateWindow failed");
        return false;
    }
    std::unique_ptr<WindowContext> wc = backend_->create_window_context();
    wc->id = next_window_id_++;
    wc->native_window = handle;
    wc->glfw_window = handle;
    wc->is_preview = true;
    if (!backend_->init_window_context(*wc, width, height)) {
        QUORVEL_LOG_ERROR(category, "create_preview_window: Vulkan init failed");
        glfwDestroyWindow(handle);
        return false;
    }
    glfwSetWindowUserPointer(handle, this);
    install_preview_callbacks(handle);
    if (!attach_imgui_only_ui(*wc)) {
        QUORVEL_LOG_ERROR(category, "create_preview_window: ImGui init failed");
        release_window(*wc);
        return false;
    }
    QUORVEL_LOG_DEBUG(category, "Created preview window {}: {}x{}", wc->id, width, height);
    pooled_preview_ = std::move(wc);
    return true;
}

void WindowManager::request_preview_window(std::uint32_t width, std::uint32_t height,
                                           std::int32_t cursor_x, std::int32_t cursor_y,
                                           const std::string& title) {
    pending_preview_ = PreviewRequest{width, height, cursor_x, cursor_y, title};
}

void WindowManager::request_destroy_preview() {
    preview_destroy_requested_ = true;
    pending_preview_.reset();
}

void WindowManager::process_deferred_preview() {
    if (preview_destroy_requested_) {
        preview_destroy_requested_ = false;
        pending_preview_.reset();
        destroy_preview_window_impl();
        return;
    }
    if (pending_preview_) {
        const PreviewRequest request = std::move(*pending_preview_);
        pending_preview_.reset();
        create_preview_window_impl(request.width, request.height, request.x, request.y,
                                   request.title);
    }
}

void WindowManager::destroy_preview_window_impl() {
    if (preview_window_id_ == 0) return;
    const std::uint32_t id = preview_window_id_;
    preview_window_id_ = 0;
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [id](const auto& wc) { return wc->id == id; });
    if (it != windows_.end() && (*it)->is_preview && !pooled_preview_) {
        if ((*it)->glfw_window != nullptr) glfwHideWindow((*it)->glfw_window);
        pooled_preview_ = std::move(*it);
        windows_.erase(it);
        rebuild_active_list();
        QUORVEL_LOG_DEBUG(category, "Recycled preview window {} to pool", id);
        return;
    }
    destroy_window(id);
}

WindowContext* WindowManager::create_preview_window_impl(std::uint32_t width, std::uint32_t height,
                                                         std::int32_t cursor_x,
                                                         std::int32_t cursor_y,
                                                         const std::string& title) {
    destroy_preview_window_impl();
    if (backend_ == nullptr || backend_->headless()) return nullptr;
    // The cursor holds the ghost a third of the way down, as it held the tab.
    const std::int32_t x = cursor_x - static_cast<std::int32_t>(width) / 2;
    const std::int32_t y = cursor_y - static_cast<std::int32_t>(height) / 3;

    if (!pooled_preview_) {
        // The first drag waits here once for the window to be made.
        if (!make_pooled_preview(width, height, title)) return nullptr;
        // Input that came meanwhile is taken before the grace below starts: a release the user
        // made while the window was being made ends the drag.
        poll_events();
    }

    std::unique_ptr<WindowContext> wc = std::move(pooled_preview_);
    GLFWwindow* handle = wc->glfw_window;
    glfwSetWindowTitle(handle, title.c_str());
    int w = 0, h = 0;
    glfwGetWindowSize(handle, &w, &h);
    if (w != static_cast<int>(width) || h != static_cast<int>(height)) {
        glfwSetWindowSize(handle, static_cast<int>(width), static_cast<int>(height));
        wc->swapchain_dirty = true;
    }
    glfwSetWindowPos(handle, x, y);
    if (release_tracking_) ignore_releases_until_ = std::chrono::steady_clock::now() + release_grace;
    glfwShowWindow(handle);
    wc->title = title;
    wc->should_close = false;
    preview_window_id_ = wc->id;
    windows_.push_back(std::move(wc));
    rebuild_active_list();
    QUORVEL_LOG_DEBUG(category, "Showing preview window {}", preview_window_id_);
    return windows_.back().get();
}

void WindowManager::move_preview_window(std::int32_t cursor_x, std::int32_t cursor_y) {
    WindowContext* preview = preview_window();
    if (preview == nullptr || preview->glfw_window == nullptr) return;
    int w = 0, h = 0;
    glfwGetWindowSize(preview->glfw_window, &w, &h);
    glfwSetWindowPos(preview->glfw_window, cursor_x - w / 2, cursor_y - h / 3);
}

bool WindowManager::has_preview_window() const {
    return preview_window_id_ != 0 || pending_preview_.has_value();
}

WindowContext* WindowManager::preview_window() const {
    return preview_window_id_ != 0 ? find_window(preview_window_id_) : nullptr;
}

void WindowManager::begin_mouse_release_tracking() {
    release_tracking_ = true;
    // A press and its release both polled before the frame that saw the press (a quick
    // click): the release has come already and will not come again.
    left_released_ = last_left_ == LeftButton::released;
}

void WindowManager::end_mouse_release_tracking() {
    release_tracking_ = false;
    left_released_ = false;
}

void WindowManager::note_mouse_press(int button) {
    if (button == GLFW_MOUSE_BUTTON_LEFT) last_left_ = LeftButton::pressed;
}

void WindowManager::note_mouse_release(int button) {
    if (button == GLFW_MOUSE_BUTTON_LEFT) last_left_ = LeftButton::released;
    if (button == GLFW_MOUSE_BUTTON_LEFT && release_tracking_ &&
        std::chrono::steady_clock::now() >= ignore_releases_until_)
        left_released_ = true;
}

bool WindowManager::is_mouse_button_held(int button) const {
    // X delivers the release to whichever window has the pointer grab, which need not be
    // the one that saw the press: the tracked release counts wherever it arrived.
    if (button == GLFW_MOUSE_BUTTON_LEFT && release_tracking_) return !left_released_;
    for (const auto& wc : windows_) {
        if (wc->glfw_window == nullptr || wc->should_close) continue;
        if (glfwGetMouseButton(wc->glfw_window, button) == GLFW_PRESS) return true;
    }
    return false;
}

bool WindowManager::get_global_cursor_pos(double& x, double& y) const {
    const WindowContext* from = nullptr;
    for (const auto& wc : windows_) {
        if (wc->glfw_window == nullptr || wc->should_close) continue;
        if (wc->is_focused) {
            from = wc.get();
            break;
        }
        if (from == nullptr) from = wc.get();
    }
    if (from == nullptr) return false;
    double cx = 0.0, cy = 0.0;
    int wx = 0, wy = 0;
    glfwGetCursorPos(from->glfw_window, &cx, &cy);
    glfwGetWindowPos(from->glfw_window, &wx, &wy);
    x = cx + wx;
    y = cy + wy;
    return true;
}

}  // namespace quorvel
