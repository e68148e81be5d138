// The window manager without an X server: adoption of the backend's first window, ids,
// closing with its figures and the figure-closed notice, shutdown. The backend is never
// initialised here, so no Vulkan object is made.
#include "ui/window/window_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/keyframe_interpolator.hpp"
#include "core/axes.hpp"
#include "core/line_series.hpp"
#include "render/recording_backend.hpp"
#include "render/renderer.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/window/axis_link_manager.hpp"
#include "window_manager_test_support.hpp"

namespace quorvel {
namespace {

using test::add_figure;
using test::first_axes;

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ui_destroyed is shared by every RecordingUiSetup, so it is reset per test; the registry
        // pointer lets clear_caches calls be recorded with figure ids.
        test::RecordingUiSetup::ui_destroyed = 0;
        ui.registry = &registry;
        manager.init(&backend, &registry, nullptr);
        manager.set_ui_setup(&ui);
    }

    // Members are built in this order and destroyed in reverse, so the manager goes first while
    // the log still captures and the interface and registry it points to still exist; ui comes
    // after backend because it keeps a reference to it.
    test::LogCapture log;
    VulkanBackend backend;
    FigureRegistry registry;
    test::RecordingUiSetup ui{backend};
    WindowManager manager;
};

TEST_F(WindowManagerTest, FirstWindowAdoptsTheBackendWindow) {
    const std::uint64_t a = add_figure(registry), b = add_figure(registry), c = add_figure(registry);
    // Before any backend init, active_window() already returns the record that the manager adopts
    // as its first window.
    WindowContext* initial = backend.active_window();
    WindowContext* wc = manager.create_first_window_with_ui(nullptr, {a, b, c});
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc, initial) << "the backend's record itself is adopted";
    EXPECT_EQ(wc->id, 1u);
    EXPECT_EQ(wc->title, "Quorvel");
    EXPECT_TRUE(wc->is_focused);
    // The first listed figure becomes both the assigned and the active figure.
    EXPECT_EQ(wc->assigned_figure, a);
    EXPECT_EQ(wc->active_figure_id, a);
    EXPECT_EQ(wc->assigned_figures, (std::vector<std::uint64_t>{a, b, c}));
    EXPECT_EQ(backend.active_window(), wc);
    EXPECT_EQ(manager.active_windows(), std::vector<WindowContext*>{wc});
    EXPECT_EQ(manager.next_window_id(), 2u);
    // One init call, for figure a, plus one add call per listed figure.
    ASSERT_EQ(ui.calls.size(), 4u);
    EXPECT_STREQ(ui.calls[0].what, "init");
    EXPECT_EQ(ui.calls[0].figure, a);
    EXPECT_EQ(ui.count("add"), 3u);
    EXPECT_EQ(log.count("window_manager: Created first window with UI (id=1, figures=3)"), 1u);

    // The backend holds one initial window only; a second adoption uses no id.
    EXPECT_EQ(manager.create_first_window_with_ui(nullptr, {}), nullptr);
    // create_initial_window takes the same single backend window, so it fails too once that window
    // is held, logging under its own name.
    EXPECT_EQ(manager.create_initial_window(nullptr), nullptr);
    EXPECT_EQ(log.count("window_manager: create_first_window_with_ui: no initial window to take"), 1u);
    EXPECT_EQ(log.count("window_manager: create_initial_window: no initial window to take"), 1u);
    EXPECT_EQ(manager.next_window_id(), 2u);
}

TEST_F(WindowManagerTest, FailedInterfaceSetUpStillGivesAWindow) {
    // init_window_ui reports failure; the window is still kept, but no figure is assigned to it.
    ui.init_result = false;
    WindowContext* wc = manager.create_first_window_with_ui(nullptr, {});
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->assigned_figure, no_figure);
    EXPECT_EQ(wc->active_figure_id, no_figure);
    EXPECT_EQ(log.count("window_manager: create_first_window_with_ui: UI init failed"), 1u);
}

TEST(WindowManagerRefusal, CreatingOperationsNeedAnInitialisedManager) {
    test::LogCapture log;
    VulkanBackend backend;
    FigureRegistry registry;
    WindowManager manager;
    EXPECT_EQ(manager.create_first_window_with_ui(nullptr, {}), nullptr);
    EXPECT_EQ(manager.create_initial_window(nullptr), nullptr);
    EXPECT_EQ(manager.create_window(100, 100, "x"), nullptr);
    EXPECT_EQ(log.count("window_manager: create_first_window_with_ui: not initialized"), 1u);
    EXPECT_EQ(log.count("window_manager: create_initial_window: not initialized"), 1u);
    EXPECT_EQ(log.count("window_manager: create_window: not initialized"), 1u);

    // A null registry passes init but still blocks adoption; the id counter stays at 1 because no
    // window was made.
    manager.init(&backend, nullptr, nullptr);
    EXPECT_EQ(manager.create_first_window_with_ui(nullptr, {}), nullptr);
    EXPECT_EQ(log.count("window_manager: create_first_window_with_ui: no registry"), 1u);
    EXPECT_NE(backend.active_window(), nullptr) << "a refused adoption leaves the backend's window";
    EXPECT_EQ(manager.next_window_id(), 1u);
}

TEST(WindowManagerHeadless, CreateWindowOnAHeadlessBackendMakesNothing) {
    test::LogCapture log;
    VulkanBackend backend;
    // init(true) starts the backend in the mode the log calls headless, where create_window must
    // refuse to open an OS window.
    ASSERT_TRUE(backend.init(true));
    FigureRegistry registry;
    WindowManager manager;
    manager.init(&backend, &registry, nullptr);
    EXPECT_EQ(manager.create_window(400, 300, "Headless"), nullptr);
    EXPECT_EQ(log.count("window_manager: create_window: cannot create OS windows in headless mode"), 1u);
    EXPECT_TRUE(manager.windows().empty());
    EXPECT_EQ(manager.next_window_id(), 1u);
    // The manager is shut down before the backend it points to.
    manager.shutdown();
    backend.shutdown();
}

// Closing a window destroys its figures; links and animations hooked to the notice forget
// their axes first, and every figure is announced once.
TEST_F(WindowManagerTest, ClosingAWindowAnnouncesEachFigureOnceThenDestroysIt) {
    const std::uint64_t a = add_figure(registry), b = add_figure(registry), c = add_figure(registry);
    const std::uint64_t elsewhere = add_figure(registry);
    AxisLinkManager links;
    // The group links a and elsewhere on X, then gains b; after the close only elsewhere should
    // remain.
    const std::uint32_t group = links.link(first_axes(registry, a), first_axes(registry, elsewhere), LinkAxis::X);
    links.add_to_group(group, first_axes(registry, b));
    KeyframeInterpolator keys;
    const std::uint32_t channel = keys.add_channel("x", 0.0f);
    float target = 0.0f;
    // One binding is owned by b's axes and one by elsewhere's, so the close must drop only the
    // first.
    keys.bind(channel, "b.xmin", &target, 1.0f, 0.0f, first_axes(registry, b));
    keys.bind(channel, "kept", &target, 1.0f, 0.0f, first_axes(registry, elsewhere));

    std::vector<std::uint64_t> announced;
    manager.add_figure_closed_listener([&](std::uint64_t id, const Figure& figure) {
        // The notice comes while the figure is still registered, so the id still maps to this
        // object.
        EXPECT_EQ(registry.get(id), &figure) << "announced while still registered";
        announced.push_back(id);
        links.remove_figure_axes(figure);
        for (const auto& axes : figure.axes)
            if (axes) keys.unbind_owner(axes.get());
        for (const auto& axes : figure.all_axes)
            if (axes) keys.unbind_owner(axes.get());
    });
    // A listener removed through its returned id must never run.
    const std::uint64_t dropped = manager.add_figure_closed_listener(
        [&](std::uint64_t, const Figure&) { ADD_FAILURE() << "a removed listener was called"; });
    manager.remove_figure_closed_listener(dropped);

    WindowContext* wc = manager.create_first_window_with_ui(nullptr, {a, b, c});
    ASSERT_NE(wc, nullptr);
    // Calls and log lines from adoption are cleared so only the close is checked.
    ui.calls.clear();
    log.clear();
    manager.request_close(1);
    // The duplicate request must still give one close and one notice per figure.
    manager.request_close(1);
    EXPECT_TRUE(manager.any_window_open()) << "a request alone closes nothing";
    manager.process_pending_closes();

    // Figures are announced in their assignment order a, b, c.
    EXPECT_EQ(announced, (std::vector<std::uint64_t>{a, b, c}));
    EXPECT_EQ(registry.all_ids(), std::vector<std::uint64_t>{elsewhere});
    EXPECT_EQ(links.groups().at(group).members,
              std::vector<AxesBase*>{static_cast<AxesBase*>(first_axes(registry, elsewhere))});
    ASSERT_EQ(keys.bindings().size(), 1u);
    EXPECT_EQ(keys.bindings()[0].name, "kept");
    EXPECT_TRUE(manager.windows().empty());
    EXPECT_FALSE(manager.any_window_open());
    // The backend's active pointer is cleared when the window it named is destroyed.
    EXPECT_EQ(backend.active_window(), nullptr) << "the backend keeps no pointer to the gone window";
    EXPECT_EQ(test::RecordingUiSetup::ui_destroyed, 1);

    // The interface let go of the figures before any was destroyed, and shut down with the
    // window active in the backend.
    ASSERT_EQ(ui.calls.size(), 7u);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(ui.calls[i].what, "remove");
    for (int i = 3; i < 6; ++i) {
        EXPECT_STREQ(ui.calls[i].what, "clear_caches");
        // clear_caches calls follow the notice order; the recorded ids come from the registry, so
        // each figure was still registered during its call.
        EXPECT_EQ(ui.calls[i].figure, announced[i - 3]);
    }
    EXPECT_STREQ(ui.calls[6].what, "shutdown_ui");
    EXPECT_TRUE(ui.calls[6].window_active);

    const std::vector<std::string> expected = {
        "window_manager: Destroyed figure " + std::to_string(a) + " (window 1 closed)",
        "window_manager: Destroyed figure " + std::to_string(b) + " (window 1 closed)",
        "window_manager: Destroyed figure " + std::to_string(c) + " (window 1 closed)",
        "window_manager: Destroyed window 1"};
    std::vector<std::string> manager_lines;
    for (const std::string& line : log.lines())
        if (line.rfind("window_manager:", 0) == 0) manager_lines.push_back(line);
    EXPECT_EQ(manager_lines, expected);

    // Nothing is announced twice, however the figure is asked to go again.
    EXPECT_FALSE(manager.destroy_figure(a));
    // Destroying a window id that is already gone and processing again must announce nothing more.
    manager.destroy_window(1);
    manager.process_pending_closes();
    EXPECT_EQ(announced.size(), 3u);
}

TEST_F(WindowManagerTest, AFigureClosedFromItsOwnNoticeIsAnnouncedOnce) {
    const std::uint64_t a = add_figure(registry);
    int told = 0;
    manager.add_figure_closed_listener([&](std::uint64_t id, const Figure&) {
        ++told;
        // Asking to destroy the figure from inside its own notice returns false and sends no
        // second notice.
        EXPECT_FALSE(manager.destroy_figure(id));
    });
    EXPECT_TRUE(manager.destroy_figure(a));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(registry.contains(a));
    EXPECT_FALSE(manager.destroy_figure(a));
    // An id that was never registered is also refused.
    EXPECT_FALSE(manager.destroy_figure(999));
    EXPECT_EQ(told, 1);
}

TEST(WindowManagerRenderer, ClosedFigureLeavesNoRendererRecord) {
    // A recording drawing backend lets the renderer run without Vulkan.
    test::RecordingBackend drawing;
    Renderer renderer(drawing);
    renderer.init();
    VulkanBackend backend;
    FigureRegistry registry;
    WindowManager manager;
    manager.init(&backend, &registry, &renderer);
    const std::uint64_t id = add_figure(registry);
    Figure* figure = registry.get(id);
    figure->compute_layout();
    // Rendering creates a line record keyed by the figure's address.
    renderer.render_figure_content(*figure);
    ASSERT_NE(renderer.figure_line_record(figure), nullptr);
    ASSERT_TRUE(manager.destroy_figure(id));
    // After destroy_figure the pointer is only a lookup key, and no record may remain under it.
    EXPECT_EQ(renderer.figure_line_record(figure), nullptr)
        << "no record stays keyed by the address of a destroyed figure";
}

TEST_F(WindowManagerTest, ShutdownThenDestructorTearsDownOnce) {
    const std::uint64_t a = add_figure(registry);
    int told = 0;
    manager.add_figure_closed_listener([&](std::uint64_t, const Figure&) { ++told; });
    ASSERT_NE(manager.create_first_window_with_ui(nullptr, {a}), nullptr);
    {
        // A second manager on the same backend and registry is shut down and destroyed; the counts
        // below show it released neither the first manager's window nor its UI.
        WindowManager scoped;
        scoped.init(&backend, &registry, nullptr);
        scoped.shutdown();
    }
    log.clear();
    manager.shutdown();
    // A repeated shutdown adds no completion log, no UI teardown and no destroyed UI bundle.
    manager.shutdown();
    EXPECT_EQ(log.count("window_manager: Shutdown complete"), 1u);
    EXPECT_EQ(test::RecordingUiSetup::ui_destroyed, 1);
    EXPECT_EQ(ui.count("shutdown_ui"), 1u);
    EXPECT_TRUE(manager.windows().empty());
    EXPECT_EQ(manager.backend(), nullptr);
    EXPECT_EQ(backend.active_window(), nullptr);
    EXPECT_TRUE(registry.contains(a)) << "the figures belong to the registry, not the windows";
    // Shutdown destroys no figure, so no notice is sent.
    EXPECT_EQ(told, 0);
    // The manager is destroyed by hand and rebuilt in place; the unchanged log count shows the
    // destructor does no second teardown, and the fixture destroys the fresh object.
    manager.~WindowManager();
    new (&manager) WindowManager();  // the fixture destroys it once more
    EXPECT_EQ(log.count("window_manager: Shutdown complete"), 1u);
}

TEST_F(WindowManagerTest, FocusedWindowPrefersFocusThenAnyOpenWindow) {
    WindowContext* wc = manager.create_initial_window(nullptr);
    ASSERT_NE(wc, nullptr);
    // The adopted window starts focused.
    EXPECT_EQ(manager.focused_window(), wc);
    wc->is_focused = false;
    EXPECT_EQ(manager.focused_window(), wc) << "no window reports focus: the first open one";
    // A window flagged to close no longer counts as open or as a focus candidate.
    wc->should_close = true;
    EXPECT_EQ(manager.focused_window(), nullptr);
    EXPECT_FALSE(manager.any_window_open());
    EXPECT_EQ(manager.find_window(1), wc) << "closing windows are still found";
    EXPECT_EQ(manager.find_window(2), nullptr);
    EXPECT_EQ(manager.find_by_glfw_window(nullptr), nullptr);
    // rebuild_active_list drops the window flagged to close from the active list.
    manager.rebuild_active_list();
    EXPECT_TRUE(manager.active_windows().empty());
}

TEST_F(WindowManagerTest, RedrawRequestsReachTheHookWhenSet) {
    // With no hook set the request is dropped; it is not kept for a hook set later.
    manager.request_redraw("nobody listens");
    std::vector<std::string> reasons;
    manager.set_on_redraw_request([&](const char* reason) { reasons.emplace_back(reason); });
    manager.request_redraw("resize");
    EXPECT_EQ(reasons, std::vector<std::string>{"resize"});
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST(WindowManagerClipboard, OneClipboardServesEveryWindow) {
    // The clipboard works without init, a backend or any window, and copy and paste reach it
    // through the manager.
    WindowManager manager;
    Figure source(FigureConfig{});
    const std::vector<float> x{0, 1}, y{2, 3};
    auto& line = source.subplot(1, 1, 1).line(x, y);
    line.label("roll");
    manager.series_clipboard().copy(line);

    Figure target(FigureConfig{});
    Axes& axes = target.subplot(1, 1, 1);
    ASSERT_TRUE(manager.series_clipboard().has_data());
    // Pasting adds a series that carries the copied label.
    manager.series_clipboard().paste(axes);
    ASSERT_EQ(axes.series().size(), 1u);
    EXPECT_EQ(axes.series()[0]->label_text, "roll");
}

}  // namespace
}  // namespace quorvel
