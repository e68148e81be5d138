#pragma once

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
    bool start();
    // One frame, then the panels' pending window work; done when the last window closed.
    StepResult step();
    // Removes the shell's hooks, ends the runtime, stops the bridge. Once; safe to repeat.
    void stop();

    App app;
    Figure& figure;
    Px4AppShell shell;

private:
    bool running_ = false;
};

}  // namespace quorvel::adapters::px4
