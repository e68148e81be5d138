// Windows beside the main one in a real windowed run (xvfb-run, CPU Vulkan device, validation
// layer on): every window's interface reaches the application (quit, CSV plots), the tab
// strip's split and detach, a window that shows its figure without an interface, and windows
// that another X client destroys.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "app/session_runtime.hpp"
#include "tests/app/validated_window_test.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/image_exporter.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/split_pane.hpp"
#include "ui/window/tab_bar.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"
// Last: Xlib's macros (None, Status, ...) clash with names of ours.
#include "app/foreign_x_client.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// A figure with one thick red line over [0, 5] x [1, 6].
Figure& plotted(Figure& figure) {
    auto& line = figure.subplot(1, 1, 1).line(std::vector<float>{0, 1, 2, 3, 4, 5},
                                              std::vector<float>{1, 4, 2, 5, 3, 6});
    line.color = {1.0f, 0.0f, 0.0f, 1.0f};
    line.line_width = 4.0f;
    return figure;
}

std::size_t red_pixels(const std::vector<std::uint8_t>& rgba) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        n += rgba[i] > 100 && rgba[i] > 3 * rgba[i + 1] && rgba[i] > 3 * rgba[i + 2];
    return n;
}

ImGuiIntegration::MenuItem exit_row(ImGuiIntegration& ui) {
    for (const ImGuiIntegration::MenuItem& row : command_bar::file_menu(ui))
        if (row.label == "Exit") return row;
    ADD_FAILURE() << "no Exit row";
    return {};
}

class SecondaryWindows : public testing::ValidatedWindowTest {
protected:
    void steps(int n) {
        app_->session()->redraw_tracker.request_redraw("test");
        for (int i = 0; i < n; ++i) ASSERT_FALSE(app_->step().done) << "step " << i;
    }
    FigureId id_of(const Figure& figure) const { return app_->registry().find_id(&figure); }
    WindowManager& windows() { return *app_->window_manager(); }
    // The open figure window (not the ghost, not a panel) that lists `figure`.
    WindowContext* window_of(FigureId figure) {
        for (WindowContext* w : windows().active_windows())
            if (!w->is_preview && !w->is_panel && w->ui_ctx && w->ui_ctx->fig_manager != nullptr &&
                w->ui_ctx->fig_manager->id_to_pos(figure) != FigureManager::npos)
                return w;
        return nullptr;
    }
};

// The File menu's Exit and the CSV column picker's Plot act in every window the run opens:
// a further figure group, a torn-off figure and a window from "app.new_window".
TEST_F(SecondaryWindows, EveryWindowCanQuitAndPlotsImportedColumnsIntoItsOwnFigure) {
    Figure& main_figure = plotted(app_->figure(FigureConfig{640, 400}));
    Figure& torn = plotted(app_->figure(main_figure));
    Figure& grouped = plotted(app_->figure(FigureConfig{1600, 1000}));
    const FigureId main_id = id_of(main_figure), torn_id = id_of(torn), grouped_id = id_of(grouped);
    app_->init_runtime();
    ASSERT_NE(app_->window_manager(), nullptr);
    steps(2);

    // A torn-off figure and a copy in a new window, both carried out between frames.
    app_->session()->queue_detach(PendingDetach{torn_id, 500, 300, "Torn", 40, 40});
    steps(2);
    WindowContext* main = window_of(main_id);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(main->ui_ctx->cmd_registry.execute("app.new_window"));
    steps(2);

    std::vector<WindowContext*> figure_windows;
    for (WindowContext* w : windows().active_windows())
        if (!w->is_preview && !w->is_panel) figure_windows.push_back(w);
    ASSERT_EQ(figure_windows.size(), 4u) << "main, group, torn-off, new window";
    ASSERT_NE(window_of(grouped_id), nullptr);
    ASSERT_NE(window_of(torn_id), nullptr);

    for (WindowContext* w : figure_windows) {
        SCOPED_TRACE("window " + std::to_string(w->id));
        ImGuiIntegration& imgui = *w->ui_ctx->imgui;
        EXPECT_TRUE(exit_row(imgui).callback) << "Exit is greyed out";
        EXPECT_TRUE(imgui.csv_plot_callback) << "Plot would close the picker and draw nothing";
    }

    // Plot in the group's window: the line joins that window's figure, not the main one's.
    ImGuiIntegration& group_ui = *window_of(grouped_id)->ui_ctx->imgui;
    ASSERT_TRUE(group_ui.csv_plot_callback);
    const std::size_t main_series = main_figure.axes.front()->series().size();
    group_ui.csv_plot_callback("/logs/run.csv", {0, 1, 2}, {5, 6, 7}, "t", "speed", nullptr, nullptr);
    steps(2);
    const auto& added = grouped.axes.front()->series();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added.back()->label_text, "speed");
    EXPECT_EQ(main_figure.axes.front()->series().size(), main_series);
    // The group's window with its whole interface and the imported line.
    WindowContext* group_window = window_of(grouped_id);
    std::vector<std::uint8_t> pixels(1600u * 1000u * 4u);
    app_->backend()->request_framebuffer_capture(pixels.data(), 1600, 1000, group_window);
    steps(1);
    EXPECT_GT(red_pixels(pixels), 2000u);
    std::filesystem::create_directories("ui-png");
    ImageExporter::write_png("ui-png/second-window.png", pixels.data(), 1600, 1000);

    // Exit from the torn-off window ends the whole run.
    ImGuiIntegration& torn_ui = *window_of(torn_id)->ui_ctx->imgui;
    const ImGuiIntegration::MenuItem exit = exit_row(torn_ui);
    ASSERT_TRUE(exit.callback);
    exit.callback();
    EXPECT_TRUE(app_->step().done);
}

// The tab strip's menu: Split Right and Split Down move the tab's figure alone into a new
// pane; Detach to Window queues the same detach as a torn-off tab, never for a window's last
// figure; a position past the last tab does nothing.
TEST_F(SecondaryWindows, TabStripSplitsAndDetachesTheFigureAtThatTab) {
    Figure& a = plotted(app_->figure(FigureConfig{640, 400}));
    Figure& b = plotted(app_->figure(a));
    Figure& c = plotted(app_->figure(a));
    Figure& d = plotted(app_->figure(a));
    const FigureId b_id = id_of(b), c_id = id_of(c), d_id = id_of(d);
    app_->init_runtime();
    steps(2);
    WindowContext* main = window_of(id_of(a));
    ASSERT_NE(main, nullptr);
    WindowUIContext& ui = *main->ui_ctx;
    TabBar& tabs = *ui.tab_bar;
    ASSERT_TRUE(tabs.on_tab_split_right && tabs.on_tab_split_down && tabs.on_tab_detach);
    SplitViewManager& view = ui.dock_system.split_view;

    tabs.on_tab_split_right(9);
    tabs.on_tab_split_down(9);
    tabs.on_tab_detach(9, 10.0f, 10.0f);
    steps(1);
    EXPECT_FALSE(view.is_split());

    tabs.on_tab_split_right(1);
    ASSERT_TRUE(view.is_split());
    const SplitPane* right = view.pane_for_figure(b_id);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->figure_ids, std::vector<FigureId>{b_id});
    EXPECT_EQ(view.active_figure_index(), b_id);
    EXPECT_EQ(view.all_panes().size(), 2u);

    steps(2);
    const std::size_t d_tab = ui.fig_manager->id_to_pos(d_id);
    tabs.on_tab_split_down(d_tab);
    const SplitPane* lower = view.pane_for_figure(d_id);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->figure_ids, std::vector<FigureId>{d_id});
    EXPECT_EQ(view.all_panes().size(), 3u);
    // A figure alone in its pane is not split off again.
    tabs.on_tab_split_right(ui.fig_manager->id_to_pos(b_id));
    EXPECT_EQ(view.all_panes().size(), 3u);

    steps(2);
    const int c_width = static_cast<int>(c.width), c_height = static_cast<int>(c.height);
    tabs.on_tab_detach(ui.fig_manager->id_to_pos(c_id), 300.7f, 200.2f);
    steps(3);
    WindowContext* torn = window_of(c_id);
    ASSERT_NE(torn, nullptr);
    ASSERT_NE(torn, main);
    EXPECT_EQ(torn->ui_ctx->fig_manager->ordered_ids, std::vector<FigureId>{c_id});
    EXPECT_EQ(ui.fig_manager->id_to_pos(c_id), FigureManager::npos);
    int x = 0, y = 0, w = 0, h = 0;
    glfwGetWindowPos(torn->glfw_window, &x, &y);
    glfwGetWindowSize(torn->glfw_window, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{300, 200, c_width, c_height}));

    // The new window's only figure stays where it is.
    const std::size_t open = windows().active_windows().size();
    torn->ui_ctx->tab_bar->on_tab_detach(0, 50.0f, 50.0f);
    steps(3);
    EXPECT_EQ(windows().active_windows().size(), open);
    EXPECT_EQ(window_of(c_id), torn);
}

// A window without an interface of its own shows its figure, through the App and through
// the run's frames alike; a resize is taken up once it has been quiet for 50 ms.
TEST_F(SecondaryWindows, WindowWithoutInterfaceShowsItsFigure) {
    plotted(app_->figure(FigureConfig{640, 400}));
    app_->init_runtime();
    steps(2);
    Figure& shown = plotted(app_->figure(FigureConfig{1600, 1000}));
    WindowContext* bare = windows().create_window(1600, 1000, "Bare");
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->ui_ctx, nullptr);
    bare->assigned_figure = id_of(shown);
    VulkanBackend& backend = *app_->backend();

    // Nothing to draw: no window, a closing one, one whose figure is gone.
    const std::uint64_t before = backend.frame_counter();
    app_->render_secondary_window(nullptr);
    bare->should_close = true;
    app_->render_secondary_window(bare);
    bare->should_close = false;
    bare->assigned_figure = 999;
    app_->render_secondary_window(bare);
    EXPECT_EQ(backend.frame_counter(), before);
    bare->assigned_figure = id_of(shown);

    std::vector<std::uint8_t> pixels(1600u * 1000u * 4u);
    backend.request_framebuffer_capture(pixels.data(), 1600, 1000, bare);
    app_->render_secondary_window(bare);
    backend.wait_idle();
    EXPECT_EQ(backend.frame_counter(), before + 1);
    EXPECT_GT(red_pixels(pixels), 5000u) << "the figure's line";
    std::filesystem::create_directories("ui-png");
    ImageExporter::write_png("ui-png/bare-window.png", pixels.data(), 1600, 1000);

    // The run draws it with the others.
    std::fill(pixels.begin(), pixels.end(), 0);
    backend.request_framebuffer_capture(pixels.data(), 1600, 1000, bare);
    steps(1);
    EXPECT_GT(red_pixels(pixels), 5000u);

    // The OS window really changes size, so that the surface allows the new one.
    glfwSetWindowSize(bare->glfw_window, 800, 500);
    for (int i = 0; i < 100; ++i) {
        std::uint32_t fw = 0, fh = 0;
        glfwWaitEventsTimeout(0.02);
        if (backend.query_window_framebuffer_size(*bare, fw, fh) && fw == 800 && fh == 500) break;
    }
    bare->resize_pending = true;
    bare->pending_width = 800;
    bare->pending_height = 500;
    // Still settling however slowly this machine runs: the resize time lies ahead of the clock.
    bare->resize_time = std::chrono::steady_clock::now() + 1h;
    app_->render_secondary_window(bare);
    EXPECT_TRUE(bare->resize_pending);
    bare->resize_time = std::chrono::steady_clock::now() - 60ms;
    app_->render_secondary_window(bare);
    EXPECT_FALSE(bare->resize_pending);
    EXPECT_EQ(bare->swapchain.extent.width, 800u);
    EXPECT_EQ(bare->swapchain.extent.height, 500u);
    EXPECT_EQ(shown.width, 800u);
    EXPECT_EQ(shown.height, 500u);
    backend.wait_idle();
}

// A torn-off window that another X client destroys (`xdotool windowclose`) ends as one closed
// by its close button: the window and its figure go, the run goes on. It is drawn once more
// before the manager notices, which must neither crash nor read GLFW's undefined answers.
// The main window destroyed that way ends the run as its close button does.
TEST_F(SecondaryWindows, WindowsDestroyedByAnotherClientCloseAsTheirCloseButtonDoes) {
    Figure& main_figure = plotted(app_->figure(FigureConfig{640, 400}));
    Figure& by_button = plotted(app_->figure(main_figure));
    Figure& by_client = plotted(app_->figure(main_figure));
    const FigureId main_id = id_of(main_figure);
    app_->init_runtime();
    ASSERT_NE(app_->window_manager(), nullptr);
    steps(2);

    struct Closer {
        const char* name;
        FigureId figure;
        std::function<void(WindowContext&)> close;
    };
    const std::vector<Closer> closers = {
        {"close button", id_of(by_button),
         [](WindowContext& window) { glfwSetWindowShouldClose(window.glfw_window, GLFW_TRUE); }},
        {"another X client", id_of(by_client),
         [](WindowContext& window) {
             ASSERT_TRUE(testing::destroy_from_another_client(window.glfw_window));
         }},
    };
    std::uint32_t destroyed_id = 0;
    for (const Closer& closer : closers) {
        SCOPED_TRACE(closer.name);
        app_->session()->queue_detach(PendingDetach{closer.figure, 500, 300, closer.name, 40, 40});
        steps(2);
        WindowContext* torn = window_of(closer.figure);
        ASSERT_NE(torn, nullptr);
        const std::uint32_t torn_id = torn->id;
        destroyed_id = torn_id;
        closer.close(*torn);
        for (int i = 0; i < 50 && windows().find_window(torn_id) != nullptr; ++i) {
            app_->session()->redraw_tracker.request_redraw("test");
            ASSERT_FALSE(app_->step().done) << "step " << i;
        }
        EXPECT_EQ(windows().find_window(torn_id), nullptr);
        EXPECT_EQ(app_->registry().get(closer.figure), nullptr);
        ASSERT_NE(window_of(main_id), nullptr);
        steps(2);
    }
    EXPECT_EQ(log_.count("window_manager: Window " + std::to_string(destroyed_id) +
                         " vanished (another program destroyed it); closing it"),
              1u);

    WindowContext* main = window_of(main_id);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(testing::destroy_from_another_client(main->glfw_window));
    bool done = false;
    for (int i = 0; i < 50 && !done; ++i) done = app_->step().done;
    EXPECT_TRUE(done) << "the run outlived its main window";
    EXPECT_EQ(log_.count("main_loop: All windows closed, exiting loop") +
                  log_.count("main_loop: Main window closed, exiting loop"),
              1u);
}

}  // namespace
}  // namespace quorvel
