// App::init_runtime, step, shutdown_runtime and run on the CPU Vulkan device with the
// validation layer on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "anim/keyframe_interpolator.hpp"
#include "anim/timeline_editor.hpp"
#include "app/app.hpp"
#include "app/session_runtime.hpp"
#include "app/validated_app.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/plot_text.hpp"
#include "render/renderer.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/window/window_ui_context.hpp"
#include "tests/scoped_env.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

using quorvel::test::ScopedEnv;

AppHooks gpu_hooks() { return testing::validated_gpu_hooks(); }

// Tests that run the whole loop use this config so that the run ends after its frames instead of
// opening a window.
AppConfig headless() {
    AppConfig config;
    config.headless = true;
    return config;
}

// Only width and height are set; every other FigureConfig field keeps its default.
FigureConfig size(std::uint32_t width, std::uint32_t height) {
    FigureConfig config;
    config.width = width;
    config.height = height;
    return config;
}

// Six points spanning x 0 to 5 and y 1 to 6. plotted draws them, and the pixel counts below depend
// on how much of the plot they cross.
const std::vector<float> xs{0, 1, 2, 3, 4, 5};
const std::vector<float> ys{1, 4, 2, 5, 3, 6};

// A figure with one thick red line over [0, 5] x [1, 6].
Figure& plotted(App& app, std::uint32_t width, std::uint32_t height) {
    // app.figure registers the figure with the App's registry, so exports, find_id and the
    // runtime's figure manager all see it.
    Figure& figure = app.figure(size(width, height));
    auto& line = figure.subplot(1, 1, 1).line(xs, ys);
    // Pure opaque red is what red_pixels looks for, so the count picks out this line and leaves
    // out axes, grid and background.
    line.color = {1.0f, 0.0f, 0.0f, 1.0f};
    // A 4-pixel width makes the line cover enough pixels to pass the red_pixels lower bounds used
    // below, such as more than 2000 at 1600 x 1000.
    line.line_width = 4.0f;
    return figure;
}

using Image = testing::PngImage;

// The result is an optional, and each test asserts it holds an image before reading width, height
// or pixels.
std::optional<Image> decode(const fs::path& path) { return testing::decode_png(path); }

// Strongly red pixels: the plotted line.
std::size_t red_pixels(const Image& image) {
    // A pixel counts only with red above 200 and green and blue below 80, so anti-aliased edges
    // blended with a light background mostly fall outside it.
    return image.count([](int r, int g, int b) { return r > 200 && g < 80 && b < 80; });
}

class AppRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name joins the process id and the test name, so tests and concurrent test
        // processes never share one. remove_all clears anything left by an earlier run with the
        // same name.
        dir_ = fs::temp_directory_path() /
               ("quorvel-runtime-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The validation message count is taken here, and TearDown requires it to be unchanged.
        // Any Vulkan validation message raised during a test therefore fails that test.
        validation_before_ = vk::validation_message_count();
    }
    void TearDown() override {
        EXPECT_EQ(vk::validation_message_count(), validation_before_);
        fs::remove_all(dir_);
    }
    fs::path file(const std::string& name) const { return dir_ / name; }

    // Log capture starts before the App is built, so lines written during construction and
    // shutdown are kept too.
    test::LogCapture log_;
    fs::path dir_;
    std::uint64_t validation_before_ = 0;
};

// The whole line must match exactly. A longer line that only contains the text does not count.
bool has_line(const test::LogCapture& log, const std::string& text) {
    const auto lines = log.lines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST_F(AppRuntimeTest, StaticFigureDrawsOnceAndShutdownWritesItsPngWithoutDrawingAgain) {
    App app(headless(), gpu_hooks());
    Figure& figure = plotted(app, 1600, 1000);
    figure.save_png(file("static.png").string());
    app.init_runtime();
    ASSERT_NE(app.session(), nullptr);
    ASSERT_NE(app.ui_context(), nullptr);

    // A figure without an animation needs one frame, so the first step already reports done with
    // frame number 1.
    const StepResult first = app.step();
    EXPECT_TRUE(first.done);
    EXPECT_EQ(first.frame_number, 1u);
    EXPECT_TRUE(has_line(log_, "main_loop: Headless single frame mode, exiting loop"));

    // The back end's frame counter is read before shutdown. If the counter is unchanged
    // afterwards, the PNG came from the frame already drawn, because the export size equals the
    // figure size.
    const std::uint64_t frames = app.backend()->frame_counter();
    app.shutdown_runtime();
    EXPECT_EQ(app.backend()->frame_counter(), frames) << "the off-screen target was reused";
    EXPECT_TRUE(has_line(log_, "main_loop: Exited main render loop"));

    const auto image = decode(file("static.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1600);
    EXPECT_EQ(image->height, 1000);
    EXPECT_GT(red_pixels(*image), 2000u);  // a 4-pixel line across the plot
    // Writing the PNG leaves the figure's own size untouched.
    EXPECT_EQ(figure.width, 1600u);
}

// A frame lays the figure out with the room its labels take in the plot font: a latitude
// drifting by nanodegrees widens the left margin beyond the one set.
TEST_F(AppRuntimeTest, FramesLayTheFigureOutWithTheRoomItsLabelsTake) {
    App app(headless(), gpu_hooks());
    Figure& figure = app.figure(size(800, 500));
    Axes& axes = figure.subplot(1, 1, 1);
    // The two latitudes differ by only 1e-7, so the y tick labels need many digits and their text
    // is wider than the set 70-pixel margin allows.
    axes.line(std::vector<double>{0, 10}, std::vector<double>{47.3977423, 47.3977424});
    axes.ylabel("vehicle_global_position.lat");
    app.init_runtime();
    app.step();
    ASSERT_NE(app.renderer(), nullptr);
    // plot_text_room measures the labels with the renderer's text renderer. This only works after
    // a step, once the renderer exists and the figure has been laid out.
    const Margins room = plot_text_room(app.renderer()->text_renderer(), figure);
    EXPECT_GT(room.left, figure.margin_left + 10);
    // The axes start where the measured room ends, not at the configured margin.
    EXPECT_EQ(axes.viewport.x, room.left);
    // The configured margin keeps its value; the wider room is used only for the layout.
    EXPECT_EQ(figure.margin_left, 70.0f);
    app.shutdown_runtime();
}

TEST_F(AppRuntimeTest, EveryFigureIsWrittenAtItsOwnOrRequestedSize) {
    App app(headless(), gpu_hooks());
    // The first export keeps the figure's own 640 x 400 size.
    plotted(app, 640, 400).save_png(file("first.png").string());
    Figure& second = plotted(app, 300, 500);
    second.save_png(file("second.png").string());
    Figure& third = plotted(app, 800, 400);
    // A zero width keeps the figure's own width, so this export comes out at 800 x 600 while the
    // figure itself stays 800 x 400.
    third.save_png(file("third.png").string(), 0, 600);  // 0 x 600: 800 x 600
    // run drives the whole run, and all three figures are written without any manual step or
    // shutdown.
    app.run();

    const struct {
        const char* name;
        int width;
        int height;
    } expected[] = {{"first.png", 640, 400}, {"second.png", 300, 500}, {"third.png", 800, 600}};
    for (const auto& e : expected) {
        const auto image = decode(file(e.name));
        ASSERT_TRUE(image) << e.name;
        EXPECT_EQ(image->width, e.width) << e.name;
        EXPECT_EQ(image->height, e.height) << e.name;
        EXPECT_GT(red_pixels(*image), 300u) << e.name;  // drawn, not a stale or empty target
    }
    // The figures keep their own sizes.
    EXPECT_EQ(third.width, 800u);
    EXPECT_EQ(third.height, 400u);
    EXPECT_EQ(second.width, 300u);
}

TEST_F(AppRuntimeTest, ActiveFigureExportedAtAnotherSizeIsDrawnAgain) {
    App app(headless(), gpu_hooks());
    // The export asks for 1280 x 800 while the figure is 640 x 400. The frame drawn during the run
    // cannot be reused for it.
    plotted(app, 640, 400).save_png(file("big.png").string(), 1280, 800);
    app.init_runtime();
    while (!app.step().done) {
    }
    const std::uint64_t frames = app.backend()->frame_counter();
    app.shutdown_runtime();
    // Shutdown draws exactly one extra frame at the export size, unlike the static test where the
    // counter stayed the same.
    EXPECT_EQ(app.backend()->frame_counter(), frames + 1);
    const auto image = decode(file("big.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1280);
    EXPECT_EQ(image->height, 800);
    EXPECT_GT(red_pixels(*image), 2000u);
}

TEST_F(AppRuntimeTest, ShortAnimationWithoutLoopEndsAtItsDuration) {
    App app(headless(), gpu_hooks());
    Figure& figure = plotted(app, 320, 200);
    int calls = 0;
    // At 60 fps, a 0.3 s duration means about 18 frames before the run ends by itself.
    figure.animate().fps(60).duration(0.3f).on_frame([&](Frame& frame) {
        ++calls;
        // The frame delta is never negative, including on the first frame.
        EXPECT_GE(frame.dt, 0.0f);
    }).play();
    app.init_runtime();
    const auto start = std::chrono::steady_clock::now();
    StepResult result;
    do {
        result = app.step();
        // The bound stops the test instead of hanging if the animation never reports done.
        ASSERT_LT(result.frame_number, 1000u) << "the animation did not end";
    } while (!result.done);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The loop ends once the scheduler's elapsed time reaches 0.3 s: not before, and not
    // for ever (the upper bound is generous: frames on a loaded machine are slow).
    EXPECT_GE(seconds, 0.28);
    EXPECT_LT(seconds, 60.0);
    // The figure's own time follows the clamped frame times, so it never runs ahead.
    EXPECT_GT(figure.anim_time, 0.0f);
    // The upper bound allows 0.05 s past the 0.3 s duration for the last clamped frame.
    EXPECT_LE(figure.anim_time, 0.35f);
    EXPECT_GE(calls, 2);
    EXPECT_LT(calls, 60);  // paced at 60 fps: about 18 frames
    app.shutdown_runtime();
}

TEST_F(AppRuntimeTest, StepWithoutRunAndAfterShutdownIsDoneWithFrameZero) {
    App app(headless(), gpu_hooks());
    plotted(app, 320, 200);
    // A step before init_runtime has nothing to run, so it reports done with frame number zero.
    const StepResult before = app.step();
    EXPECT_TRUE(before.done);
    EXPECT_EQ(before.frame_number, 0u);
    app.init_runtime();
    app.step();
    app.shutdown_runtime();
    EXPECT_EQ(app.session(), nullptr);
    EXPECT_EQ(app.ui_context(), nullptr);
    const StepResult after = app.step();
    EXPECT_TRUE(after.done);
    EXPECT_EQ(after.frame_number, 0u);
    EXPECT_EQ(after.frame_ms, 0.0f);
    app.shutdown_runtime();  // a second shutdown does nothing
    // A new run may start.
    app.init_runtime();
    EXPECT_EQ(app.step().frame_number, 1u);
    app.shutdown_runtime();
}

// A headless run keeps its SVG request for the shutdown, which writes the figure as the run
// left it (quorvel-app-demo relies on it).
TEST_F(AppRuntimeTest, HeadlessSvgIsWrittenAtShutdownAndIsWellFormed) {
    App app(headless(), gpu_hooks());
    Figure& figure = plotted(app, 640, 400);
    figure.subplot(1, 1, 1).title("Speed");
    figure.save_svg(file("figure.svg").string());
    app.init_runtime();
    app.step();
    app.step();
    // After two steps the SVG does not exist yet, because a headless run writes it only at
    // shutdown.
    EXPECT_FALSE(fs::exists(file("figure.svg")));
    // The title is changed after the frames. Finding it in the file shows that the SVG reflects
    // the figure's state at shutdown, not at the last frame.
    figure.subplot(1, 1, 1).title("Final speed");
    app.shutdown_runtime();
    ASSERT_TRUE(fs::exists(file("figure.svg")));
    std::ifstream in(file("figure.svg"));
    const std::string svg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(svg.find(">Final speed</text>"), std::string::npos);
    // xmllint checks that the file is well-formed XML, and std::system's status is decoded with
    // WIFEXITED and WEXITSTATUS. The check needs xmllint on the PATH.
    const std::string command = "xmllint --noout '" + file("figure.svg").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

TEST_F(AppRuntimeTest, ExportFailuresAreReportedAndTheShutdownGoesOn) {
    App app(headless(), gpu_hooks());
    // The missing directory is never created, so this export and the SVG below cannot be written.
    plotted(app, 320, 200).save_png((dir_ / "missing" / "a.png").string());
    plotted(app, 320, 200).save_svg((dir_ / "missing" / "b.svg").string());
    Figure& ok = plotted(app, 320, 200);
    ok.save_png(file("ok.png").string());
    ::testing::internal::CaptureStderr();
    app.run();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[quorvel] Failed to write PNG: " + (dir_ / "missing" / "a.png").string()),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[quorvel] Failed to write SVG: " + (dir_ / "missing" / "b.svg").string()),
              std::string::npos)
        << err;
    // The two failed exports are reported on stderr with the [quorvel] prefix, and the later
    // export to an existing directory is still written.
    EXPECT_TRUE(fs::exists(file("ok.png")));
}

TEST_F(AppRuntimeTest, WindowedRunWithoutDisplayContinuesHeadlessAndEnds) {
    // Unsetting both display variables makes window creation fail, so this test runs the same way
    // on machines that have a display.
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    App app(AppConfig{}, gpu_hooks());
    ASSERT_NE(app.backend(), nullptr);
    plotted(app, 640, 400).save_png(file("windowless.png").string());
    ::testing::internal::CaptureStderr();
    app.init_runtime();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[quorvel] Failed to create GLFW window"), std::string::npos) << err;
    EXPECT_TRUE(has_line(log_, "app: Cannot open the main window: no display (DISPLAY and "
                               "WAYLAND_DISPLAY are not set); continuing headless"));
    // After the window fails, the App changes its own config to headless and runs without a window
    // manager.
    EXPECT_TRUE(app.config().headless);
    EXPECT_EQ(app.window_manager(), nullptr);
    int steps = 0;
    while (!app.step().done) ASSERT_LT(++steps, 100);
    app.shutdown_runtime();
    const auto image = decode(file("windowless.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_GT(red_pixels(*image), 300u);
}

TEST_F(AppRuntimeTest, RecordedFigureRunsHeadlessAndCompletesItsVideo) {
    App app(AppConfig{}, gpu_hooks());  // windowed: recording turns the run headless
    Figure& figure = plotted(app, 320, 200);
    int frames = 0;
    figure.animate().fps(30).duration(0.2f).on_frame([&](Frame&) { ++frames; }).record(
        file("clip.mp4").string());
    app.init_runtime();
    EXPECT_TRUE(app.config().headless);
    StepResult result;
    do {
        result = app.step();
        ASSERT_LT(result.frame_number, 2000u);
    } while (!result.done);
    app.shutdown_runtime();
    EXPECT_GT(frames, 1);
    // The clip must exist and be non-empty after shutdown, which finishes the video.
    ASSERT_TRUE(fs::exists(file("clip.mp4")));
    EXPECT_GT(fs::file_size(file("clip.mp4")), 0u);
}

TEST_F(AppRuntimeTest, DemoTracksAreNamedBySeriesAndOutliveNoSeries) {
    App app(headless(), gpu_hooks());
    Figure& figure = app.figure(size(320, 200));
    Axes& axes = figure.subplot(1, 1, 1);
    // One labelled line, one unlabelled line and one labelled scatter: the track names below show
    // how each kind is named.
    axes.line(xs, ys).label("speed");
    axes.line(xs, ys);
    axes.scatter(xs, ys).label("dots");
    figure.animate().fps(60).duration(2.0f).on_frame([](Frame&) {}).play();
    app.init_runtime();

    WindowUIContext& ctx = *app.ui_context();
    std::vector<std::string> names;
    for (const auto& track : ctx.timeline_editor.tracks()) names.push_back(track.name);
    // Each series gets two tracks. Its label names them, or Series plus its zero-based index when
    // it has no label. Lines get Width and scatters get Size.
    EXPECT_EQ(names, (std::vector<std::string>{"speed Opacity", "speed Width", "Series 1 Opacity",
                                               "Series 1 Width", "dots Opacity", "dots Size"}));
    EXPECT_EQ(ctx.keyframe_interpolator.bindings().size(), 6u);
    EXPECT_EQ(ctx.timeline_editor.playback_state(), PlaybackState::Playing);
    EXPECT_FLOAT_EQ(ctx.timeline_editor.duration(), 2.0f);

    // Bound values follow the timeline: at 0.4 d the opacity keyframe is 0.3.
    TimelineEditor& timeline = ctx.timeline_editor;
    // With a 2.0 s duration, a playhead at 0.8 s is 0.4 of the duration.
    timeline.set_playhead(0.8f);
    timeline.evaluate_at_playhead();
    EXPECT_NEAR(axes.series()[0]->style.opacity, 0.3f, 0.02f);

    // A series removed while the timeline plays is unbound; playing on touches only the
    // series that remain (AddressSanitizer watches the freed one).
    app.step();
    // Removing the speed series drops its two bindings, leaving 4. The unlabelled line becomes
    // series()[0].
    ASSERT_TRUE(axes.remove_series(0));
    EXPECT_EQ(ctx.keyframe_interpolator.bindings().size(), 4u);
    timeline.set_playhead(0.8f);
    // Advancing 0.6 s from 0.8 s puts the playhead at 1.4 s, which is 0.7 of the 2.0 s duration.
    ASSERT_TRUE(timeline.advance(0.6f));  // to 0.7 d, where the opacity keyframe is 0.8
    EXPECT_NEAR(axes.series()[0]->style.opacity, 0.8f, 0.05f);
    app.step();

    // A closed figure is never reached through its bindings.
    const FigureId id = app.registry().find_id(&figure);
    // After the figure is unregistered, the following advance and step must not reach it through
    // the bindings that remain.
    app.registry().unregister_figure(id);
    timeline.set_playhead(0.2f);
    timeline.advance(0.1f);
    app.step();
    app.shutdown_runtime();
}

TEST_F(AppRuntimeTest, HeadlessContextDrawsItsFigureManagersActiveFigure) {
    App app(headless(), gpu_hooks());
    Figure& first = plotted(app, 320, 200);
    Figure& second = plotted(app, 320, 200);
    app.init_runtime();
    WindowUIContext& ctx = *app.ui_context();
    ASSERT_NE(ctx.fig_manager, nullptr);
    // In a headless run the context's figure manager is the one it owns.
    EXPECT_EQ(ctx.fig_manager, ctx.fig_manager_owned.get());
    const FigureId second_id = app.registry().find_id(&second);
    // The manager lists figures in the order they were created.
    EXPECT_EQ(ctx.fig_manager->ordered_ids,
              (std::vector<FigureId>{app.registry().find_id(&first), second_id}));
    // The switch is only queued. It takes effect during the next step, after which the second
    // figure is active.
    ctx.fig_manager->queue_switch(second_id);
    EXPECT_TRUE(app.step().done);  // the second figure is static too
    EXPECT_EQ(ctx.active_figure_id, second_id);
    EXPECT_EQ(ctx.active_figure, &second);
    app.shutdown_runtime();
}

TEST_F(AppRuntimeTest, AnimationWithNothingToAnimateEndsLikeAStaticFigure) {
    App app(headless(), gpu_hooks());
    Figure& figure = app.figure(size(320, 200));
    figure.subplot(1, 1, 1);
    int calls = 0;
    // With neither a duration nor loop set, and no series to animate, the run ends like a static
    // figure.
    figure.animate().on_frame([&](Frame&) { ++calls; }).play();  // no end, no loop
    app.init_runtime();
    int steps = 0;
    while (!app.step().done) ASSERT_LT(++steps, 50);
    EXPECT_EQ(calls, 1);
    // The frame callback runs once and is then removed from the figure.
    EXPECT_FALSE(figure.on_frame);
    app.shutdown_runtime();
}

TEST_F(AppRuntimeTest, HomeLimitsOfEveryAxesAreRecorded) {
    App app(headless(), gpu_hooks());
    Figure& a = plotted(app, 320, 200);
    Figure& b = app.figure(size(320, 200));
    Axes& b1 = b.subplot(1, 2, 1);
    b1.xlim(-3, 3);
    b1.ylim(10, 20);
    b.subplot(1, 2, 2);
    app.init_runtime();
    const auto& home = app.ui_context()->home_limits;
    // Figure a has one axes and b has two, so every axes in every figure gets an entry, keyed by
    // its Axes pointer.
    EXPECT_EQ(home.size(), 3u);
    ASSERT_TRUE(home.count(&b1));
    // The limits set explicitly on b1 are recorded as its home limits.
    EXPECT_EQ(home.at(&b1).first, (AxisLimits{-3, 3}));
    EXPECT_EQ(home.at(&b1).second, (AxisLimits{10, 20}));
    EXPECT_TRUE(home.count(a.axes[0].get()));
    app.shutdown_runtime();
}

}  // namespace
}  // namespace quorvel
