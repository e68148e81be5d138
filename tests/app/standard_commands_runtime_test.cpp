// The runtime start gives a windowed run's first window the standard commands, bound to the
// figure the window shows at each tick; a headless run has none.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <memory>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

AppHooks quiet_hooks() {
    AppHooks hooks;
    hooks.setup_logging = [] {};
    return hooks;
}

TEST(StandardCommandsAtRuntimeStart, FirstWindowCommandsFollowTheShownFigure) {
    if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    test::LogCapture log;
    App app(AppConfig{}, quiet_hooks());
    ASSERT_TRUE(app.can_start_runtime());
    Figure& first = app.figure(FigureConfig{640, 400});
    Axes& first_axes = first.subplot(1, 1, 1);
    Axes& second_axes = app.figure(first).subplot(1, 1, 1);  // a second tab of the window
    app.init_runtime();
    ASSERT_FALSE(app.config().headless);
    WindowUIContext* ui = app.ui_context();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->cmd_registry.count(), 68u);
    // Once by the window set-up, once more by the runtime with the run and the manager.
    EXPECT_EQ(log.count("app: Registered 68 commands, 49 shortcuts"), 2u);

    ASSERT_TRUE(ui->cmd_registry.execute("view.toggle_grid"));
    EXPECT_FALSE(first_axes.grid_visible);
    ui->fig_manager->queue_switch(2);
    ASSERT_FALSE(app.step().done);
    ASSERT_TRUE(ui->cmd_registry.execute("view.toggle_grid"));
    EXPECT_FALSE(second_axes.grid_visible);
    EXPECT_FALSE(first_axes.grid_visible);
    app.shutdown_runtime();
}

TEST(StandardCommandsAtRuntimeStart, HeadlessRunHasNone) {
    App app(AppConfig{true, {}}, quiet_hooks());
    ASSERT_TRUE(app.can_start_runtime());
    app.figure(FigureConfig{320, 200}).subplot(1, 1, 1);
    app.init_runtime();
    ASSERT_NE(app.ui_context(), nullptr);
    EXPECT_EQ(app.ui_context()->cmd_registry.count(), 0u);
    app.shutdown_runtime();
}

}  // namespace
}  // namespace quorvel
