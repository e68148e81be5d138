// Figures and panels in OS windows of their own, on real X windows (Xvfb in CI) and the CPU
// Vulkan device: a figure torn off into a new window and moved back, the tab-drag ghost
// window and its pool, a panel window closed by the user, windows that another X client
// destroys, and new windows that open fully on the screen. The validation layer stays
// silent throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "app/glfw_adapter.hpp"
#include "app/window_requests.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "io/io_test_support.hpp"
#include "io/workspace.hpp"
#include "render/image_exporter.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/panel_detach_controller.hpp"
#include "ui/window/panel_window_frame.hpp"
#include "ui/window/tab_bar.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_placement.hpp"
#include "ui/window/window_ui_builder.hpp"
#include "ui/window/window_ui_context.hpp"
// Last: Xlib's macros (None, Status, ...) clash with names of ours.
#include "app/foreign_x_client.hpp"

namespace quorvel {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

std::array<int, 2> position_of(const WindowContext& wc) {
    int x = 0, y = 0;
    glfwGetWindowPos(wc.glfw_window, &x, &y);
    return {x, y};
}

std::array<int, 2> size_of(const WindowContext& wc) {
    int w = 0, h = 0;
    glfwGetWindowSize(wc.glfw_window, &w, &h);
    return {w, h};
}

// The App with its back end and renderer, the adapter's window adopted as window 1 showing
// `figures`, and the manager's hooks queueing detaches and moves as the runtime does.
class FigureWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        ASSERT_TRUE(vk::check_validation_layer_support());
        validation_before = vk::validation_message_count();
        hooks.setup_logging = [] {};
        hooks.make_backend = [] {
            auto backend = std::make_unique<VulkanBackend>();
            backend->set_validation(true);
            return backend;
        };
        app = std::make_unique<App>(AppConfig{}, hooks);
        ASSERT_TRUE(app->can_start_runtime());
    }

    void TearDown() override {
        if (app == nullptr) return;
        manager.shutdown();
        app.reset();
        adapter.reset();
        EXPECT_EQ(vk::validation_message_count(), validation_before)
            << "the validation layer reported problems (see standard error)";
    }

    FigureId add_figure(std::uint32_t w, std::uint32_t h) {
        Figure& figure = app->figure(FigureConfig{w, h});
        figure.subplot(1, 1, 1);
        return app->registry().find_id(&figure);
    }

    WindowContext* open_main_window(const std::vector<FigureId>& figures) {
        adapter = std::make_unique<GlfwAdapter>();
        if (!adapter->init(800, 500, "Quorvel")) return nullptr;
        VulkanBackend& backend = *app->backend();
        if (!backend.create_surface(adapter->native_window()) || !backend.create_swapchain(800, 500))
            return nullptr;
        manager.init(&backend, &app->registry(), app->renderer());
        manager.set_ui_setup(&builder);
        manager.set_on_figure_detach([this](std::uint64_t id, std::uint32_t w, std::uint32_t h,
                                            const std::string& title, std::int32_t x, std::int32_t y) {
            detaches.push_back({id, w, h, title, x, y});
        });
        manager.set_on_figure_move([this](std::uint64_t id, std::uint32_t target, std::int32_t zone,
                                          float x, float y, std::uint64_t target_figure) {
            moves.push_back({id, target, zone, x, y, target_figure});
        });
        return manager.create_first_window_with_ui(adapter->release_window(), figures);
    }

    // "Detach to Window" of the figure's tab, at a point inside the main window.
    void imgui_detach(WindowContext& main, FigureId figure) {
        main.ui_ctx->imgui->tab_detach_callback(figure, 60.0f, 80.0f);
    }

    void carry_out() {
        manager.process_deferred_preview();
        carry_out_window_requests(make_window_request_queries(manager), app->registry(), detaches,
                                  moves, state);
    }

    // One ImGui frame of `wc` drawn by `build`, presented; false when no frame could be had.
    bool present(WindowContext& wc, const std::function<void()>& build, const Color& clear) {
        VulkanBackend& backend = *app->backend();
        ImGuiIntegration& imgui = *wc.ui_ctx->imgui;
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(wc.imgui_context);
        backend.set_active_window(&wc);
        bool drawn = false;
        for (int attempt = 0; attempt < 20 && !drawn; ++attempt) {
            imgui.new_frame();
            build();
            if (!backend.begin_frame()) {
                ImGui::EndFrame();
                continue;
            }
            backend.begin_render_pass(clear);
            imgui.render(backend);
            backend.end_render_pass();
            backend.end_frame();
            drawn = true;
        }
        backend.wait_idle();
        ImGui::SetCurrentContext(previous);
        return drawn;
    }

    // The last presented picture of `wc`; written as a PNG when QUORVEL_SCREENSHOT_DIR is set.
    std::vector<Rgba> read_window(WindowContext& wc, const std::string& name) {
        VulkanBackend& backend = *app->backend();
        backend.set_active_window(&wc);
        const std::uint32_t w = wc.swapchain.extent.width, h = wc.swapchain.extent.height;
        std::vector<Rgba> pixels(static_cast<std::size_t>(w) * h);
        if (!backend.readback_framebuffer(pixels[0].data(), w, h)) return {};
        if (const char* dir = std::getenv("QUORVEL_SCREENSHOT_DIR"))
            ImageExporter::write_png(std::string(dir) + "/" + name + ".png", pixels[0].data(), w, h);
        return pixels;
    }

    test::LogCapture log;
    std::uint64_t validation_before = 0;
    AppHooks hooks;
    std::unique_ptr<GlfwAdapter> adapter;
    std::unique_ptr<App> app;
    WindowUiBuilder builder;
    WindowManager manager;
    std::vector<PendingDetach> detaches;
    std::vector<PendingMove> moves;
    FrameState state;
};

TEST_F(FigureWindowsTest, TabDroppedOutsideBecomesAWindowAndMovesBack) {
    const FigureId a = add_figure(640, 400), b = add_figure(0, 0);
    WindowContext* main = open_main_window({a, b});
    ASSERT_NE(main, nullptr);
    WindowUIContext& main_ui = *main->ui_ctx;
    ASSERT_EQ(main_ui.fig_manager->ordered_ids, (std::vector<FigureId>{a, b}));

    // The tab of b torn off and released outside every window.
    main_ui.tab_drag_controller.on_mouse_down(main->id, b, 100, 20);
    main_ui.tab_drag_controller.execute_drop_outside(1100.0f, 120.0f);
    ASSERT_EQ(detaches.size(), 1u);
    EXPECT_EQ(detaches[0].width, 800u) << "a figure without a size opens at 800 x 600";
    EXPECT_EQ(detaches[0].height, 600u);
    carry_out();

    ASSERT_EQ(manager.windows().size(), 2u);
    WindowContext& torn = *manager.windows().back();
    EXPECT_EQ(torn.assigned_figures, std::vector<FigureId>{b});
    EXPECT_EQ(torn.title, "Figure " + std::to_string(b));
    EXPECT_EQ(position_of(torn), (std::array<int, 2>{1100, 120}));
    EXPECT_EQ(size_of(torn), (std::array<int, 2>{800, 600}));
    ASSERT_NE(torn.ui_ctx, nullptr);
    EXPECT_EQ(torn.ui_ctx->fig_manager->ordered_ids, std::vector<FigureId>{b});
    EXPECT_EQ(main->assigned_figures, std::vector<FigureId>{a});
    EXPECT_EQ(main_ui.fig_manager->ordered_ids, std::vector<FigureId>{a});
    EXPECT_EQ(log.count("window_manager: Detached figure " + std::to_string(b) + " to window 2 at (1100, 120)"), 1u);

    // Moved back by the command's road: the torn-off window is left without figures.
    EXPECT_TRUE(manager.move_figure(b, torn.id, main->id));
    EXPECT_EQ(main_ui.fig_manager->ordered_ids, (std::vector<FigureId>{a, b}));
    EXPECT_EQ(main->active_figure_id, b);
    EXPECT_EQ(torn.active_figure_id, no_figure);
    EXPECT_EQ(torn.assigned_figure, no_figure);
    EXPECT_TRUE(torn.ui_ctx->fig_manager->ordered_ids.empty());
    EXPECT_EQ(main_ui.input_handler.figure(), app->registry().get(b));
    EXPECT_EQ(log.count("window_manager: Moved figure " + std::to_string(b) + " from window 2 to window 1"), 1u);
    EXPECT_FALSE(manager.move_figure(b, main->id, main->id));
    EXPECT_FALSE(manager.move_figure(b, main->id, 77));
    EXPECT_EQ(log.count("window_manager: move_figure: invalid window id (from=1 to=77)"), 1u);
    EXPECT_FALSE(manager.move_figure(b, torn.id, main->id));
    EXPECT_EQ(log.count("window_manager: move_figure: source window 2 does not have figure " + std::to_string(b)), 1u);

    // Torn off again and dropped on the main window's right edge: queued, then the emptied
    // window closes and the figure lives on.
    main_ui.tab_drag_controller.on_mouse_down(main->id, b, 100, 20);
    main_ui.tab_drag_controller.execute_drop_outside(900.0f, 40.0f);
    carry_out();
    ASSERT_EQ(manager.windows().size(), 3u);
    WindowContext& again = *manager.windows().back();
    const std::uint32_t again_id = again.id;
    main_ui.dock_system.update_layout({0, 0, 800, 500});  // as the main window's frame does
    EXPECT_EQ(manager.compute_cross_window_drop_zone(main->id, 780.0f, 250.0f), DropZone::Right);
    EXPECT_EQ(manager.cross_window_drop().target_figure_id, a);
    again.ui_ctx->tab_drag_controller.on_mouse_down(again.id, b, 50, 20);
    ASSERT_TRUE(static_cast<bool>(manager.on_figure_move()));
    const CrossWindowDrop drop = manager.cross_window_drop();
    manager.on_figure_move()(b, main->id, static_cast<std::int32_t>(drop.zone), drop.highlight.x,
                             drop.highlight.y, drop.target_figure_id);
    ::testing::internal::CaptureStderr();
    carry_out();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(again.should_close);
    manager.process_pending_closes();
    // The window emptied by the direct move stays open; that of the queued move went.
    EXPECT_EQ(manager.windows().size(), 2u);
    EXPECT_EQ(manager.find_window(again_id), nullptr);
    EXPECT_NE(app->registry().get(b), nullptr) << "closing the emptied window keeps the figure";
    SplitViewManager& view = main_ui.dock_system.split_view;
    ASSERT_TRUE(view.is_split());
    EXPECT_EQ(view.root()->first->figure_ids, std::vector<FigureId>{a});
    EXPECT_EQ(view.root()->second->figure_ids, std::vector<FigureId>{b});
}

// A tab renamed by the user ("Rename..." of the tab strip or of a pane header) keeps its name
// in whichever window it lands: its own new window, another window, back in the main one.
TEST_F(FigureWindowsTest, RenamedTabKeepsItsTitleOnEveryMove) {
    const FigureId a = add_figure(640, 400), b = add_figure(0, 0), c = add_figure(0, 0);
    WindowContext* main = open_main_window({a, b, c});
    ASSERT_NE(main, nullptr);
    const std::uint32_t main_id = main->id;
    FigureManager& main_fm = *main->ui_ctx->fig_manager;
    TabBar& main_tabs = *main->ui_ctx->tab_bar;
    // Title of `id` as the window's figure manager, its tab strip and its pane headers see it.
    const auto titles_in = [](WindowContext& w, FigureId id) {
        FigureManager& fm = *w.ui_ctx->fig_manager;
        const std::size_t pos = fm.id_to_pos(id);
        if (pos == FigureManager::npos) return std::string("(not listed)");
        const std::string tab = w.ui_ctx->tab_bar->get_tab_title(pos);
        const std::string header = w.ui_ctx->imgui->tab_title_callback(id);
        const std::string title = fm.get_title(id);
        return tab == title && header == title ? title : title + " | " + tab + " | " + header;
    };
    main_tabs.on_tab_rename(main_fm.id_to_pos(b), "Battery");
    ASSERT_EQ(titles_in(*main, b), "Battery");

    // The tab strip's "Detach to Window": the new OS window and its tab carry the name.
    main_tabs.on_tab_detach(main_fm.id_to_pos(b), 900.0f, 100.0f);
    ASSERT_EQ(detaches.size(), 1u);
    EXPECT_EQ(detaches[0].title, "Battery");
    carry_out();
    ASSERT_EQ(manager.windows().size(), 2u);
    WindowContext& torn = *manager.windows().back();
    EXPECT_EQ(torn.title, "Battery");
    EXPECT_EQ(titles_in(torn, b), "Battery");

    // Renamed there through its pane header, then moved back by the command's road.
    torn.ui_ctx->imgui->tab_rename_callback(b, "Battery (cell 2)");
    ASSERT_TRUE(manager.move_figure(b, torn.id, main_id));
    EXPECT_EQ(titles_in(*main, b), "Battery (cell 2)");

    // Torn off again by a drag released outside, and c too; then b dragged onto c's window
    // (another window than the main one) and from there back onto the main window.
    main->ui_ctx->tab_drag_controller.on_mouse_down(main_id, b, 100, 20);
    main->ui_ctx->tab_drag_controller.execute_drop_outside(1100.0f, 120.0f);
    main->ui_ctx->imgui->tab_detach_callback(c, 300.0f, 600.0f);
    carry_out();
    ASSERT_EQ(manager.windows().size(), 4u);
    WindowContext& own_b = *manager.windows()[2];
    WindowContext& own_c = *manager.windows()[3];
    EXPECT_EQ(own_b.title, "Battery (cell 2)");
    EXPECT_EQ(titles_in(own_b, b), "Battery (cell 2)");
    EXPECT_EQ(titles_in(own_c, c), "Figure " + std::to_string(c));

    own_b.ui_ctx->tab_drag_controller.on_mouse_down(own_b.id, b, 50, 20);
    manager.on_figure_move()(b, own_c.id, static_cast<std::int32_t>(DropZone::Center), 0.0f, 0.0f, c);
    ::testing::internal::CaptureStderr();
    carry_out();
    EXPECT_EQ(titles_in(own_c, b), "Battery (cell 2)");
    EXPECT_EQ(titles_in(own_c, c), "Figure " + std::to_string(c));

    own_c.ui_ctx->tab_drag_controller.on_mouse_down(own_c.id, b, 50, 20);
    manager.on_figure_move()(b, main_id, static_cast<std::int32_t>(DropZone::Center), 0.0f, 0.0f, a);
    carry_out();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(titles_in(*main, b), "Battery (cell 2)");
    EXPECT_EQ(titles_in(own_c, b), "(not listed)");

    // A new figure is still named by its id.
    const FigureId made = main_fm.create_figure({320, 240});
    EXPECT_EQ(titles_in(*main, made), "Figure " + std::to_string(made));
}

// A workspace keeps the figures of every window with their data markers. A figure detached
// takes its markers along and leaves the others' in place; the workspace saved then puts the
// views and markers back in both windows, and once the figure has been moved back into the
// main window, a load sends it to a window of its own again, markers and all.
TEST_F(FigureWindowsTest, AWorkspaceKeepsTheFiguresOfEveryWindowAndTheirMarkers) {
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path());
    const std::vector<float> x{0, 1, 2, 3, 4}, y{10, 11, 12, 13, 14};
    const FigureId a = add_figure(640, 400), b = add_figure(640, 400), c = add_figure(640, 400);
    // The same series name in every figure: each marker must find its own figure's.
    const auto plot_of = [this](FigureId id) -> Axes& { return *app->registry().get(id)->axes[0]; };
    for (const FigureId id : {a, b, c}) plot_of(id).line(x, y).label("altitude");
    const Series* on_a = plot_of(a).series()[0].get();
    const Series* on_c = plot_of(c).series()[0].get();
    WindowContext* main = open_main_window({a, b, c});
    ASSERT_NE(main, nullptr);
    const std::uint32_t main_id = main->id;
    WindowUIContext& main_ui = *main->ui_ctx;
    DataMarkerManager& main_markers = main_ui.data_interaction->markers;
    main_markers.add(2, 12, on_a, 2, &plot_of(a), 0, false);
    main_markers.add(3, 13, on_c, 3, &plot_of(c), 0, false);
    const auto markers_of = [](const WindowContext& window) {
        std::vector<std::pair<const Series*, std::size_t>> out;
        for (const DataMarker& m : window.ui_ctx->data_interaction->markers.markers())
            out.emplace_back(m.series.get(), m.point_index);
        return out;
    };
    using Pins = std::vector<std::pair<const Series*, std::size_t>>;

    main_ui.imgui->tab_detach_callback(c, 900.0f, 100.0f);
    carry_out();
    ASSERT_EQ(manager.windows().size(), 2u);
    WindowContext& torn = *manager.windows().back();
    ASSERT_EQ(torn.assigned_figures, std::vector<FigureId>{c});
    EXPECT_EQ(markers_of(*main), (Pins{{on_a, 2}}));
    EXPECT_EQ(markers_of(torn), (Pins{{on_c, 3}}));

    plot_of(a).xlim(1, 2);
    plot_of(c).xlim(5, 6);
    ASSERT_TRUE(main_ui.cmd_registry.execute("file.save_workspace"));
    WorkspaceData saved;
    ASSERT_TRUE(Workspace::load(Workspace::default_path(), saved));
    ASSERT_EQ(saved.figures.size(), 3u);
    EXPECT_EQ(saved.figures[2].custom_tab_title, "Figure " + std::to_string(c));
    EXPECT_EQ(saved.figures[2].window, 1u);

    plot_of(a).xlim(-1, 1);
    plot_of(c).xlim(-1, 1);
    main_markers.clear();
    torn.ui_ctx->data_interaction->markers.clear();
    main_ui.imgui->status_note.clear();
    ASSERT_TRUE(main_ui.cmd_registry.execute("file.load_workspace"));
    EXPECT_EQ(plot_of(a).x_limits(), (AxisLimits{1, 2}));
    EXPECT_EQ(plot_of(c).x_limits(), (AxisLimits{5, 6}));
    EXPECT_EQ(markers_of(*main), (Pins{{on_a, 2}}));
    EXPECT_EQ(markers_of(torn), (Pins{{on_c, 3}}));
    EXPECT_TRUE(detaches.empty() && moves.empty()) << "every figure is where it was saved";
    EXPECT_TRUE(main_ui.imgui->status_note.empty()) << main_ui.imgui->status_note;

    // Moved back into the main window (the torn-off window closes), markers and all.
    manager.on_figure_move()(c, main_id, 0, 0.0f, 0.0f, a);
    ::testing::internal::CaptureStderr();
    carry_out();
    ::testing::internal::GetCapturedStderr();
    manager.process_pending_closes();
    ASSERT_EQ(manager.windows().size(), 1u);
    EXPECT_EQ(markers_of(*main), (Pins{{on_a, 2}, {on_c, 3}}));

    plot_of(c).xlim(-1, 1);
    ASSERT_TRUE(main_ui.cmd_registry.execute("file.load_workspace"));
    EXPECT_EQ(plot_of(c).x_limits(), (AxisLimits{5, 6}));
    const std::string said = "Workspace loaded; back to their windows: Figure " + std::to_string(c);
    EXPECT_EQ(main_ui.imgui->status_note, said);
    EXPECT_EQ(log.count("app: " + said), 1u);
    ASSERT_EQ(detaches.size(), 1u);
    EXPECT_EQ(detaches[0].figure_id, c);
    const std::array<int, 2> beside = position_of(*main);
    EXPECT_EQ(detaches[0].screen_x, beside[0] + 48) << "down and right of the main window";
    EXPECT_EQ(detaches[0].screen_y, beside[1] + 48);
    carry_out();
    ASSERT_EQ(manager.windows().size(), 2u);
    WindowContext& again = *manager.windows().back();
    EXPECT_EQ(again.assigned_figures, std::vector<FigureId>{c});
    EXPECT_EQ(main_ui.fig_manager->ordered_ids, (std::vector<FigureId>{a, b}));
    EXPECT_EQ(markers_of(*main), (Pins{{on_a, 2}}));
    EXPECT_EQ(markers_of(again), (Pins{{on_c, 3}})) << "the marker went along, not doubled";
}

TEST_F(FigureWindowsTest, TabMenuDetachQueuesTheSameRequestAsATabDroppedOutside) {
    const FigureId a = add_figure(640, 400), b = add_figure(0, 0);
    WindowContext* main = open_main_window({a, b});
    ASSERT_NE(main, nullptr);
    ImGuiIntegration& imgui = *main->ui_ctx->imgui;
    ASSERT_TRUE(imgui.tab_detach_callback) << "\"Detach to Window\" would do nothing";
    imgui.tab_detach_callback(a, 700.0f, 300.0f);
    ASSERT_EQ(detaches.size(), 1u);
    EXPECT_EQ(detaches[0].figure_id, a);
    EXPECT_EQ((std::array<std::int32_t, 4>{static_cast<std::int32_t>(detaches[0].width),
                                            static_cast<std::int32_t>(detaches[0].height),
                                            detaches[0].screen_x, detaches[0].screen_y}),
              (std::array<std::int32_t, 4>{640, 400, 700, 300}));
}

TEST_F(FigureWindowsTest, GhostWindowComesFromThePoolAndGoesBack) {
    const FigureId a = add_figure(640, 400);
    ASSERT_NE(open_main_window({a}), nullptr);
    EXPECT_EQ(manager.pooled_preview_window(), nullptr) << "no ghost before a drag asks for one";

    // The first drag makes the ghost; its end hides it in the pool.
    manager.request_preview_window(280, 200, 1000, 600, "Figure 1");
    manager.process_deferred_preview();
    ASSERT_NE(manager.preview_window(), nullptr);
    const std::uint32_t ghost_id = manager.preview_window()->id;
    manager.request_destroy_preview();
    manager.process_deferred_preview();
    WindowContext* pooled = manager.pooled_preview_window();
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pooled->id, ghost_id);
    EXPECT_EQ(manager.windows().size(), 1u) << "a pooled ghost is not drawn";
    EXPECT_EQ(glfwGetWindowAttrib(pooled->glfw_window, GLFW_VISIBLE), GLFW_FALSE);
    EXPECT_EQ(glfwGetWindowAttrib(pooled->glfw_window, GLFW_DECORATED), GLFW_FALSE);
    EXPECT_EQ(glfwGetWindowAttrib(pooled->glfw_window, GLFW_FLOATING), GLFW_TRUE);

    manager.begin_mouse_release_tracking();
    manager.request_preview_window(280, 200, 1000, 600, "Figure 1");
    EXPECT_TRUE(manager.has_preview_window()) << "a pending request counts";
    EXPECT_EQ(manager.preview_window(), nullptr);
    const auto shown_no_later_than = std::chrono::steady_clock::now();
    manager.process_deferred_preview();
    WindowContext* ghost = manager.preview_window();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->id, ghost_id);
    EXPECT_EQ(manager.pooled_preview_window(), nullptr);
    EXPECT_EQ(position_of(*ghost), (std::array<int, 2>{860, 534}));
    EXPECT_EQ(glfwGetWindowAttrib(ghost->glfw_window, GLFW_VISIBLE), GLFW_TRUE);
    EXPECT_EQ(ghost->title, "Figure 1");

    // The release of the press that started the drag can arrive as the ghost shows: one
    // within 0.2 s of the showing is ignored. A loaded machine may have taken longer to get
    // here, and then there is nothing to check.
    manager.note_mouse_release(GLFW_MOUSE_BUTTON_LEFT);
    if (std::chrono::steady_clock::now() - shown_no_later_than < std::chrono::milliseconds(200)) {
        EXPECT_TRUE(manager.is_mouse_button_held(GLFW_MOUSE_BUTTON_LEFT));
    }
    manager.move_preview_window(500, 300);
    glfwPollEvents();
    EXPECT_EQ(position_of(*ghost), (std::array<int, 2>{360, 234}));
    ASSERT_TRUE(present(*ghost, [] {}, Color{0.2f, 0.4f, 0.6f, 1.0f}));
    const std::vector<Rgba> pixels = read_window(*ghost, "ghost-window");
    ASSERT_EQ(pixels.size(), 280u * 200u);
    EXPECT_EQ(pixels[100 * 280 + 140], (Rgba{51, 102, 153, 255}));

    // A second request while shown hands the same window on; a destroy wins over a create.
    manager.request_preview_window(300, 220, 400, 400, "Figure 1");
    manager.process_deferred_preview();
    ASSERT_NE(manager.preview_window(), nullptr);
    EXPECT_EQ(manager.preview_window()->id, ghost_id);
    EXPECT_EQ(size_of(*manager.preview_window()), (std::array<int, 2>{300, 220}));
    EXPECT_TRUE(manager.preview_window()->swapchain_dirty);
    manager.request_preview_window(280, 200, 400, 400, "Figure 1");
    manager.request_destroy_preview();
    manager.process_deferred_preview();
    EXPECT_FALSE(manager.has_preview_window());
    ASSERT_EQ(manager.pooled_preview_window(), ghost);
    EXPECT_EQ(glfwGetWindowAttrib(ghost->glfw_window, GLFW_VISIBLE), GLFW_FALSE);
    EXPECT_EQ(manager.windows().size(), 1u);

    std::this_thread::sleep_for(std::chrono::milliseconds(210));
    manager.note_mouse_release(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_FALSE(manager.is_mouse_button_held(GLFW_MOUSE_BUTTON_LEFT));
    manager.end_mouse_release_tracking();

    // Another program destroys the pooled ghost: it is dropped, and the next drag makes a
    // new one.
    ASSERT_TRUE(testing::destroy_from_another_client(ghost->glfw_window));
    manager.process_pending_closes();
    EXPECT_EQ(manager.pooled_preview_window(), nullptr);
    EXPECT_EQ(log.count("window_manager: Preview window " + std::to_string(ghost_id) +
                        " vanished (another program destroyed it); dropping it"),
              1u);
    manager.request_preview_window(280, 200, 1000, 600, "Figure 1");
    manager.process_deferred_preview();
    ASSERT_NE(manager.preview_window(), nullptr);
    EXPECT_NE(manager.preview_window()->id, ghost_id);
    EXPECT_EQ(glfwGetWindowAttrib(manager.preview_window()->glfw_window, GLFW_VISIBLE), GLFW_TRUE);
}

// The first drag waits while its ghost is made. The release the user made meanwhile is
// queued by then, and it still ends the drag: only releases that the showing brings are
// ignored.
TEST_F(FigureWindowsTest, ReleaseWhileTheFirstGhostIsMadeEndsTheDrag) {
    const FigureId a = add_figure(640, 400);
    WindowContext* main = open_main_window({a});
    ASSERT_NE(main, nullptr);
    manager.begin_mouse_release_tracking();
    ASSERT_TRUE(manager.is_mouse_button_held(GLFW_MOUSE_BUTTON_LEFT));
    manager.request_preview_window(280, 200, 1000, 600, "Figure 1");
    ASSERT_TRUE(testing::send_left_release(main->glfw_window));
    manager.process_deferred_preview();
    ASSERT_NE(manager.preview_window(), nullptr);
    EXPECT_EQ(glfwGetWindowAttrib(manager.preview_window()->glfw_window, GLFW_VISIBLE), GLFW_TRUE);
    manager.poll_events();
    EXPECT_FALSE(manager.is_mouse_button_held(GLFW_MOUSE_BUTTON_LEFT))
        << "the drag would go on after the user let go";
    manager.end_mouse_release_tracking();
}

TEST_F(FigureWindowsTest, PanelWindowClosedByTheUserRedocks) {
    const FigureId a = add_figure(640, 400);
    ASSERT_NE(open_main_window({a}), nullptr);
    int drawn = 0;
    PanelDetachController panel;
    panel.set_window_manager(&manager);
    panel.set_title("PX4 Live");
    panel.set_size(420.7f, 300.0f);
    panel.set_position(1200, 80);
    panel.set_draw([&] {
        ++drawn;
        ImGui::TextUnformatted("UDP port 14550");
        ImGui::Button("Connect");
    });
    panel.detach();
    panel.process_pending();
    ASSERT_EQ(panel.state(), PanelDetachController::State::Detached);
    WindowContext* window = manager.find_window(panel.window_id());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->is_panel);
    EXPECT_EQ(glfwGetWindowAttrib(window->glfw_window, GLFW_DECORATED), GLFW_FALSE);
    EXPECT_EQ(size_of(*window), (std::array<int, 2>{420, 300}));
    EXPECT_EQ(position_of(*window), (std::array<int, 2>{1200, 80}));
    EXPECT_EQ(log.count("window_manager: Created panel window 2: 420x300 \"PX4 Live\""), 1u);

    ASSERT_TRUE(present(*window, [&] { build_panel_window_ui(manager, *window); },
                        Color{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(drawn, 1);
    const std::vector<Rgba> pixels = read_window(*window, "panel-window");
    ASSERT_EQ(pixels.size(), 420u * 300u);
    EXPECT_EQ(pixels[16 * 420 + 300], (Rgba{30, 30, 34, 255})) << "title bar";
    EXPECT_EQ(pixels[31 * 420 + 200], (Rgba{55, 55, 62, 255})) << "the line under it";

    // The user closes the window: the manager tears it down, the panel comes home.
    glfwSetWindowShouldClose(window->glfw_window, GLFW_TRUE);
    manager.process_pending_closes();
    panel.update();
    panel.process_pending();
    EXPECT_EQ(panel.state(), PanelDetachController::State::Docked);
    EXPECT_EQ(manager.windows().size(), 1u);
    EXPECT_EQ(log.count("panel_detach: Destroying panel window 2: \"PX4 Live\""), 0u);

    // Out again and back by request: the controller destroys its window.
    panel.detach();
    panel.process_pending();
    ASSERT_EQ(panel.window_id(), 3u);
    panel.attach();
    panel.process_pending();
    EXPECT_EQ(log.count("panel_detach: Destroying panel window 3: \"PX4 Live\""), 1u);
    EXPECT_EQ(manager.find_window(3), nullptr);
    EXPECT_EQ(manager.windows().size(), 1u);

    // Another program destroys the panel's window: it comes home as from its close button.
    panel.detach();
    panel.process_pending();
    ASSERT_EQ(panel.window_id(), 4u);
    ASSERT_TRUE(testing::destroy_from_another_client(manager.find_window(4)->glfw_window));
    manager.process_pending_closes();
    panel.update();
    panel.process_pending();
    EXPECT_EQ(panel.state(), PanelDetachController::State::Docked);
    EXPECT_EQ(manager.find_window(4), nullptr);
    EXPECT_EQ(manager.windows().size(), 1u);
    EXPECT_EQ(log.count("window_manager: Window 4 vanished (another program destroyed it); closing it"), 1u);
    EXPECT_EQ(log.count("panel_detach: Destroying panel window 4: \"PX4 Live\""), 0u);
}

// A torn-off figure's window closed by its close button and one destroyed by another X
// client (`xdotool windowclose`) end alike: the window and its figure are gone, the main
// window and its figures stay. The destroyed one is drawn once more before the manager
// notices, as the runtime may: that frame keeps its sizes and presents nothing.
TEST_F(FigureWindowsTest, WindowDestroyedByAnotherClientClosesLikeItsCloseButton) {
    const FigureId a = add_figure(640, 400), b = add_figure(500, 300), c = add_figure(500, 300);
    WindowContext* main = open_main_window({a, b, c});
    ASSERT_NE(main, nullptr);
    VulkanBackend& backend = *app->backend();

    struct Closer {
        const char* name;
        FigureId figure;
        std::function<void(WindowContext&)> close;
    };
    const std::vector<Closer> closers = {
        {"close button", b,
         [](WindowContext& window) { glfwSetWindowShouldClose(window.glfw_window, GLFW_TRUE); }},
        {"another X client", c,
         [&](WindowContext& window) {
             ASSERT_TRUE(testing::destroy_from_another_client(window.glfw_window));
             ImGuiContext* previous = ImGui::GetCurrentContext();
             ImGui::SetCurrentContext(window.imgui_context);
             window.ui_ctx->imgui->new_frame();
             EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 500.0f) << "GLFW's answer was garbage";
             EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 300.0f);
             ImGui::EndFrame();
             ImGui::SetCurrentContext(previous);
             std::uint32_t width = 0, height = 0;
             EXPECT_TRUE(backend.query_window_framebuffer_size(window, width, height));
             EXPECT_EQ((std::array<std::uint32_t, 2>{width, height}),
                       (std::array<std::uint32_t, 2>{500, 300}));
             backend.set_active_window(&window);
             EXPECT_FALSE(backend.begin_frame()) << "a frame for a window that is gone";
             backend.set_active_window(nullptr);
         }},
    };
    for (const Closer& closer : closers) {
        SCOPED_TRACE(closer.name);
        imgui_detach(*main, closer.figure);
        carry_out();
        WindowContext* torn = manager.windows().back().get();
        ASSERT_EQ(torn->assigned_figures, std::vector<FigureId>{closer.figure});
        const std::uint32_t torn_id = torn->id;
        ASSERT_TRUE(present(*torn, [] {}, Color{0.0f, 0.0f, 0.0f, 1.0f}));

        closer.close(*torn);
        manager.process_pending_closes();
        EXPECT_EQ(manager.find_window(torn_id), nullptr);
        EXPECT_EQ(app->registry().get(closer.figure), nullptr) << "the window's figure went with it";
        EXPECT_EQ(log.count("window_manager: Destroyed figure " + std::to_string(closer.figure) +
                            " (window " + std::to_string(torn_id) + " closed)"),
                  1u);
        ASSERT_EQ(manager.windows().size(), 1u);
        EXPECT_EQ(manager.windows().front().get(), main);
        EXPECT_NE(app->registry().get(a), nullptr);
        EXPECT_TRUE(std::find(main->assigned_figures.begin(), main->assigned_figures.end(), a) !=
                    main->assigned_figures.end());
    }
    EXPECT_EQ(log.count("window_manager: Window 3 vanished (another program destroyed it); closing it"), 1u);
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("x11: X error ", 0) == 0;
    })) << "the X errors are logged";

    // The main window still draws.
    ASSERT_TRUE(present(*main, [] {}, Color{0.2f, 0.4f, 0.6f, 1.0f}));
}

// A figure detached from a menu row near the screen's corner, one larger than the screen,
// and a panel dragged out near the corner all open fully inside the work area.
TEST_F(FigureWindowsTest, DetachedWindowsOpenFullyOnTheScreen) {
    const FigureId a = add_figure(640, 400), b = add_figure(800, 600), c = add_figure(0, 0);
    WindowContext* main = open_main_window({a, b, c});
    ASSERT_NE(main, nullptr);
    const std::vector<ScreenArea> areas = monitor_work_areas();
    ASSERT_FALSE(areas.empty());
    const ScreenArea area = areas.front();
    const int right = area.x + area.width, bottom = area.y + area.height;

    main->ui_ctx->imgui->tab_detach_callback(b, static_cast<float>(right - 20),
                                             static_cast<float>(bottom - 30));
    carry_out();
    WindowContext& corner = *manager.windows().back();
    ASSERT_EQ(corner.assigned_figures, std::vector<FigureId>{b});
    EXPECT_EQ(position_of(corner), (std::array<int, 2>{right - 800, bottom - 600}));
    EXPECT_EQ(size_of(corner), (std::array<int, 2>{800, 600}));
    EXPECT_EQ(glfwGetWindowAttrib(corner.glfw_window, GLFW_VISIBLE), GLFW_TRUE);
    EXPECT_EQ(log.count("window_manager: Detached figure " + std::to_string(b) + " to window 2 at (" +
                        std::to_string(right - 800) + ", " + std::to_string(bottom - 600) + ")"),
              1u);

    WindowContext* large = manager.detach_figure(c, static_cast<std::uint32_t>(area.width + 300),
                                                 static_cast<std::uint32_t>(area.height + 200),
                                                 "Large", area.x + 50, area.y + 50);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(position_of(*large), (std::array<int, 2>{area.x, area.y}));
    EXPECT_EQ(size_of(*large), (std::array<int, 2>{area.width, area.height}));
    EXPECT_EQ(large->swapchain.extent.width, static_cast<std::uint32_t>(area.width));

    PanelDetachController panel;
    panel.set_window_manager(&manager);
    panel.set_title("ULog File");
    panel.set_size(480.0f, 720.0f);
    panel.set_position(right - 5, bottom - 5);
    panel.set_draw([] { ImGui::TextUnformatted("ULog"); });
    panel.detach();
    panel.process_pending();
    WindowContext* window = manager.find_window(panel.window_id());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(position_of(*window), (std::array<int, 2>{right - 480, bottom - 720}));
    EXPECT_EQ(size_of(*window), (std::array<int, 2>{480, 720}));
    EXPECT_EQ(glfwGetWindowAttrib(window->glfw_window, GLFW_DECORATED), GLFW_FALSE);
}

}  // namespace
}  // namespace quorvel
