// Automation requests against a real window under an X server (xvfb-run), CPU Vulkan device
// with the validation layer on. The window is made idle first: it draws only on demand, so
// a request must itself get the frame it needs, and its answer comes after the change it
// reports is made.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vulkan/vulkan_core.h>

#include <atomic>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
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
#include "data/tsv_export.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"
#include "ui/window/x_clipboard_paster.hpp"

namespace {

// While set, every image acquire of a window times out: the window draws nothing, as a
// window whose frames cannot be presented. Otherwise the real entry point.
std::atomic<bool> acquires_stalled{false};

}  // namespace

extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkAcquireNextImageKHR(VkDevice device,
                                                                VkSwapchainKHR swapchain,
                                                                std::uint64_t timeout,
                                                                VkSemaphore semaphore, VkFence fence,
                                                                std::uint32_t* index) {
    if (acquires_stalled) return VK_TIMEOUT;
    static const auto next =
        reinterpret_cast<PFN_vkAcquireNextImageKHR>(dlsym(RTLD_NEXT, "vkAcquireNextImageKHR"));
    return next(device, swapchain, timeout, semaphore, fence, index);
}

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
        acquires_stalled = false;
        if (!cwd_.empty()) fs::current_path(cwd_);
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
    // The same, also telling whether `file` existed the moment the reply came: the thread
    // that reads the reply looks, while this one goes on stepping (and may write it then).
    Json call_watching(const std::string& method, const Json& params, const fs::path& file,
                       bool& existed) {
        AutomationServer* server = app_->automation_server();
        auto reply = std::async(std::launch::async, [server, method, text = params.dump(), file] {
            std::string answer = server->invoke(method, text, 30000ms);
            return std::make_pair(std::move(answer), fs::exists(file));
        });
        while (reply.wait_for(0ms) != std::future_status::ready) app_->step();
        auto [answer, there] = reply.get();
        existed = there;
        const Json parsed = Json::parse(answer, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded());
        return parsed;
    }
    Json result(const std::string& method, const Json& params = Json::object()) {
        Json reply = call(method, params);
        EXPECT_EQ(reply.value("ok", false), true) << method << " " << params << ": " << reply;
        return reply.value("result", Json{});
    }
    FigureManager& figures() { return *main_->ui_ctx->fig_manager; }
    // The export commands write into the working directory: the test's folder until the end.
    fs::path work_in_dir() {
        if (cwd_.empty()) cwd_ = fs::current_path();
        fs::current_path(dir_.path());
        return fs::current_path();
    }
    const std::string& status_note() const { return main_->ui_ctx->imgui->status_note; }
    bool status_note_error() const { return main_->ui_ctx->imgui->status_note_error; }

    test::TempDir dir_;
    fs::path cwd_;
    test::LogCapture log_;
    std::uint64_t validation_before_ = 0;
    std::optional<App> app_;
    WindowContext* main_ = nullptr;
};

TEST_F(WindowedRequests, CapturesOfAnIdleWindowDrawAFrameFirst) {
    plotted(*app_, 1600, 1000);
    start();
    const fs::path here = work_in_dir();  // where "file.export_png" writes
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
         here / "quorvel_export.png"},
        {"capture_window", "capture_window", {{"path", dir_.path() + "/window.png"}},
         dir_.path() + "/window.png"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.how);
        idle();
        bool existed = false;
        const Json reply = call_watching(k.method, k.params, k.file, existed);
        EXPECT_EQ(reply.value("ok", false), true) << reply;
        // Each answers once its file is written, the command too.
        ASSERT_TRUE(existed) << "written before the answer";
        const auto image = decode(k.file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 1600);
        EXPECT_EQ(image->height, 1000);
        // The figure's line and the interface's surfaces, not a target never drawn.
        EXPECT_GT(image->red(), 5000u);
        EXPECT_GT(image->near(c.bg_primary) + image->near(c.bg_secondary), 20000u);
    }
    fs::current_path(cwd_);
    EXPECT_EQ(log_.count("export: Saved PNG: " + dir_.path() + "/shot.png"), 1u);
    // Written where the status bar said it would go, and said once there.
    const std::string exported = cases[1].file.string();
    EXPECT_EQ(log_.count("export: Saved PNG: " + exported), 1u);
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

// A figure's PNG that cannot be written is answered as a failure, like a window capture.
TEST_F(WindowedRequests, ScreenshotThatCannotBeWrittenIsAFailure) {
    plotted(*app_, 800, 500);
    start();
    // 256 bytes: one more than the file system takes.
    const std::string too_long_name = dir_.path() + "/" + std::string(252, 'n') + ".png";
    const struct {
        std::string path;
        const char* reason;  // as the system says it
    } cases[] = {{dir_.path() + "/missing/shot.png", "No such file or directory"},
                 {too_long_name, "File name too long"}};
    for (const auto& c : cases) {
        const std::string& path = c.path;
        SCOPED_TRACE(path);
        idle();
        const Json reply = call("capture_screenshot", {{"path", path}});
        EXPECT_EQ(reply.value("ok", true), false) << reply;
        EXPECT_EQ(reply.value("error", ""), "PNG write failed");
        // The window says so too, and why, where "Exporting …" would have been read as done.
        EXPECT_EQ(status_note().rfind("PNG not saved: " + path + " (", 0), 0u) << status_note();
        EXPECT_NE(status_note().find(c.reason), std::string::npos) << status_note();
        EXPECT_EQ(status_note().back(), ')') << status_note();
        EXPECT_TRUE(main_->ui_ctx->imgui->status_note_error);
        std::error_code too_long;  // the overlong name cannot even be looked at
        EXPECT_FALSE(fs::exists(path, too_long));
    }
    // The window goes on serving captures, also under the longest name the file system takes.
    for (const std::string& shot :
         {dir_.path() + "/shot.png", dir_.path() + "/" + std::string(251, 'n') + ".png"}) {
        EXPECT_EQ(result("capture_screenshot", {{"path", shot}}), Json({{"path", shot}}));
        EXPECT_TRUE(fs::exists(shot));
        EXPECT_EQ(status_note(), "Saved PNG: " + shot);
        EXPECT_FALSE(status_note_error());
    }
}

// "file.export_png" answers once the file is on disk, or with the reason it is not: in the
// reply, the log and the asking window's status bar (in the error colour), as an SVG does.
TEST_F(WindowedRequests, PngExportAnswersWhenWrittenOrSaysWhyNot) {
    plotted(*app_, 800, 500);
    start();
    const fs::path here = work_in_dir();
    const std::string exported = (here / "quorvel_export.png").string();

    idle();
    bool existed = false;
    const Json done = call_watching("execute_command", {{"command_id", "file.export_png"}}, exported, existed);
    EXPECT_EQ(done.value("result", Json{}), Json({{"executed", "file.export_png"}})) << done;
    EXPECT_TRUE(existed) << "written before the answer";
    EXPECT_TRUE(fs::is_regular_file(exported));
    EXPECT_EQ(status_note(), "Saved PNG: " + exported);
    EXPECT_FALSE(status_note_error());

    // A folder where the file must go.
    fs::remove(exported);
    fs::create_directory(exported);
    const std::string not_a_file = "the path names something other than a file";
    idle();
    Json reply = call("execute_command", {{"command_id", "file.export_png"}});
    EXPECT_EQ(reply.value("ok", true), false) << reply;
    EXPECT_EQ(reply.value("error", ""),
              "Command failed: file.export_png: PNG not saved: " + exported + " (" + not_a_file + ")");
    EXPECT_EQ(status_note(), "PNG not saved: " + exported + " (" + not_a_file + ")");
    EXPECT_TRUE(status_note_error());
    EXPECT_EQ(log_.count("export: Failed to write PNG: " + exported + " (" + not_a_file + ")"), 1u);
    EXPECT_TRUE(fs::is_directory(exported));

    // The working folder gone: there is nowhere to write, and no absolute name to give.
    fs::create_directory(here / "gone");
    fs::current_path(here / "gone");
    fs::remove(here / "gone");
    idle();
    reply = call("execute_command", {{"command_id", "file.export_png"}});
    EXPECT_EQ(reply.value("ok", true), false) << reply;
    const std::string said = "PNG not saved: quorvel_export.png (cannot create a temporary file in .: ";
    EXPECT_EQ(status_note().rfind(said, 0), 0u) << status_note();
    EXPECT_EQ(status_note().back(), ')') << status_note();
    EXPECT_TRUE(status_note_error());
    EXPECT_EQ(reply.value("error", ""), "Command failed: file.export_png: " + status_note());

    // The window goes on exporting once there is a place for the file.
    fs::current_path(here);
    fs::remove(exported);  // the folder that was in the way
    idle();
    EXPECT_EQ(result("execute_command", {{"command_id", "file.export_png"}}),
              Json({{"executed", "file.export_png"}}));
    EXPECT_TRUE(fs::is_regular_file(exported));
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The <text> element of an axes title, as the SVG document writes it.
bool titled(const std::string& svg, const std::string& title) {
    return svg.find("font-weight=\"bold\" fill=\"#000\">" + title + "</text>") != std::string::npos;
}

// An SVG asked for during a windowed run is written after the frame that asked for it, each
// request on its own, and its window says where it went; nothing waits for the end of the run.
TEST_F(WindowedRequests, SvgExportsAreWrittenAfterTheFrameThatAskedForThem) {
    Figure& altitude = plotted(*app_, 800, 500);
    altitude.subplot(1, 1, 1).title("Altitude");
    Figure& battery = app_->figure(altitude);  // a second tab of the main window
    battery.subplot(1, 1, 1).title("Battery");
    start();
    const fs::path here = work_in_dir();

    // Two figures asked for in one step: both files, each with its own figure.
    idle();
    altitude.save_svg((here / "altitude.svg").string());
    battery.save_svg((here / "battery.svg").string());
    EXPECT_FALSE(app_->step().done);
    const std::string first = read_text(here / "altitude.svg");
    const std::string second = read_text(here / "battery.svg");
    EXPECT_TRUE(titled(first, "Altitude") && !titled(first, "Battery")) << first.substr(0, 300);
    EXPECT_TRUE(titled(second, "Battery") && !titled(second, "Altitude")) << second.substr(0, 300);
    EXPECT_NE(first.find("viewBox=\"0 0 800 500\""), std::string::npos) << "the figure's own size";
    EXPECT_EQ(status_note(), "Saved SVG: " + (here / "battery.svg").string());
    EXPECT_FALSE(status_note_error());

    // Through the window's command, once per shown figure: answered once the file is there.
    const std::string exported = (here / "quorvel_export.svg").string();
    for (const FigureId shown : {FigureId{1}, FigureId{2}}) {
        SCOPED_TRACE(shown);
        idle();
        result("switch_figure", {{"figure_id", shown}});
        const Axes& axes = *app_->registry().get(shown)->axes[0];
        const Rect pane = axes.viewport;  // as the window lays it out
        EXPECT_EQ(result("execute_command", {{"command_id", "file.export_svg"}}),
                  Json({{"executed", "file.export_svg"}}));
        // The document is laid out at the figure's own size; the input of the next frame
        // still finds the axes where the window shows them.
        EXPECT_TRUE(axes.viewport == pane);
        EXPECT_TRUE(titled(read_text(exported), shown == 1 ? "Altitude" : "Battery"));
        EXPECT_EQ(status_note(), "Saved SVG: " + exported);
        EXPECT_FALSE(status_note_error());
    }
    EXPECT_EQ(log_.count("export: Saved SVG: " + exported), 2u);
    EXPECT_EQ(log_.count("export: Saved SVG: " + (here / "altitude.svg").string()), 1u);
}

// The data tips pinned in a window are in the SVG of its figure, as in its PNG: each with its
// dot in the series colour and the name and numbers its callout shows on screen. A tip on a
// series the user hid is left out, as the screen leaves it out.
TEST_F(WindowedRequests, SvgExportHoldsTheDataTipsTheScreenShows) {
    Figure& figure = plotted(*app_, 1600, 1000);
    Axes& axes = *figure.axes[0];
    auto& altitude = static_cast<LineSeries&>(*axes.series()[0]);
    altitude.label("altitude");
    const std::vector<float> xs{0, 1, 2, 3, 4, 5}, ys{2, 2, 3, 3, 4, 4};
    auto& battery = axes.line(xs, ys);
    battery.label("battery");
    battery.color = {0.0f, 0.0f, 1.0f, 1.0f};
    start();
    const fs::path here = work_in_dir();
    idle();
    DataMarkerManager& markers = main_->ui_ctx->data_interaction->markers;
    markers.add(3, 5, &altitude, 3, &axes, 0.0, false);
    markers.add(2, 3, &battery, 2, &axes, 0.0, false);
    battery.visible = false;
    const std::string numbers = DataMarkerManager::coordinate_text(
        markers.markers()[0], axes.viewport, axes.x_limits(), axes.y_limits());

    EXPECT_EQ(result("execute_command", {{"command_id", "file.export_svg"}}),
              Json({{"executed", "file.export_svg"}}));
    const std::string svg = read_text(here / "quorvel_export.svg");
    const auto tip = svg.find("<g class=\"data-marker\">");
    ASSERT_NE(tip, std::string::npos) << svg;
    EXPECT_EQ(svg.find("<g class=\"data-marker\">", tip + 1), std::string::npos) << "one tip shown";
    const std::string group = svg.substr(tip, svg.find("\n    </g>\n", tip) - tip);
    EXPECT_NE(group.find("r=\"4.5\" fill=\"rgb(255,0,0)\""), std::string::npos) << group;
    EXPECT_NE(group.find(">altitude</text>"), std::string::npos) << group;
    EXPECT_NE(group.find(">" + numbers + "</text>"), std::string::npos) << numbers << "\n" << group;
    EXPECT_EQ(svg.find("battery"), std::string::npos) << "hidden, in the plot and its tips";
    EXPECT_EQ(markers.size(), 2u) << "the hidden series keeps its tip";
}

// The frame of every plot in an SVG document (x, y, width, height), in document order.
std::vector<Rect> plot_frames(const std::string& svg) {
    static const std::regex frame(
        "<rect x=\"([^\"]+)\" y=\"([^\"]+)\" width=\"([^\"]+)\" height=\"([^\"]+)\" "
        "fill=\"none\" stroke=\"#000\"");
    std::vector<Rect> frames;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), frame); it != std::sregex_iterator(); ++it)
        frames.push_back(Rect{std::stof((*it)[1]), std::stof((*it)[2]), std::stof((*it)[3]),
                              std::stof((*it)[4])});
    return frames;
}

// A flight log's figure of eight rows in 1400 x 800 scrolls in its pane, each plot keeping
// the figure's smallest row height. Its SVG keeps them too: a page as tall as the rows need,
// every plot its real height, one below the other, and nothing past the page's end.
TEST_F(WindowedRequests, SvgOfAFigureWhoseRowsScrollKeepsEveryPlotsHeight) {
    constexpr int rows = 8;
    Figure& figure = app_->figure(FigureConfig{1400, 800});
    const std::vector<float> xs{0, 1, 2, 3}, ys{3, 1, 4, 1};
    for (int i = 1; i <= rows; ++i) figure.subplot(rows, 1, i).line(xs, ys);
    start();
    const fs::path here = work_in_dir();
    idle();
    // On screen the rows scroll in the pane, each plot at the smallest row height.
    ASSERT_FLOAT_EQ(figure.axes[0]->viewport.h, figure.min_row_height);
    ASSERT_GT(figure.content_height, 800.0f);

    EXPECT_EQ(result("execute_command", {{"command_id", "file.export_svg"}}),
              Json({{"executed", "file.export_svg"}}));
    const std::string svg = read_text(here / "quorvel_export.svg");
    const float row = figure.margin_top + figure.min_row_height + figure.margin_bottom;
    const std::string page = std::to_string(static_cast<int>(row * rows));
    EXPECT_NE(svg.find("width=\"1400\" height=\"" + page + "\" viewBox=\"0 0 1400 " + page + "\""),
              std::string::npos)
        << svg.substr(0, 200);
    const std::vector<Rect> frames = plot_frames(svg);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(rows)) << svg.substr(0, 600);
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(i);
        const Rect& f = frames[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(f.h, figure.min_row_height);
        EXPECT_FLOAT_EQ(f.w, 1400 - figure.margin_left - figure.margin_right);
        EXPECT_FLOAT_EQ(f.y, row * static_cast<float>(i) + figure.margin_top) << "rows in order, unscrolled";
    }
    EXPECT_LE(frames.back().y + frames.back().h + figure.margin_bottom, row * rows);
}

// An SVG that cannot be written is a failure in the reply, the log and the status bar of the
// window that asked, in the error colour and with the reason.
TEST_F(WindowedRequests, SvgThatCannotBeWrittenSaysWhyInTheAskingWindow) {
    Figure& figure = plotted(*app_, 1600, 1000);
    start();
    const fs::path here = work_in_dir();
    const std::string blocked = (here / "quorvel_export.svg").string();
    fs::create_directory(blocked);  // a folder where the file must go
    const std::string not_a_file = " (the path names something other than a file)";

    idle();
    const Json reply = call("execute_command", {{"command_id", "file.export_svg"}});
    EXPECT_EQ(reply.value("ok", true), false) << reply;
    EXPECT_EQ(reply.value("error", ""),
              "Command failed: file.export_svg: SVG not saved: " + blocked + not_a_file);
    EXPECT_EQ(status_note(), "SVG not saved: " + blocked + not_a_file);
    EXPECT_TRUE(status_note_error());
    EXPECT_EQ(log_.count("export: Failed to write SVG: " + blocked + not_a_file), 1u);
    EXPECT_TRUE(fs::is_directory(blocked));

    // Asked of the figure itself: the window that shows it says why.
    const std::string missing = (here / "missing" / "figure.svg").string();
    idle();
    figure.save_svg(missing);
    app_->step();
    EXPECT_EQ(status_note().rfind("SVG not saved: " + missing + " (", 0), 0u) << status_note();
    EXPECT_NE(status_note().find("No such file or directory"), std::string::npos) << status_note();
    EXPECT_TRUE(status_note_error());
    EXPECT_TRUE(figure.svg_path.empty()) << "asked once, reported once";

    // A figure closed between the request and the write.
    const std::string gone = (here / "gone.svg").string();
    main_->ui_ctx->svg_exports.push_back({FigureId{99}, gone});
    app_->step();
    EXPECT_EQ(status_note(), "SVG not saved: " + gone + " (its figure was closed)");
    EXPECT_FALSE(fs::exists(gone));
    // Shown in the status bar at the window's next frame.
    EXPECT_TRUE(app_->session()->redraw_tracker.wants_frame());
    const std::string window = dir_.path() + "/window.png";
    result("capture_window", {{"path", window}});
    fs::create_directories(cwd_ / "ui-png");
    fs::copy_file(window, cwd_ / "ui-png/svg-export-failed.png", fs::copy_options::overwrite_existing);
}

// A reply waits for a frame of the window that shows what it reports: a step that drew
// nothing (every acquire failing here, as for a window that cannot present) releases none.
// When no frame comes for long, the request is answered with an error, never with an old
// picture.
TEST_F(WindowedRequests, RepliesWaitForADrawnFrame) {
    plotted(*app_, 800, 500);
    start();
    idle();
    AutomationServer* server = app_->automation_server();
    const auto ask = [server](const std::string& method, const Json& params) {
        return std::async(std::launch::async, [server, method, text = params.dump()] {
            return server->invoke(method, text, 60000ms);
        });
    };

    acquires_stalled = true;
    auto series = ask("add_series", {{"figure_id", 1}});
    auto picture = ask("get_screenshot_base64", Json::object());
    for (int i = 0; i < 100 && server->pending_count() < 2; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server->pending_count(), 2u);
    // Fewer steps than the error needs, whatever the time they take.
    for (int i = 0; i + 1 < AutomationServer::held_reply_steps; ++i) app_->step();
    EXPECT_EQ(series.wait_for(200ms), std::future_status::timeout) << "answered without a frame";
    EXPECT_EQ(picture.wait_for(0ms), std::future_status::timeout) << "answered without a frame";

    acquires_stalled = false;
    while (series.wait_for(0ms) != std::future_status::ready ||
           picture.wait_for(0ms) != std::future_status::ready)
        app_->step();
    const Json added = Json::parse(series.get());
    EXPECT_EQ(added["result"]["series_count"], 2) << added;
    const Json shot = Json::parse(picture.get());
    EXPECT_EQ(shot["result"]["width"], 800) << shot.dump().substr(0, 200);

    // A window that never draws again: an error after the bounded wait.
    idle();
    acquires_stalled = true;
    const std::string never = dir_.path() + "/never.png";
    for (const char* method : {"capture_window", "mouse_move"}) {
        SCOPED_TRACE(method);
        const Json reply = call(method, {{"path", never}});
        EXPECT_EQ(reply.value("ok", true), false) << reply;
        EXPECT_NE(reply.value("error", "").find("No frame was drawn"), std::string::npos) << reply;
    }
    EXPECT_FALSE(fs::exists(never));
}

// A resize is answered once the window's swapchain has the new size: the size asked for
// straight after is the new one.
TEST_F(WindowedRequests, ResizeIsAnsweredOnceTheWindowHasTheNewSize) {
    plotted(*app_, 800, 500);
    start();
    const struct {
        int width;
        int height;
    } sizes[] = {{640, 400}, {1024, 700}, {1024, 700}, {800, 500}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        idle();
        EXPECT_EQ(result("resize_window", {{"width", size.width}, {"height", size.height}}),
                  Json::object());
        EXPECT_EQ(result("get_window_size"), Json({{"width", size.width}, {"height", size.height}}));
        EXPECT_EQ(main_->swapchain.extent.width, static_cast<std::uint32_t>(size.width));
        EXPECT_EQ(main_->swapchain.extent.height, static_cast<std::uint32_t>(size.height));
    }
}

// Copy Data of a line whose text is larger than one request to the X server carries puts the
// whole text on the clipboard, answered once it is there: another X client pastes it whole,
// and so does the program's own paste (GLFW's, behind its text fields). A copy that the
// clipboard refuses fails the reply with how large the text is and why, and the status bar
// says the same in the error colour.
TEST_F(WindowedRequests, CopyDataPutsTheWholeTextOnTheClipboardOrSaysWhyNot) {
    Figure& figure = app_->figure(FigureConfig{1600, 1000});
    const std::size_t points = 1100000;
    std::vector<double> x(points), y(points, -0.125);
    for (std::size_t i = 0; i < points; ++i) x[i] = 100000.5 + static_cast<double>(i);
    const Series& line = figure.subplot(1, 1, 1).line(x, y).label("voltage");
    const std::string tsv = series_to_tsv({&line});
    ASSERT_EQ(tsv.size(), 17800020u);  // beyond the 16777212 bytes of Xvfb's largest request
    start();

    idle();
    EXPECT_EQ(result("execute_command", {{"command_id", "data.copy_to_clipboard"}}),
              (Json{{"executed", "data.copy_to_clipboard"}}));
    EXPECT_EQ(status_note(), "Copied 1 series to the clipboard: 17.8 MB of TSV");
    EXPECT_FALSE(status_note_error());
    testing::XPaster paster;
    ASSERT_TRUE(paster.connected());
    const testing::Paste pasted = paster.paste("UTF8_STRING", 60s);
    ASSERT_TRUE(pasted.complete) << pasted.failure;
    EXPECT_TRUE(pasted.incremental) << "more than a request carries, yet sent at once";
    EXPECT_EQ(pasted.text.size(), tsv.size());
    EXPECT_TRUE(pasted.text == tsv) << "another client pasted other text";
    const char* own = glfwGetClipboardString(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::string_view(own).size(), tsv.size());
    EXPECT_TRUE(own == tsv) << "the program's own paste got other text";

    app_->window_manager()->set_clipboard_writer([](std::string) {
        return std::string("the display takes at most 16777184 bytes at once");
    });
    const std::string why = "Copy Data failed: 17.8 MB of TSV (17800020 bytes) not copied: the "
                            "display takes at most 16777184 bytes at once";
    idle();
    const Json reply = call("execute_command", {{"command_id", "data.copy_to_clipboard"}});
    EXPECT_EQ(reply.value("ok", true), false) << reply;
    EXPECT_EQ(reply.value("error", ""), "Command failed: data.copy_to_clipboard: " + why);
    EXPECT_EQ(status_note(), why);
    EXPECT_TRUE(status_note_error());
    EXPECT_EQ(log_.count("clipboard: " + why), 1u);
    // As the window shows it.
    const std::string window = dir_.path() + "/window.png";
    result("capture_window", {{"path", window}});
    const fs::path here = fs::current_path();
    fs::create_directories(here / "ui-png");
    fs::copy_file(window, here / "ui-png/copy-data-failed.png", fs::copy_options::overwrite_existing);
}

// A request with nothing to act on fails, with the reason, instead of answering done; for a
// command, the window's status bar says the same in the error colour. One that acts is done.
TEST_F(WindowedRequests, RequestsWithNothingToActOnFailWithTheReason) {
    plotted(*app_, 800, 500);
    plotted(*app_, 640, 400);  // not linked to the first: a window of its own
    start();
    WindowUIContext& ui = *app_->ui_context();  // the window the requests go to
    ASSERT_EQ(ui.fig_manager->ordered_ids.size(), 1u);
    const FigureId here = ui.fig_manager->ordered_ids.front();
    const FigureId elsewhere = here == 1 ? 2 : 1;

    const struct {
        std::string method;
        Json params;
        std::string error;  // empty: done
        std::string note;   // what the status bar then says; empty: as it was
    } cases[] = {
        {"execute_command", {{"command_id", "figure.tab_5"}},
         "Command failed: figure.tab_5: No figure tab 5: the window has 1",
         "Switch to Figure 5: No figure tab 5: the window has 1"},
        {"execute_command", {{"command_id", "figure.next_tab"}},
         "Command failed: figure.next_tab: No other figure to switch to",
         "Next Figure Tab: No other figure to switch to"},
        {"execute_command", {{"command_id", "series.delete"}},
         "Command failed: series.delete: Nothing deleted: no series is selected",
         "Delete Series: Nothing deleted: no series is selected"},
        {"switch_figure", {{"figure_id", 7}}, "No figure 7", ""},
        {"switch_figure", {{"figure_id", elsewhere}},
         "Figure " + std::to_string(elsewhere) + " is in another window", ""},
        {"switch_figure", {{"figure_id", "one"}}, "Figure not found", ""},
        {"switch_figure", {{"figure_id", here}}, "", ""},
        {"execute_command", {{"command_id", "view.zoom_in"}}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.params.dump());
        idle();
        ui.imgui->show_status_note("", false);
        const Json reply = call(c.method, c.params);
        if (c.error.empty()) {
            EXPECT_EQ(reply.value("ok", false), true) << reply;
        } else {
            EXPECT_EQ(reply.value("ok", true), false) << reply;
            EXPECT_EQ(reply.value("error", ""), c.error);
        }
        EXPECT_EQ(ui.imgui->status_note, c.note);
        EXPECT_EQ(ui.imgui->status_note_error, !c.note.empty());
    }
    EXPECT_EQ(ui.fig_manager->active_id, here);
}

// Copied data outlives the program: at its end the program hands the clipboard's text to the
// display's clipboard manager, which keeps it pasteable once the program is gone.
TEST_F(WindowedRequests, CopyDataStaysPasteableAfterTheProgramEnds) {
    Figure& figure = app_->figure(FigureConfig{1600, 1000});
    const Series& line = figure.subplot(1, 1, 1)
                             .line(std::vector<double>{1, 2, 3}, std::vector<double>{3.5, -4, 0.25})
                             .label("voltage");
    const std::string tsv = series_to_tsv({&line});
    start();
    idle();
    EXPECT_EQ(result("execute_command", {{"command_id", "data.copy_to_clipboard"}}),
              (Json{{"executed", "data.copy_to_clipboard"}}));

    auto manager = std::make_unique<testing::XPaster>();
    ASSERT_TRUE(manager->own("CLIPBOARD_MANAGER"));
    std::future<testing::Paste> kept = std::async(std::launch::async, [&manager] {
        testing::Paste paste;
        const auto asked = manager->next_request(60s);
        if (!asked) {
            paste.failure = "the clipboard manager was not asked to keep the text";
            return paste;
        }
        paste = manager->paste("UTF8_STRING", 60s);
        manager->answer(*asked, true);
        return paste;
    });
    app_->shutdown_runtime();
    const testing::Paste paste = kept.get();
    ASSERT_TRUE(paste.complete) << paste.failure;
    EXPECT_EQ(paste.text, tsv);
    EXPECT_EQ(log_.count("clipboard: The clipboard manager took the clipboard's text (" +
                         std::to_string(tsv.size()) + " bytes): it stays pasteable"),
              1u);
}

}  // namespace
}  // namespace quorvel
