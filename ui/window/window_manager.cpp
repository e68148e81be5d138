/*
 * Keeps every program window as a WindowContext record owned in windows_, plus a separately pooled
 * preview window. New records come either from the backend's initial window or from a new GLFW
 * window with its own Vulkan context. Each GLFW window's user pointer is set to the manager, so
 * the static GLFW callbacks can find their record. Closing is deferred: callbacks and callers
 * queue ids in pending_close_ids_, and process_pending_closes later destroys the window's figures,
 * waits for the backend, tears down the UI and then frees the window. active_windows_ mirrors the
 * records not marked should_close and is rebuilt after each change to windows_.
 */
#include "ui/window/window_manager.hpp"

#include <algorithm>

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>

#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "core/logger.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"
#include "render/x_error_log.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/window_hints.hpp"
#include "ui/window/window_icon.hpp"
#include "ui/window/window_placement.hpp"
#include "ui/window/window_ui_context.hpp"
#include "ui/window/window_ui_setup.hpp"
#include "ui/window/x_clipboard_owner.hpp"

namespace quorvel {
namespace {

// Log category of every message from this file except the input traces.
constexpr const char* category = "window_manager";

// Null for a null window or for one whose user pointer was never set, so callbacks on such windows
// return at once.
WindowManager* manager_of(GLFWwindow* window) {
    return window != nullptr ? static_cast<WindowManager*>(glfwGetWindowUserPointer(window)) : nullptr;
}

}  // namespace

WindowManager::WindowManager() = default;
// shutdown closes everything; close_all_windows then clears backend_, so a later second shutdown
// does nothing to the windows.
WindowManager::~WindowManager() { shutdown(); }

// An injected writer takes precedence. Otherwise the X clipboard connection is (re)made when it is
// missing or no longer usable. A failed connection returns a "no clipboard: " message instead of
// the offer's result.
std::string WindowManager::put_on_clipboard(std::string text) {
    if (clipboard_writer_) return clipboard_writer_(std::move(text));
    if (!x_clipboard_ || !x_clipboard_->usable()) {
        x_clipboard_.reset();
        std::string why;
        x_clipboard_ = XClipboardOwner::connect(nullptr, why);
        if (!x_clipboard_) return "no clipboard: " + why;
    }
    return x_clipboard_->offer(std::move(text));
}

// Only stores the three pointers; every create_* call later fails with "not initialized" until a
// backend is given.
void WindowManager::init(VulkanBackend* backend, FigureRegistry* registry, Renderer* renderer) {
    backend_ = backend;
    registry_ = registry;
    renderer_ = renderer;
    // A window destroyed by another program must not take the whole run with it.
    if (backend_ != nullptr && !backend_->headless()) install_x_error_log();
}

// The adopted window becomes the main window whose close ends the run, starts as focused, and
// becomes the backend's active window. `caller` only names the entry point in the error log.
std::unique_ptr<WindowContext> WindowManager::take_initial_window(void* native_window,
                                                                  const char* caller) {
    std::unique_ptr<WindowContext> wc = backend_->adopt_initial_window();
    if (!wc) {
        QUORVEL_LOG_ERROR(category, "{}: no initial window to take", caller);
        return nullptr;
    }
    wc->id = next_window_id_++;
    main_window_id_ = wc->id;
    wc->native_window = native_window;
    wc->glfw_window = static_cast<GLFWwindow*>(native_window);
    wc->is_focused = true;
    if (wc->glfw_window != nullptr) glfwSetWindowUserPointer(wc->glfw_window, this);
    backend_->set_active_window(wc.get());
    return wc;
}

// A failed UI init is only logged; the window is still kept and given input callbacks, so it is
// returned without a working UI.
WindowContext* WindowManager::create_first_window_with_ui(void* native_window,
                                                          const std::vector<std::uint64_t>& figures) {
    if (backend_ == nullptr) {
        QUORVEL_LOG_ERROR(category, "create_first_window_with_ui: not initialized");
        return nullptr;
    }
    if (registry_ == nullptr) {
        QUORVEL_LOG_ERROR(category, "create_first_window_with_ui: no registry");
        return nullptr;
    }
    std::unique_ptr<WindowContext> wc = take_initial_window(native_window, "create_first_window_with_ui");
    if (!wc) return nullptr;
    // Example: figures {7, 9} first assign figure 7, and the active figure becomes whatever
    // add_window_figures reports after adding both.
    const std::uint64_t first = figures.empty() ? no_figure : figures.front();
    wc->assigned_figure = first;
    wc->active_figure_id = first;
    wc->assigned_figures = figures;
    wc->title = "Quorvel";
    backend_->ensure_pipelines();

    if (ui_setup_ != nullptr) {
        if (!ui_setup_->init_window_ui(*this, *wc, first))
            QUORVEL_LOG_ERROR(category, "create_first_window_with_ui: UI init failed");
        if (wc->ui_ctx && !figures.empty())
            wc->active_figure_id = ui_setup_->add_window_figures(*wc, figures);
    }
    install_input_callbacks(*wc);
    windows_.push_back(std::move(wc));
    rebuild_active_list();
    WindowContext* window = windows_.back().get();
    QUORVEL_LOG_INFO(category, "Created first window with UI (id={}, figures={})", window->id,
                     figures.size());
    return window;
}

// Unlike create_first_window_with_ui, no UI and no GLFW callbacks are installed here.
WindowContext* WindowManager::create_initial_window(void* native_window) {
    if (backend_ == nullptr) {
        QUORVEL_LOG_ERROR(category, "create_initial_window: not initialized");
        return nullptr;
    }
    std::unique_ptr<WindowContext> wc = take_initial_window(native_window, "create_initial_window");
    if (!wc) return nullptr;
    windows_.push_back(std::move(wc));
    rebuild_active_list();
    WindowContext* window = windows_.back().get();
    QUORVEL_LOG_INFO(category, "Created initial window (id={})", window->id);
    return window;
}

// Hints persist between windows, so they are applied before every glfwCreateWindow. The user
// pointer is set before any callback is installed, so no callback can see a window without it.
// Only the size, close and focus callbacks are set; create_window_with_ui adds the input routing.
WindowContext* WindowManager::create_window(std::uint32_t width, std::uint32_t height,
                                            const std::string& title) {
    if (backend_ == nullptr) {
        QUORVEL_LOG_ERROR(category, "create_window: not initialized");
        return nullptr;
    }
    if (backend_->headless()) {
        QUORVEL_LOG_WARN(category, "create_window: cannot create OS windows in headless mode");
        return nullptr;
    }
    apply_window_hints();
    GLFWwindow* handle = glfwCreateWindow(static_cast<int>(width), static_cast<int>(height),
                                          title.c_str(), nullptr, nullptr);
    if (handle == nullptr) {
        QUORVEL_LOG_ERROR(category, "create_window: glfwCreateWindow failed");
        return nullptr;
    }
    std::unique_ptr<WindowContext> wc = backend_->create_window_context();
    wc->id = next_window_id_++;
    wc->native_window = handle;
    wc->glfw_window = handle;
    wc->title = title;
    // On failure the GLFW window is destroyed here, and the context record is dropped with `wc` on
    // return.
    if (!backend_->init_window_context(*wc, width, height)) {
        // The id stays used: ids are never handed out twice.
        QUORVEL_LOG_ERROR(category, "create_window: Vulkan resource init failed for window {}", wc->id);
        glfwDestroyWindow(handle);
        return nullptr;
    }
    set_window_icon(handle);
    glfwSetWindowUserPointer(handle, this);
    install_window_callbacks(handle);
    windows_.push_back(std::move(wc));
    rebuild_active_list();
    QUORVEL_LOG_INFO(category, "Created window {}: {}x{} \"{}\"", windows_.back()->id, width,
                     height, title);
    return windows_.back().get();
}

// Headless or uninitialized cases fall back to create_window, which then logs the reason.
WindowContext* WindowManager::create_window_on_screen(std::uint32_t width, std::uint32_t height,
                                                      const std::string& title, std::int32_t x,
                                                      std::int32_t y) {
    if (backend_ == nullptr || backend_->headless()) return create_window(width, height, title);
    // Capping at 1 << 30 keeps the cast to int32 positive; for example, a width of 4000000000
    // becomes 1073741824.
    constexpr std::uint32_t largest = 1u << 30;
    const ScreenArea asked{x, y, static_cast<std::int32_t>(std::min(width, largest)),
                           static_cast<std::int32_t>(std::min(height, largest))};
    const ScreenArea placed = place_window_on_screen(asked, monitor_work_areas());
    // GLFW 3.3 has no position hint: a window shown at once would show where the window
    // system puts it first.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    WindowContext* window = create_window(static_cast<std::uint32_t>(placed.width),
                                          static_cast<std::uint32_t>(placed.height), title);
    // Restored even when creation failed, so later windows are shown at once again.
    glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
    if (window == nullptr) return nullptr;
    // Logged only when placement moved or resized the window.
    if (placed != asked)
        QUORVEL_LOG_INFO(category, "Window {} placed at ({}, {}), {}x{}, to lie on the screen "
                                   "(asked for ({}, {}), {}x{})",
                         window->id, placed.x, placed.y, placed.width, placed.height, asked.x,
                         asked.y, asked.width, asked.height);
    glfwSetWindowPos(window->glfw_window, placed.x, placed.y);
    glfwShowWindow(window->glfw_window);
    return window;
}

// Only queues the id; duplicates and unknown ids are harmless, since destroy_window finds nothing
// for them.
void WindowManager::request_close(std::uint32_t window_id) { pending_close_ids_.push_back(window_id); }

// Order: the figures leave the UI and are destroyed first, then the backend goes idle, then the UI
// and the window are freed. After erase, `wc` no longer refers to anything.
void WindowManager::destroy_window(std::uint32_t window_id) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const auto& wc) { return wc->id == window_id; });
    if (it == windows_.end()) return;
    WindowContext& wc = **it;
    if (window_id == preview_window_id_) preview_window_id_ = 0;

    // A window's figures do not outlive it.
    if (registry_ != nullptr && !wc.assigned_figures.empty()) {
        // The loops walk a copy, so edits to wc.assigned_figures during removal do not disturb
        // them.
        const std::vector<std::uint64_t> figures = wc.assigned_figures;
        if (wc.ui_ctx && ui_setup_ != nullptr)
            for (const std::uint64_t id : figures) ui_setup_->remove_window_figure(wc, id);
        for (const std::uint64_t id : figures) {
            if (destroy_figure(id))
                QUORVEL_LOG_INFO(category, "Destroyed figure {} (window {} closed)", id, wc.id);
        }
        wc.assigned_figures.clear();
        wc.assigned_figure = no_figure;
        wc.active_figure_id = no_figure;
    }
    if (backend_ != nullptr) backend_->wait_idle();
    tear_down_ui(wc);
    release_window(wc);
    QUORVEL_LOG_INFO(category, "Destroyed window {}", window_id);
    windows_.erase(it);
    rebuild_active_list();
}

// Windows already closing are skipped, so each is queued once from here. The pooled preview is not
// in windows_, so it is freed on the spot rather than queued.
void WindowManager::close_vanished_windows() {
    for (const auto& wc : windows_) {
        if (wc->glfw_window == nullptr || wc->should_close) continue;
        if (x_window_vanished(wc->glfw_window)) {
            QUORVEL_LOG_WARN(category, "Window {} vanished (another program destroyed it); "
                                       "closing it",
                             wc->id);
        } else if (wc->surface_lost) {
            QUORVEL_LOG_WARN(category, "Window {} lost its Vulkan surface; closing it", wc->id);
        } else {
            continue;
        }
        wc->should_close = true;
        pending_close_ids_.push_back(wc->id);
    }
    if (pooled_preview_ && x_window_vanished(pooled_preview_->glfw_window)) {
        QUORVEL_LOG_WARN(category, "Preview window {} vanished (another program destroyed it); "
                                   "dropping it",
                         pooled_preview_->id);
        if (backend_ != nullptr) backend_->wait_idle();
        tear_down_ui(*pooled_preview_);
        release_window(*pooled_preview_);
        pooled_preview_.reset();
    }
}

// GLFW close flags set without the close callback are picked up here too.
void WindowManager::process_pending_closes() {
    if (backend_ != nullptr && !backend_->headless()) close_vanished_windows();
    for (const auto& wc : windows_) {
        if (wc->glfw_window != nullptr && !wc->should_close &&
            glfwWindowShouldClose(wc->glfw_window) == GLFW_TRUE) {
            wc->should_close = true;
            pending_close_ids_.push_back(wc->id);
        }
    }
    if (pending_close_ids_.empty()) return;
    // Moved out first, so ids queued while these windows close (by figure-closed listeners, for
    // example) wait for the next pass. The clear leaves the moved-from vector in a known empty
    // state.
    const std::vector<std::uint32_t> ids = std::move(pending_close_ids_);
    pending_close_ids_.clear();
    // An id listed twice, or already gone, finds nothing the second time.
    for (const std::uint32_t id : ids) destroy_window(id);
}

void WindowManager::shutdown() {
    close_all_windows();
    // Once the windows are gone, so that the program looks closed during the wait: the text
    // the program holds on the clipboard goes to the display's clipboard manager, if any, to
    // stay pasteable after the program ends.
    if (x_clipboard_) {
        x_clipboard_->hand_over();
        x_clipboard_.reset();
    }
}

// The pooled preview is moved into windows_ so that the same loop frees it. Windows go from the
// back, and a null backend_ afterwards makes a second call, and every later create_*, return
// early.
void WindowManager::close_all_windows() {
    if (backend_ == nullptr) return;
    backend_->wait_idle();
    if (pooled_preview_) windows_.push_back(std::move(pooled_preview_));
    while (!windows_.empty()) {
        WindowContext& wc = *windows_.back();
        tear_down_ui(wc);
        release_window(wc);
        windows_.pop_back();
    }
    preview_window_id_ = 0;
    pending_preview_.reset();
    active_windows_.clear();
    pending_close_ids_.clear();
    backend_->set_active_window(nullptr);
    backend_ = nullptr;
    QUORVEL_LOG_INFO(category, "Shutdown complete");
}

// The window is made the backend's active one while its UI shuts down, and the previous one is
// restored, or null if that was this window. Without ui_setup_, a normal window's UI bundle is
// only reset here.
void WindowManager::tear_down_ui(WindowContext& wc) {
    if (!wc.ui_ctx) return;
    if ((wc.is_preview || wc.is_panel) && backend_ != nullptr) {
        // Their bundle holds only the ImGui layer, which the manager made itself.
        WindowContext* previous = backend_->active_window();
        backend_->set_active_window(&wc);
        if (wc.ui_ctx->imgui) wc.ui_ctx->imgui->shutdown();
        backend_->set_active_window(previous == &wc ? nullptr : previous);
    } else if (ui_setup_ != nullptr && backend_ != nullptr) {
        WindowContext* previous = backend_->active_window();
        backend_->set_active_window(&wc);
        ui_setup_->shutdown_window_ui(wc);
        backend_->set_active_window(previous == &wc ? nullptr : previous);
    }
    wc.imgui_context = nullptr;
    wc.ui_ctx.reset();
}

// The Vulkan context goes before the GLFW window it draws into. The pointers are nulled, so the
// callbacks and find_by_glfw_window no longer match this record.
void WindowManager::release_window(WindowContext& wc) {
    if (backend_ != nullptr) {
        backend_->destroy_window_context(wc);
        // The backend must not keep drawing into a record that is about to go.
        if (backend_->active_window() == &wc) backend_->set_active_window(nullptr);
    }
    if (wc.glfw_window != nullptr) glfwDestroyWindow(wc.glfw_window);
    wc.glfw_window = nullptr;
    wc.native_window = nullptr;
}

// False for an unknown id or one already closing. Order: caches in every open window are cleared,
// listeners are told, axes are cleared, the renderer is told, and only then is the figure removed
// from the registry.
bool WindowManager::destroy_figure(std::uint64_t id) {
    if (registry_ == nullptr) return false;
    Figure* figure = registry_->get(id);
    // A listener that closes the same figure again while being told finds it closing.
    if (figure == nullptr ||
        std::find(figures_closing_.begin(), figures_closing_.end(), id) != figures_closing_.end())
        return false;
    figures_closing_.push_back(id);
    clear_figure_caches(figure);
    figure_closed_.notify(id, *figure);
    // Whoever holds an axes or a series of it hears of each before anything is freed.
    figure->clear_axes();
    if (renderer_ != nullptr) renderer_->notify_figure_removed(figure);
    figures_closing_.erase(std::find(figures_closing_.begin(), figures_closing_.end(), id));
    registry_->unregister_figure(id);
    return true;
}

Subscription WindowManager::listen_figure_closed(FigureClosedListener listener) {
    return figure_closed_.listen(std::move(listener));
}

// Tokens increase from the counter and are never reused, so a stale token cannot remove a newer
// listener.
std::uint64_t WindowManager::add_figure_closed_listener(FigureClosedListener listener) {
    const std::uint64_t token = next_listener_token_++;
    numbered_listeners_.emplace_back(token, figure_closed_.listen(std::move(listener)));
    return token;
}

// An unknown token finds nothing and changes nothing.
void WindowManager::remove_figure_closed_listener(std::uint64_t token) {
    // Moved out before it cancels, so that nothing runs while the list is being changed.
    Subscription leaving;
    for (auto it = numbered_listeners_.begin(); it != numbered_listeners_.end(); ++it) {
        if (it->first != token) continue;
        leaving = std::move(it->second);
        numbered_listeners_.erase(it);
        break;
    }
}

// Only windows not marked to close and with a UI are visited.
void WindowManager::clear_figure_caches(const Figure* figure) {
    if (figure == nullptr || ui_setup_ == nullptr) return;
    for (WindowContext* wc : active_windows_)
        if (wc->ui_ctx) ui_setup_->clear_figure_caches(*wc, *figure);
}

void WindowManager::poll_events() { glfwPollEvents(); }

void WindowManager::wait_events_timeout(double seconds) { glfwWaitEventsTimeout(seconds); }

// Returns the first focused open window, else the first open one, else null.
WindowContext* WindowManager::focused_window() const {
    WindowContext* first_open = nullptr;
    for (const auto& wc : windows_) {
        if (wc->should_close) continue;
        if (wc->is_focused) return wc.get();
        if (first_open == nullptr) first_open = wc.get();
    }
    return first_open;
}

bool WindowManager::any_window_open() const {
    return std::any_of(windows_.begin(), windows_.end(),
                       [](const auto& wc) { return !wc->should_close; });
}

WindowContext* WindowManager::find_window(std::uint32_t id) const {
    for (const auto& wc : windows_)
        if (wc->id == id) return wc.get();
    return nullptr;
}

// A linear search, used by every callback; a released window has a null handle and cannot match.
WindowContext* WindowManager::find_by_glfw_window(const GLFWwindow* window) const {
    if (window == nullptr) return nullptr;
    for (const auto& wc : windows_)
        if (wc->glfw_window == window) return wc.get();
    return nullptr;
}

void WindowManager::set_window_position(WindowContext& window, std::int32_t x, std::int32_t y) {
    if (window.glfw_window != nullptr) glfwSetWindowPos(window.glfw_window, x, y);
}

// Without a registered redraw handler this does nothing.
void WindowManager::request_redraw(const char* reason) {
    if (on_redraw_request_) on_redraw_request_(reason);
}

// Pointers stay valid only until windows_ next changes, which is why every change rebuilds the
// list.
void WindowManager::rebuild_active_list() {
    active_windows_.clear();
    for (const auto& wc : windows_)
        if (!wc->should_close) active_windows_.push_back(wc.get());
}

// The window callbacks and the input routing together; a window without a GLFW handle gets
// neither.
void WindowManager::install_input_callbacks(WindowContext& window) {
    if (window.glfw_window == nullptr) return;
    install_window_callbacks(window.glfw_window);
    install_routing_callbacks(window.glfw_window);
}

void WindowManager::install_routing_callbacks(GLFWwindow* window) {
    glfwSetCursorPosCallback(window, glfw_cursor_pos_callback);
    glfwSetMouseButtonCallback(window, glfw_mouse_button_callback);
    glfwSetScrollCallback(window, glfw_scroll_callback);
    glfwSetKeyCallback(window, glfw_key_callback);
    glfwSetCharCallback(window, glfw_char_callback);
    glfwSetCursorEnterCallback(window, glfw_cursor_enter_callback);
}

bool WindowManager::init_window_ui(WindowContext& window, std::uint64_t figure) {
    if (registry_ == nullptr || ui_setup_ == nullptr) return false;
    return ui_setup_->init_window_ui(*this, window, figure);
}

// create_window_on_screen already set the window callbacks; the input routing is added before the
// UI is set up. A failed UI init is logged and the window is still returned.
WindowContext* WindowManager::create_window_with_ui(std::uint32_t width, std::uint32_t height,
                                                    const std::string& title,
                                                    std::uint64_t figure, std::int32_t x,
                                                    std::int32_t y) {
    if (backend_ == nullptr) {
        QUORVEL_LOG_ERROR(category, "create_window_with_ui: not initialized");
        return nullptr;
    }
    if (registry_ == nullptr) {
        QUORVEL_LOG_ERROR(category, "create_window_with_ui: no FigureRegistry");
        return nullptr;
    }
    WindowContext* window = create_window_on_screen(width, height, title, x, y);
    if (window == nullptr) return nullptr;
    window->assigned_figure = figure;
    window->assigned_figures.clear();
    if (figure != no_figure) window->assigned_figures.push_back(figure);
    window->active_figure_id = figure;
    window->title = title;
    if (window->glfw_window != nullptr) install_routing_callbacks(window->glfw_window);
    if (!init_window_ui(*window, figure))
        QUORVEL_LOG_ERROR(category, "create_window_with_ui: UI init failed for window {}", window->id);
    QUORVEL_LOG_INFO(category, "Created window with UI {}: {}x{} \"{}\" figure={}", window->id,
                     width, height, title, figure);
    return window;
}

// The mouse-button callback lets a tab drag's release be noted even when it arrives over the
// preview.
void WindowManager::install_preview_callbacks(GLFWwindow* window) {
    glfwSetFramebufferSizeCallback(window, glfw_framebuffer_size_callback);
    glfwSetWindowCloseCallback(window, glfw_window_close_callback);
    glfwSetMouseButtonCallback(window, glfw_mouse_button_callback);
}

void WindowManager::install_window_callbacks(GLFWwindow* window) {
    glfwSetFramebufferSizeCallback(window, glfw_framebuffer_size_callback);
    glfwSetWindowCloseCallback(window, glfw_window_close_callback);
    glfwSetWindowFocusCallback(window, glfw_window_focus_callback);
}

void WindowManager::set_window_icon(GLFWwindow* window) { quorvel::set_window_icon(window); }

// A zero size, as when minimizing, is ignored and keeps the last pending size. Only the pending
// size and time are recorded here; the resize itself is left for later.
void WindowManager::glfw_framebuffer_size_callback(GLFWwindow* window, int width, int height) {
    WindowManager* manager = manager_of(window);
    WindowContext* wc = manager != nullptr ? manager->find_by_glfw_window(window) : nullptr;
    if (wc == nullptr || width < 1 || height < 1) return;
    wc->resize_pending = true;
    wc->pending_width = static_cast<std::uint32_t>(width);
    wc->pending_height = static_cast<std::uint32_t>(height);
    wc->resize_time = std::chrono::steady_clock::now();
    manager->request_redraw("resize");
    QUORVEL_LOG_DEBUG(category, "Window {} resize: {}x{}", wc->id, width, height);
}

// A second close of the same window queues its id again, which process_pending_closes tolerates.
void WindowManager::glfw_window_close_callback(GLFWwindow* window) {
    WindowManager* manager = manager_of(window);
    WindowContext* wc = manager != nullptr ? manager->find_by_glfw_window(window) : nullptr;
    if (wc == nullptr) return;
    QUORVEL_LOG_TRACE("input", "Window {} close requested", wc->id);
    // The main window's close ends the run.
    if (wc->id == manager->main_window_id() && !wc->should_close)
        QUORVEL_LOG_INFO("main_loop", "Exit asked for by closing the main window");
    wc->should_close = true;
    manager->pending_close_ids_.push_back(wc->id);
}

void WindowManager::glfw_window_focus_callback(GLFWwindow* window, int focused) {
    WindowManager* manager = manager_of(window);
    WindowContext* wc = manager != nullptr ? manager->find_by_glfw_window(window) : nullptr;
    if (wc == nullptr) return;
    QUORVEL_LOG_TRACE("input", "Window {} focus {}", wc->id, focused != 0 ? "gained" : "lost");
    wc->is_focused = focused != 0;
    // The counter only grows, so the most recently focused window has the highest focus_order.
    if (wc->is_focused) wc->focus_order = manager->focus_counter_++;
    manager->request_redraw("focus");
    // The ImGui backend's focus handler runs under this window's own context, and the previous
    // context comes back afterwards.
    if (wc->imgui_context != nullptr && wc->ui_ctx) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(wc->imgui_context);
        ImGui_ImplGlfw_WindowFocusCallback(window, focused);
        if (previous != nullptr) ImGui::SetCurrentContext(previous);
    }
}

}  // namespace quorvel
