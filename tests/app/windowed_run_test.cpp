// The windowed run under an X server (xvfb-run) on the CPU Vulkan device with the validation
// layer on: windows per figure group, the full interface drawn and read back, event-driven
// pacing, the resize debounce and the ends of a run.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "app/frame_scheduler.hpp"
#include "app/frame_state.hpp"
#include "app/session_runtime.hpp"
#include "app/validated_app.hpp"
#include "app/window_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "manual_clock.hpp"
#include "render/image_exporter.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/key_codes.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>

extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

AppHooks gpu_hooks() { return testing::validated_gpu_hooks(); }

// A figure with `rows` plots, each with a thick red line over [0, 5] x [1, 6].
Figure& plotted(App& app, std::uint32_t width, std::uint32_t height, int rows = 1) {
    Figure& figure = app.figure(FigureConfig{width, height});
    const std::vector<float> xs{0, 1, 2, 3, 4, 5}, ys{1, 4, 2, 5, 3, 6};
    for (int r = 1; r <= rows; ++r) {
        auto& line = figure.subplot(rows, 1, r).line(xs, ys);
        line.color = {1.0f, 0.0f, 0.0f, 1.0f};
        line.line_width = 4.0f;
    }
    return figure;
}

using Image = testing::PngImage;

std::optional<Image> decode(const fs::path& path) { return testing::decode_png(path); }

class WindowedRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        dir_ = fs::temp_directory_path() /
               ("quorvel-windowed-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        validation_before_ = vk::validation_message_count();
        app_ = std::make_unique<App>(AppConfig{}, gpu_hooks());
        ASSERT_TRUE(app_->can_start_runtime());
    }
    void TearDown() override {
        if (app_) {
            app_->shutdown_runtime();
            app_.reset();
        }
        if (!dir_.empty()) fs::remove_all(dir_);
        EXPECT_EQ(vk::validation_message_count(), validation_before_);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(app_->step().done) << "step " << i;
    }
    std::uint64_t frames() const { return app_->backend()->frame_counter(); }
    // Steps until nothing asks for a frame (the start-up frames spent).
    void idle() {
        for (int i = 0; i < 40 && app_->session()->redraw_tracker.wants_frame(); ++i) steps(1);
        ASSERT_FALSE(app_->session()->redraw_tracker.wants_frame());
    }
    // An idle main window showing one plot, with its figure manager.
    FigureManager& idle_main_window() {
        plotted(*app_, 640, 400);
        app_->init_runtime();
        main_ = app_->window_manager()->active_windows().front();
        idle();
        return *main_->ui_ctx->fig_manager;
    }
    // Asks for frames, as input does, and draws all of them but the last.
    void draw_all_but_the_last_wanted_frame() {
        app_->session()->redraw_tracker.request_redraw("test");
        for (std::uint32_t i = 1; i < RedrawTracker::frames_per_request; ++i) steps(1);
        ASSERT_TRUE(app_->session()->redraw_tracker.wants_frame());
    }
    // Whether the main window's tab strip was drawn with a tab for `figure`.
    bool tab_drawn(FigureId figure) const {
        const SplitPane* root = main_->ui_ctx->dock_system.split_view.root();
        return root != nullptr && main_->ui_ctx->imgui->tab_anims.contains({root->id, figure});
    }

    test::LogCapture log_;
    fs::path dir_;
    std::uint64_t validation_before_ = 0;
    std::unique_ptr<App> app_;
    WindowContext* main_ = nullptr;
};

TEST_F(WindowedRun, MainWindowShowsTheFigureWithItsInterface) {
    Figure& figure = plotted(*app_, 1600, 1000, 2);
    app_->init_runtime();
    ASSERT_FALSE(app_->config().headless);
    WindowManager* wm = app_->window_manager();
    ASSERT_NE(wm, nullptr);
    ASSERT_EQ(wm->active_windows().size(), 1u);
    ASSERT_NE(app_->ui_context(), nullptr);
    ASSERT_NE(app_->ui_context()->imgui, nullptr);
    int hook_calls = 0;
    app_->ui_context()->imgui->set_extra_draw_callback([&] { ++hook_calls; });
    const std::uint64_t before = frames();
    steps(12);
    EXPECT_GE(hook_calls, 3);
    EXPECT_EQ(static_cast<std::uint64_t>(hook_calls), frames() - before)
        << "one interface frame per drawn frame";

    // A PNG of a shown figure is the next presented frame of its window, written a step later.
    const fs::path png = dir_ / "window.png";
    figure.save_png(png.string());
    app_->session()->redraw_tracker.request_redraw("test");
    steps(2);
    ASSERT_TRUE(fs::exists(png));
    EXPECT_EQ(log_.count("export: Saved PNG: " + png.string()), 1u);
    const auto image = decode(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1600);
    EXPECT_EQ(image->height, 1000);
    // Two plotted lines, the grid, and the interface's own surfaces.
    // (The canvas shades its edges, so the red is darker there.)
    EXPECT_GT(image->count([](int r, int g, int b) { return r > 100 && r > 3 * g && r > 3 * b; }), 5000u);
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    EXPECT_GT(image->count([&](int r, int g, int b) {
        return std::abs(r - g) < 12 && std::abs(g - b) < 20 && r > 40 && r < 110;
    }), 2000u) << "grid lines";
    EXPECT_GT(image->near(c.bg_primary) + image->near(c.bg_secondary), 20000u) << "interface panels";
    fs::create_directories("ui-png");
    fs::copy_file(png, "ui-png/windowed-figure.png", fs::copy_options::overwrite_existing);
}

TEST_F(WindowedRun, EachFigureGroupGetsAWindowAndClosingTheMainOneEndsTheRun) {
    Figure& a = plotted(*app_, 640, 400);
    app_->figure(a).subplot(1, 1, 1);  // beside a: a second tab of the main window
    plotted(*app_, 480, 320);
    app_->init_runtime();
    WindowManager* wm = app_->window_manager();
    ASSERT_NE(wm, nullptr);
    ASSERT_EQ(wm->active_windows().size(), 2u);
    WindowContext* main = wm->active_windows()[0];
    WindowContext* second = wm->active_windows()[1];
    EXPECT_EQ(main->ui_ctx->fig_manager->ordered_ids, (std::vector<FigureId>{1, 2}));
    EXPECT_EQ(second->ui_ctx->fig_manager->ordered_ids, (std::vector<FigureId>{3}));
    EXPECT_EQ(second->swapchain.extent.width, 480u);
    const std::uint64_t before = frames();
    steps(3);
    EXPECT_EQ(frames() - before, 6u) << "both windows draw every start-up frame";
    EXPECT_EQ(second->active_figure_id, 3u);

    // Closing the second window leaves the run going; its figure goes with it.
    WindowManager::glfw_window_close_callback(second->glfw_window);
    steps(2);
    EXPECT_EQ(wm->active_windows().size(), 1u);
    EXPECT_EQ(app_->registry().get(3), nullptr);

    WindowManager::glfw_window_close_callback(main->glfw_window);
    const StepResult last = app_->step();
    EXPECT_TRUE(last.done);
    EXPECT_EQ(app_->ui_context(), nullptr);
    EXPECT_TRUE(app_->step().done);
}

// The main window's last figure leaving never ends the run: closed with the plain "q"
// binding or detached into a window of its own, it leaves the main window on its welcome
// screen. Closing the main window still ends the run.
TEST_F(WindowedRun, LastFigureLeavingTheMainWindowKeepsTheRun) {
    plotted(*app_, 640, 400);
    app_->init_runtime();
    WindowManager* wm = app_->window_manager();
    ASSERT_NE(wm, nullptr);
    WindowContext* main = wm->active_windows().front();
    ASSERT_EQ(main->id, wm->main_window_id());
    FigureManager& figures = *main->ui_ctx->fig_manager;
    steps(2);

    // "q" (the close-figure binding) on the only figure.
    ASSERT_EQ(figures.count(), 1u);
    EXPECT_TRUE(main->ui_ctx->shortcut_mgr.on_key('Q', key_action::press, 0));
    steps(3);
    EXPECT_EQ(figures.count(), 0u);
    EXPECT_EQ(app_->registry().get(1), nullptr);
    EXPECT_EQ(wm->active_windows().size(), 1u);
    EXPECT_FALSE(main->should_close);
    EXPECT_EQ(main->active_figure_id, INVALID_FIGURE_ID);

    // A new figure, then "Detach to Window" on it as the only tab.
    figures.queue_create();
    app_->session()->redraw_tracker.request_redraw("test");
    steps(2);
    ASSERT_EQ(figures.count(), 1u);
    const FigureId made = figures.ordered_ids.front();
    ASSERT_TRUE(wm->on_figure_detach());
    wm->on_figure_detach()(made, 480, 320, "Figure", 100, 100);
    steps(3);
    EXPECT_EQ(figures.count(), 0u);
    EXPECT_FALSE(main->should_close);
    ASSERT_EQ(wm->active_windows().size(), 2u);
    EXPECT_EQ(wm->active_windows()[1]->active_figure_id, made);
    EXPECT_NE(app_->registry().get(made), nullptr);

    // Closing the other window's only figure closes that window, not the run.
    WindowContext* other = wm->active_windows()[1];
    EXPECT_TRUE(other->ui_ctx->shortcut_mgr.on_key('Q', key_action::press, 0));
    app_->session()->redraw_tracker.request_redraw("test");
    steps(3);
    EXPECT_EQ(wm->active_windows().size(), 1u);

    WindowManager::glfw_window_close_callback(main->glfw_window);
    EXPECT_TRUE(app_->step().done);
}

TEST_F(WindowedRun, WindowWithoutFiguresShowsTheWelcomeScreen) {
    app_->init_runtime();
    ASSERT_NE(app_->window_manager(), nullptr);
    WindowContext* main = app_->window_manager()->active_windows().front();
    EXPECT_EQ(main->swapchain.extent.width, 1280u);
    EXPECT_EQ(main->swapchain.extent.height, 720u);
    steps(3);
    std::vector<std::uint8_t> pixels(1280u * 720u * 4u);
    app_->backend()->request_framebuffer_capture(pixels.data(), 1280, 720, main);
    app_->session()->redraw_tracker.request_redraw("test");
    steps(1);
    Image image{1280, 720, pixels};
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    EXPECT_GT(image.near(c.bg_primary), 1280u * 720u / 2) << "the welcome screen's backdrop";
    ImageExporter::write_png("ui-png/windowed-welcome.png", pixels.data(), 1280, 720);
}

TEST_F(WindowedRun, IdleWindowStopsDrawingAndAnimatedOneKeepsItsFrameDeadline) {
    idle_main_window();  // the start-up frames, however long the machine takes to draw them
    const std::uint64_t settled = frames();
    steps(3);
    EXPECT_EQ(frames(), settled) << "nothing asked for a frame";
    EXPECT_FALSE(app_->session()->render_deadline().has_value());

    // An animated figure is drawn at its own rate: each drawn frame arms a deadline one
    // frame ahead, which the event wait sleeps towards.
    Figure& figure = *app_->registry().get(1);
    int calls = 0;
    figure.animate().fps(30).loop(true).on_frame([&](Frame&) { ++calls; }).play();
    app_->session()->redraw_tracker.request_redraw("test");
    steps(4);
    const auto& deadline = app_->session()->render_deadline();
    ASSERT_TRUE(deadline.has_value());
    const auto ahead = *deadline - std::chrono::steady_clock::now();
    EXPECT_LE(ahead, 34ms);
    EXPECT_GT(calls, 0);
    EXPECT_GT(frames(), settled);
}

// Input read while the loop waits for events gets every frame a request promises: the
// frames that let the interface settle are counted from the next drawn frame, not from the
// tick that read the input.
TEST_F(WindowedRun, InputReadWhileWaitingGetsEveryFrameItAsksFor) {
    idle_main_window();

    // A pointer motion, as the X server delivers it, read by the next event wait.
    Display* display = glfwGetX11Display();
    const Window window = glfwGetX11Window(main_->glfw_window);
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.display = display;
    motion.xmotion.window = window;
    motion.xmotion.root = DefaultRootWindow(display);
    motion.xmotion.x = 20;
    motion.xmotion.y = 300;
    motion.xmotion.same_screen = True;
    ASSERT_NE(XSendEvent(display, window, False, PointerMotionMask, &motion), 0);
    XFlush(display);

    const std::uint64_t before = frames();
    for (int i = 0; i < 100 && !app_->session()->redraw_tracker.wants_frame(); ++i) steps(1);
    ASSERT_TRUE(app_->session()->redraw_tracker.wants_frame()) << "the motion was never read";
    EXPECT_EQ(frames(), before) << "read by an event wait, after the tick's drawing";
    idle();
    EXPECT_GE(frames() - before, RedrawTracker::frames_per_request);
}

// A figure that becomes the shown one during the last frame a request asked for (here made
// between two ticks, as a program that puts its canvas back does) is animated: its frames
// go on without waiting for input, and the tab strip drawn before it came is drawn again.
TEST_F(WindowedRun, FigureShownByTheLastWantedFrameKeepsAnimatingAndGetsItsTab) {
    FigureManager& figures = idle_main_window();
    draw_all_but_the_last_wanted_frame();
    const FigureId made = figures.create_figure(FigureConfig{640, 400});
    int calls = 0;
    app_->registry().get(made)->animate().fps(30).loop(true).on_frame([&](Frame&) { ++calls; }).play();
    steps(1);  // the last wanted frame: it shows the new figure
    ASSERT_EQ(main_->active_figure_id, made);
    const int first = calls;
    steps(6);
    EXPECT_TRUE(app_->session()->render_deadline().has_value());
    EXPECT_GE(calls - first, 3) << "the shown figure stopped animating";
    EXPECT_EQ(main_->ui_ctx->dock_system.split_view.root()->figure_ids, figures.ordered_ids);
    EXPECT_TRUE(tab_drawn(made)) << "the tab strip was never drawn with the new figure";
}

// A figure added between ticks to a window that is not animated: the frame that finds it
// built its interface before the panes took it in, so one more frame draws its tab.
TEST_F(WindowedRun, PaneChangedAfterTheInterfaceWasBuiltIsDrawnAgain) {
    FigureManager& figures = idle_main_window();
    draw_all_but_the_last_wanted_frame();
    const FigureId made = figures.create_figure(FigureConfig{640, 400});
    idle();
    EXPECT_TRUE(tab_drawn(made)) << "the tab strip was never drawn with the new figure";
}

// Two clicks that the X server delivers before the next frame are a double-click to the
// interface, not one press: each press and release is shown by a frame of its own.
TEST_F(WindowedRun, DoubleClickReadBetweenTwoFramesIsADoubleClick) {
    idle_main_window();
    std::vector<int> counts;
    main_->ui_ctx->imgui->set_extra_draw_callback([&] {
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left))
            counts.push_back(ImGui::GetMouseClickedCount(ImGuiMouseButton_Left));
    });

    Display* display = glfwGetX11Display();
    const Window window = glfwGetX11Window(main_->glfw_window);
    const auto send = [&](int type, Time time) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.time = time;
        event.xbutton.x = 300;
        event.xbutton.y = 200;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        const long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        ASSERT_NE(XSendEvent(display, window, False, mask, &event), 0);
    };
    send(ButtonPress, 1000);
    send(ButtonRelease, 1040);
    send(ButtonPress, 1100);
    send(ButtonRelease, 1140);
    XFlush(display);

    for (int i = 0; i < 100 && counts.size() < 2; ++i) steps(1);
    idle();
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    main_->ui_ctx->imgui->set_extra_draw_callback({});
}

TEST_F(WindowedRun, ResizeRecreatesTheSwapchainOnceAfterItSettles) {
    plotted(*app_, 640, 400);
    app_->init_runtime();
    steps(2);
    WindowContext* window = app_->window_manager()->active_windows().front();
    WindowUIContext& ui = *window->ui_ctx;
    VulkanBackend& backend = *app_->backend();

    test::ManualClock clock;
    WindowRuntime runtime(backend, *app_->renderer(), app_->registry(), clock);
    FrameScheduler scheduler(60.0f, FrameScheduler::Mode::EventDriven, clock);
    FrameState state;
    const auto frame = [&] {
        backend.set_active_window(window);
        ImGui::SetCurrentContext(window->imgui_context);
        runtime.update(ui, state, scheduler, true, 1.0f / 60, nullptr, app_->window_manager());
        runtime.render(ui, state, nullptr);
    };

    const auto recreations = [&] {
        std::size_t n = 0;
        for (const std::string& line : log_.lines()) n += line.rfind("resize: Recreating swapchain: ", 0) == 0;
        return n;
    };
    // The OS window really changes size, so that the surface allows the new one.
    glfwSetWindowSize(window->glfw_window, 820, 500);
    for (int i = 0; i < 100; ++i) {
        std::uint32_t w = 0, h = 0;
        glfwWaitEventsTimeout(0.02);
        if (backend.query_window_framebuffer_size(*window, w, h) && w == 820 && h == 500) break;
    }
    window->resize_pending = false;  // this test hands the sizes over itself

    // A stream of sizes, each arriving before the last one settled.
    for (std::uint32_t w : {700u, 760u, 820u}) {
        ui.needs_resize = true;
        ui.new_width = w;
        ui.new_height = 500;
        ui.resize_requested_at = clock.now();
        clock.advance(20ms);
        frame();
        EXPECT_EQ(recreations(), 0u) << "not before 50 ms of quiet";
        EXPECT_TRUE(ui.needs_resize);
    }
    clock.advance(30ms);
    frame();
    EXPECT_EQ(recreations(), 1u);
    EXPECT_EQ(log_.count("resize: Recreating swapchain: 820x500"), 1u);
    EXPECT_FALSE(ui.needs_resize);
    EXPECT_EQ(window->swapchain.extent.width, 820u);
    EXPECT_EQ(window->swapchain.extent.height, 500u);
    EXPECT_EQ(app_->registry().get(1)->width, 820u);
    clock.advance(100ms);
    frame();
    EXPECT_EQ(recreations(), 1u);
}

}  // namespace
}  // namespace quorvel
