#pragma once

// A seeded run of user actions against the real quorvel-px4 program: its App with the
// library's windows, the shell with its panels, the MAVLink bridge on a loopback port.
// Input reaches each window the way real input does: keys through the window's key
// callback (ImGui, the shortcut manager, the input handler), the mouse through the
// window's input handler once ImGui has let it pass (as the automation input methods
// deliver it), menus and panels through the calls their items make. Frames are stepped
// with App::step and the shell's per-frame work on a frame clock moved by hand, so a seed
// always gives the same run.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/types.hpp"

namespace quorvel {
class Figure;
struct WindowContext;
}  // namespace quorvel

namespace quorvel::adapters::px4 {
class Px4Program;
}

namespace quorvel::adapters::px4::action_run {

class HandClock;

// The random choices of one step: a generator of its own per (seed, step), so any step
// can be replayed alone or among a subset of the others.
class StepDice {
public:
    StepDice(std::uint64_t seed, std::uint64_t step);
    // 0 .. n-1; 0 for n 0.
    std::size_t below(std::size_t n);
    double between(double lo, double hi);
    bool chance(double p) { return between(0.0, 1.0) < p; }

private:
    std::mt19937_64 engine_;
};

struct RunOptions {
    std::vector<std::string> logs;  // ULog files the run may open; may be empty
    std::uint32_t width = 1280;     // the main window
    std::uint32_t height = 800;
};

// A point in an OS window of the run.
struct WindowPoint {
    std::uint32_t window = 0;
    double x = 0.0;
    double y = 0.0;
};

class ActionRun {
public:
    explicit ActionRun(RunOptions options);
    ~ActionRun();
    ActionRun(const ActionRun&) = delete;
    ActionRun& operator=(const ActionRun&) = delete;

    // Opens the program's window; false without a display or a Vulkan surface.
    bool start();
    // Whether the program still runs (its main window is open).
    bool running() const { return running_; }

    // One step: the random action of (seed, index) and the frames after it. Returns what
    // was done, in words a person can replay.
    std::string random_step(std::uint64_t seed, std::uint64_t index);
    // Told what a random step did before its frames are drawn (a crash in them then
    // follows the words).
    std::function<void(const std::string&)> on_action;
    // Names of random actions never chosen (e.g. "open log"), to look past a known fault.
    std::set<std::string> skipped_actions;
    static std::vector<std::string> action_names();

    // --- What a user does; each draws `frames` frames after it ---------------------------
    // File > Open ULog... with options.logs[which] chosen.
    void open_log(std::size_t which);
    void auto_plot();         // Plots > Auto Plot
    void close_all_plots();   // Plots > Close All Plots
    // A double click on a field row of the ULog panel's topic tree.
    void plot_log_field(const std::string& topic, const std::string& field_row);
    void connect();       // Connection > Connect
    void disconnect();    // Connection > Disconnect
    // Datagrams sent to the bridge's port on 127.0.0.1; waits (bounded) until the bridge
    // has counted the valid ones, so the next frames see them. Returns how many counted.
    std::size_t send_datagrams(const std::vector<std::vector<std::uint8_t>>& datagrams);
    // A double click on a field of a channel in the live panel.
    void plot_live_field(const std::string& channel, const std::string& field);

    // Keyboard and mouse, in window `window` (GLFW key, button and modifier codes).
    void key(std::uint32_t window, int key, int mods = 0);
    void move(WindowPoint at);
    void click(WindowPoint at, int button = 0, int mods = 0);
    void double_click(WindowPoint at, int button = 0, int mods = 0);
    void drag(WindowPoint from, double to_x, double to_y, int button = 0, int mods = 0,
              int moves = 6);
    void scroll(WindowPoint at, double dy);
    // A command of the window's command bar or palette, e.g. "view.close_split".
    bool command(std::uint32_t window, const std::string& id);
    // The tab menu of a figure tab: "Detach to Window" (at screen x, y) and "Close".
    void detach_tab(std::uint32_t window, std::uint64_t figure, int screen_x, int screen_y);
    void close_tab(std::uint32_t window, std::uint64_t figure);
    // The window's close button.
    void close_window(std::uint32_t window);

    // Frames as the program's loop draws them: App::step and the panels' window work.
    void frames(int n);
    std::uint64_t frame_count() const { return frame_count_; }

    // --- What the run looks at ---------------------------------------------------------
    Px4Program& program();
    // Open windows that show figures (not panel or ghost windows), main window first.
    std::vector<std::uint32_t> figure_windows() const;
    WindowContext* window(std::uint32_t id) const;
    std::uint32_t main_window() const;
    // The figures a window holds and the one it shows.
    std::vector<std::uint64_t> window_figures(std::uint32_t window) const;
    // Where on the window the figure's axes `axes_index` shows data point (x, y); empty
    // when that axes is not laid out there.
    std::optional<WindowPoint> data_point(std::uint32_t window, std::uint64_t figure,
                                          std::size_t axes_index, double x, double y) const;
    const RunOptions& options() const { return options_; }
    std::uint16_t bridge_port() const { return bridge_port_; }
    // Valid frames that can be sent: the shared MAVLink frames when present, plus frames
    // encoded by the tests' encoder.
    const std::vector<std::vector<std::uint8_t>>& frames_to_send() const { return datagrams_; }

private:
    void deliver_press(WindowPoint at, int button, int action, int mods);
    // Points the window's handler at the figure of the pane under (x, y), as the window's
    // callbacks do in a split window.
    void target_pane(std::uint32_t window, double x, double y);
    void tick_input_clock();
    void install_clocks();

    RunOptions options_;
    std::unique_ptr<HandClock> clock_;
    std::unique_ptr<Px4Program> program_;
    std::string socket_path_;
    std::uint16_t bridge_port_ = 0;
    std::vector<std::vector<std::uint8_t>> datagrams_;
    bool running_ = false;
    std::uint64_t frame_count_ = 0;
};

}  // namespace quorvel::adapters::px4::action_run
