// The standard commands of real windows (Xvfb in CI): every window with an interface gets
// them, bound to its own figures, and their undo records outlive a closed figure safely.
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "app/glfw_adapter.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/shortcut.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_builder.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

class WindowStandardCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        AppHooks hooks;
        hooks.setup_logging = [] {};
        app = std::make_unique<App>(AppConfig{}, hooks);
        ASSERT_TRUE(app->can_start_runtime());
        // Three one-subplot figures; the tests use them as ids 1, 2 and 3.
        for (int i = 0; i < 3; ++i) app->figure(FigureConfig{640, 400}).subplot(1, 1, 1);
        ASSERT_TRUE(adapter.init(640, 400, "Quorvel"));
        VulkanBackend* backend = app->backend();
        ASSERT_TRUE(backend->create_surface(adapter.native_window()));
        ASSERT_TRUE(backend->create_swapchain(640, 400));
        manager.init(backend, &app->registry(), app->renderer());
        manager.set_ui_setup(&builder);
        // The main window gets figures 1 and 2; the third test's close of figure 1 leaves
        // ordered_ids at {2}.
        main = manager.create_first_window_with_ui(adapter.release_window(), {1, 2});
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->ui_ctx, nullptr);
    }
    // The manager shuts down first, while the app whose backend, registry and renderer it was
    // given in SetUp still exists.
    void TearDown() override {
        manager.shutdown();
        app.reset();
    }

    // Sends a press and then a release with no modifiers and scancode 0 through the same static
    // callback GLFW events reach, so routing is exercised without real input.
    static void key(WindowContext& window, int k) {
        WindowManager::glfw_key_callback(window.glfw_window, k, 0, GLFW_PRESS, 0);
        WindowManager::glfw_key_callback(window.glfw_window, k, 0, GLFW_RELEASE, 0);
    }
    // Each figure from SetUp has one subplot, so axes[0] is the only axes of that figure.
    Axes& axes_of(FigureId id) { return *app->registry().get(id)->axes[0]; }

    // Collects log lines for the whole test, so counts cover every window the test creates.
    test::LogCapture log;
    GlfwAdapter adapter;
    std::unique_ptr<App> app;
    WindowUiBuilder builder;
    WindowManager manager;
    WindowContext* main = nullptr;
};

TEST_F(WindowStandardCommandsTest, EveryWindowGetsTheCommandsForItsOwnFigure) {
    WindowContext* other = manager.create_window_with_ui(400, 300, "Other", 3, 0, 0);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->ui_ctx, nullptr);
    // Both windows get the same 68 commands, and the registration line is logged once per window,
    // hence a count of 2.
    EXPECT_EQ(main->ui_ctx->cmd_registry.count(), 68u);
    EXPECT_EQ(other->ui_ctx->cmd_registry.count(), 68u);
    EXPECT_EQ(log.count("app: Registered 68 commands, 49 shortcuts"), 2u);

    // The grid starts visible, so one press turns it off, and only on figure 3, the other window's
    // figure.
    key(*other, GLFW_KEY_G);  // bound to "view.toggle_grid"
    EXPECT_FALSE(axes_of(3).grid_visible);
    EXPECT_TRUE(axes_of(1).grid_visible);
    EXPECT_EQ(other->ui_ctx->undo_mgr.undo_description(), "Toggle grid");
    // The undo record lands only in the window that ran the command.
    EXPECT_EQ(main->ui_ctx->undo_mgr.undo_count(), 0u);
}

// A chord the palette shows is a chord that works: pressed in the window, through the
// window's own key routing, each runs the command it is shown for, and nothing else.
TEST_F(WindowStandardCommandsTest, EveryChordThePaletteShowsRunsItsCommand) {
    CommandRegistry& registry = main->ui_ctx->cmd_registry;
    std::vector<std::string> ran;
    std::vector<std::pair<std::string, Shortcut>> shown;
    for (const Command* command : registry.all_commands()) {
        if (command->shortcut.empty()) continue;
        const Shortcut chord = Shortcut::from_string(command->shortcut);
        EXPECT_NE(chord.key, 0) << command->id << " shows '" << command->shortcut << "'";
        shown.emplace_back(command->id, chord);
    }
    // 49 shortcuts are registered, so fewer than 40 parsed chords means commands lost theirs.
    ASSERT_GE(shown.size(), 40u);
    // Each body only tells that it ran.
    for (const auto& entry : shown) {
        // A copy keeps the id and shortcut of the command. Re-registering under that id is
        // expected to replace the body, so a key press only records the id.
        Command recorder = *registry.find(entry.first);
        recorder.callback = [&ran, id = entry.first] { ran.push_back(id); };
        registry.register_command(std::move(recorder));
    }
    for (const auto& [id, chord] : shown) {
        SCOPED_TRACE(id + " shows " + chord.to_string());
        // Cleared per chord, so the comparison to exactly {id} also catches a chord that runs a
        // second command or none.
        ran.clear();
        WindowManager::glfw_key_callback(main->glfw_window, chord.key, 0, GLFW_PRESS, chord.mods);
        WindowManager::glfw_key_callback(main->glfw_window, chord.key, 0, GLFW_RELEASE, chord.mods);
        EXPECT_EQ(ran, std::vector<std::string>{id});
    }
}

// Refused closes and splits say why in the status bar. A window that keeps its last figure
// turns Ctrl+W and "q" on it down; a split needs a second tab to move.
TEST_F(WindowStandardCommandsTest, RefusedClosesAndSplitsSayWhy) {
    WindowUIContext& ui = *main->ui_ctx;
    FigureManager& figures = *ui.fig_manager;
    // With this set, closing the last remaining figure of the window must be refused.
    figures.keep_last_figure = true;
    ASSERT_TRUE(ui.imgui->tab_closable_callback);
    // Figure 1 is closable while figure 2 is still open.
    EXPECT_TRUE(ui.imgui->tab_closable_callback(1));

    auto press = [&](int k, int mods) {
        WindowManager::glfw_key_callback(main->glfw_window, k, 0, GLFW_PRESS, mods);
        WindowManager::glfw_key_callback(main->glfw_window, k, 0, GLFW_RELEASE, mods);
        // Handles whatever the key left pending, so the checks after each press see its effect.
        figures.process_pending();
    };
    // Figure 1 is the active one; closing it is allowed, so no note is set, and figure 2 becomes
    // the last and unclosable.
    press(GLFW_KEY_W, GLFW_MOD_CONTROL);
    EXPECT_EQ(figures.ordered_ids, std::vector<FigureId>{2});
    EXPECT_TRUE(ui.imgui->status_note.empty());
    EXPECT_FALSE(ui.imgui->tab_closable_callback(2));

    // The note is cleared before each press, so each refusal must set it anew.
    for (const int mods : {GLFW_MOD_CONTROL, 0}) {  // Ctrl+W, then "q"
        ui.imgui->status_note.clear();
        press(mods != 0 ? GLFW_KEY_W : GLFW_KEY_Q, mods);
        EXPECT_EQ(figures.ordered_ids, std::vector<FigureId>{2});
        EXPECT_NE(app->registry().get(2), nullptr);
        EXPECT_EQ(ui.imgui->status_note, "Figure 2 stays open: this window keeps its last figure");
        EXPECT_TRUE(ui.imgui->status_note_error) << "a refusal in the grey of ordinary notes";
    }

    ui.imgui->status_note.clear();
    // run returns a result because the command exists. The split fails because the window holds a
    // single tab.
    const std::optional<CommandResult> split = ui.cmd_registry.run("view.split_right");
    ASSERT_TRUE(split.has_value());
    EXPECT_FALSE(split->ok());
    EXPECT_FALSE(ui.dock_system.split_view.is_split());
    EXPECT_EQ(ui.imgui->status_note, split->error);
    EXPECT_NE(split->error.find("second tab"), std::string::npos) << split->error;
}

TEST_F(WindowStandardCommandsTest, UndoAfterTheFigureWasClosedTouchesNothing) {
    WindowUIContext& ui = *main->ui_ctx;
    // Both records below belong to figure 1, the active figure, which is then destroyed.
    key(*main, GLFW_KEY_G);
    ASSERT_FALSE(axes_of(1).grid_visible);
    ASSERT_TRUE(ui.cmd_registry.execute("view.toggle_legend"));
    ASSERT_EQ(ui.undo_mgr.undo_count(), 2u);

    ASSERT_TRUE(manager.destroy_figure(1));
    // Undo and redo still report success on records for the destroyed figure. Figure 2's grid and
    // legend keep their values.
    EXPECT_TRUE(ui.undo_mgr.undo());
    EXPECT_TRUE(ui.undo_mgr.undo());
    EXPECT_TRUE(ui.undo_mgr.redo());
    EXPECT_TRUE(axes_of(2).grid_visible);
    EXPECT_TRUE(app->registry().get(2)->legend_visible);
}

}  // namespace
}  // namespace quorvel
