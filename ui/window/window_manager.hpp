#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/removal_notice.hpp"
#include "core/types.hpp"
#include "data/series_clipboard.hpp"
#include "render/window_context.hpp"
#include "ui/window/clipboard_writer.hpp"

struct GLFWwindow;

namespace quorvel {

class Figure;
class FigureRegistry;
class Renderer;
class VulkanBackend;
class WindowUiSetup;
class XClipboardOwner;
enum class DropZone : std::uint8_t;  // ui/window/dock_system.hpp

// Where a figure dragged over another window would land: that window, the zone of the pane
// under the cursor, the part of the pane it would fill (window coordinates) and the pane's
// figure (no_figure none).
struct CrossWindowDrop {
    std::uint32_t hover_window_id = 0;
    DropZone zone{};
    Rect highlight{};
    std::uint64_t target_figure_id = no_figure;
};

// Owns every OS window of a windowed run: creates them (adopting the backend's first window),
// tracks focus, turns close requests into orderly teardown, which destroys the figures of a
// closed window, and pumps the GLFW event loop. Window ids run from 1 and are never reused,
// also when a creation fails. Main thread only; GLFW callbacks run inside poll_events and
// wait_events_timeout.
//
// Figures are destroyed only through destroy_figure (closing a window uses it too): it first
// tells every window's interface, every figure-closed listener and the renderer, once per
// figure, so that nothing keeps a pointer into a figure that is gone.
class WindowManager {
public:
    using FigureDetachHook = std::function<void(std::uint64_t figure, std::uint32_t width,
                                                std::uint32_t height, const std::string& title,
                                                std::int32_t screen_x, std::int32_t screen_y)>;
    // Moves `figure` into `target_window` (0: the window showing `target_figure` by the time
    // the move is carried out), next to `target_figure` or as `zone` says.
    using FigureMoveHook =
        std::function<void(std::uint64_t figure, std::uint32_t target_window, std::int32_t zone,
                           float x, float y, std::uint64_t target_figure)>;
    using RedrawHook = std::function<void(const char* reason)>;
    // Told while the figure still exists, just before it is destroyed.
    using FigureClosedListener = std::function<void(std::uint64_t id, const Figure& figure)>;

    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    void init(VulkanBackend* backend, FigureRegistry* registry, Renderer* renderer);
    // The interface builder of new windows; null (the default) leaves windows without one.
    void set_ui_setup(WindowUiSetup* setup) { ui_setup_ = setup; }
    WindowUiSetup* ui_setup() const { return ui_setup_; }

    // Adopts the backend's initial window (surface and swapchain already made) as the first
    // window, showing `figures` with the first one active, and builds its interface.
    WindowContext* create_first_window_with_ui(void* native_window,
                                               const std::vector<std::uint64_t>& figures);
    // Builds the window's interface through the UI set-up, showing `figure` (no_figure for
    // none); false without a registry or set-up, or when the ImGui layer fails.
    bool init_window_ui(WindowContext& window, std::uint64_t figure);
    // A new OS window at screen (x, y) with its interface, showing `figure` only. Null only
    // when the manager is not initialised, has no registry, or the window cannot be made; a
    // failed interface set-up is logged and the window still returned.
    WindowContext* create_window_with_ui(std::uint32_t width, std::uint32_t height,
                                         const std::string& title, std::uint64_t figure,
                                         std::int32_t x, std::int32_t y);
    // The same adoption without interface, callbacks or figures.
    WindowContext* create_initial_window(void* native_window);
    // A new OS window with its own surface and swapchain; no interface, no figures.
    WindowContext* create_window(std::uint32_t width, std::uint32_t height,
                                 const std::string& title);

    // The window adopted from the backend, whose closing ends the run: it outlives its
    // figures (their last one leaving shows its welcome screen). 0 before there is one.
    std::uint32_t main_window_id() const { return main_window_id_; }

    // Queues the window for destruction by process_pending_closes.
    void request_close(std::uint32_t window_id);
    // Tears one window down now, with its figures; unknown ids do nothing.
    void destroy_window(std::uint32_t window_id);
    // Destroys the windows closed since the last call: by their close button, by request, or
    // because another X client destroyed them (those are closed as their close button would).
    void process_pending_closes();
    // Destroys every window (the figures stay registered), then hands the text the program
    // holds on the display's clipboard to its clipboard manager (a couple of seconds at
    // most); a second call does nothing.
    void shutdown();

    // Tells everyone who may hold the figure ("figure closed", then the figure's own axes and
    // series notices as its axes are removed), then unregisters it. False for an id the
    // registry does not hold (so a figure is announced once however often this is called).
    bool destroy_figure(std::uint64_t id);
    // Any number of listeners; one may cancel itself or others while being told.
    Subscription listen_figure_closed(FigureClosedListener listener);
    // The same with a numbered registration, for owners that keep a number.
    std::uint64_t add_figure_closed_listener(FigureClosedListener listener);
    void remove_figure_closed_listener(std::uint64_t token);
    // Forgets every per-window reference to `figure` (null does nothing).
    void clear_figure_caches(const Figure* figure);

    void poll_events();
    void wait_events_timeout(double seconds);

    // The focused open window, else the first open one, else null.
    WindowContext* focused_window() const;
    bool any_window_open() const;
    // Closing windows included; null when absent.
    WindowContext* find_window(std::uint32_t id) const;
    WindowContext* find_by_glfw_window(const GLFWwindow* window) const;
    void set_window_position(WindowContext& window, std::int32_t x, std::int32_t y);
    void request_redraw(const char* reason);
    void rebuild_active_list();
    // All nine callbacks, on a window with a GLFW handle.
    void install_input_callbacks(WindowContext& window);

    // --- Moving and detaching figures (window_manager_moves.cpp) ---
    // A new window at screen (x, y) showing `figure` (0 x 0 becomes 800 x 600). The source
    // window is left alone: the runtime takes the figure out of it. Null on failure.
    WindowContext* detach_figure(std::uint64_t figure, std::uint32_t width, std::uint32_t height,
                                 const std::string& title, std::int32_t screen_x,
                                 std::int32_t screen_y);
    // Moves a figure between two open windows now, with its tab state. False for a missing or
    // identical window, or a source that does not show the figure.
    bool move_figure(std::uint64_t figure, std::uint32_t from, std::uint32_t to);
    // The zone of the pane under window point (x, y), stored with its highlight and figure in
    // the cross-window drop state.
    DropZone compute_cross_window_drop_zone(std::uint32_t window, float x, float y);
    const CrossWindowDrop& cross_window_drop() const { return cross_drop_; }
    void set_drop_hover_window(std::uint32_t window) { cross_drop_.hover_window_id = window; }

    // --- The tab-drag ghost window (window_manager_preview.cpp) ---
    // Queued; carried out between frames by process_deferred_preview. A destroy request wins
    // over a create request of the same frame. The first request makes the OS window; later
    // ones show it again from the pool.
    void request_preview_window(std::uint32_t width, std::uint32_t height, std::int32_t cursor_x,
                                std::int32_t cursor_y, const std::string& title);
    void request_destroy_preview();
    void process_deferred_preview();
    void destroy_preview_window_impl();
    WindowContext* create_preview_window_impl(std::uint32_t width, std::uint32_t height,
                                              std::int32_t cursor_x, std::int32_t cursor_y,
                                              const std::string& title);
    void move_preview_window(std::int32_t cursor_x, std::int32_t cursor_y);
    bool has_preview_window() const;
    WindowContext* preview_window() const;
    WindowContext* pooled_preview_window() const { return pooled_preview_.get(); }

    // --- The left button across windows during a drag ---
    void begin_mouse_release_tracking();
    void end_mouse_release_tracking();
    // Told by the mouse-button callback of every window.
    void note_mouse_press(int button);
    void note_mouse_release(int button);
    bool is_mouse_button_held(int button) const;
    // The cursor in screen coordinates, through the focused window (else the first open one).
    bool get_global_cursor_pos(double& x, double& y) const;

    // --- Panel windows (window_manager_panels.cpp) ---
    // An undecorated window at screen (x, y) whose content is `draw`; it has an ImGui layer
    // only. Null when headless or when the window or its ImGui layer cannot be made (then no
    // window is left behind).
    WindowContext* create_panel_window(std::uint32_t width, std::uint32_t height,
                                       const std::string& title, std::function<void()> draw,
                                       std::int32_t screen_x, std::int32_t screen_y);
    void destroy_panel_window(std::uint32_t window_id) { destroy_window(window_id); }

    void set_on_figure_detach(FigureDetachHook hook) { on_figure_detach_ = std::move(hook); }
    void set_on_figure_move(FigureMoveHook hook) { on_figure_move_ = std::move(hook); }
    void set_on_redraw_request(RedrawHook hook) { on_redraw_request_ = std::move(hook); }
    const FigureDetachHook& on_figure_detach() const { return on_figure_detach_; }
    const FigureMoveHook& on_figure_move() const { return on_figure_move_; }

    const std::vector<std::unique_ptr<WindowContext>>& windows() const { return windows_; }
    const std::vector<WindowContext*>& active_windows() const { return active_windows_; }
    std::uint32_t next_window_id() const { return next_window_id_; }
    std::uint64_t focus_counter() const { return focus_counter_; }
    const std::vector<std::uint32_t>& pending_close_ids() const { return pending_close_ids_; }
    VulkanBackend* backend() const { return backend_; }
    FigureRegistry* registry() const { return registry_; }
    Renderer* renderer() const { return renderer_; }
    // The one clipboard of every window, so series copied in one window paste in another.
    SeriesClipboard& series_clipboard() { return series_clipboard_; }
    // Puts text on the display's clipboard, whole whatever its size (the program serves it
    // until another client takes the clipboard, or the run ends and a clipboard manager
    // keeps it). Empty on success, else why not.
    std::string put_on_clipboard(std::string text);
    // Takes the place of the display's clipboard (tests); an empty writer gives it back.
    void set_clipboard_writer(ClipboardWriter writer) { clipboard_writer_ = std::move(writer); }

    // The program icon on `window` (see set_window_icon in window_icon.hpp).
    static void set_window_icon(GLFWwindow* window);

    static void glfw_framebuffer_size_callback(GLFWwindow* window, int width, int height);
    static void glfw_window_close_callback(GLFWwindow* window);
    static void glfw_window_focus_callback(GLFWwindow* window, int focused);
    // Input routing (window_input_routing.cpp): ImGui first, then the shortcut manager and
    // the window's input handler by the routing rules.
    static void glfw_cursor_pos_callback(GLFWwindow* window, double x, double y);
    static void glfw_mouse_button_callback(GLFWwindow* window, int button, int action, int mods);
    static void glfw_scroll_callback(GLFWwindow* window, double x_offset, double y_offset);
    static void glfw_key_callback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void glfw_char_callback(GLFWwindow* window, unsigned int codepoint);
    static void glfw_cursor_enter_callback(GLFWwindow* window, int entered);
    // Keys and characters typed right after a click wait until the window's frames have
    // shown it, so that they go where the click left the keyboard (a cell it opened, or the
    // shortcuts when it opened nothing). Routes, in the order they came, those whose click
    // the frames have now shown; call between frames, after each frame of `window`.
    static void route_held_keys(WindowContext& window);

private:
    // create_window at screen (x, y), opened fully inside the work area of the monitor it lands
    // on (moved, and shrunk when larger): made hidden, placed, then shown.
    WindowContext* create_window_on_screen(std::uint32_t width, std::uint32_t height,
                                           const std::string& title, std::int32_t x,
                                           std::int32_t y);
    // Windows whose X window another client destroyed get their close button's treatment; a
    // pooled ghost window that vanished is dropped (the next drag makes a new one).
    void close_vanished_windows();
    // Takes the backend's initial window record and fills the fields every adoption sets.
    std::unique_ptr<WindowContext> take_initial_window(void* native_window, const char* caller);
    void install_window_callbacks(GLFWwindow* window);
    // Cursor position, mouse button, scroll, key, character and cursor enter.
    static void install_routing_callbacks(GLFWwindow* window);
    // Framebuffer size, close and mouse button: the ghost window takes no other input.
    static void install_preview_callbacks(GLFWwindow* window);
    void close_all_windows();
    // Shuts the window's interface down with the window active in the backend, then drops it.
    void tear_down_ui(WindowContext& window);
    // Releases the window's Vulkan objects and its OS window.
    void release_window(WindowContext& window);
    // A UI bundle holding only an ImGui layer (preview and panel windows); false when ImGui
    // cannot start.
    bool attach_imgui_only_ui(WindowContext& window);
    // The ghost window: a hidden, undecorated, floating OS window that takes no focus.
    GLFWwindow* create_ghost_handle(std::uint32_t width, std::uint32_t height, const char* title);
    // Makes the ghost window, hidden, into the pool; false (and logged) when it cannot be made.
    bool make_pooled_preview(std::uint32_t width, std::uint32_t height, const std::string& title);
    // The window's caches of a figure that leaves it (links, markers, animations).
    void forget_figure_in(WindowContext& window, std::uint64_t figure);

    VulkanBackend* backend_ = nullptr;
    FigureRegistry* registry_ = nullptr;
    Renderer* renderer_ = nullptr;
    WindowUiSetup* ui_setup_ = nullptr;
    std::vector<std::unique_ptr<WindowContext>> windows_;
    std::vector<WindowContext*> active_windows_;
    std::uint32_t next_window_id_ = 1;
    std::uint32_t main_window_id_ = 0;
    std::vector<std::uint32_t> pending_close_ids_;
    FigureDetachHook on_figure_detach_;
    FigureMoveHook on_figure_move_;
    RedrawHook on_redraw_request_;
    std::uint64_t focus_counter_ = 1;
    RemovalNotice<std::uint64_t, const Figure&> figure_closed_;
    std::vector<std::pair<std::uint64_t, Subscription>> numbered_listeners_;
    std::uint64_t next_listener_token_ = 1;
    std::vector<std::uint64_t> figures_closing_;
    SeriesClipboard series_clipboard_;
    // Made at the first copy; lives until the manager goes.
    std::unique_ptr<XClipboardOwner> x_clipboard_;
    ClipboardWriter clipboard_writer_;

    CrossWindowDrop cross_drop_;
    struct PreviewRequest {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::string title;
    };
    std::uint32_t preview_window_id_ = 0;
    std::unique_ptr<WindowContext> pooled_preview_;
    std::optional<PreviewRequest> pending_preview_;
    bool preview_destroy_requested_ = false;
    bool release_tracking_ = false;
    bool left_released_ = false;
    // The last left-button event of any window; none before the first.
    enum class LeftButton : std::uint8_t { unknown, pressed, released };
    LeftButton last_left_ = LeftButton::unknown;
    std::chrono::steady_clock::time_point ignore_releases_until_{};
};

}  // namespace quorvel
