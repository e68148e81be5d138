/*
 * These tests cover App construction and figure bookkeeping, with the back end supplied through
 * AppHooks. With a working CPU device, the App draws figures and can be destroyed before a figure
 * released from its registry. When no back end can be made, the App still holds figures but
 * refuses to start a runtime and says why. Other tests check the runtime-mode log line, the
 * default logging setup, window grouping by sibling links, and that figure ids are never reused,
 * using Apps that have no back end at all.
 */
#include "app/app.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/renderer.hpp"
#include "render/surface_host.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/log_capture.hpp"
#include "tests/scoped_env.hpp"

namespace quorvel {
namespace {

using Groups = std::vector<std::vector<FigureId>>;

using quorvel::test::ScopedEnv;

// A window system whose presentation needs an instance extension no driver has, so that
// a windowed back end fails to start at its first Vulkan call.
class MissingExtensionHost final : public platform::SurfaceHost {
public:
    const char* name() const override { return "missing-extension"; }
    void append_instance_extensions(std::vector<const char*>& extensions) const override {
        // No driver provides an extension with this name, so creating the Vulkan instance fails
        // and the windowed back end cannot start.
        extensions.push_back("VK_QUORVEL_no_such_extension");
    }
    bool create_surface(VkInstance, void*, VkSurfaceKHR&) const override { return false; }
    bool framebuffer_size(void*, platform::SurfaceSize&) const override { return false; }
    void on_surface_created(void*, VkSurfaceKHR) const override {}
    void on_surface_destroying(void*, VkSurfaceKHR) const override {}
    void destroy_surface(VkInstance, VkSurfaceKHR) const override {}
};

// The test's log capture stays installed: the App must not replace its sinks.
AppHooks hooks_with(std::function<std::unique_ptr<VulkanBackend>()> make_backend) {
    AppHooks hooks;
    hooks.make_backend = std::move(make_backend);
    // An empty setup_logging keeps the App from installing its own sinks, so the test's LogCapture
    // still sees every line.
    hooks.setup_logging = [] {};
    return hooks;
}

// The CPU device with the validation layer on.
AppHooks gpu_hooks() {
    return hooks_with([] {
        auto backend = std::make_unique<VulkanBackend>();
        // With validation on, any misuse shows up in vk::validation_message_count, which the tests
        // compare before and after.
        backend->set_validation(true);
        return backend;
    });
}

// Figures and their grouping need no GPU: these Apps have no back end at all.
std::unique_ptr<App> app_without_gpu(const AppConfig& config = {}) {
    // The back-end factory returns null, so these Apps log the back-end failure and have no
    // renderer.
    return std::make_unique<App>(config, hooks_with([] { return nullptr; }));
}

FigureConfig size(std::uint32_t width, std::uint32_t height) {
    FigureConfig config;
    config.width = width;
    config.height = height;
    return config;
}

TEST(App, HeadlessOnTheCpuDeviceDrawsAndIsDestroyedBeforeItsFigures) {
    test::LogCapture log;
    const std::uint64_t messages_before = vk::validation_message_count();
    const std::vector<float> x{0, 1, 2, 3}, y{1, 3, 2, 4};
    std::unique_ptr<Figure> survivor;  // drawn by the App, destroyed after it
    {
        AppConfig config;
        config.headless = true;
        App app(config, gpu_hooks());
        ASSERT_NE(app.backend(), nullptr);
        ASSERT_NE(app.renderer(), nullptr);
        EXPECT_TRUE(app.can_start_runtime());
        EXPECT_EQ(log.count("app: Initializing Quorvel application (headless: true)"), 1u);
        EXPECT_EQ(log.count("app: Quorvel application initialized successfully"), 1u);
        EXPECT_EQ(app.ui_context(), nullptr) << "no runtime runs yet";
        EXPECT_EQ(app.session(), nullptr);
        EXPECT_EQ(app.window_manager(), nullptr);

        Figure& kept = app.figure(size(320, 200));
        kept.subplot(1, 2, 1).line(x, y);
        kept.subplot(1, 2, 2).scatter(x, y);
        // Creating a figure from an existing one places it beside that figure and copies its size,
        // as the 320 width check confirms.
        Figure& leaving = app.figure(kept);
        leaving.subplot(1, 1, 1).line(x, y);
        leaving.subplot3d(1, 1, 1);
        ASSERT_EQ(leaving.width, 320u);

        VulkanBackend& backend = *app.backend();
        // Figures are drawn by hand into an off-screen framebuffer, without a runtime. Pipelines
        // must exist before the first begin_frame.
        ASSERT_TRUE(backend.create_offscreen_framebuffer(320, 200));
        backend.ensure_pipelines();
        for (Figure* figure : {&kept, &leaving}) {
            figure->compute_layout();
            ASSERT_TRUE(backend.begin_frame());
            app.renderer()->render_figure(*figure);
            backend.end_frame();
        }
        const Series* drawn = leaving.axes[0]->series()[0].get();
        EXPECT_NE(app.renderer()->series_record(drawn), nullptr) << "the series has GPU data";

        // A series removed while the renderer lives hands its buffers back through it.
        ASSERT_TRUE(kept.axes[0]->remove_series(0));
        // A removed series is not freed at once; its GPU buffers are queued for deletion by the
        // renderer.
        EXPECT_EQ(app.renderer()->pending_deletion_count(), 1u);

        // release takes ownership out of the registry, so this figure is not destroyed with the
        // App.
        survivor = app.registry().release(app.registry().find_id(&leaving));
        ASSERT_NE(survivor, nullptr);
    }
    // The App is gone with its back end; the figure it drew is destroyed now. Its axes
    // still hold the renderer's removal callbacks, which must reach nothing.
    survivor->axes[0]->remove_series(0);
    survivor.reset();
    EXPECT_EQ(vk::validation_message_count(), messages_before);
}

TEST(App, BackEndThatCannotStartLeavesAnAppThatRefusesToRun) {
    const MissingExtensionHost host;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<VulkanBackend>()> make_backend;
    };
    const Case cases[] = {
        {"Vulkan refuses the instance", [&] { return std::make_unique<VulkanBackend>(host); }},
        {"no back end made", [] { return nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // Stderr is captured for the whole case so that the refusal message can be checked after
        // the App is destroyed.
        testing::internal::CaptureStderr();
        {
            App app(AppConfig{}, hooks_with(c.make_backend));
            EXPECT_EQ(log.count("app: Failed to initialize Vulkan backend"), 1u);
            EXPECT_EQ(log.count("app: Quorvel application initialized successfully"), 0u);
            EXPECT_EQ(app.backend(), nullptr);
            EXPECT_EQ(app.renderer(), nullptr);

            // Figures are still held, and destroyed with the App.
            Figure& figure = app.figure(size(640, 480));
            figure.subplot(1, 1, 1);
            EXPECT_EQ(app.registry().count(), 1u);

            // Asking to start logs the refusal once and also writes it to stderr.
            EXPECT_FALSE(app.can_start_runtime());
            EXPECT_EQ(log.count("app: Cannot run: backend or renderer not initialized"), 1u);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[quorvel] Cannot run: backend or renderer not initialized\n"),
                  std::string::npos)
            << err;
    }
}

TEST(App, RuntimeModeLineFollowsSocketPathThenEnvironment) {
    struct Case {
        const char* env;  // QUORVEL_SOCKET; null: unset
        const char* socket_path;
        const char* line;
    };
    // Multiproc is chosen when either the configured socket path or QUORVEL_SOCKET is non-empty.
    // An empty variable behaves the same as an unset one.
    const Case cases[] = {
        {nullptr, "", "app: Runtime mode: inproc"},
        {"", "", "app: Runtime mode: inproc"},
        {"/tmp/quorvel-test.sock", "", "app: Runtime mode: multiproc"},
        {nullptr, "/tmp/quorvel-test.sock", "app: Runtime mode: multiproc"},
        {"", "/tmp/quorvel-test.sock", "app: Runtime mode: multiproc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "QUORVEL_SOCKET " << (c.env ? c.env : "unset")
                                        << ", socket path '" << c.socket_path << "'");
        const ScopedEnv env("QUORVEL_SOCKET", c.env);
        test::LogCapture log;
        AppConfig config;
        config.socket_path = c.socket_path;
        const auto app = app_without_gpu(config);
        const std::vector<std::string> lines = log.lines();
        ASSERT_GE(lines.size(), 2u);
        // The mode line always comes right after the initializing line, which also shows that the
        // default config is windowed.
        EXPECT_EQ(lines[0], "app: Initializing Quorvel application (headless: false)");
        EXPECT_EQ(lines[1], c.line);
    }
}

TEST(App, DefaultLoggingGoesToTheConsoleAndTheLogFile) {
    // Destroying this capture at the end of the test installs a silent logger again, replacing the
    // default sinks the App sets up here.
    test::LogCapture restore;  // a silent logger again afterwards
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("quorvel-app-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The log file is created in TMPDIR, so it lands in this test's own folder.
    const ScopedEnv tmpdir("TMPDIR", folder.c_str());
    testing::internal::CaptureStdout();
    {
        AppHooks hooks;
        // setup_logging is left unset, so the App installs its default console and file sinks.
        hooks.make_backend = [] { return nullptr; };
        App app(AppConfig{}, hooks);
    }
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("[app] Runtime mode: inproc"), std::string::npos) << console;

    std::ifstream file(folder / "quorvel_app.log");
    const std::string logged((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(logged.find("[app] Runtime mode: inproc"), std::string::npos) << logged;
    // The level stays at Trace after the App is gone because the file sink takes every level.
    EXPECT_EQ(Logger::instance().get_level(), LogLevel::Trace) << "the file takes TRACE";
    std::filesystem::remove_all(folder);
}

TEST(App, WindowGroupsFollowTheSiblingLinks) {
    // Each step adds a figure: beside an earlier one (by 1-based step), or alone (0).
    // A negative entry unregisters the figure of that step instead; `released` marks
    // steps whose figure is released from the registry right after creation.
    struct Case {
        const char* name;
        std::vector<int> steps;
        std::vector<bool> released;
        Groups groups;
    };
    const Case cases[] = {
        {"none", {}, {}, {}},
        {"three unrelated", {0, 0, 0}, {}, {{1}, {2}, {3}}},
        {"siblings", {0, 1, 0, 2}, {}, {{1, 2, 4}, {3}}},
        {"beside a released sibling", {0, 1, 0}, {true, false, false}, {{2}, {3}}},
        {"link through an unregistered figure", {0, 1, 2, -2}, {}, {{1, 3}}},
        {"unregistered root", {0, 1, 0, -1}, {}, {{2}, {3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto app = app_without_gpu();
        std::vector<Figure*> made;
        std::vector<std::unique_ptr<Figure>> kept;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const int step = c.steps[i];
            if (step < 0) {
                // A negative step unregisters the figure made at that 1-based step. A null entry
                // is pushed so that later step numbers still line up with made.
                app->registry().unregister_figure(app->registry().find_id(made[-step - 1]));
                made.push_back(nullptr);
                continue;
            }
            Figure& f = step == 0 ? app->figure(size(100, 80)) : app->figure(*made[step - 1]);
            made.push_back(&f);
            // A released figure is kept alive here, so steps that come after it can still place
            // figures beside it.
            if (i < c.released.size() && c.released[i])
                kept.push_back(app->registry().release(app->registry().find_id(&f)));
        }
        // Groups are listed in id order. An unregistered middle figure still links its neighbours:
        // 1 and 3 stay together. An unregistered or released root leaves the figures beside it on
        // their own.
        EXPECT_EQ(app->compute_window_groups(), c.groups);
    }
}

TEST(App, FigureIdsAreNeverReused) {
    const auto app = app_without_gpu();
    Figure& first = app->figure(size(800, 600));
    Figure& beside = app->figure(first);
    EXPECT_EQ(beside.width, 800u);
    EXPECT_EQ(beside.height, 600u);
    app->figure(size(1, 1));
    FigureRegistry& registry = app->registry();
    EXPECT_EQ(registry.all_ids(), (std::vector<FigureId>{1, 2, 3}));

    // After figure 2 is unregistered, the next figure gets id 4, not 2.
    registry.unregister_figure(2);
    EXPECT_EQ(registry.find_id(&app->figure(size(10, 10))), 4u);
    // Clearing the registry does not reset the id counter, so the next figure gets id 5.
    registry.clear();
    EXPECT_TRUE(app->compute_window_groups().empty());
    Figure& after_clear = app->figure(size(10, 10));
    EXPECT_EQ(registry.find_id(&after_clear), 5u);
    EXPECT_EQ(registry.find_id(&app->figure(after_clear)), 6u);
    // A figure created beside the first figure made after the clear joins that figure's group.
    EXPECT_EQ(app->compute_window_groups(), (Groups{{5, 6}}));
}

}  // namespace
}  // namespace quorvel
