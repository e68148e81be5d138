// The automation methods on a headless App (CPU Vulkan device, validation layer on): the
// runtime starts, polls and stops the server; each request is made from another thread, as
// a client would, while this thread steps the App.
#include <gtest/gtest.h>
#include <imgui.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/session_runtime.hpp"
#include "app/validated_app.hpp"
#include "automation/automation_server.hpp"
#include "automation_test_support.hpp"
#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/window/window_ui_context.hpp"
#include "tests/scoped_env.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

using quorvel::test::ScopedEnv;

// Both the fixture and the standalone start-failure test build their App with these hooks.
AppHooks gpu_hooks() { return testing::validated_gpu_hooks(); }

// Fixture: a headless App with one 320 x 200 figure holding one axes cell and a started runtime.
// Requests go to server_->invoke on a worker thread while the test thread keeps calling
// app_.step() until the reply is ready. Members are built in declaration order: dir_ comes first
// so its path exists for socket_, and log_ comes before app_. They are destroyed in reverse, so
// app_ goes before the log capture, the environment variable and the temporary folder.
class AutomationMethods : public ::testing::Test {
protected:
    void SetUp() override {
        // The count is taken before anything runs, so TearDown fails the test if the test itself
        // raised any validation message.
        validation_before_ = vk::validation_message_count();
        FigureConfig config;
        config.width = 320;
        config.height = 200;
        // The figure is kept as a raw pointer into the App. The tests know it as figure id 1.
        first_ = &app_.figure(config);
        // This is the single axes cell that get_state reports as axes_count 1 and that add_series
        // fills by default.
        first_->subplot(1, 1, 1);
        // The automation server is started here, at the path that socket_ put in
        // QUORVEL_AUTO_SOCKET. A failed start leaves automation_server() null, which the next
        // assertion catches.
        app_.init_runtime();
        ASSERT_NE(app_.ui_context(), nullptr);
        server_ = app_.automation_server();
        ASSERT_NE(server_, nullptr);
        app_.step();  // the first frame, which the window pictures read back
    }
    void TearDown() override {
        // The runtime is shut down before the count is compared, so validation messages raised
        // while tearing down are counted too.
        app_.shutdown_runtime();
        EXPECT_EQ(vk::validation_message_count(), validation_before_);
    }

    // The reply text of one request, made from another thread while this one steps.
    std::string text(const std::string& method, const std::string& params = "{}") {
        // The lambda captures by reference, which is sound because reply.get() below joins the
        // thread before text() returns. invoke itself gives up after 10 s.
        auto reply = std::async(std::launch::async,
                                [&] { return server_->invoke(method, params, 10000ms); });
        // Stepping stops after 30 s. reply.get() then blocks until invoke returns on its own
        // limit.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // Every 1 ms of waiting is followed by a frame, so the runtime can pick the request up and
        // answer it.
        while (reply.wait_for(1ms) != std::future_status::ready && std::chrono::steady_clock::now() < deadline)
            app_.step();
        return reply.get();
    }
    Json call(const std::string& method, const std::string& params = "{}") {
        const std::string reply = text(method, params);
        // With false as the third argument the parser returns a discarded value instead of
        // throwing. A malformed reply therefore fails one expectation and the test goes on.
        Json parsed = Json::parse(reply, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << reply;
        return parsed;
    }
    Json result(const std::string& method, const std::string& params = "{}") {
        Json reply = call(method, params);
        // A reply with no "ok" member counts as a failure. A missing "result" comes back as null.
        EXPECT_EQ(reply.value("ok", false), true) << method << " " << params << ": " << reply;
        return reply.value("result", Json{});
    }
    std::string error(const std::string& method, const std::string& params = "{}") {
        Json reply = call(method, params);
        // Here the default is true, so a reply without "ok" also fails the check. A missing
        // "error" yields an empty string.
        EXPECT_EQ(reply.value("ok", true), false) << method << " " << params;
        return reply.value("error", std::string{});
    }

    test::TempDir dir_;
    // The variable is set for as long as the fixture lives, with the socket file inside the
    // temporary folder.
    ScopedEnv socket_{"QUORVEL_AUTO_SOCKET", dir_.path() + "/auto.sock"};
    test::LogCapture log_;
    // The config is built by an immediately called lambda because the App is a member and needs it
    // at construction.
    App app_{[] {
                 AppConfig config;
                 config.headless = true;
                 return config;
             }(),
             gpu_hooks()};
    // A non-owning pointer that stays valid as long as app_ keeps the figure.
    Figure* first_ = nullptr;
    // This pointer is taken in SetUp and no longer refers to a live server once shutdown_runtime
    // has run.
    AutomationServer* server_ = nullptr;
    std::uint64_t validation_before_ = 0;
};

// The reply text is compared byte for byte, so its member order and its id are part of what is
// tested.
TEST_F(AutomationMethods, RuntimeStartsServesAndStopsTheSocket) {
    const std::string path = dir_.path() + "/auto.sock";
    EXPECT_EQ(log_.count("app: Automation server started: " + path), 1u);
    test::SocketClient client(path);
    auto reply = std::async(std::launch::async, [&] { return client.request(R"({"method":"ping"})"); });
    while (reply.wait_for(1ms) != std::future_status::ready) app_.step();
    EXPECT_EQ(reply.get(), R"({"id":1,"ok":true,"result":{"pong":true}})");
    app_.shutdown_runtime();
    struct stat st {};
    // A failing lstat means nothing, not even a dangling socket file, is left at the path.
    EXPECT_NE(::lstat(path.c_str(), &st), 0) << "the socket file is removed at shutdown";
    EXPECT_EQ(app_.automation_server(), nullptr);
    app_.init_runtime();  // for TearDown
}

// A plain test without the fixture: the socket path lies in a folder that does not exist, so the
// server cannot start. The App must still step and shut down without one.
TEST(AutomationStartFailure, RunGoesOnWithoutServer) {
    ScopedEnv socket("QUORVEL_AUTO_SOCKET", "/nonexistent-folder/auto.sock");
    test::LogCapture log;
    AppConfig config;
    config.headless = true;
    App app(config, gpu_hooks());
    app.init_runtime();
    EXPECT_EQ(app.automation_server(), nullptr);
    EXPECT_EQ(log.count("app: Automation server failed to start"), 1u);
    // A frame with no server must run normally.
    app.step();
    app.shutdown_runtime();
}

TEST_F(AutomationMethods, StateAndUnknownMethods) {
    EXPECT_EQ(result("ping"), Json::parse(R"({"pong":true})"));
    const Json state = result("get_state");
    EXPECT_EQ(state["figure_count"], 1);
    EXPECT_EQ(state["figures"][0]["id"], 1);
    EXPECT_EQ(state["figures"][0]["width"], 320);
    EXPECT_EQ(state["figures"][0]["axes_count"], 1);
    EXPECT_EQ(state["figures"][0]["total_series"], 0);
    EXPECT_EQ(state["undo_count"], 0);
    EXPECT_EQ(state["is_3d_mode"], false);
    EXPECT_TRUE(state["theme"].is_string());
    // Members in the documented order.
    const std::string raw = text("get_state");
    EXPECT_NE(raw.find(R"("ok":true,"result":{"figure_count":1,"active_figure_id":)"),
              std::string::npos) << raw;
    EXPECT_NE(raw.find(R"(,"figures":[{"id":1,"width":320,"height":200,"axes_count":1,)"
                       R"("total_series":0}],"undo_count":0,"redo_count":0,"is_3d_mode":false,)"
                       R"("theme":")"),
              std::string::npos) << raw;
    // An unknown method is answered with an error naming it, not dropped.
    EXPECT_EQ(error("foo"), "Unknown method: foo");
}

TEST_F(AutomationMethods, AddSeriesAndFigureInfo) {
    // Defaults: a 100-point sine line in the first axes.
    EXPECT_EQ(result("add_series", R"({"figure_id":1})")["series_count"], 1);
    // The label carries a tab, escaped quotes, a two-byte character and a control character. The
    // expectation further down checks that they come back as the UTF-8 bytes C3 A9 and 01.
    EXPECT_EQ(result("add_series", R"({"figure_id":1,"type":"scatter","x":[1,2,3],"y":[4,5,6],)"
                                   R"("label":"tab\there \"q\" caf\u00e9 \u0001"})")["series_count"],
              2);
    // Here point_count follows n_points (50). The bin count does not change it.
    EXPECT_EQ(result("add_series", R"({"figure_id":1,"type":"histogram","n_points":50,"bins":7})")
                  ["series_count"],
              3);
    // Zero points is accepted and gives an empty bar series.
    EXPECT_EQ(result("add_series", R"({"figure_id":1,"type":"bar","n_points":0})")["series_count"], 4);
    // 1e40 is a double like any other; text is left out.
    EXPECT_EQ(result("add_series", R"({"figure_id":1,"type":"odd","x":[1,2,1e40,"a"],"y":[1]})")
                  ["series_count"],
              5);
    // Ids that were never made, including a negative one, give the same error.
    EXPECT_EQ(error("add_series", R"({"figure_id":9})"), "Figure not found");
    EXPECT_EQ(error("add_series", R"({"figure_id":-1})"), "Figure not found");

    const Json info = result("get_figure_info", R"({"figure_id":1})");
    EXPECT_EQ(info["figure_id"], 1);
    EXPECT_EQ(info["axes_count"], 1);
    EXPECT_EQ(info["all_axes_count"], 0);
    const Json& series = info["axes"][0]["series"];
    ASSERT_EQ(series.size(), 5u);
    // Expected type and point count per series, in the order the five add_series calls made them.
    const struct {
        const char* type;
        int points;
    } expected[] = {{"line", 100}, {"scatter", 3}, {"histogram", 50}, {"bar", 0}, {"line", 3}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(series[i]["type"], expected[i].type) << i;
        EXPECT_EQ(series[i]["point_count"], expected[i].points) << i;
        EXPECT_EQ(series[i]["visible"], true);
    }
    EXPECT_EQ(series[1]["label"], "tab\there \"q\" caf\xc3\xa9 \x01");
    EXPECT_TRUE(info["axes"][0]["x_min"].is_number());
    EXPECT_EQ(info["axes_3d"], Json::array());
    EXPECT_EQ(error("get_figure_info", R"({"figure_id":77})"), "Figure not found");

    // The generated line is sinf(0.1 i) over 0 .. 99.
    const auto* line = dynamic_cast<const LineSeries*>(first_->axes[0]->series()[0].get());
    ASSERT_NE(line, nullptr);
    // Exact equality holds because x values are whole numbers, and y[7] must equal the float sine
    // of 0.7f bit for bit.
    EXPECT_EQ(line->x.back(), 99.0f);
    EXPECT_EQ(line->y[7], std::sin(7.0f * 0.1f));
}

TEST_F(AutomationMethods, FigureInfoLimitsAnd3DAxes) {
    first_->axes[0]->xlim(0.5, 1234567.0);
    // -4.95 as a float widened to double is -4.949999809265137. The reply must print that value,
    // which shows no float rounding or fixed digit count sits between the axes and the text.
    first_->axes[0]->ylim(static_cast<double>(-4.95f), 100.0);
    // The second cell of a 1 x 2 grid is 3D and appears in axes_3d with index 1 and its z limits.
    first_->subplot3d(1, 2, 2).zlim(-1.0, 2.0);
    const std::string raw = text("get_figure_info", R"({"figure_id":1})");
    // As the axes hold them: the shortest text that reads back to the same double.
    EXPECT_NE(raw.find(R"({"index":0,"x_min":0.5,"x_max":1234567.0,)"
                       R"("y_min":-4.949999809265137,"y_max":100.0,"series":[]})"),
              std::string::npos) << raw;
    // axes_count counts only the 2D axes. all_axes_count is 2 once the 3D cell exists.
    EXPECT_NE(raw.find(R"("axes_count":1,"all_axes_count":2,)"), std::string::npos) << raw;
    EXPECT_NE(raw.find(R"("axes_3d":[{"index":1,)"), std::string::npos) << raw;
    EXPECT_NE(raw.find(R"("z_min":-1.0,"z_max":2.0,"series_count":0}])"), std::string::npos) << raw;
}

// A view of epoch microseconds and of a latitude's nanodegree drift is replied as it is.
TEST_F(AutomationMethods, LimitsFinerThanSixDigitsAreRepliedExactly) {
    // These microsecond values are near 1.7e15, below 2^53, so each integer is exact in a double.
    // The span is 8001.
    first_->axes[0]->xlim(1710773367123456.0, 1710773367131457.0);
    first_->axes[0]->ylim(47.397742135, 47.3977421391);
    const Json info = result("get_figure_info", R"({"figure_id":1})");
    const Json& axes = info["axes"][0];
    // Exact equality: any rounding to fewer significant digits on the way out would change these
    // values.
    EXPECT_EQ(axes["x_min"].get<double>(), 1710773367123456.0);
    EXPECT_EQ(axes["x_max"].get<double>(), 1710773367131457.0);
    EXPECT_EQ(axes["y_min"].get<double>(), 47.397742135);
    EXPECT_EQ(axes["y_max"].get<double>(), 47.3977421391);
    // Data sent as numbers keep their digits too.
    const Json added = result("add_series", R"({"figure_id":1,"type":"line",)"
                                            R"("x":[1710773367123456,1710773367123457],)"
                                            R"("y":[47.397742135,47.3977421351]})");
    const auto* line = dynamic_cast<const LineSeries*>(first_->axes[0]->series().back().get());
    ASSERT_NE(line, nullptr) << added;
    EXPECT_EQ(line->x, (std::vector<double>{1710773367123456.0, 1710773367123457.0}));
    EXPECT_EQ(line->y, (std::vector<double>{47.397742135, 47.3977421351}));
}

TEST_F(AutomationMethods, CreateAndSwitchFigures) {
    // A fractional width is accepted, but the figure takes the window's 320 x 200 anyway, as
    // checked below.
    const Json made = result("create_figure", R"({"width":400.9,"height":300})");
    EXPECT_EQ(made["figure_id"], 2);
    const Figure* figure = app_.registry().get(2);
    ASSERT_NE(figure, nullptr);
    // The new figure is a tab of the window and shown at once, at the window's size.
    EXPECT_EQ(app_.ui_context()->fig_manager->ordered_ids, (std::vector<FigureId>{1, 2}));
    EXPECT_EQ(result("get_state")["active_figure_id"], 2);
    EXPECT_EQ(figure->width, 320u);
    EXPECT_EQ(figure->height, 200u);
    // A figure without axes gets its one cell first.
    EXPECT_EQ(result("add_series", R"({"figure_id":2})")["series_count"], 1);
    EXPECT_EQ(figure->axes.size(), 1u);

    // A successful switch answers with an empty object.
    EXPECT_EQ(result("switch_figure", R"({"figure_id":1})"), Json::object());
    const Json state = result("get_state");
    EXPECT_EQ(state["figure_count"], 2);
    EXPECT_EQ(state["active_figure_id"], 1);
}

TEST_F(AutomationMethods, CommandsRunThroughTheRegistry) {
    WindowUIContext& ui = *app_.ui_context();
    int runs = 0;
    // Each command is registered with its id, label, body, shortcut and category.
    ui.cmd_registry.register_command("test.count", "Count", [&] { ++runs; }, "C", "Test", 0);
    ui.cmd_registry.register_command("test.throw", "Throw",
                                     [] { throw std::runtime_error("bad state"); }, "", "Test", 0);
    ui.cmd_registry.register_command("test.refuse", "Refuse",
                                     [] { return CommandResult::failed("disk full"); }, "",
                                     "Test", 0);
    ui.cmd_registry.register_command("a.first", "First", [] {}, "", "Alpha", 0);
    // A disabled command is refused with the same message as a missing one.
    ui.cmd_registry.set_enabled("a.first", false);

    EXPECT_EQ(result("execute_command", R"({"command_id":"test.count"})"),
              Json::parse(R"({"executed":"test.count"})"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(error("execute_command", "{}"), "Missing command_id");
    EXPECT_EQ(error("execute_command", R"({"command_id":"no.such"})"),
              "Command not found or disabled: no.such");
    EXPECT_EQ(error("execute_command", R"({"command_id":"a.first"})"),
              "Command not found or disabled: a.first");
    // A thrown exception is caught and its message is put after the command id.
    EXPECT_EQ(error("execute_command", R"({"command_id":"test.throw"})"),
              "Command failed: test.throw: bad state");
    // A body that could not do its work answers with its reason.
    EXPECT_EQ(error("execute_command", R"({"command_id":"test.refuse"})"),
              "Command failed: test.refuse: disk full");

    const Json listed = result("list_commands");
    // Exactly the four commands registered here are listed.
    ASSERT_EQ(listed["commands"].size(), 4u);
    // a.first comes first although it was registered last, so the listing is not in registration
    // order.
    EXPECT_EQ(listed["commands"][0], Json::parse(R"({"id":"a.first","label":"First",)"
                                                 R"("category":"Alpha","shortcut":"","enabled":false})"));
    EXPECT_EQ(listed["commands"][1]["id"], "test.count");
    EXPECT_EQ(listed["commands"][1]["shortcut"], "C");
}

TEST_F(AutomationMethods, WindowPicturesAreTheOffscreenFrame) {
    const Json shot = result("get_screenshot_base64");
    EXPECT_EQ(shot["width"], 320);
    EXPECT_EQ(shot["height"], 200);
    EXPECT_EQ(shot["format"], "png");
    // The PNG signature, then the IHDR chunk, Base64-encoded.
    EXPECT_EQ(shot["data"].get<std::string>().substr(0, 12), "iVBORw0KGgoA");

    const std::string path = dir_.path() + "/window.png";
    EXPECT_EQ(result("capture_window", Json{{"path", path}}.dump()),
              Json::parse(R"({"path":")" + path + R"(","width":320,"height":200})"));
    std::ifstream png(path, std::ios::binary);
    // Reads the whole file into a string through stream iterators.
    const std::string bytes{std::istreambuf_iterator<char>(png), {}};
    ASSERT_GT(bytes.size(), 24u);
    // Bytes 1 to 3 of the PNG signature spell PNG.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // A path in a folder that does not exist makes the write fail, and the reply says so.
    EXPECT_EQ(error("capture_window", R"({"path":"/nonexistent-folder/x.png"})"), "PNG write failed");

    EXPECT_EQ(result("get_window_size"), Json::parse(R"({"width":320,"height":200})"));

    // Without a window the shown figure's frame is written before the answer, and a file
    // that cannot be written is a failure.
    const std::string figure_png = dir_.path() + "/figure.png";
    EXPECT_EQ(result("capture_screenshot", Json{{"path", figure_png}}.dump()),
              Json({{"path", figure_png}}));
    std::ifstream written(figure_png, std::ios::binary);
    const std::string shot_bytes{std::istreambuf_iterator<char>(written), {}};
    ASSERT_GT(shot_bytes.size(), 24u);
    EXPECT_EQ(shot_bytes.substr(12, 4), "IHDR");
    // IHDR holds width and height as big-endian 32-bit values: 0x140 is 320 and 0xC8 is 200.
    EXPECT_EQ(shot_bytes.substr(16, 8), std::string("\0\0\x01\x40\0\0\0\xc8", 8)) << "320 x 200";
    // A name of 256 bytes is one more than the file system takes.
    for (const std::string& path : {dir_.path() + "/missing/shot.png",
                                    dir_.path() + "/" + std::string(252, 'n') + ".png"}) {
        // Each failing path must be answered with the error and must leave no file behind, which
        // access checks.
        EXPECT_EQ(error("capture_screenshot", Json{{"path", path}}.dump()), "PNG write failed");
        EXPECT_EQ(::access(path.c_str(), F_OK), -1);
    }
    EXPECT_TRUE(first_->png_path.empty()) << "nothing is left for the shutdown to write";
}

// A headless run has no window: a resize is refused and leaves nothing for the runtime to
// apply (there is no swapchain to remake), and the run goes on at its size.
TEST_F(AutomationMethods, ResizeWithoutAWindowIsRefused) {
    // The size is in range, so the refusal comes from the lack of a window, not from validation.
    EXPECT_EQ(error("resize_window", R"({"width":800,"height":600})"), "No window to resize");
    // No resize is left pending for the runtime.
    EXPECT_FALSE(app_.ui_context()->needs_resize);
    // A few frames pass to show the size stays 320 x 200.
    for (int i = 0; i < 3; ++i) app_.step();
    EXPECT_EQ(result("get_window_size"), Json::parse(R"({"width":320,"height":200})"));
}

TEST_F(AutomationMethods, TextGoesToTheCurrentImGuiContext) {
    // text is present here but no ImGui context is current yet. With no text at all, the next call
    // gets "Missing text" instead, so the text is checked before the context.
    EXPECT_EQ(error("text_input", R"({"text":"abc"})"), "No ImGui context");
    EXPECT_EQ(error("text_input", "{}"), "Missing text");
    ImGuiContext* context = ImGui::CreateContext();
    EXPECT_EQ(result("text_input", R"({"text":"h\u00e9"})"), Json::parse(R"({"chars":3})"));
    const ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
    // The queue holds decoded characters, so the two bytes of é become one entry, 0xE9.
    ASSERT_EQ(queue.Size, 2) << "the two-byte character arrives as one";
    EXPECT_EQ(queue[0], 'h');
    EXPECT_EQ(queue[1], 0xE9);
    // The context made for this test is destroyed, so no current context is left behind.
    ImGui::DestroyContext(context);
}

TEST_F(AutomationMethods, InputReachesTheWindowInputHandler) {
    Axes& axes = *first_->axes.front();
    // With limits 0 to 10, a tenth of the plot width is exactly one data unit, which gives the
    // expected -1 .. 9 after the drag.
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    InputHandler& input = app_.ui_context()->input_handler;
    // The handler is pointed at this figure, axes and viewport so that the screen positions sent
    // below map onto these axes.
    input.set_figure(first_);
    input.set_active_axes(&axes);
    const Rect vp = axes.viewport;
    ASSERT_GT(vp.w, 0.0f);
    input.set_viewport(vp.x, vp.y, vp.w, vp.h);
    // The centre of the plot area, used as the start of every gesture.
    const double cx = vp.x + vp.w / 2, cy = vp.y + vp.h / 2;

    // A pan drag to the right by a tenth of the plot width moves the view left by a tenth.
    const Json drag = {{"x1", cx}, {"y1", cy}, {"x2", cx + vp.w / 10}, {"y2", cy}, {"steps", 4}};
    EXPECT_EQ(result("mouse_drag", drag.dump()), Json::object());
    EXPECT_NEAR(axes.x_limits().min, -1.0, 0.05);
    EXPECT_NEAR(axes.x_limits().max, 9.0, 0.05);
    EXPECT_NEAR(axes.y_limits().min, 0.0, 1e-9);

    // The wheel zooms about the cursor: the span shrinks.
    EXPECT_EQ(result("scroll", Json{{"x", cx}, {"y", cy}, {"dy", 1}}.dump()), Json::object());
    // Sixty frames give any zoom animation time to finish before the span is measured.
    for (int i = 0; i < 60; ++i) app_.step();  // a zoom may be animated
    EXPECT_LT(axes.x_limits().max - axes.x_limits().min, 10.0 - 1e-6);

    // G, pressed and released, toggles the grid of the active axes once.
    const bool grid = axes.grid_visible;
    // 71 is the character code of G. One press and release must flip the flag exactly once.
    EXPECT_EQ(result("key_press", R"({"key":71})"), Json::object());
    EXPECT_EQ(axes.grid_visible, !grid);

    // The pointer is inside the viewport, so the handler's cursor becomes valid.
    EXPECT_EQ(result("mouse_move", Json{{"x", cx}, {"y", cy}}.dump()), Json::object());
    EXPECT_TRUE(input.cursor().valid);
}

TEST_F(AutomationMethods, PumpFramesDrawsTheFramesItCounts) {
    // Let the start-up frames pass, so that only the pump asks for frames.
    for (int i = 0; i < 12; ++i) app_.step();
    // Precondition: nothing else asks for frames, so any frame wanted below comes from the pump.
    ASSERT_FALSE(app_.session()->redraw_tracker.wants_frame());
    const std::uint64_t frames_before = app_.backend()->frame_counter();
    auto reply = std::async(std::launch::async,
                            [&] { return server_->invoke("pump_frames", R"({"count":4})", 10000ms); });
    while (server_->pending_count() == 0) std::this_thread::yield();
    int steps = 0;
    // At most 100 frames are stepped, so a pump that never finishes cannot hang the test.
    while (reply.wait_for(1ms) != std::future_status::ready && steps < 100) {
        app_.step();
        ++steps;
        // While the reply is still pending during the first four steps, the pump must keep a frame
        // requested.
        if (reply.wait_for(0ms) != std::future_status::ready && steps <= 4) {
            EXPECT_TRUE(app_.session()->redraw_tracker.wants_frame()) << steps;
        }
    }
    EXPECT_NE(reply.get().find(R"("result":{"pumped":4})"), std::string::npos);
    // At least, because the backend may draw frames beyond the four the pump counts.
    EXPECT_GE(app_.backend()->frame_counter() - frames_before, 4u);
}

// Numbers a hostile or careless client may send: refused with an error reply (or clamped
// where the method says so), never a crash, a hang or a huge allocation.
TEST_F(AutomationMethods, HostileNumbers) {
    // One request and its expected outcome.
    struct Case {
        const char* method;
        const char* params;
        const char* error;  // null: answered normally
    };
    // Strings such as "NaN", "inf" and "1e999" are read as numbers and refused as not finite.
    // "1e-999" is below 1 and so fails the range check instead. steps 1e9 and n_points -5 are
    // answered normally. switch_figure answers -3 and 7 with different messages.
    const Case cases[] = {
        {"mouse_drag", R"({"steps":1e9})", nullptr},
        {"mouse_drag", R"({"steps":"NaN"})", "Invalid steps: not a finite number"},
        {"mouse_drag", R"({"x1":1e300})", "Invalid x1: must be from -1000000 to 1000000"},
        {"mouse_move", R"({"x":"inf"})", "Invalid x: not a finite number"},
        {"mouse_click", R"({"button":1e20})", "Invalid button: must be from 0 to 7"},
        {"mouse_click", R"({"modifiers":-1})", "Invalid modifiers: must be from 0 to 63"},
        {"scroll", R"({"dy":"-Infinity"})", "Invalid dy: not a finite number"},
        {"key_press", R"({"key":2147483648})", "Invalid key: must be from -1 to 348"},
        {"add_series", R"({"figure_id":1,"n_points":1e12})",
         "Invalid n_points: must be from 0 to 10000000"},
        {"add_series", R"({"figure_id":1,"n_points":"nan"})", "Invalid n_points: not a finite number"},
        {"add_series", R"({"figure_id":1,"type":"histogram","bins":1e9})",
         "Invalid bins: must be from 1 to 100000"},
        {"add_series", R"({"figure_id":1,"type":"histogram","bins":0})",
         "Invalid bins: must be from 1 to 100000"},
        {"add_series", R"({"figure_id":1,"n_points":-5})", nullptr},
        {"add_series", R"({"figure_id":1.5})", "Figure not found"},
        {"add_series", R"({"figure_id":1e300})", "Figure not found"},
        {"create_figure", R"({"width":"NaN"})", "Invalid width: not a finite number"},
        {"create_figure", R"({"width":-640})", "Invalid width: must be from 1 to 8192"},
        {"create_figure", R"({"height":1e12})", "Invalid height: must be from 1 to 8192"},
        {"resize_window", R"({"width":0})", "Invalid width: must be from 1 to 8192"},
        {"resize_window", R"({"height":"1e999"})", "Invalid height: not a finite number"},
        {"resize_window", R"({"height":"-1e999"})", "Invalid height: not a finite number"},
        {"resize_window", R"({"height":"1e-999"})", "Invalid height: must be from 1 to 8192"},
        {"switch_figure", R"({"figure_id":-3})", "Figure not found"},
        {"switch_figure", R"({"figure_id":7})", "No figure 7"},
        {"get_figure_info", R"({"figure_id":18446744073709551615})", "Figure not found"},
    };
    for (const Case& c : cases) {
        // call is used instead of result or error because each case is checked one way or the
        // other below.
        const Json reply = call(c.method, c.params);
        if (c.error == nullptr) {
            EXPECT_EQ(reply.value("ok", false), true) << c.method << " " << c.params << ": " << reply;
        } else {
            // For refused cases, only the exact error text is compared.
            EXPECT_EQ(reply.value("error", std::string{}), c.error) << c.method << " " << c.params;
        }
    }
    // Nothing was made by the refused requests: one series from n_points -5 (no points).
    EXPECT_EQ(app_.registry().all_ids().size(), 1u);
    // The only series made is the empty one from n_points -5. Every refused add_series left the
    // axes untouched.
    ASSERT_EQ(first_->axes[0]->series().size(), 1u);
    // A number too large for JSON itself makes the whole line invalid.
    test::SocketClient client(dir_.path() + "/auto.sock");
    // The request goes through the real socket, because 1e999 as a bare JSON number cannot be
    // parsed at all.
    auto line = std::async(std::launch::async, [&] {
        return client.request(R"({"method":"create_figure","params":{"width":1e999}})");
    });
    while (line.wait_for(1ms) != std::future_status::ready) app_.step();
    // The parse fails before the method or its id is read, so the reply carries id 0 and the
    // generic error instead of the width message.
    EXPECT_EQ(line.get(), R"({"id":0,"ok":false,"error":"Invalid JSON"})");
}

}  // namespace
}  // namespace quorvel
