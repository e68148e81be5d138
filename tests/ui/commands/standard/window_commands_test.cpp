// "app.new_window" and "figure.move_to_window" on real X windows (Xvfb in CI).
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "app/glfw_adapter.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/figure_transfer.hpp"
#include "ui/window/tab_bar.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_builder.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// An App with three figures (one line each); its main window shows figures 1 and 2 with
// the full interface, whose set-up registers the standard commands.
class WindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        AppHooks hooks;
        hooks.setup_logging = [] {};
        app = std::make_unique<App>(AppConfig{}, hooks);
        ASSERT_TRUE(app->can_start_runtime());
        for (int i = 0; i < 3; ++i) {
            Figure& f = app->figure(FigureConfig{500 + 10u * i, 300});
            const std::vector<float> x{0, 1, 2}, y{0, 1, 4};
            f.subplot(1, 1, 1).line(x, y);
            f.subplot(1, 1, 1).xlim(0, 10 + i);
        }
        ASSERT_TRUE(adapter.init(640, 400, "Quorvel"));
        VulkanBackend* backend = app->backend();
        ASSERT_TRUE(backend->create_surface(adapter.native_window()));
        ASSERT_TRUE(backend->create_swapchain(640, 400));
        manager.init(backend, &app->registry(), app->renderer());
        manager.set_ui_setup(&builder);
        main = manager.create_first_window_with_ui(adapter.release_window(), {1, 2});
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->ui_ctx, nullptr);
        ui = main->ui_ctx.get();
        ASSERT_TRUE(ui->cmd_registry.find("figure.move_to_window") != nullptr);
    }
    void TearDown() override {
        manager.shutdown();
        app.reset();
    }

    // What the runtime's tick leaves in the window's current-figure slots.
    void show(FigureId id) {
        ui->active_figure_id = id;
        ui->active_figure = id == INVALID_FIGURE_ID ? nullptr : app->registry().get(id);
    }
    std::size_t figure_windows() const {
        std::size_t n = 0;
        for (const auto& w : manager.windows()) n += w->ui_ctx && w->ui_ctx->fig_manager != nullptr;
        return n;
    }

    test::LogCapture log;
    GlfwAdapter adapter;
    std::unique_ptr<App> app;
    WindowUiBuilder builder;
    WindowManager manager;
    WindowContext* main = nullptr;
    WindowUIContext* ui = nullptr;
};

TEST_F(WindowCommandsTest, MoveToWindowKeepsTheFigureStateAndTitle) {
    FigureManager& source = *ui->fig_manager;
    source.set_title(2, "Battery");
    source.mark_modified(2, true);
    source.switch_to(2);
    show(2);
    ASSERT_TRUE(ui->cmd_registry.execute("figure.move_to_window"));

    // The only window: a new one opens for the figure, at the figure's size.
    ASSERT_EQ(figure_windows(), 2u);
    WindowContext* other = manager.windows().back().get();
    ASSERT_NE(other->ui_ctx, nullptr);
    FigureManager& target = *other->ui_ctx->fig_manager;
    EXPECT_EQ(target.ordered_ids, std::vector<FigureId>{2});
    EXPECT_EQ(target.get_title(2), "Battery");
    EXPECT_TRUE(target.is_modified(2));
    EXPECT_EQ(other->ui_ctx->tab_bar->tabs().at(0).title, "Battery");
    EXPECT_EQ(other->swapchain.extent.width, 510u);
    EXPECT_EQ(source.ordered_ids, std::vector<FigureId>{1});
    EXPECT_EQ(main->assigned_figures, std::vector<std::uint64_t>{1});
    EXPECT_EQ(main->active_figure_id, 1u);
    EXPECT_DOUBLE_EQ(app->registry().get(2)->subplot(1, 1, 1).x_limits().max, 11.0);

    // The main window's last figure stays, and the status bar says why.
    show(1);
    ASSERT_TRUE(ui->cmd_registry.execute("figure.move_to_window"));
    EXPECT_EQ(log.count("window_manager: Figure 1 stays: it is the only figure of this window"), 1u);
    EXPECT_EQ(ui->imgui->status_note, "Figure 1 stays: it is the only figure of this window");
    EXPECT_EQ(source.ordered_ids, std::vector<FigureId>{1});

    // With another window open the figure joins it, from the command's own window even while
    // the other window has the focus (as when the command arrives through automation).
    source.add_figure(3, FigureState{});
    add_to_window_list(*main, 3);
    show(3);
    main->is_focused = false;
    other->is_focused = true;
    ASSERT_TRUE(ui->cmd_registry.execute("figure.move_to_window"));
    EXPECT_EQ(figure_windows(), 2u);
    EXPECT_EQ(target.ordered_ids, (std::vector<FigureId>{2, 3}));
    EXPECT_EQ(source.ordered_ids, std::vector<FigureId>{1});
}

// A move that the window manager refuses (the window's list lags behind its tabs) fails and
// says so, instead of passing for done with the figure still where it was.
TEST_F(WindowCommandsTest, AMoveThatCannotBeMadeSaysSo) {
    FigureManager& source = *ui->fig_manager;
    source.switch_to(2);
    show(2);
    ASSERT_TRUE(ui->cmd_registry.execute("figure.move_to_window"));  // into a window of its own
    ASSERT_EQ(figure_windows(), 2u);
    const std::uint32_t other = manager.windows().back()->id;

    source.add_figure(3, FigureState{});  // in the tabs, not yet in the window's list
    show(3);
    const std::optional<CommandResult> moved = ui->cmd_registry.run("figure.move_to_window");
    ASSERT_TRUE(moved.has_value());
    const std::string why = "Figure 3 could not be moved to window " + std::to_string(other);
    EXPECT_EQ(moved->error, why);
    EXPECT_EQ(ui->imgui->status_note, why);
    EXPECT_TRUE(ui->imgui->status_note_error);
    EXPECT_EQ(source.ordered_ids, (std::vector<FigureId>{1, 3}));
}

// A figure's data markers go with it by either road of the command, a new window or one
// already open, and the markers of the figures that stay stay where they are.
TEST_F(WindowCommandsTest, MoveToWindowTakesTheFiguresDataMarkersAlong) {
    FigureManager& source = *ui->fig_manager;
    source.add_figure(3, FigureState{});
    add_to_window_list(*main, 3);
    const auto line_of = [this](FigureId id) { return app->registry().get(id)->axes[0]->series()[0].get(); };
    const auto plot_of = [this](FigureId id) { return app->registry().get(id)->axes[0].get(); };
    DataMarkerManager& main_markers = ui->data_interaction->markers;
    for (const FigureId id : {FigureId{1}, FigureId{2}, FigureId{3}})
        main_markers.add(static_cast<double>(id), 1, line_of(id), id - 1, plot_of(id), 0, false);
    using Pins = std::vector<std::pair<const Series*, std::size_t>>;
    const auto pins = [](const WindowContext& window) {
        Pins out;
        for (const DataMarker& m : window.ui_ctx->data_interaction->markers.markers())
            out.emplace_back(m.series.get(), m.point_index);
        return out;
    };

    source.switch_to(2);
    show(2);
    ASSERT_TRUE(ui->cmd_registry.execute("figure.move_to_window"));
    ASSERT_EQ(figure_windows(), 2u);
    WindowContext& other = *manager.windows().back();
    ASSERT_EQ(other.assigned_figures, std::vector<std::uint64_t>{2});
    EXPECT_EQ(pins(other), (Pins{{line_of(2), 1}})) << "a new window";
    EXPECT_EQ(pins(*main), (Pins{{line_of(1), 0}, {line_of(3), 2}}));

    show(3);
    ASSERT_TRUE(ui->cmd_registry.execute("figure.move_to_window"));
    ASSERT_EQ(other.assigned_figures, (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ(pins(other), (Pins{{line_of(2), 1}, {line_of(3), 2}})) << "a window already open";
    EXPECT_EQ(pins(*main), (Pins{{line_of(1), 0}}));
}

// In a detached window that holds one figure the command takes the figure back to the main
// window, with its tab state and markers, and the emptied window closes.
TEST_F(WindowCommandsTest, MoveToWindowTakesADetachedWindowsOnlyFigureBack) {
    FigureManager& source = *ui->fig_manager;
    source.set_title(2, "Battery");
    source.switch_to(2);
    show(2);
    ASSERT_TRUE(ui->cmd_registry.execute("figure.move_to_window"));
    WindowContext* detached = manager.windows().back().get();
    ASSERT_NE(detached, main);
    WindowUIContext& away = *detached->ui_ctx;
    const Figure& figure = *app->registry().get(2);
    away.data_interaction->markers.add(1.0, 1.0, figure.axes[0]->series()[0].get(), 1,
                                       figure.axes[0].get(), 0, false);
    away.active_figure_id = 2;
    away.active_figure = app->registry().get(2);

    ASSERT_TRUE(away.cmd_registry.execute("figure.move_to_window"));
    EXPECT_EQ(source.ordered_ids, (std::vector<FigureId>{1, 2}));
    EXPECT_EQ(source.get_title(2), "Battery");
    EXPECT_EQ(main->assigned_figures, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(source.pending_switch, 2u) << "the figure comes to the front";
    ASSERT_EQ(ui->data_interaction->markers.markers().size(), 1u);
    EXPECT_EQ(ui->data_interaction->markers.markers()[0].series.get(),
              figure.axes[0]->series()[0].get());
    EXPECT_TRUE(detached->should_close);

    manager.process_pending_closes();
    EXPECT_EQ(figure_windows(), 1u);
    EXPECT_NE(app->registry().get(2), nullptr) << "the figure outlives the window it left";
}

TEST_F(WindowCommandsTest, NewWindowShowsACopyAndLeavesTheTabsAlone) {
    FigureManager& source = *ui->fig_manager;
    show(INVALID_FIGURE_ID);
    ASSERT_TRUE(ui->cmd_registry.execute("app.new_window"));
    EXPECT_EQ(figure_windows(), 1u);
    EXPECT_EQ(app->registry().count(), 3u);

    source.switch_to(2);
    show(2);
    ASSERT_TRUE(ui->cmd_registry.execute("app.new_window"));
    ASSERT_EQ(figure_windows(), 2u);
    ASSERT_EQ(app->registry().count(), 4u);
    WindowContext* other = manager.windows().back().get();
    FigureManager& target = *other->ui_ctx->fig_manager;
    ASSERT_EQ(target.ordered_ids, std::vector<FigureId>{4});
    EXPECT_EQ(target.get_title(4), "Figure 4");
    EXPECT_EQ(other->ui_ctx->tab_bar->tabs().at(0).title, "Figure 4");
    Figure* copy = app->registry().get(4);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, app->registry().get(2));
    EXPECT_DOUBLE_EQ(copy->subplot(1, 1, 1).x_limits().max, 11.0);
    EXPECT_EQ(copy->subplot(1, 1, 1).series().size(), 1u);
    // The source window keeps its own tabs and its active figure.
    EXPECT_EQ(source.ordered_ids, (std::vector<FigureId>{1, 2}));
    EXPECT_EQ(source.active_id, 2u);
    EXPECT_EQ(main->assigned_figures, (std::vector<std::uint64_t>{1, 2}));

    // Closing the new window takes the copy with it and nothing else.
    manager.request_close(other->id);
    manager.process_pending_closes();
    EXPECT_EQ(app->registry().get(4), nullptr);
    EXPECT_NE(app->registry().get(2), nullptr);
    EXPECT_EQ(source.ordered_ids, (std::vector<FigureId>{1, 2}));
}

}  // namespace
}  // namespace quorvel
