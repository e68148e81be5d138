// The per-window set-up and the input routing on real X windows (Xvfb in CI): events are
// delivered through the manager's own GLFW callbacks of the windows, as GLFW calls them.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/easing.hpp"
#include "app/app.hpp"
#include "app/display_available.hpp"
#include "app/glfw_adapter.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/inspector/data_editor.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/tab_bar.hpp"
#include "ui/window/tab_drag_controller.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_builder.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

constexpr int press = GLFW_PRESS, release = GLFW_RELEASE;

// An App with nine figures (ids 1 to 9, one line each), its main window adopted as window 1
// showing figures 1 and 2, with the full per-window interface.
class WindowRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        AppHooks hooks;
        hooks.setup_logging = [] {};
        app = std::make_unique<App>(AppConfig{}, hooks);
        ASSERT_TRUE(app->can_start_runtime());
        for (int i = 0; i < 9; ++i) {
            Figure& f = app->figure(FigureConfig{640, 400});
            const std::vector<float> x{0, 1, 2}, y{0, 1, 4};
            f.subplot(1, 1, 1).line(x, y);
            f.subplot(1, 1, 1).xlim(0, 10);
            f.subplot(1, 1, 1).ylim(0, 10);
            f.compute_layout();
        }
        ASSERT_TRUE(adapter.init(640, 400, "Quorvel"));
        backend = app->backend();
        ASSERT_TRUE(backend->create_surface(adapter.native_window()));
        ASSERT_TRUE(backend->create_swapchain(640, 400));
        manager.init(backend, &app->registry(), app->renderer());
        manager.set_ui_setup(&builder);
        manager.set_on_redraw_request([this](const char* reason) { redraws.emplace_back(reason); });
        main = manager.create_first_window_with_ui(adapter.release_window(), {1, 2});
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->ui_ctx, nullptr);
        ui = main->ui_ctx.get();
        handle = main->glfw_window;
        // Commands the routing can be seen to reach.
        for (const char* id : {"edit.undo", "app.cancel", "series.delete", "tool.box_zoom"})
            ui->cmd_registry.register_command(id, id, [this, id] { ran.emplace_back(id); }, "", "Test", 0);
    }
    void TearDown() override {
        manager.shutdown();
        app.reset();
    }

    void key(int k, int mods = 0) {
        WindowManager::glfw_key_callback(handle, k, 0, press, mods);
        WindowManager::glfw_key_callback(handle, k, 0, release, mods);
    }
    void imgui_wants_keyboard(bool wants) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(main->imgui_context);
        ImGui::GetIO().WantCaptureKeyboard = wants;
        ImGui::SetCurrentContext(previous);
    }
    Axes& axes_of(FigureId id) { return app->registry().get(id)->subplot(1, 1, 1); }
    // Figure 1's plot in a left pane and figure 2's in a right one, in 640 x 400; the x of
    // the middle of the splitter between them (over it at y 200).
    double split_two_plots() {
        DockSystem& dock = ui->dock_system;
        dock.split_view.root()->add_figure(1);
        EXPECT_NE(dock.split_figure_right(1, 2, 0.5f), nullptr);
        dock.update_layout(Rect{0, 0, 640, 400});
        axes_of(1).viewport = {20, 60, 260, 300};
        axes_of(2).viewport = {360, 60, 260, 300};
        const Rect splitter = dock.split_view.root()->splitter_rect();
        const double sx = splitter.x + splitter.w / 2;
        EXPECT_TRUE(dock.is_over_splitter(static_cast<float>(sx), 200));
        return sx;
    }
    // A text field that takes the keyboard, in a window of its own.
    static void path_field(char* text, std::size_t size) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("typing");
        if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##path", text, size);
        ImGui::End();
    }

    // One interface frame of the window, with `during` run inside it.
    template <typename During>
    void headless_frame(During&& during) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGuiIntegration::HeadlessFrameInput input;
        input.display_width = 640;
        input.display_height = 400;
        ui->imgui->new_frame_headless(input);
        during();
        ImGui::EndFrame();
        ImGui::SetCurrentContext(previous);
    }
    // Empty frames until they have shown every click the window's events queued, each
    // followed by the keys that waited for it, as the runtime routes them between frames.
    void show_queued_clicks() {
        while (ui->imgui->has_pending_input()) {
            headless_frame([] {});
            WindowManager::route_held_keys(*main);
        }
    }
    // Two interface frames of figure 1 that see the mouse at (x, y), then the data
    // interaction's update, as the window's update does once a frame.
    void frame_at(float x, float y) {
        Figure& figure = *app->registry().get(1);
        ImGuiContext* previous = ImGui::GetCurrentContext();
        for (int i = 0; i < 2; ++i) {
            ImGuiIntegration::HeadlessFrameInput input;
            input.display_width = 640;
            input.display_height = 400;
            input.mouse_x = x;
            input.mouse_y = y;
            ui->imgui->new_frame_headless(input);
            ui->imgui->build_ui(figure);
            ImGui::Render();
        }
        ImGui::SetCurrentContext(previous);
        ui->data_interaction->update(ui->input_handler.cursor(), figure);
    }

    test::LogCapture log;
    GlfwAdapter adapter;
    std::unique_ptr<App> app;
    VulkanBackend* backend = nullptr;
    WindowUiBuilder builder;
    WindowManager manager;
    WindowContext* main = nullptr;
    WindowUIContext* ui = nullptr;
    GLFWwindow* handle = nullptr;
    std::vector<std::string> redraws;
    std::vector<std::string> ran;
};

TEST_F(WindowRoutingTest, SetUpWiresTheBundle) {
    ASSERT_NE(ui->imgui, nullptr);
    ASSERT_NE(ui->tab_bar, nullptr);
    ASSERT_NE(ui->data_interaction, nullptr);
    EXPECT_EQ(ui->fig_manager, ui->fig_manager_owned.get());
    EXPECT_EQ(ui->fig_manager->ordered_ids, (std::vector<FigureId>{1, 2}));
    EXPECT_EQ(main->active_figure_id, 1u);
    EXPECT_NE(main->imgui_context, nullptr);
    EXPECT_EQ(ui->imgui->input_handler, &ui->input_handler);
    EXPECT_EQ(ui->imgui->tab_drag_controller, &ui->tab_drag_controller);
    EXPECT_EQ(ui->tab_drag_controller.home_window_id(), 1u);
    EXPECT_EQ(ui->input_handler.figure(), app->registry().get(1));
    EXPECT_GT(ui->shortcut_mgr.count(), 40u) << "default key bindings";
    EXPECT_EQ(log.count("imgui: Created ImGui context for window 1"), 1u);

    // A window made for figure 7 while nine are registered lists only figure 7.
    WindowContext* seven = manager.create_window_with_ui(400, 300, "Seven", 7, 0, 0);
    ASSERT_NE(seven, nullptr);
    WindowUIContext* ui7 = seven->ui_ctx.get();
    ASSERT_NE(ui7, nullptr);
    EXPECT_EQ(ui7->fig_manager->ordered_ids, std::vector<FigureId>{7});
    EXPECT_EQ(ui7->tab_bar->tab_count(), 1u);
    EXPECT_EQ(seven->assigned_figures, std::vector<std::uint64_t>{7});
    EXPECT_EQ(ui7->active_figure_id, 7u);
    EXPECT_EQ(log.count("window_manager: Created window with UI 2: 400x300 \"Seven\" figure=7"), 1u);

    // Asking to close a secondary window's only figure closes the window, with the figure.
    ui7->fig_manager->queue_close(7);
    ui7->fig_manager->process_pending();
    manager.process_pending_closes();
    EXPECT_EQ(manager.find_window(2), nullptr);
    EXPECT_EQ(app->registry().get(7), nullptr);
}

TEST_F(WindowRoutingTest, KeysWhileImGuiWantsTheKeyboard) {
    imgui_wants_keyboard(true);
    key('Z', GLFW_MOD_CONTROL);
    key(GLFW_KEY_ESCAPE);
    key(GLFW_KEY_DELETE);
    key('Z');
    EXPECT_EQ(ran, (std::vector<std::string>{"edit.undo", "app.cancel", "series.delete"}))
        << "Ctrl chords, Escape and Delete pass; Z alone stays with the text field";
    imgui_wants_keyboard(false);
    key('Z');
    EXPECT_EQ(ran.back(), "tool.box_zoom");
    EXPECT_EQ(std::count(redraws.begin(), redraws.end(), "key"), 10);
}

// Keys typed into a text field (the topic filter, the palette's search, a rename) that the
// field edits its text with are the field's: Delete does not delete the selected series, Ctrl+V
// does not paste series into the plot, Ctrl+Z and Ctrl+Shift+Z undo and redo no plot step, and
// so on, while ImGui sees the key. Escape and the window's chords still run their commands from
// a field, and a plain Z does not. With no field active each key runs its command.
TEST_F(WindowRoutingTest, KeysTypedIntoATextFieldAreTheFieldsOnly) {
    for (const char* id : {"series.paste", "series.copy", "series.cut", "edit.redo"})
        ui->cmd_registry.register_command(id, id, [this, id] { ran.emplace_back(id); }, "", "Test", 0);
    constexpr int ctrl = GLFW_MOD_CONTROL, shift = GLFW_MOD_SHIFT;
    using Ran = std::vector<std::string>;
    struct Case {
        int key;
        int mods;
        const char* command;  // what the key runs with no field active
        Ran from_field;       // what it runs while a field is typed into
        int field_key = 0;    // the key the field is given, when not the key itself
    };
    const Case cases[] = {
        {GLFW_KEY_DELETE, 0, "series.delete", {}},
        {'V', ctrl, "series.paste", {}},
        {'C', ctrl, "series.copy", {}},
        {'X', ctrl, "series.cut", {}},
        {'Z', ctrl, "edit.undo", {}},
        // The field's redo is Ctrl+Y in Dear ImGui 1.86.
        {'Z', ctrl | shift, "edit.redo", {}, 'Y'},
        {GLFW_KEY_ESCAPE, 0, "app.cancel", {"app.cancel"}},
        {'Z', 0, "tool.box_zoom", {}},
    };
    manager.set_clipboard_writer([](std::string) { return std::string(); });
    char text[64] = "estimator";
    auto field = [&] { path_field(text, sizeof text); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " mods " << c.mods);
        ran.clear();
        for (int i = 0; i < 3; ++i) headless_frame(field);
        key(c.key, c.mods);
        bool seen = false;
        headless_frame([&] {
            seen = ImGui::IsKeyPressed(c.field_key != 0 ? c.field_key : c.key, false);
            field();
        });
        EXPECT_EQ(ran, c.from_field);
        EXPECT_TRUE(seen) << "the field did not get the key";
        // The field let go: the key is the command's.
        ran.clear();
        headless_frame([] {});
        headless_frame([] {});
        key(c.key, c.mods);
        EXPECT_EQ(ran, Ran{c.command});
        show_queued_clicks();
    }
    // The palette's chord is the window's: it still toggles the palette from a field.
    for (int i = 0; i < 3; ++i) headless_frame(field);
    key('K', ctrl);
    EXPECT_TRUE(ui->cmd_palette.is_open());
}

// A field's Ctrl+C and Ctrl+V use the program's clipboard: text copied in a field goes where
// the program's other copies go (and is served whole, and kept past the run), and a paste
// takes what the program put there.
TEST_F(WindowRoutingTest, TextFieldsCopyToAndPasteFromTheProgramsClipboard) {
    std::vector<std::string> written;
    manager.set_clipboard_writer([&](std::string text) {
        written.push_back(std::move(text));
        return std::string();
    });
    char text[64] = "/tmp/flight.ulg";
    auto field = [&] { path_field(text, sizeof text); };
    for (int i = 0; i < 3; ++i) headless_frame(field);
    key('A', GLFW_MOD_CONTROL);
    headless_frame(field);
    key('C', GLFW_MOD_CONTROL);
    headless_frame(field);
    headless_frame(field);
    EXPECT_EQ(written, std::vector<std::string>{"/tmp/flight.ulg"});

    manager.set_clipboard_writer({});
    ASSERT_EQ(manager.put_on_clipboard("/logs/other.ulg"), "");
    key('A', GLFW_MOD_CONTROL);
    headless_frame(field);
    key('V', GLFW_MOD_CONTROL);
    headless_frame(field);
    headless_frame(field);
    EXPECT_STREQ(text, "/logs/other.ulg");
    EXPECT_TRUE(ran.empty());
}

// Ctrl+Tab and Ctrl+Shift+Tab switch the figure tabs. ImGui takes the same chord for its
// own window switching (focus moved among its windows, a list drawn over the canvas); that
// never starts, with the keys held over frames as a user holds them.
TEST_F(WindowRoutingTest, CtrlTabSwitchesFigureTabsAndNotImGuiWindows) {
    frame_at(300, 200);  // the interface's windows exist
    const auto hold_chord = [&](bool shift) {
        const int mods = GLFW_MOD_CONTROL | (shift ? GLFW_MOD_SHIFT : 0);
        WindowManager::glfw_key_callback(handle, GLFW_KEY_LEFT_CONTROL, 0, press, GLFW_MOD_CONTROL);
        if (shift) WindowManager::glfw_key_callback(handle, GLFW_KEY_LEFT_SHIFT, 0, press, mods);
        WindowManager::glfw_key_callback(handle, GLFW_KEY_TAB, 0, press, mods);
        frame_at(300, 200);
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(main->imgui_context);
        const bool imgui_switching = GImGui->NavWindowingTarget != nullptr;
        ImGui::SetCurrentContext(previous);
        WindowManager::glfw_key_callback(handle, GLFW_KEY_TAB, 0, release, mods);
        if (shift) WindowManager::glfw_key_callback(handle, GLFW_KEY_LEFT_SHIFT, 0, release, GLFW_MOD_CONTROL);
        WindowManager::glfw_key_callback(handle, GLFW_KEY_LEFT_CONTROL, 0, release, 0);
        frame_at(300, 200);
        return imgui_switching;
    };
    EXPECT_FALSE(hold_chord(false));
    EXPECT_EQ(ui->fig_manager->active_id, 2u);
    EXPECT_FALSE(hold_chord(true));
    EXPECT_EQ(ui->fig_manager->active_id, 1u);
    EXPECT_FALSE(hold_chord(true));  // round to the last
    EXPECT_EQ(ui->fig_manager->active_id, 2u);
}

TEST_F(WindowRoutingTest, UnboundQClosesTheActiveFigureShiftQGoesToTheHandler) {
    ui->shortcut_mgr.unbind({'Q', 0});
    key('Q', GLFW_MOD_SHIFT);
    EXPECT_EQ(ui->fig_manager->pending_close, INVALID_FIGURE_ID);
    EXPECT_EQ(ui->input_handler.last_mods(), GLFW_MOD_SHIFT);
    WindowManager::glfw_key_callback(handle, 'Q', 0, press, 0);
    EXPECT_EQ(ui->fig_manager->pending_close, 1u);
    EXPECT_EQ(ui->input_handler.last_mods(), GLFW_MOD_SHIFT) << "the handler never saw Q";
}

// A key tapped between two frames, pressed and released before the next one starts, is
// seen pressed by that frame and is up after it; a key held across frames goes up at once.
TEST_F(WindowRoutingTest, AKeyTappedBetweenFramesIsSeenByTheNextFrame) {
    auto frame = [&](auto&& during) { headless_frame(during); };
    frame([] {});
    key(GLFW_KEY_ESCAPE);
    bool pressed = false, down = true;
    frame([&] { pressed = ImGui::IsKeyPressed(GLFW_KEY_ESCAPE, false); });
    EXPECT_TRUE(pressed) << "the tap is seen";
    frame([&] {
        pressed = ImGui::IsKeyPressed(GLFW_KEY_ESCAPE, false);
        down = ImGui::IsKeyDown(GLFW_KEY_ESCAPE);
    });
    EXPECT_FALSE(pressed);
    EXPECT_FALSE(down) << "and is up after its frame";

    WindowManager::glfw_key_callback(handle, 'A', 0, press, 0);
    frame([&] { pressed = ImGui::IsKeyPressed('A', false); });
    EXPECT_TRUE(pressed);
    WindowManager::glfw_key_callback(handle, 'A', 0, release, 0);
    frame([&] { down = ImGui::IsKeyDown('A'); });
    EXPECT_FALSE(down) << "a release after a frame saw the press is not held back";

    // Ctrl+A tapped between frames (as xdotool sends it): the frame sees Ctrl held with the
    // A, and the modifier flags keep what the frame's start read until the next frame (an
    // InputText checks that they do not change within a frame).
    WindowManager::glfw_key_callback(handle, GLFW_KEY_LEFT_CONTROL, 0, press, GLFW_MOD_CONTROL);
    WindowManager::glfw_key_callback(handle, 'A', 0, press, GLFW_MOD_CONTROL);
    WindowManager::glfw_key_callback(handle, 'A', 0, release, GLFW_MOD_CONTROL);
    WindowManager::glfw_key_callback(handle, GLFW_KEY_LEFT_CONTROL, 0, release, 0);
    bool ctrl = false, mods_agree = false;
    frame([&] {
        const ImGuiIO& io = ImGui::GetIO();
        pressed = ImGui::IsKeyPressed('A', false);
        ctrl = io.KeyCtrl;
        mods_agree = io.KeyMods == ImGui::GetMergedKeyModFlags();
    });
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(ctrl) << "Ctrl+A, not A";
    EXPECT_TRUE(mods_agree);
    frame([&] {
        ctrl = ImGui::GetIO().KeyCtrl;
        mods_agree = ImGui::GetIO().KeyMods == ImGui::GetMergedKeyModFlags();
    });
    EXPECT_FALSE(ctrl) << "Ctrl is up after its frame";
    EXPECT_TRUE(mods_agree);
}

// Ctrl held over a frame, then A pressed and Ctrl let go before the next one (a slow frame):
// that frame sees Ctrl+A, as the A's own event said, and a text field selects all of its
// text; the characters typed after it replace the selection.
TEST_F(WindowRoutingTest, ACtrlLetGoWithItsKeyBeforeASlowFrameIsStillACtrlChord) {
    char text[64] = "/tmp/none.ulg";
    auto field = [&] { path_field(text, sizeof text); };
    for (int i = 0; i < 3; ++i) headless_frame(field);
    WindowManager::glfw_key_callback(handle, GLFW_KEY_LEFT_CONTROL, 0, press, GLFW_MOD_CONTROL);
    headless_frame(field);  // the frame sees Ctrl held
    WindowManager::glfw_key_callback(handle, 'A', 0, press, GLFW_MOD_CONTROL);
    WindowManager::glfw_key_callback(handle, 'A', 0, release, GLFW_MOD_CONTROL);
    WindowManager::glfw_key_callback(handle, GLFW_KEY_LEFT_CONTROL, 0, release, GLFW_MOD_CONTROL);
    for (const char c : std::string("/log")) WindowManager::glfw_char_callback(handle, c);
    bool ctrl = false, pressed = false;
    headless_frame([&] {
        field();
        ctrl = ImGui::GetIO().KeyCtrl;
        pressed = ImGui::IsKeyPressed('A', false);
    });
    EXPECT_TRUE(ctrl && pressed) << "Ctrl+A, not A";
    headless_frame(field);
    headless_frame(field);
    EXPECT_STREQ(text, "/log");
}

// Ctrl+A and then a path typed before the next frame (a quick typist on a slow frame): the
// chord's frame selects the field's text, and the characters replace it in the frame after,
// none lost to the Ctrl the chord's frame still reads as held.
TEST_F(WindowRoutingTest, TextTypedRightAfterACtrlChordReplacesTheSelection) {
    char text[64] = "old/path";
    auto field = [&] { path_field(text, sizeof text); };
    for (int i = 0; i < 3; ++i) headless_frame(field);
    WindowManager::glfw_key_callback(handle, GLFW_KEY_LEFT_CONTROL, 0, press, GLFW_MOD_CONTROL);
    WindowManager::glfw_key_callback(handle, 'A', 0, press, GLFW_MOD_CONTROL);
    WindowManager::glfw_key_callback(handle, 'A', 0, release, GLFW_MOD_CONTROL);
    WindowManager::glfw_key_callback(handle, GLFW_KEY_LEFT_CONTROL, 0, release, 0);
    for (const char c : std::string("/w")) WindowManager::glfw_char_callback(handle, c);
    headless_frame(field);
    for (const char c : std::string("ork")) WindowManager::glfw_char_callback(handle, c);
    headless_frame(field);
    headless_frame(field);
    EXPECT_STREQ(text, "/work");
}

// Backspace tapped and then held before the next frame (a quick tap, then a long press): the
// new press cancels the tap's held-back release, so the key stays down and repeats until its
// own release.
TEST_F(WindowRoutingTest, AKeyPressedAgainBeforeAFrameStaysDown) {
    headless_frame([] {});
    key(GLFW_KEY_BACKSPACE);
    WindowManager::glfw_key_callback(handle, GLFW_KEY_BACKSPACE, 0, press, 0);
    bool pressed = false, down = false;
    headless_frame([&] { pressed = ImGui::IsKeyPressed(GLFW_KEY_BACKSPACE, false); });
    EXPECT_TRUE(pressed);
    int repeats = 0;
    for (int i = 0; i < 30; ++i)  // half a second of frames
        headless_frame([&] {
            down = ImGui::IsKeyDown(GLFW_KEY_BACKSPACE);
            if (ImGui::IsKeyPressed(GLFW_KEY_BACKSPACE, true)) ++repeats;
        });
    EXPECT_TRUE(down) << "held, not let up by the tap's release";
    EXPECT_GT(repeats, 1);
    WindowManager::glfw_key_callback(handle, GLFW_KEY_BACKSPACE, 0, release, 0);
    headless_frame([&] { down = ImGui::IsKeyDown(GLFW_KEY_BACKSPACE); });
    EXPECT_FALSE(down);
}

// Where keyboard focus follows the pointer, a modifier let go in another window never sends
// its release here, and one pressed there never its press. Each key or button event sets the
// modifiers again from its own bits, so the interface reads what the user holds; a chord is
// read from the event that carries it, so a plain key after a Ctrl tapped in the same frame
// is none.
TEST_F(WindowRoutingTest, EachEventSetsTheModifiersTheUserHolds) {
    struct Read {
        bool ctrl = false;     // as the frame reads it
        bool chord = false;    // Ctrl+A since the last frame
        bool plain = false;    // A alone since the last frame
        bool operator==(const Read&) const = default;
    };
    auto next_frame = [&] {
        Read read;
        headless_frame([&] {
            read.ctrl = ImGui::GetIO().KeyCtrl;
            read.chord = ui->imgui->chord_pressed({'A', GLFW_MOD_CONTROL});
            read.plain = ui->imgui->chord_pressed({'A', 0});
        });
        WindowManager::route_held_keys(*main);
        return read;
    };
    auto send = [&](int k, int action, int mods) { WindowManager::glfw_key_callback(handle, k, 0, action, mods); };
    next_frame();

    send(GLFW_KEY_LEFT_CONTROL, press, 0);
    EXPECT_EQ(next_frame(), (Read{true, false, false}));
    key('A');  // Ctrl went up in another window
    EXPECT_EQ(next_frame(), (Read{false, false, true}));

    send(GLFW_KEY_RIGHT_CONTROL, press, 0);
    next_frame();
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
    EXPECT_EQ(next_frame(), (Read{false, false, false})) << "a click tells as much";
    next_frame();  // the release's own frame

    key('A', GLFW_MOD_CONTROL);  // Ctrl went down in another window
    EXPECT_EQ(next_frame(), (Read{true, true, false}));
    key('B');
    next_frame();

    send(GLFW_KEY_LEFT_CONTROL, press, 0);
    send(GLFW_KEY_LEFT_CONTROL, release, GLFW_MOD_CONTROL);
    key('A');
    EXPECT_EQ(next_frame(), (Read{true, false, true})) << "Ctrl is held for its own frame only";
    EXPECT_EQ(next_frame(), Read{});
}

TEST_F(WindowRoutingTest, SplitPanesAndMouseCapture) {
    DockSystem& dock = ui->dock_system;
    dock.split_view.root()->add_figure(1);
    ASSERT_NE(dock.split_figure_right(1, 2, 0.5f), nullptr);
    dock.update_layout(Rect{0, 0, 640, 400});
    ASSERT_TRUE(dock.split_view.is_split());

    // Motion over the right pane makes its figure the handler's before the motion is handled.
    WindowManager::glfw_cursor_pos_callback(handle, 500, 200);
    EXPECT_EQ(ui->input_handler.figure(), app->registry().get(2));
    WindowManager::glfw_cursor_pos_callback(handle, 100, 200);
    EXPECT_EQ(ui->input_handler.figure(), app->registry().get(1));
    WindowManager::glfw_cursor_pos_callback(handle, 500, 200);

    // ImGui has the mouse (it is on the left pane's tab strip): the press and, with no press
    // of the handler's held, the release stay with ImGui, and its figure is not retargeted.
    WindowManager::glfw_cursor_pos_callback(handle, 100, 10);
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, GLFW_MOD_CONTROL);
    EXPECT_EQ(ui->input_handler.last_mods(), 0);
    EXPECT_EQ(ui->input_handler.drag_state(), 0);
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, GLFW_MOD_ALT);
    EXPECT_EQ(ui->input_handler.last_mods(), 0);
    EXPECT_EQ(ui->input_handler.figure(), app->registry().get(2));
    WindowManager::glfw_cursor_pos_callback(handle, 100, 10);
    EXPECT_EQ(ui->input_handler.figure(), app->registry().get(2)) << "motion stays with ImGui";
    EXPECT_EQ(std::count(redraws.begin(), redraws.end(), "mouse_button"), 2);
}

// Two panes side by side, figure 1's plot in the left one and figure 2's in the right one.
// A press on the splitter between them, and the drag that follows, belong to the splitter:
// no plot moves, not even the one the pointer was over last. A pan begun on the left plot
// and released over the right pane pans the left plot only, and ends there.
TEST_F(WindowRoutingTest, APressActsOnlyOnThePlotItLandsOn) {
    const double sx = split_two_plots();
    Axes& left = axes_of(1);
    Axes& right = axes_of(2);
    auto move = [&](double x, double y) { WindowManager::glfw_cursor_pos_callback(handle, x, y); };
    auto button = [&](int action) {
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, action, 0);
    };

    move(150, 200);  // the left plot is the last one under the pointer
    move(sx, 200);
    button(press);
    EXPECT_FALSE(ui->input_handler.press_held());
    move(sx - 166, 200);
    button(release);
    for (Axes* axes : {&left, &right}) {
        EXPECT_DOUBLE_EQ(axes->x_limits().min, 0.0);
        EXPECT_DOUBLE_EQ(axes->x_limits().max, 10.0);
        EXPECT_DOUBLE_EQ(axes->y_limits().min, 0.0);
    }

    move(150, 200);
    button(press);
    ASSERT_TRUE(ui->input_handler.press_held());
    move(500, 200);
    button(release);
    EXPECT_FALSE(ui->input_handler.press_held()) << "the pan ended with its release";
    EXPECT_NEAR(left.x_limits().min, -350.0 * 10 / 260, 1e-6);
    EXPECT_DOUBLE_EQ(right.x_limits().min, 0.0);
    EXPECT_EQ(ui->input_handler.figure(), app->registry().get(2)) << "then aimed where it was let go";
}

// A plot clicked in the left pane stays in hand while the pointer crosses the right pane's
// plot on its way to a menu, and a release over the interface (the menu's row) aims at no
// plot: the command chosen fits the clicked plot. A key pressed over a plot works in it.
TEST_F(WindowRoutingTest, MenuCommandsActOnThePlotInHandKeysOnThePlotUnderThePointer) {
    split_two_plots();
    Axes& left = axes_of(1);
    Axes& right = axes_of(2);
    auto move = [&](double x, double y) { WindowManager::glfw_cursor_pos_callback(handle, x, y); };
    auto fitted = [](const Axes& axes) { return axes.x_limits().max != 10.0; };

    move(150, 200);
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
    move(490, 200);
    move(100, 10);  // onto the left pane's tab strip, which ImGui has
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
    ASSERT_TRUE(ui->cmd_registry.execute("view.autofit"));
    EXPECT_TRUE(fitted(left));
    EXPECT_FALSE(fitted(right));

    move(490, 200);
    key('A');
    show_queued_clicks();
    EXPECT_TRUE(fitted(right)) << "A fits the plot under the pointer";
}

// Figure 1 (with figure 3 as a second tab) in the left pane, figure 2 in the right one. A
// plot zoomed with the wheel while its pane is not the active one keeps that zoom when its
// pane is then clicked, or when its tab is switched away and back: the figure was active
// once before, so the window remembers older limits for it that must not come back.
TEST_F(WindowRoutingTest, AZoomInAnInactivePaneSurvivesActivatingIt) {
    FigureManager& figures = *ui->fig_manager;
    figures.add_figure(3, FigureState{});
    ASSERT_EQ(figures.count(), 3u);
    DockSystem& dock = ui->dock_system;
    dock.split_view.root()->add_figure(1);
    dock.split_view.root()->add_figure(3);
    ASSERT_NE(dock.split_figure_right(1, 2, 0.5f), nullptr);
    dock.update_layout(Rect{0, 0, 640, 400});
    SplitPane* left = dock.split_view.root()->find_by_figure(1);
    ASSERT_NE(left, nullptr);
    ASSERT_TRUE(left->has_figure(3));
    auto show_tab = [&](FigureId id) {
        const auto& ids = left->figure_ids;
        dock.activate_local_tab(left->id, static_cast<std::size_t>(
                                              std::find(ids.begin(), ids.end(), id) - ids.begin()));
        figures.process_pending();
    };
    show_tab(1);
    ASSERT_EQ(left->active_figure, 1u);
    ASSERT_EQ(dock.split_view.root()->find_by_figure(2), dock.split_view.pane_at_point(500, 200));
    axes_of(1).viewport = {20, 60, 260, 300};
    axes_of(2).viewport = {360, 60, 260, 300};
    auto move = [&](double x, double y) { WindowManager::glfw_cursor_pos_callback(handle, x, y); };
    // What a frame does with a plain click in a pane: the handler sees the press and the
    // release, the split view makes the pane active, the window's update switches figures.
    auto click_pane = [&](double x, double y) {
        move(x, y);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
        dock.activate_pane_at(static_cast<float>(x), static_cast<float>(y));
        figures.process_pending();
    };

    const struct {
        const char* what;
        FigureId zoomed;
        double x, y;                       // on its plot
        double other_x, other_y;           // on the other pane's plot
        std::function<void()> reactivate;  // brings the zoomed figure back to the front
    } cases[] = {
        {"its pane clicked", 2, 490, 210, 150, 210, [&] { click_pane(490, 210); }},
        {"its tab switched away and back", 1, 150, 210, 490, 210,
         [&] {
             show_tab(3);
             show_tab(1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (FigureId id : {1, 2}) {
            axes_of(id).xlim(0, 10);
            axes_of(id).ylim(0, 10);
        }
        click_pane(c.x, c.y);
        ASSERT_EQ(figures.active_id, c.zoomed);
        click_pane(c.other_x, c.other_y);  // the figure is left: its limits are remembered
        ASSERT_NE(figures.active_id, c.zoomed);
        const FigureId active = figures.active_id;

        move(c.x, c.y);
        ASSERT_EQ(ui->input_handler.figure(), app->registry().get(c.zoomed));
        WindowManager::glfw_scroll_callback(handle, 0, 1);
        const AxisLimits x = axes_of(c.zoomed).x_limits(), y = axes_of(c.zoomed).y_limits();
        ASSERT_LT(x.max - x.min, 10.0) << "the wheel zooms the plot under the pointer";
        EXPECT_EQ(figures.active_id, active) << "the wheel alone does not activate a pane";

        c.reactivate();
        EXPECT_EQ(figures.active_id, c.zoomed);
        EXPECT_EQ(axes_of(c.zoomed).x_limits(), x);
        EXPECT_EQ(axes_of(c.zoomed).y_limits(), y);
    }
}

TEST_F(WindowRoutingTest, ScrollWithPaletteOpenDoesNotZoom) {
    Axes& axes = axes_of(1);
    WindowManager::glfw_cursor_pos_callback(handle, axes.viewport.x + axes.viewport.w / 2,
                                            axes.viewport.y + axes.viewport.h / 2);
    ui->cmd_palette.open();
    WindowManager::glfw_scroll_callback(handle, 0, 1);
    EXPECT_DOUBLE_EQ(axes.x_limits().max - axes.x_limits().min, 10.0);
    ui->cmd_palette.close();
    WindowManager::glfw_scroll_callback(handle, 0, 1);
    EXPECT_LT(axes.x_limits().max - axes.x_limits().min, 10.0);
    EXPECT_EQ(std::count(redraws.begin(), redraws.end(), "scroll"), 2);
}

// A wheel turned over a splitter is the interface's: neither pane's plot zooms, not even the
// one the pointer was over last. Over a plot the same wheel zooms it.
TEST_F(WindowRoutingTest, AWheelOverASplitterZoomsNothing) {
    const double sx = split_two_plots();
    Axes& left = axes_of(1);
    Axes& right = axes_of(2);

    WindowManager::glfw_cursor_pos_callback(handle, 150, 200);  // the left plot is active
    WindowManager::glfw_cursor_pos_callback(handle, sx, 200);
    WindowManager::glfw_scroll_callback(handle, 0, 1);
    for (Axes* axes : {&left, &right}) {
        EXPECT_DOUBLE_EQ(axes->x_limits().max - axes->x_limits().min, 10.0);
        EXPECT_DOUBLE_EQ(axes->y_limits().max - axes->y_limits().min, 10.0);
    }
    WindowManager::glfw_cursor_pos_callback(handle, 150, 200);
    WindowManager::glfw_scroll_callback(handle, 0, 1);
    EXPECT_LT(left.x_limits().max - left.x_limits().min, 10.0);
    EXPECT_DOUBLE_EQ(right.x_limits().max - right.x_limits().min, 10.0);
}

// Escape during a box zoom dragged on the plot takes the box away, though Escape is bound
// (to closing the palette); the release then zooms nothing. Where the interface has the
// keyboard (the palette is open, a text field is active) Escape is the interface's and the
// drag goes on. Without a drag the binding has Escape as before.
TEST_F(WindowRoutingTest, EscapeCancelsABoxZoomDraggedOnThePlot) {
    Axes& axes = axes_of(1);
    const double cx = axes.viewport.x + axes.viewport.w / 2, cy = axes.viewport.y + axes.viewport.h / 2;
    InputHandler& input = ui->input_handler;
    input.set_tool_mode(ToolMode::BoxZoom);
    auto begin_box = [&] {
        WindowManager::glfw_cursor_pos_callback(handle, cx - 60, cy - 60);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
        WindowManager::glfw_cursor_pos_callback(handle, cx + 60, cy + 60);
    };
    auto end_box = [&] { WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0); };

    begin_box();
    ASSERT_TRUE(input.box_zoom_held());
    key(GLFW_KEY_ESCAPE);
    show_queued_clicks();
    EXPECT_FALSE(input.box_zoom().active);
    EXPECT_EQ(input.drag_state(), 0);
    EXPECT_TRUE(ran.empty()) << "the binding did not run";
    end_box();
    ui->input_handler.update(1.0f);
    EXPECT_DOUBLE_EQ(axes.x_limits().min, 0.0);
    EXPECT_DOUBLE_EQ(axes.x_limits().max, 10.0);
    EXPECT_DOUBLE_EQ(axes.y_limits().max, 10.0);

    for (const bool palette : {true, false}) {
        ran.clear();
        begin_box();
        show_queued_clicks();  // a frame comes before the interface takes the keyboard
        if (palette) ui->cmd_palette.open();
        else imgui_wants_keyboard(true);
        key(GLFW_KEY_ESCAPE);
        EXPECT_EQ(ran, std::vector<std::string>{"app.cancel"}) << palette;
        EXPECT_TRUE(input.box_zoom_held()) << palette;
        if (palette) ui->cmd_palette.close();
        else imgui_wants_keyboard(false);
        key(GLFW_KEY_ESCAPE);
        EXPECT_FALSE(input.box_zoom_held()) << palette;
        end_box();
    }

    ran.clear();
    key(GLFW_KEY_ESCAPE);
    show_queued_clicks();
    EXPECT_EQ(ran, std::vector<std::string>{"app.cancel"});
}

TEST_F(WindowRoutingTest, ResizeFocusCharAndEnter) {
    WindowManager::glfw_framebuffer_size_callback(handle, 0, 0);
    EXPECT_FALSE(main->resize_pending);
    EXPECT_TRUE(redraws.empty());
    WindowManager::glfw_framebuffer_size_callback(handle, 800, 500);
    EXPECT_TRUE(main->resize_pending);
    EXPECT_EQ(main->pending_width, 800u);

    const std::uint64_t before = main->focus_order;
    WindowManager::glfw_window_focus_callback(handle, GLFW_TRUE);
    const std::uint64_t first = main->focus_order;
    WindowManager::glfw_window_focus_callback(handle, GLFW_TRUE);
    EXPECT_GT(first, before);
    EXPECT_GT(main->focus_order, first);

    WindowManager::glfw_char_callback(handle, 'a');
    WindowManager::glfw_cursor_enter_callback(handle, GLFW_TRUE);
    EXPECT_EQ(redraws, (std::vector<std::string>{"resize", "focus", "focus", "char", "cursor_enter"}));
    EXPECT_EQ(ImGui::GetCurrentContext() == main->imgui_context, true)
        << "with no context current before, the window's stays current";
}

// The readout and the data tip show only while the pointer is over a plot: out of the window
// (no motion event follows the pointer out), or onto the interface (a panel, menu, dialog or
// the palette, whose motion the plots never see), they go.
TEST_F(WindowRoutingTest, LeavingThePlotDropsTheHoverReadoutAndTooltip) {
    Figure& figure = *app->registry().get(1);
    WindowManager::glfw_cursor_enter_callback(handle, GLFW_TRUE);
    frame_at(0, 0);
    const Rect vp = axes_of(1).viewport;
    const Rect rail = ui->imgui->layout_manager().nav_rail_rect();
    ASSERT_GT(rail.w, 0.0f);
    // Right over the data point (1, 1) of the 0..10 view.
    const float x = vp.x + 0.1f * vp.w, y = vp.y + 0.9f * vp.h;
    struct Case {
        const char* name;
        std::function<void()> leave;
        const char* redraw;  // the frame that removes the tip is drawn
    };
    const Case cases[] = {
        {"out of the window", [&] { WindowManager::glfw_cursor_enter_callback(handle, GLFW_FALSE); },
         "cursor_enter"},
        {"onto the tool rail",
         [&] {
             frame_at(rail.x + rail.w / 2, rail.y + 80);
             WindowManager::glfw_cursor_pos_callback(handle, rail.x + rail.w / 2, rail.y + 80);
         },
         "mouse_move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowManager::glfw_cursor_enter_callback(handle, GLFW_TRUE);
        frame_at(x, y);
        WindowManager::glfw_cursor_pos_callback(handle, x, y);
        ASSERT_TRUE(ui->input_handler.cursor().valid);
        ui->data_interaction->update(ui->input_handler.cursor(), figure);
        ASSERT_TRUE(ui->data_interaction->snapped()) << "the tooltip's point is under the cursor";

        c.leave();
        EXPECT_FALSE(ui->input_handler.cursor().valid);
        ui->input_handler.refresh_cursor();  // as each frame does: it stays gone
        EXPECT_FALSE(ui->input_handler.cursor().valid);
        ui->data_interaction->update(ui->input_handler.cursor(), figure);
        EXPECT_FALSE(ui->data_interaction->nearest.found);
        EXPECT_EQ(redraws.back(), c.redraw);
    }
}

TEST_F(WindowRoutingTest, TabAndPaneSelectionFollowEachOtherOnce) {
    ui->dock_system.split_view.root()->add_figure(1);
    ASSERT_NE(ui->dock_system.split_figure_right(1, 2, 0.5f), nullptr);
    int pane_changes = 0;
    auto hook = ui->dock_system.split_view.on_active_figure_changed;
    ui->dock_system.split_view.on_active_figure_changed = [&](FigureId id) {
        ++pane_changes;
        hook(id);
    };
    ui->tab_bar->set_active_tab(1);  // a tab switch: the pane follows once
    EXPECT_EQ(pane_changes, 1);
    EXPECT_EQ(ui->dock_system.split_view.active_figure_index(), 2u);
    EXPECT_EQ(ui->fig_manager->pending_switch, 2u);
    ui->dock_system.split_view.set_active_figure_index(1);  // a pane switch: the tab follows
    EXPECT_EQ(pane_changes, 2);
    EXPECT_EQ(ui->tab_bar->active_index(), 0u);
    EXPECT_FALSE(ui->tab_sync_guard);
}

// A click is judged where it lands, not where the mouse was when the last frame was built:
// with the pointer moved (and no frame since) onto the tool rail, neither the press nor the
// click reaches the plot; moved onto another part of the plot, the click acts there, not on
// the point under the earlier position. (xdotool moves and clicks before the next frame.)
TEST_F(WindowRoutingTest, AClickActsWhereItLandsNotWhereTheLastFrameSawTheMouse) {
    WindowManager::glfw_cursor_enter_callback(handle, GLFW_TRUE);
    auto move = [&](double x, double y) { WindowManager::glfw_cursor_pos_callback(handle, x, y); };
    auto click = [&] {
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
    };

    // A flat line through the middle of the canvas, and a spot on the plot well away from it.
    frame_at(0, 0);
    const Rect canvas = ui->imgui->layout_manager().canvas_rect();
    const Rect rail = ui->imgui->layout_manager().nav_rail_rect();
    ASSERT_GT(rail.w, 0.0f);
    const float on_x = canvas.x + canvas.w / 2, on_y = canvas.y + canvas.h / 2;
    const float off_x = on_x, off_y = on_y - 80;
    frame_at(on_x, on_y);
    move(on_x, on_y);
    ASSERT_TRUE(ui->input_handler.cursor().valid) << "the canvas middle lies on the plot";
    const float dx = ui->input_handler.cursor().data_x, dy = ui->input_handler.cursor().data_y;
    const std::vector<float> xs{dx - 100, dx, dx + 100}, ys{dy, dy, dy};
    axes_of(1).line(xs, ys);

    struct Case {
        ToolMode tool;
        float from_x, from_y;  // where the last frame saw the mouse
        float to_x, to_y;      // where the click lands
        bool acts;             // the click marks or selects the line
    };
    const Case cases[] = {
        {ToolMode::Pan, on_x, on_y, rail.x + rail.w / 2, rail.y + 80, false},
        {ToolMode::Select, on_x, on_y, rail.x + rail.w / 2, rail.y + 80, false},
        {ToolMode::Pan, on_x, on_y, off_x, off_y, false},
        {ToolMode::Select, on_x, on_y, off_x, off_y, false},
        {ToolMode::Pan, off_x, off_y, on_x, on_y, true},
        {ToolMode::Select, off_x, off_y, on_x, on_y, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.tool == ToolMode::Pan ? "Pan" : "Select") << " from ("
                                          << c.from_x << ", " << c.from_y << ") to (" << c.to_x
                                          << ", " << c.to_y << ")");
        ui->data_interaction->clear_markers();
        ui->imgui->deselect_series();
        ui->input_handler.set_tool_mode(c.tool);
        move(c.from_x, c.from_y);
        frame_at(c.from_x, c.from_y);
        move(c.to_x, c.to_y);
        // The X server's pointer is elsewhere (it is shared with every test running beside
        // this one, so it is left alone): the click still lands where its events put it.
        click();
        const bool marked = ui->data_interaction->markers.size() > 0;
        const bool selected = ui->imgui->selection.series != nullptr;
        EXPECT_EQ(c.tool == ToolMode::Pan ? marked : selected, c.acts);
        EXPECT_FALSE(c.tool == ToolMode::Pan ? selected : marked);
    }
}

// The tab drag asks the manager whether the pressed tab is still held. A click whose press
// and release both came in before the frame that saw the press is over by then; a press
// still held is held until its release arrives, in whichever window.
TEST_F(WindowRoutingTest, ATabPressIsHeldOnlyUntilItsReleaseArrived) {
    TabDragController& drag = ui->tab_drag_controller;
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
    drag.on_mouse_down(main->id, 2, 100, 10);  // the frame sees the click
    EXPECT_FALSE(drag.check_mouse_held());
    drag.update(drag.check_mouse_held(), 100, 200, 100, 200);
    EXPECT_EQ(drag.state(), TabDragController::State::Idle);

    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
    drag.on_mouse_down(main->id, 2, 100, 10);
    EXPECT_TRUE(drag.check_mouse_held());
    drag.update(drag.check_mouse_held(), 100, 200, 100, 200);
    EXPECT_EQ(drag.state(), TabDragController::State::Dragging);
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_RIGHT, release, 0);
    EXPECT_TRUE(drag.check_mouse_held()) << "another button's release";
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
    EXPECT_FALSE(drag.check_mouse_held());
    drag.cancel();
}

TEST_F(WindowRoutingTest, ClosingAFigureDropsItsStateInEveryWindow) {
    WindowContext* other = manager.create_window_with_ui(400, 300, "Other", 3, 0, 0);
    ASSERT_NE(other, nullptr);
    Figure* two = app->registry().get(2);
    Axes& axes = axes_of(2);
    ui->input_handler.set_figure(two);
    ui->input_handler.set_active_axes(&axes);
    ui->anim_controller.animate_axis_limits(axes, {0, 1}, {0, 1}, 5.0f, ease::ease_out);
    ui->home_limits[&axes] = {axes.x_limits(), axes.y_limits()};
    ui->imgui->current_figure = two;
    other->ui_ctx->data_interaction->figure = two;
    EXPECT_TRUE(manager.destroy_figure(2));
    EXPECT_EQ(ui->input_handler.figure(), nullptr);
    EXPECT_FALSE(ui->anim_controller.has_active_animations());
    EXPECT_TRUE(ui->home_limits.empty());
    EXPECT_EQ(ui->imgui->current_figure, nullptr);
    EXPECT_EQ(other->ui_ctx->data_interaction->figure, nullptr);
}

// A key typed as a user types it: down, its character, up.
void type(GLFWwindow* handle, int k, unsigned int c) {
    WindowManager::glfw_key_callback(handle, k, 0, press, 0);
    if (c != 0) WindowManager::glfw_char_callback(handle, c);
    WindowManager::glfw_key_callback(handle, k, 0, release, 0);
}

// Frames of a window that shows a Data Editor on figure 1, drawn in an ImGui window of its
// own, tall enough for the editor's table below its heading and series selector.
class DataEditorFrames {
public:
    DataEditorFrames(ImGuiIntegration& imgui, Figure& figure) : imgui_(imgui), figure_(figure) {}

    ui::DataEditor editor;

    // One frame with the mouse at (x, y) and the left button down as `down` or the window's
    // queued clicks have it. Returns the middle of the x cell of point 1, found by its
    // table's columns; (-1, -1) until the table is drawn.
    // The middle of the cell of `column` (0 x, 1 y) in `row`, as the last drawn table laid
    // them out; (-1, -1) until the table is drawn.
    ImVec2 cell(int column, int row) const {
        if (row_height_ <= 0.0f) return ImVec2(-1.0f, -1.0f);
        return ImVec2(column_mid_[column], table_top_ + row_height_ * (1.5f + static_cast<float>(row)) + 1);
    }

    ImVec2 frame(float x, float y, bool down = false) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGuiIntegration::HeadlessFrameInput input;
        input.display_width = 640;
        input.display_height = 1000;
        input.mouse_x = x;
        input.mouse_y = y;
        input.mouse_down[0] = down;
        imgui_.new_frame_headless(input);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 980));
        ImGui::Begin("data");
        editor.draw(figure_);
        ImVec2 cell{-1.0f, -1.0f};
        for (int i = 0; i < GImGui->Tables.GetMapSize(); ++i) {
            const ImGuiTable* t = GImGui->Tables.TryGetMapData(i);
            if (t == nullptr || t->ColumnsCount != 3 || t->OuterWindow == nullptr ||
                std::strncmp(t->OuterWindow->Name, "data", 4) != 0 ||
                t->LastFrameActive != ImGui::GetFrameCount())
                continue;
            const float row = ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().CellPadding.y;
            cell = ImVec2((t->Columns[1].MinX + t->Columns[1].MaxX) / 2,
                          t->OuterRect.Min.y + row * 2.5f + 1);
            row_height_ = row;
            table_top_ = t->OuterRect.Min.y;
            for (int c = 0; c < 2; ++c) column_mid_[c] = (t->Columns[c + 1].MinX + t->Columns[c + 1].MaxX) / 2;
        }
        ImGui::End();
        ImGui::EndFrame();
        ImGui::SetCurrentContext(previous);
        return cell;
    }

private:
    ImGuiIntegration& imgui_;
    Figure& figure_;
    float row_height_ = 0.0f;
    float table_top_ = 0.0f;
    float column_mid_[2] = {0.0f, 0.0f};
};

// Draws the editor until its table shows, then presses and releases the mouse on the x cell of
// point 1 before any frame has seen the click, as a quick user or a slow frame gives it.
ImVec2 click_cell_unseen(GLFWwindow* handle, DataEditorFrames& data) {
    ImVec2 cell;
    for (int i = 0; i < 3; ++i) cell = data.frame(-1, -1);
    EXPECT_GE(cell.x, 0.0f);
    WindowManager::glfw_cursor_pos_callback(handle, cell.x, cell.y);
    data.frame(cell.x, cell.y);
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
    WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
    return cell;
}

// A value typed into a Data Editor cell right after the click that opens it, before the cell's
// field has taken the keyboard (a frame or two), as a quick typist or a slow frame gives it:
// the digits are the cell's, never a shortcut's (a 2 would switch to figure 2), and Enter sets
// the value and closes the cell for good.
TEST_F(WindowRoutingTest, KeysTypedIntoAnOpenDataEditorCellAreTheCells) {
    ui->cmd_registry.register_command("figure.tab_2", "figure.tab_2",
                                      [this] { ran.emplace_back("figure.tab_2"); }, "", "Test", 0);
    Figure& figure = *app->registry().get(1);
    LineSeries& line = *dynamic_cast<LineSeries*>(figure.subplot(1, 1, 1).series()[0].get());
    DataEditorFrames data(*ui->imgui, figure);
    ImVec2 cell;
    for (int i = 0; i < 3; ++i) cell = data.frame(-1, -1);
    ASSERT_GE(cell.x, 0.0f);
    data.frame(cell.x, cell.y);
    data.frame(cell.x, cell.y, true);
    data.frame(cell.x, cell.y);
    ASSERT_TRUE(data.editor.editing()) << cell.x << ", " << cell.y;
    // "2" at once, another "2" after one more frame, Enter after the next.
    type(handle, '2', '2');
    data.frame(cell.x, cell.y);
    type(handle, '2', '2');
    data.frame(cell.x, cell.y);
    type(handle, GLFW_KEY_ENTER, 0);
    for (int i = 0; i < 4; ++i) data.frame(cell.x, cell.y);
    EXPECT_TRUE(ran.empty()) << ran.front();
    EXPECT_EQ(line.x[1], 22.0);
    EXPECT_FALSE(data.editor.editing());
    // A digit now, with the cell closed, is the shortcut's again.
    type(handle, '2', '2');
    EXPECT_EQ(ran, std::vector<std::string>{"figure.tab_2"});
}

// A click on a Data Editor cell and a value typed at once, all before the next frame (as
// `xdotool click 1 type 42 key Return` sends them to a window drawing slow frames): the keys
// wait for the frames that show the press and the release, so the cell the click opens takes
// them in the order typed. The value is set, no shortcut acts on a digit (a 4 would switch to
// figure 4), and the cell Enter closed stays closed.
TEST_F(WindowRoutingTest, KeysTypedBeforeAFrameShowsTheClickThatOpensACellAreTheCells) {
    for (char digit = '1'; digit <= '9'; ++digit) {
        const std::string id = std::string("figure.tab_") + digit;
        ui->cmd_registry.register_command(id, id, [this, id] { ran.push_back(id); }, "", "Test", 0);
    }
    Figure& figure = *app->registry().get(1);
    LineSeries& line = *dynamic_cast<LineSeries*>(figure.subplot(1, 1, 1).series()[0].get());
    DataEditorFrames data(*ui->imgui, figure);
    const ImVec2 cell = click_cell_unseen(handle, data);
    ASSERT_GE(cell.x, 0.0f);
    type(handle, '4', '4');
    type(handle, '2', '2');
    type(handle, GLFW_KEY_ENTER, 0);
    // Open or not at each frame, with the keys that waited routed after it, as the runtime
    // routes them between frames.
    std::string open;
    for (int i = 0; i < 10; ++i) {
        data.frame(cell.x, cell.y);
        WindowManager::route_held_keys(*main);
        open += data.editor.editing() ? 'o' : '-';
    }
    EXPECT_TRUE(ran.empty()) << ran.front();
    EXPECT_EQ(line.x[1], 42.0);
    const std::size_t opened = open.find('o');
    ASSERT_NE(opened, std::string::npos) << "the click opened no cell";
    EXPECT_EQ(open.find('-', opened), open.find_last_not_of('-') + 1) << open;
    EXPECT_LE(open.find_last_not_of('-'), 5u) << "closed late: " << open;

    // With no click waiting for a frame, a digit is the shortcut's at once.
    type(handle, '2', '2');
    EXPECT_EQ(ran, std::vector<std::string>{"figure.tab_2"});

    // The cell opened again, then a click beside the editor or on its window's empty space,
    // which closes it, and a digit typed at once: the digit is the shortcut's, as it would be
    // had a frame come between, not the closing cell's nor the window's the click held.
    for (const ImVec2 at : {ImVec2(620, 500), ImVec2(300, 960)}) {
        SCOPED_TRACE(testing::Message() << "a click at (" << at.x << ", " << at.y << ")");
        ran.clear();
        WindowManager::glfw_cursor_pos_callback(handle, cell.x, cell.y);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
        for (int i = 0; i < 4; ++i) data.frame(cell.x, cell.y);
        ASSERT_TRUE(data.editor.editing());
        WindowManager::glfw_cursor_pos_callback(handle, at.x, at.y);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
        type(handle, '3', '3');
        for (int i = 0; i < 4; ++i) {
            data.frame(at.x, at.y);
            WindowManager::route_held_keys(*main);
        }
        EXPECT_FALSE(data.editor.editing());
        EXPECT_EQ(ran, std::vector<std::string>{"figure.tab_3"});
        EXPECT_EQ(line.x[1], 42.0);
    }
}

// A click that opens a Data Editor cell, then Delete and Ctrl+V at once, before a frame shows
// the click: the keys wait for the frames that open the cell and are then the cell's, not the
// bindings that would delete or paste series.
TEST_F(WindowRoutingTest, EditingKeysTypedBeforeAFrameShowsTheClickThatOpensACellAreTheCells) {
    ui->cmd_registry.register_command("series.paste", "series.paste",
                                      [this] { ran.emplace_back("series.paste"); }, "", "Test", 0);
    manager.set_clipboard_writer([](std::string) { return std::string(); });
    Figure& figure = *app->registry().get(1);
    DataEditorFrames data(*ui->imgui, figure);
    const ImVec2 cell = click_cell_unseen(handle, data);
    ASSERT_GE(cell.x, 0.0f);
    type(handle, GLFW_KEY_DELETE, 0);
    WindowManager::glfw_key_callback(handle, 'V', 0, press, GLFW_MOD_CONTROL);
    WindowManager::glfw_key_callback(handle, 'V', 0, release, GLFW_MOD_CONTROL);
    for (int i = 0; i < 6; ++i) {
        data.frame(cell.x, cell.y);
        WindowManager::route_held_keys(*main);
    }
    EXPECT_TRUE(data.editor.editing());
    EXPECT_TRUE(ran.empty()) << ran.front();
}

// A click on the plot (which opens nothing) and keys typed at once, before the next frame:
// they wait for the frames that show the click, then go where they would have gone. Each
// binding runs once, in the order typed, with the modifiers its own key came with.
TEST_F(WindowRoutingTest, KeysTypedRightAfterAClickOnThePlotRunTheirBindingsOnce) {
    ui->cmd_registry.register_command("figure.tab_2", "figure.tab_2",
                                      [this] { ran.emplace_back("figure.tab_2"); }, "", "Test", 0);
    const auto send = [&](int k, int action, int mods) {
        WindowManager::glfw_key_callback(handle, k, 0, action, mods);
    };
    struct Case {
        const char* what;
        std::function<void()> typed;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"a digit", [&] { type(handle, '2', '2'); }, {"figure.tab_2"}},
        {"Ctrl+Z, held as users hold it",
         [&] {
             send(GLFW_KEY_LEFT_CONTROL, press, GLFW_MOD_CONTROL);
             send('Z', press, GLFW_MOD_CONTROL);
             send('Z', release, GLFW_MOD_CONTROL);
             send(GLFW_KEY_LEFT_CONTROL, release, 0);
         },
         {"edit.undo"}},
        {"a Ctrl tapped before a digit",
         [&] {
             send(GLFW_KEY_LEFT_CONTROL, press, GLFW_MOD_CONTROL);
             send(GLFW_KEY_LEFT_CONTROL, release, 0);
             type(handle, '2', '2');
         },
         {"figure.tab_2"}},
        {"a digit, then Delete",
         [&] {
             type(handle, '2', '2');
             key(GLFW_KEY_DELETE);
         },
         {"figure.tab_2", "series.delete"}},
    };
    frame_at(0, 0);
    const Rect canvas = ui->imgui->layout_manager().canvas_rect();
    const float x = canvas.x + canvas.w / 2, y = canvas.y + canvas.h / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ran.clear();
        WindowManager::glfw_cursor_pos_callback(handle, x, y);
        frame_at(x, y);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
        c.typed();
        EXPECT_TRUE(ran.empty()) << "ran before a frame showed the click";
        for (int i = 0; i < 4; ++i) {
            frame_at(x, y);
            WindowManager::route_held_keys(*main);
        }
        EXPECT_EQ(ran, c.runs);
    }
}

// Values typed quickly into Data Editor cells, each right after the click that opens its cell,
// on a window whose frames come late (as on a loaded machine: several keys, a key's repeats
// and the next click arrive before a frame draws). Whatever number of events come between two
// frames, each key reaches the cell its click opened, once and in order: every value is set
// where it was typed, a held key gives each of its repeats once, and no shortcut acts on a digit.
TEST_F(WindowRoutingTest, ValuesTypedAtOnceAfterClicksOnSlowFramesReachTheirCells) {
    for (char digit = '1'; digit <= '9'; ++digit) {
        const std::string id = std::string("figure.tab_") + digit;
        ui->cmd_registry.register_command(id, id, [this, id] { ran.push_back(id); }, "", "Test", 0);
    }
    // One event as the window gets it; a frame may come before any of them.
    using Event = std::function<void()>;
    const auto key_event = [this](int k, int action, int mods = 0) {
        return Event([=, this] { WindowManager::glfw_key_callback(handle, k, 0, action, mods); });
    };
    const auto char_event = [this](unsigned int c) {
        return Event([=, this] { WindowManager::glfw_char_callback(handle, c); });
    };
    const auto typed = [&](const std::string& text, std::vector<Event>& events) {
        for (const char c : text) {
            const int k = c == '.' ? GLFW_KEY_PERIOD : c == '-' ? GLFW_KEY_MINUS : c;
            events.push_back(key_event(k, press));
            events.push_back(char_event(static_cast<unsigned char>(c)));
            events.push_back(key_event(k, release));
        }
    };
    const auto enter = [&](std::vector<Event>& events) {
        events.push_back(key_event(GLFW_KEY_ENTER, press));
        events.push_back(key_event(GLFW_KEY_ENTER, release));
    };
    // A key held until it repeats twice: its character three times.
    const auto held = [&](int k, unsigned int c, std::vector<Event>& events) {
        events.push_back(key_event(k, press));
        events.push_back(char_event(c));
        for (int i = 0; i < 2; ++i) {
            events.push_back(key_event(k, GLFW_REPEAT));
            events.push_back(char_event(c));
        }
        events.push_back(key_event(k, release));
    };

    // Each case on a figure of its own, with the values the fixture gave it.
    FigureId id = 0;
    for (const int per_frame : {1, 2, 3, 5, 7, 11, 40, 1000}) {
        SCOPED_TRACE(testing::Message() << per_frame << " events a frame");
        ran.clear();
        Figure& figure = *app->registry().get(++id);
        const LineSeries& line = *dynamic_cast<LineSeries*>(figure.subplot(1, 1, 1).series()[0].get());
        const std::vector<double> x0 = line.x, y0 = line.y;
        DataEditorFrames data(*ui->imgui, figure);
        for (int i = 0; i < 3; ++i) data.frame(-1, -1);
        ASSERT_GE(data.cell(0, 0).x, 0.0f);
        std::vector<Event> events;
        const auto click = [&](ImVec2 at) {
            events.push_back([=, this] { WindowManager::glfw_cursor_pos_callback(handle, at.x, at.y); });
            events.push_back([this] {
                WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
            });
            events.push_back([this] {
                WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
            });
        };
        click(data.cell(0, 0));
        typed("10.565", events);
        enter(events);
        click(data.cell(0, 1));
        typed("1", events);
        held('0', '0', events);
        typed("5", events);
        enter(events);
        click(data.cell(1, 2));
        typed("-7.25", events);
        enter(events);

        ImVec2 mouse(-1, -1);
        std::size_t next = 0;
        for (int frame = 0; frame < 200 && (next < events.size() || ui->imgui->has_pending_input()); ++frame) {
            for (int i = 0; i < per_frame && next < events.size(); ++i) events[next++]();
            if (main->cursor_known) mouse = ImVec2(static_cast<float>(main->cursor_position[0]),
                                                   static_cast<float>(main->cursor_position[1]));
            data.frame(mouse.x, mouse.y);
            WindowManager::route_held_keys(*main);
        }
        for (int i = 0; i < 6; ++i) {
            data.frame(mouse.x, mouse.y);
            WindowManager::route_held_keys(*main);
        }
        EXPECT_TRUE(ran.empty()) << ran.front();
        EXPECT_EQ(line.x[0], 10.565);
        EXPECT_EQ(line.x[1], 10005.0);
        EXPECT_EQ(line.y[2], -7.25);
        EXPECT_EQ(line.y[0], y0[0]);
        EXPECT_EQ(line.y[1], y0[1]);
        EXPECT_EQ(line.x[2], x0[2]);
        EXPECT_FALSE(data.editor.editing());
    }
}

// Ctrl+Z and Ctrl+Shift+Z typed into a text field after a plot edit take back and give again
// the field's own typing, and never the plots' step: a value typed into a Data Editor cell
// and the palette's search. The edit stays on the plot, and its undo step with it; once no
// field is typed into, Ctrl+Z undoes it.
TEST_F(WindowRoutingTest, UndoAndRedoTypedIntoATextFieldAreTheFields) {
    UndoManager& undo = ui->undo_mgr;
    ui->cmd_registry.register_command("edit.undo", "Undo", [&] { ran.emplace_back("edit.undo"); undo.undo(); },
                                      "", "Test", 0);
    ui->cmd_registry.register_command("edit.redo", "Redo", [&] { ran.emplace_back("edit.redo"); undo.redo(); },
                                      "", "Test", 0);
    Figure& figure = *app->registry().get(1);
    const LineSeries& line = *dynamic_cast<LineSeries*>(figure.subplot(1, 1, 1).series()[0].get());
    DataEditorFrames data(*ui->imgui, figure);
    data.editor.set_undo_manager(&undo);
    ImVec2 mouse(-1, -1);
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            data.frame(mouse.x, mouse.y);
            WindowManager::route_held_keys(*main);
        }
    };
    // A click on the cell of `column` in `row`, where the table lies now.
    const auto click = [&](int column, int row) {
        mouse = data.cell(column, row);
        WindowManager::glfw_cursor_pos_callback(handle, mouse.x, mouse.y);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, press, 0);
        WindowManager::glfw_mouse_button_callback(handle, GLFW_MOUSE_BUTTON_LEFT, release, 0);
        frames(4);
        EXPECT_TRUE(data.editor.editing()) << "the click opened no cell";
    };
    const auto typed = [&](int k, unsigned int c) {
        type(handle, k, c);
        frames(2);
    };
    const auto chord = [&](int k, int mods) {
        key(k, mods);
        frames(2);
    };
    constexpr int ctrl = GLFW_MOD_CONTROL, shift = GLFW_MOD_SHIFT;
    frames(3);
    ASSERT_GE(data.cell(0, 0).x, 0.0f);

    // The plot edit: 7 typed into y[1].
    click(1, 1);
    typed('7', '7');
    typed(GLFW_KEY_ENTER, 0);
    ASSERT_EQ(line.y[1], 7.0);
    ASSERT_EQ(undo.undo_count(), 1u);

    // 9 typed over x[1]'s 1 and taken back (the 9, then the 1 it replaced): Enter leaves x[1]
    // as it was.
    click(0, 1);
    typed('9', '9');
    chord('Z', ctrl);
    chord('Z', ctrl);
    typed(GLFW_KEY_ENTER, 0);
    EXPECT_EQ(line.x[1], 1.0);
    EXPECT_EQ(line.y[1], 7.0) << "the plot's step was undone";
    EXPECT_EQ(undo.undo_count(), 1u);
    // 9 typed over x[2]'s 2, taken back and given again: Enter sets the 9.
    click(0, 2);
    typed('9', '9');
    chord('Z', ctrl);
    chord('Z', ctrl | shift);
    typed(GLFW_KEY_ENTER, 0);
    EXPECT_EQ(line.x[2], 9.0);
    EXPECT_EQ(line.x[1], 1.0);
    EXPECT_EQ(line.y[1], 7.0);
    EXPECT_EQ(undo.undo_count(), 2u);
    EXPECT_EQ(undo.redo_count(), 0u);
    EXPECT_TRUE(ran.empty()) << ran.front();

    // The palette's search, typed into a letter a frame.
    ui->cmd_palette.open();
    frame_at(0, 0);
    for (const char c : std::string("grid")) {
        type(handle, std::toupper(c), static_cast<unsigned char>(c));
        frame_at(0, 0);
    }
    ASSERT_STREQ(ui->cmd_palette.query(), "grid");
    key('Z', ctrl);
    frame_at(0, 0);
    EXPECT_STREQ(ui->cmd_palette.query(), "gri");
    key('Z', ctrl | shift);
    frame_at(0, 0);
    EXPECT_STREQ(ui->cmd_palette.query(), "grid");
    EXPECT_TRUE(ran.empty()) << ran.front();
    EXPECT_EQ(line.x[2], 9.0);
    EXPECT_EQ(undo.undo_count(), 2u);

    // No field typed into: Ctrl+Z is the plots' again.
    ui->cmd_palette.close();
    frame_at(0, 0);
    frame_at(0, 0);
    key('Z', ctrl);
    EXPECT_EQ(ran, std::vector<std::string>{"edit.undo"});
    EXPECT_EQ(line.x[2], 2.0);
}

}  // namespace
}  // namespace quorvel
