// File > Exit ends a run through App::request_quit, like the end of any other run, and the
// log says what asked for it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "harness/imgui_harness.hpp"
#include "harness/item_driver.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"

namespace quorvel {
namespace {

TEST(AppQuit, ExitFromTheFileMenuEndsALoopingHeadlessRun) {
    test::LogCapture log;
    AppHooks hooks;
    hooks.make_backend = [] {
        auto backend = std::make_unique<VulkanBackend>();
        backend->set_validation(true);
        return backend;
    };
    hooks.setup_logging = [] {};
    AppConfig config;
    config.headless = true;
    App app(config, hooks);
    Figure& figure = app.figure(FigureConfig{320, 240});
    figure.subplot(1, 1, 1).line(std::vector<float>{0, 1}, std::vector<float>{0, 1});
    figure.animate().fps(60).loop(true).on_frame([](Frame&) {}).play();  // never ends by itself

    app.init_runtime();
    ASSERT_FALSE(app.step().done);
    ASSERT_FALSE(app.step().done);

    // The window's interface, its quit path wired to the App.
    test::ImGuiHarness h{1280, 720};
    ImGuiIntegration ui;
    ui.font_menu = h.fonts().menu;
    ui.set_quit_callback([&app] { app.request_quit("File > Exit in the command bar"); });
    auto bar = [&] {
        ui.layout_manager().update(1280, 720, 1.0f / 60.0f);
        ui.draw_command_bar();
    };
    ASSERT_TRUE(test::hover_item_in_row(h, test::item_id("##commandbar", "File"), 24, 0, 1280, bar));
    test::click(h, bar);
    h.bare_frame(bar);
    ASSERT_EQ(ui.open_menu_name, "File");
    ASSERT_TRUE(test::hover_popup_item(h, [](ImGuiID popup) { return ImHashStr("Exit", 0, popup); }, bar));
    test::click(h, bar);

    EXPECT_EQ(log.count("main_loop: Exit asked for by File > Exit in the command bar"), 1u);
    EXPECT_TRUE(app.step().done);
    app.shutdown_runtime();
}

}  // namespace
}  // namespace quorvel
