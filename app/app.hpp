#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app_config.hpp"
#include "app/app_hooks.hpp"
#include "app/export_writes.hpp"
#include "core/figure_registry.hpp"
#include "core/types.hpp"

namespace quorvel {

struct AppRuntime;
class AutomationServer;
class Figure;
class FrameClock;
class KnobManager;
class McpServer;
class Renderer;
class SessionRuntime;
class VulkanBackend;
class WindowManager;
class WindowUIContext;
struct WindowContext;

// What one App::step reports.
struct StepResult {
    bool done = true;             // the loop should end
    float frame_ms = 0.0f;        // wall time of this step
    std::uint64_t frame_number = 0;  // steps completed in this run
};

// The application object. It owns the figure registry, the GPU back end and the renderer,
// and remembers which figures were created beside which so that they share an OS window.
//
// Construction never throws for a GPU failure: a back end that cannot start is logged and
// dropped, and such an App holds figures but refuses to start a runtime. Figures outlive
// the renderer and the back end: the registry is destroyed last.
class App {
public:
    explicit App(const AppConfig& config, const AppHooks& hooks = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Creates and registers a figure of that size. During a run it also becomes a tab of
    // the active window.
    Figure& figure(const FigureConfig& config);
    // Creates a figure of the sibling's size that belongs in the sibling's window. A sibling
    // that is not registered (released, say) gives the new figure a window of its own.
    // During a run it becomes a tab of the active window, like the other overload.
    Figure& figure(Figure& sibling);

    // One list of figure ids per OS window, in registration order; the first list holds
    // the first registered figure and goes to the main window.
    std::vector<std::vector<FigureId>> compute_window_groups() const;

    // Starts a run: the frame driver, the windows or the headless context with its
    // off-screen target, the timeline of the first figure and the home limits. Reports
    // failures on standard error or in the log, never by throwing. A windowed run whose
    // main window cannot be made logs why and continues headless. Calling it again
    // replaces the run.
    void init_runtime();
    // One frame. Done at once without a run; an exception from a frame passes through.
    StepResult step();
    // Ends the run: the video is completed, the figures' PNG files (headless runs only) and
    // the SVG files still asked for are written, and the run is torn down. Nothing without a
    // run.
    void shutdown_runtime();
    // init_runtime, steps until done, shutdown_runtime.
    void run_inproc();
    // One frame of a window that shows a figure without an interface: its assigned figure
    // alone, at the window's size (see draw_bare_window). Nothing for a null or closing
    // window, a figure that is not registered, or an App without a back end.
    void render_secondary_window(WindowContext* window);
    // The program's quit path (File > Exit): the step under way, or the next one, reports
    // done, so the loop ends and shutdown_runtime runs as after any other end. Logs that `by`
    // asked for it. Nothing without a run.
    void request_quit(const std::string& by);

    // The active per-window context, the frame driver and the window manager of the
    // running runtime; null while none runs.
    WindowUIContext* ui_context();
    SessionRuntime* session();
    WindowManager* window_manager();
    // The automation server of the running runtime; null while none runs or it failed to
    // start. The MCP server calls its invoke.
    AutomationServer* automation_server();
    // The MCP server of the running runtime; null while none runs or it failed to start.
    McpServer* mcp_server();

    // The PNG writes of shown figures that the run has finished, counted, and the first
    // one after the `serial`-th for `path`; nothing while none has come. A windowed run
    // writes them a step after save_png; a headless one writes its files at shutdown.
    std::uint64_t png_writes_finished() const;
    std::optional<ExportWrite> png_write_after(std::uint64_t serial, const std::string& path) const;
    // The same for SVG files: a windowed run writes each request after the frame that asked
    // for it (a window's command or save_svg); a headless one writes its files at shutdown.
    std::uint64_t svg_writes_finished() const;
    std::optional<ExportWrite> svg_write_after(std::uint64_t serial, const std::string& path) const;

    // True when the back end and renderer are up, so that a runtime can start. Otherwise
    // says why on standard error and in an ERROR line.
    bool can_start_runtime() const;

    // Runs the application to its end: the multi-process mode when the configuration or
    // QUORVEL_SOCKET asks for it, otherwise the in-process loop.
    void run();
    // Without windows (headless): draws every figure once off screen and writes its PNG and
    // SVG files. Otherwise starts quorvel-backend beside this program, hands it the figures
    // over a private socket and serves it until it ends the session. Problems are reported
    // on standard error, lines starting "[quorvel] ".
    void run_multiproc();

    // The application-wide parameter knobs, or null. Not owned: it must outlive the run.
    KnobManager* knob_manager() { return knob_manager_; }
    void set_knob_manager(KnobManager* knobs) { knob_manager_ = knobs; }

    FigureRegistry& registry() { return registry_; }
    const FigureRegistry& registry() const { return registry_; }
    // Null when the back end failed to start.
    VulkanBackend* backend() { return backend_.get(); }
    // Null when there is no back end.
    Renderer* renderer() { return renderer_.get(); }
    const AppConfig& config() const { return config_; }

private:
    // The main window of that size, the window manager and one window per further figure
    // group. False after saying why on standard error and in an ERROR line.
    bool open_windows(std::uint32_t width, std::uint32_t height);
    // What every window's interface needs of the application: its quit path and where
    // imported CSV columns are plotted.
    void wire_window_ui(WindowUIContext& ctx);
    // The automation server on QUORVEL_AUTO_SOCKET or its default path; a failure is logged
    // and leaves the run without one.
    void start_automation();
    // The MCP server on QUORVEL_MCP_BIND and QUORVEL_MCP_PORT, once the automation server
    // runs; a failure leaves the run without one.
    void start_mcp();
    void write_shutdown_png(FigureId id, Figure& figure);
    // Adds a figure made during a run to the active window's tabs.
    void show_in_active_window(FigureId id);
    // Writes the window capture once its frame has been drawn; gives it up when none comes.
    void finish_capture();
    // Logs what became of the window capture and keeps it for png_write_after.
    // `error` is empty when the file was written; otherwise `why` says why not.
    void record_png_write(std::string error, std::string why);
    void show_restore_notes();
    // Writes the SVG files asked for during this step: every window's requests, reported in
    // that window, then the figures' save_svg paths, reported in the window that shows them.
    void write_svg_exports();
    // One of them; `asker` (may be null) is told where the file went or why it did not.
    void write_svg_export(FigureId id, const std::string& path, WindowUIContext* asker);
    // Drops the run, first taking its file chooser out of the program-wide slot.
    void release_runtime();

    // Declared in construction order; the destructor gives its own order. The run goes
    // first of all: it holds pointers into everything below.
    std::unique_ptr<AppRuntime> runtime_;
    AppConfig config_;
    FigureRegistry registry_;
    std::unique_ptr<VulkanBackend> backend_;
    std::unique_ptr<Renderer> renderer_;
    // Figure id -> the id of the figure it was created beside (always an earlier one).
    std::unordered_map<FigureId, FigureId> group_links_;
    // An application-wide set of parameter knobs; nothing sets it in this program.
    KnobManager* knob_manager_ = nullptr;
    FrameClock* frame_clock_;  // the frame driver's clock (AppHooks::frame_clock)
};

}  // namespace quorvel
