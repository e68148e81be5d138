// Automation requests against a real window under an X server (xvfb-run), CPU Vulkan device
// with the validation layer on. The window is made idle first: it draws only on demand, so
// a request must itself get the frame it needs, and its answer comes after the change it
// reports is made.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "app/session_runtime.hpp"
#include "app/validated_app.hpp"
#include "automation/automation_server.hpp"
#include "automation_test_support.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

AppHooks gpu_hooks() { return testing::validated_gpu_hooks(); }

// A figure with a thick red line over [0, 5] x [1, 6].
Figure& plotted(App& app, std::uint32_t width, std::uint32_t height) {
    Figure& figure = app.figure(FigureConfig{width, height});
    const std::vector<float> xs{0, 1, 2, 3, 4, 5}, ys{1, 4, 2, 5, 3, 6};
    auto& line = figure.subplot(1, 1, 1).line(xs, ys);
    line.color = {1.0f, 0.0f, 0.0f, 1.0f};
    line.line_width = 4.0f;
    return figure;
}

using Image = testing::PngImage;

std::optional<Image> decode(const fs::path& path) { return testing::decode_png(path); }

class WindowedRequests : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) {
            GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        }
        ASSERT_FALSE(dir_.path().empty());
        ::setenv("QUORVEL_AUTO_SOCKET", (dir_.path() + "/auto.sock").c_str(), 1);
        validation_before_ = vk::validation_message_count();
        app_.emplace(AppConfig{}, gpu_hooks());
        ASSERT_TRUE(app_->can_start_runtime());
    }
    void TearDown() override {
        if (app_) {
            app_->shutdown_runtime();
            app_.reset();
        }
        ::unsetenv("QUORVEL_AUTO_SOCKET");
        EXPECT_EQ(vk::validation_message_count(), validation_before_);
    }

    void start() {
        app_->init_runtime();
        ASSERT_NE(app_->window_manager(), nullptr);
        ASSERT_NE(app_->automation_server(), nullptr);
        main_ = app_->window_manager()->active_windows().front();
    }
    // Steps until the window has nothing left to draw: the start-up frames are spent.
    void idle() {
        for (int i = 0; i < 100 && app_->session()->redraw_tracker.wants_frame(); ++i)
            app_->step();
        ASSERT_FALSE(app_->session()->redraw_tracker.wants_frame());
    }
    // One request from another thread, as a client makes it, while this thread steps.
    Json call(const std::string& method, const Json& params = Json::object()) {
        AutomationServer* server = app_->automation_server();
        auto reply = std::async(std::launch::async, [server, method, text = params.dump()] {
            return server->invoke(method, text, 30000ms);
        });
        // Stepped until answered, however slowly the other thread starts: the request's own
        // time-out ends the wait if it is never run.
        while (reply.wait_for(0ms) != std::future_status::ready) app_->step();
        const Json parsed = Json::parse(reply.get(), nullptr, false);
        EXPECT_FALSE(parsed.is_discarded());
        return parsed;
    }
    Json result(const std::string& method, const Json& params = Json::object()) {
        Json reply = call(method, params);
        EXPECT_EQ(reply.value("ok", false), true) << method << " " << params << ": " << reply;
        return reply.value("result", Json{});
    }
    // Steps until the file exists; the runtime writes recorded PNGs after the next frame.
    bool written(const fs::path& path) {
        for (int i = 0; i < 30 && !fs::exists(path); ++i) app_->step();
        return fs::exists(path);
    }
    FigureManager& figures() { return *main_->ui_ctx->fig_manager; }

    test::TempDir dir_;
    test::LogCapture log_;
    std::uint64_t validation_before_ = 0;
    std::optional<App> app_;
    WindowContext* main_ = nullptr;
};

TEST_F(WindowedRequests, CapturesOfAnIdleWindowDrawAFrameFirst) {
    plotted(*app_, 1600, 1000);
    start();
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_.path());  // "file.export_png" writes into the working directory
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();

    const struct {
        const char* how;
        std::string method;
        Json params;
        fs::path file;
    } cases[] = {
        {"capture_screenshot", "capture_screenshot", {{"path", dir_.path() + "/shot.png"}},
         dir_.path() + "/shot.png"},
        {"file.export_png", "execute_command", {{"command_id", "file.export_png"}},
         dir_.path() + "/quorvel_export.png"},
        {"capture_window", "capture_window", {{"path", dir_.path() + "/window.png"}},
         dir_.path() + "/window.png"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.how);
        idle();
        result(k.method, k.params);
        ASSERT_TRUE(written(k.file));
        const auto image = decode(k.file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 1600);
        EXPECT_EQ(image->height, 1000);
        // The figure's line and the interface's surfaces, not a target never drawn.
        EXPECT_GT(image->red(), 5000u);
        EXPECT_GT(image->near(c.bg_primary) + image->near(c.bg_secondary), 20000u);
    }
    fs::current_path(cwd);
    EXPECT_EQ(log_.count("export: Saved PNG: " + dir_.path() + "/shot.png"), 1u);
    EXPECT_EQ(log_.count("export: Saved PNG: quorvel_export.png"), 1u);
    fs::create_directories("ui-png");
    fs::copy_file(cases[0].file, "ui-png/automation-idle-capture.png",
                  fs::copy_options::overwrite_existing);
}

TEST_F(WindowedRequests, FigureRequestsAreCarriedOutBeforeTheyAreAnswered) {
    Figure& first = plotted(*app_, 800, 500);
    app_->figure(first).subplot(1, 1, 1);  // a second tab of the main window
    start();
    ASSERT_EQ(figures().ordered_ids, (std::vector<FigureId>{1, 2}));

    // A figure made during the run is a tab of the active window, shown at once.
    idle();
    EXPECT_EQ(result("create_figure", {{"width", 640}, {"height", 400}})["figure_id"], 3);
    EXPECT_EQ(figures().ordered_ids, (std::vector<FigureId>{1, 2, 3}));
    EXPECT_EQ(figures().active_id, 3u);
    EXPECT_EQ(main_->active_figure_id, 3u) << "drawn before the answer";

    // Switching back is made and drawn before the answer.
    idle();
    EXPECT_EQ(result("switch_figure", {{"figure_id", 1}}), Json::object());
    EXPECT_EQ(figures().active_id, 1u);
    EXPECT_EQ(main_->active_figure_id, 1u);
    EXPECT_EQ(result("get_state")["active_figure_id"], 1);

    // A close is carried out before its answer, not at some later input event.
    idle();
    EXPECT_EQ(result("execute_command", {{"command_id", "figure.close"}}),
              Json::parse(R"({"executed":"figure.close"})"));
    EXPECT_EQ(app_->registry().get(1), nullptr);
    EXPECT_EQ(figures().ordered_ids, (std::vector<FigureId>{2, 3}));
    EXPECT_NE(main_->active_figure_id, 1u);
    // Later input finds nothing left over to carry out.
    idle();
    result("mouse_move", {{"x", 300}, {"y", 200}});
    EXPECT_EQ(figures().ordered_ids, (std::vector<FigureId>{2, 3}));
    EXPECT_EQ(result("get_state")["figure_count"], 2);
}

}  // namespace
}  // namespace quorvel
