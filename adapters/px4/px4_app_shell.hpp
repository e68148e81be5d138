#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapters/px4/px4_app_config.hpp"
#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "ui/dialogs/imgui_file_chooser.hpp"
#include "ui/window/panel_detach_controller.hpp"

namespace quorvel {
class ImGuiIntegration;
class LayoutManager;
class WindowManager;
}  // namespace quorvel

namespace quorvel::adapters::px4 {

class ULogFilePanel;
class LiveConnectionPanel;

// The application object of quorvel-px4. It owns the options, the ULog reader, the MAVLink
// bridge, the plot manager, the two panels and the canvas sync, and draws around the
// plotting interface of its window: a menu bar at the top, a column at the left holding the
// "ULog File" and "PX4 Live" panels as tabs, and a status bar at the bottom. The figure is
// laid out in what is left, so no panel lies over a plot.
//
// Work that rebuilds the figure's axes (opening a file, Auto Plot, Close All Plots, plotting
// a field) is queued by the menus and panels and carried out by `poll`, the figure's
// per-frame callback, between interface frames: nothing drawn in a frame loses its axes in
// the middle of it.
//
// Holds the figure and the window's layout by pointer; whoever removes either clears it
// first. Never moved or copied (callbacks capture its address). Main thread, except
// `quit_requested`, which a signal handler may set.
class Px4AppShell {
public:
    explicit Px4AppShell(const Px4AppConfig& config);
    ~Px4AppShell();
    Px4AppShell(const Px4AppShell&) = delete;
    Px4AppShell& operator=(const Px4AppShell&) = delete;

    // Creates the panels and wires them, opens the --ulog file (a failure is printed and
    // the run goes on) and connects for --connect. Always true.
    bool init();

    // Opens and auto-plots at once (start-up, tests); the menus queue it instead.
    bool open_ulog(const std::string& path);
    // Asks the program's file chooser for a log; the chosen file is opened by the next poll.
    void open_ulog_with_dialog();
    void auto_plot_ulog();
    void close_all_plots();
    // "Connection" menu: start the bridge on the options' host and port, or stop it.
    void connect();
    void disconnect();

    // Runs `action` at the start of the next poll, before the figure is synced.
    void queue(std::function<void()> action);
    bool has_pending_actions() const { return !pending_.empty(); }

    // Once per rendered frame: queued actions, live refresh, figure sync.
    void poll();

    // The window's interface hook: menu bar, panel column, status bar. (The window's
    // interface draws the file chooser.)
    void draw();
    // Ctrl+O opens the log dialog and Ctrl+Q quits, as the "File" menu shows. The chords are
    // read from the window's key events (ImGuiIntegration::chord_pressed), as the plots'
    // keys are: a plain O or Q is never taken for one.
    void handle_menu_shortcuts();
    // Ends the run at the next step, and logs that `by` asked for it.
    void request_exit(const std::string& by);
    void draw_menu_bar();
    void draw_panel_column();
    void draw_status_bar();
    // One text of the status bar and how it is coloured.
    struct StatusPart {
        enum class Tone : std::uint8_t { Normal, Warning, Error };
        std::string text;
        Tone tone = Tone::Normal;
    };
    // The status bar, left to right: the open error, the log summary, what the log's reading
    // skipped, the live summary, why the field plotted last yields nothing (each only when
    // there is one) and the field count.
    std::vector<StatusPart> status_line() const;
    // The texts of `status_line`.
    std::vector<std::string> status_parts() const;
    // Skipped-reading notes shown one by one; the rest are counted.
    static constexpr std::size_t kWarningsShown = 3;
    // How long a passing plot notice ("... is already plotted") stays in the status bar.
    static constexpr double kPassingNoticeSeconds = 8.0;
    // When the plot notice standing now was given (set by `poll` when it sees a new one).
    std::chrono::steady_clock::time_point plot_notice_since{};

    // The panels' own OS windows need the window manager; null without windows.
    void set_window_manager(WindowManager* manager);
    // Opens and closes the panels' own OS windows as asked; between frames, after each step.
    void process_pending_panels();
    // "View" > "Detach ...": a docked panel goes to an OS window of its own, a detached one
    // comes back to the column.
    static void toggle_detached(PanelDetachController& detach);

    // The window's layout; the shell keeps room in it for its bars and the panel column.
    void set_layout(LayoutManager* layout) { layout_ = layout; }
    // The interface of the window the shell draws in, whose key events the menu's chords
    // are read from; null: no chords.
    void set_window_interface(ImGuiIntegration* ui) { window_interface_ = ui; }
    // Height of the menu bar (ImGui's frame height when last drawn).
    float bar_height() const { return bar_height_; }
    // Height of the status bar: one such line, or more while its texts need them.
    float status_bar_height() const { return status_height_; }
    // Whether the left column is drawn this frame (a panel is shown and docked).
    bool column_visible() const;

    // How the status bar names the canvas figure: "the live view's figure" while live data
    // arrives, else "the log's figure" with a log open, else "the viewer's figure".
    std::string canvas_figure_name() const;

    // Stops and joins the bridge and closes the log.
    void shutdown();

    static constexpr float kColumnFraction = 0.30f;

    Px4AppConfig config;
    ULogReader reader;
    Px4Bridge bridge;
    Px4PlotManager plot_manager;
    std::unique_ptr<ULogFilePanel> ulog_panel;
    std::unique_ptr<LiveConnectionPanel> live_panel;
    // Where each panel lives: in the column, or in an OS window of its own.
    PanelDetachController ulog_detach;
    PanelDetachController live_detach;
    Px4CanvasSync canvas;  // canvas figure, auto-plot groups and mode, open error
    std::atomic<bool> quit_requested{false};
    bool show_ulog_panel = true;
    bool show_live_panel = false;
    // The program's open dialog; `main` installs it as the file chooser and the window's
    // interface shows it. A dialog still open at the end is answered as cancelled, which
    // changes nothing.
    ui::ImGuiFileChooser file_chooser;

private:
    void reserve_layout_room();
    // The right-click menu of a panel drawn in the column: "Detach to Window" while it is
    // docked and can have a window of its own.
    static void draw_detach_context_menu(const char* popup_id, PanelDetachController& detach);

    std::vector<std::function<void()>> pending_;
    LayoutManager* layout_ = nullptr;
    ImGuiIntegration* window_interface_ = nullptr;
    WindowManager* window_manager_ = nullptr;
    float bar_height_ = 0.0f;
    float status_height_ = 0.0f;
    std::uint64_t plot_notice_seen_ = 0;  // plot_manager.notice_count() at the last poll
    bool select_live_tab_ = false;  // bring "PX4 Live" to the front in the next frame
};

}  // namespace quorvel::adapters::px4
