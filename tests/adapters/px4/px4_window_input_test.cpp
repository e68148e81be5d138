// quorvel-px4's window driven with keys as the X server delivers them (under Xvfb): the menu
// bar's chords and the plots' keys read the same modifiers.
#include "adapters/px4/px4_program.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <string>

#include "app/app_hooks.hpp"
#include "app/session_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "tests/app/display_available.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

// Last: Xlib's macros (None, Status, ...) clash with the names above.
#include "tests/app/x_input.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using quorvel::testing::XInput;

// The viewer on the two-preset log with a hand-picked field below the presets ("PX4 ULog
// Fields"), every plot fitted to its data.
class Px4WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        const FloatLog log = two_preset_log();
        Px4AppConfig config;
        config.ulog_path = folder.write("presets.ulg", log.writer().bytes());
        AppHooks hooks;
        hooks.setup_logging = [] {};  // the test's capture keeps the log
        program = std::make_unique<Px4Program>(config, hooks);
        ASSERT_TRUE(program->start());
        WindowManager* windows = program->app.window_manager();
        main = windows->find_window(windows->main_window_id());
        ASSERT_NE(main, nullptr);
        program->shell.canvas.plot_field("battery_status", "current_a", -1);
        steps(3);
        input = std::make_unique<XInput>(main->glfw_window);
        ASSERT_TRUE(input->connected());
        Figure& canvas = figure();
        ASSERT_GE(canvas.axes.size(), 3u);
        for (const auto& axes : canvas.axes) axes->auto_fit();
        steps(2);
    }
    void TearDown() override {
        input.reset();
        if (program) program->stop();
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            program->app.session()->redraw_tracker.request_redraw("test");
            program->step();
        }
    }
    // Steps until `done` holds; false when it never did.
    bool steps_until(const std::function<bool()>& done, int most = 30) {
        for (int i = 0; i < most && !done(); ++i) steps(1);
        return done();
    }
    Figure& figure() { return *program->canvas_figure(); }
    std::string figure_title() {
        const FigureManager& figures = *main->ui_ctx->fig_manager;
        return figures.get_title(figures.active_id);
    }
    ImGuiContext& imgui() { return *main->imgui_context; }
    ImGuiIntegration& interface() { return *main->ui_ctx->imgui; }

    TempFolder folder;
    std::unique_ptr<Px4Program> program;
    WindowContext* main = nullptr;
    std::unique_ptr<XInput> input;
    test::LogCapture log;
};

// Where keyboard focus follows the pointer, a Ctrl let go outside the window never tells the
// window, and a Ctrl tapped just before a key is still held for the frame that shows that
// key. Neither makes a plain Q or O a chord: Q does the plots' Q (the canvas stays, and the
// status bar says why) and O nothing, while Ctrl+O and Ctrl+Q, held as users hold them, open
// the dialog and end the run, saying so.
TEST_F(Px4WindowInput, APlainKeyIsNeverAChordWhateverTheModifiersDidBefore) {
    struct Case {
        const char* what;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"Ctrl tapped just before, in the same frame",
         [&] {
             input->key(XK_Control_L, true, 0);
             input->key(XK_Control_L, false, ControlMask);
         }},
        {"Ctrl held here and let go in another window",
         [&] {
             input->key(XK_Control_L, true, 0);
             steps(3);
         }},
    };
    const std::string stays = figure_title() + " stays open: this window keeps its last figure";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        interface().status_note.clear();
        c.before();
        input->tap(XK_q, 0);
        input->tap(XK_o, 0);
        EXPECT_TRUE(steps_until([&] { return interface().status_note == stays; }))
            << "the plots' Q never ran: " << interface().status_note;
        steps(2);
        EXPECT_FALSE(program->shell.quit_requested.load());
        EXPECT_FALSE(program->shell.file_chooser.is_open());
        EXPECT_FALSE(imgui().IO.KeyCtrl) << "Ctrl is up";
    }
    EXPECT_EQ(log.count("main_loop: Exit asked for by Ctrl+Q"), 0u);

    input->key(XK_Control_L, true, 0);
    input->tap(XK_o, ControlMask);
    input->key(XK_Control_L, false, ControlMask);
    EXPECT_TRUE(steps_until([&] { return program->shell.file_chooser.is_open(); })) << "Ctrl+O";
    program->shell.file_chooser.cancel();
    steps(2);

    input->key(XK_Control_L, true, 0);
    input->tap(XK_q, ControlMask);
    input->key(XK_Control_L, false, ControlMask);
    EXPECT_TRUE(steps_until([&] { return program->shell.quit_requested.load(); })) << "Ctrl+Q";
    EXPECT_EQ(log.count("main_loop: Exit asked for by Ctrl+Q"), 1u);
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
