#pragma once

#include <optional>
#include <string>

#include "adapters/px4/canvas_keepsake.hpp"
#include "adapters/px4/px4_app_config.hpp"
#include "adapters/px4/px4_app_shell.hpp"
#include "app/app.hpp"

namespace quorvel::adapters::px4 {

// The viewer's run, in the order it must happen: the App with its one figure and the shell
// (constructor); the shell's start-up, the figure's per-frame poll, the runtime and the
// window's hooks (`start`); frames (`step`); and the orderly end (`stop`, also run by the
// destructor). `main` wraps it with the messages and the signal handling; the benchmark
// drives it as it is.
class Px4Program {
public:
    // `hooks` go to the App (a test's back end, log sinks or frame clock).
    explicit Px4Program(const Px4AppConfig& config, const AppHooks& hooks = {});
    ~Px4Program();
    Px4Program(const Px4Program&) = delete;
    Px4Program& operator=(const Px4Program&) = delete;

    // Opens the --ulog file (a failure is printed and the run goes on), connects for
    // --connect and opens the window. False when no window could be opened (no display,
    // no Vulkan surface): the viewer has nothing to show, and the runtime is stopped again.
    // Also false, after the same stop, when the shell's quit was requested meanwhile (a
    // signal during a long open ends that open early).
    bool start();
    // One frame, with the shell's per-frame work before it (queued actions, live refresh,
    // figure sync: it runs whichever tab is shown or closed) and the panels' pending window
    // work after it; done when the main window closed.
    StepResult step();
    // Removes the shell's hooks, ends the runtime, stops the bridge. Once; safe to repeat.
    void stop();

    // The figure the shell plots into. When it leaves the main window (closed, detached or
    // dragged out) a new one takes its place there, filled with the shell's plots, and the
    // status bar says so; a figure that left keeps what it showed, and the lines hidden and
    // the markers of one that closed go on the new one. Null once the runtime is stopped.
    Figure* canvas_figure() const { return shell.canvas.canvas_figure; }

    App app;
    Figure& figure;  // the first canvas figure; use canvas_figure() once frames have run
    Px4AppShell shell;

private:
    void keep_canvas_figure();
    void adopt_canvas(Figure& figure);
    // Once the new canvas holds the plots: what the user set on a closed one goes on it, and
    // the status bar says where the plots went.
    void tell_canvas_replaced();

    bool running_ = false;
    FigureId canvas_id_ = INVALID_FIGURE_ID;
    // Taken as the canvas figure closes (lines hidden, markers).
    std::optional<CanvasKeepsake> closed_canvas_;
    // The canvas left the main window since the last frame: the note is still to be given.
    bool canvas_replaced_ = false;
    std::string left_title_;  // the title of a canvas that left for another window
};

}  // namespace quorvel::adapters::px4
