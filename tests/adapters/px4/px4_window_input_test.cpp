// quorvel-px4's window driven with keys and the pointer as the X server delivers them (under
// Xvfb): the menu bar's chords and the plots' keys read the same modifiers, and a command
// chosen from the command bar acts on the plot the user last worked in. The pointer is the
// display's own, so these tests run alone (see tests/CMakeLists.txt).
#include "adapters/px4/px4_program.hpp"
#include "adapters/px4/ulog_file_panel.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_hooks.hpp"
#include "app/session_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "tests/app/display_available.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

// Last: Xlib's macros (None, Status, ...) clash with the names above.
#include "tests/app/x_input.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using quorvel::testing::XInput;

struct View {
    AxisLimits x;
    AxisLimits y;
    friend bool operator==(const View& a, const View& b) {
        return a.x.min == b.x.min && a.x.max == b.x.max && a.y.min == b.y.min && a.y.max == b.y.max;
    }
};

View view_of(const Axes& axes) { return {axes.x_limits(), axes.y_limits()}; }

std::string describe(const View& v) {
    return "x [" + std::to_string(v.x.min) + ", " + std::to_string(v.x.max) + "] y [" +
           std::to_string(v.y.min) + ", " + std::to_string(v.y.max) + "]";
}

// The viewer on the two-preset log with a hand-picked field below the presets ("PX4 ULog
// Fields"), every plot fitted to its data.
class Px4WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        const FloatLog log = two_preset_log();
        Px4AppConfig config;
        config.ulog_path = folder.write("presets.ulg", log.writer().bytes());
        AppHooks hooks;
        hooks.setup_logging = [] {};  // the test's capture keeps the log
        program = std::make_unique<Px4Program>(config, hooks);
        ASSERT_TRUE(program->start());
        WindowManager* windows = program->app.window_manager();
        main = windows->find_window(windows->main_window_id());
        ASSERT_NE(main, nullptr);
        program->shell.canvas.plot_field("battery_status", "current_a", -1);
        steps(3);
        input = std::make_unique<XInput>(main->glfw_window);
        ASSERT_TRUE(input->connected());
        Figure& canvas = figure();
        ASSERT_GE(canvas.axes.size(), 3u);
        for (const auto& axes : canvas.axes) axes->auto_fit();
        steps(2);
    }
    void TearDown() override {
        input.reset();
        if (program) program->stop();
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            program->app.session()->redraw_tracker.request_redraw("test");
            program->step();
        }
    }
    // Steps until `done` holds; false when it never did.
    bool steps_until(const std::function<bool()>& done, int most = 30) {
        for (int i = 0; i < most && !done(); ++i) steps(1);
        return done();
    }
    Figure& figure() { return *program->canvas_figure(); }
    std::string figure_title() {
        const FigureManager& figures = *main->ui_ctx->fig_manager;
        return figures.get_title(figures.active_id);
    }
    ImGuiContext& imgui() { return *main->imgui_context; }
    // The Data Editor shown, and the middle of the y cell of point 1 of the first plot's first
    // line, in the topmost table of three columns the last frame drew; (-1, -1) without one.
    ImVec2 data_editor_y_cell() {
        interface().inspector_section = 3;
        interface().layout_manager().set_inspector_visible(true);
        steps(4);
        const ImGuiTable* table = nullptr;
        ImGuiContext& g = imgui();
        for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
            const ImGuiTable* t = g.Tables.TryGetMapData(i);
            if (t == nullptr || t->ColumnsCount != 3 || t->LastFrameActive != g.FrameCount) continue;
            if (table == nullptr || t->OuterRect.Min.y < table->OuterRect.Min.y) table = t;
        }
        if (table == nullptr) return ImVec2(-1.0f, -1.0f);
        const float row = g.FontSize + 2 * g.Style.CellPadding.y;
        return ImVec2((table->Columns[2].MinX + table->Columns[2].MaxX) / 2,
                      table->OuterRect.Min.y + row * 2.5f + 1);
    }
    ImGuiIntegration& interface() { return *main->ui_ctx->imgui; }

    // The pointer moved there, and a frame drawn.
    void move(float x, float y) {
        input->move(static_cast<int>(x), static_cast<int>(y));
        steps(1);
    }
    void click(float x, float y) {
        move(x, y);
        input->button(static_cast<int>(x), static_cast<int>(y), true);
        steps(2);
        input->button(static_cast<int>(x), static_cast<int>(y), false);
        steps(2);
    }
    // Pans `axes` by dragging from its middle 120 pixels to the left and a little down. The
    // pointer rests before the release, so the pan ends without inertia.
    void pan(const Axes& axes) {
        const Rect& v = axes.viewport;
        const float x = v.x + v.w / 2, y = v.y + v.h / 2;
        move(x, y);
        input->button(static_cast<int>(x), static_cast<int>(y), true);
        steps(2);
        for (int i = 1; i <= 4; ++i) move(x - 30.0f * static_cast<float>(i), y + 5.0f * static_cast<float>(i));
        steps(1);
        input->button(static_cast<int>(x - 120), static_cast<int>(y + 20), false);
        steps(2);
    }
    // Moves the pointer along a line of the window until the interface hovers `id`; false
    // when it never does.
    bool hover(ImGuiID id, float x0, float y0, float x1, float y1, float& x, float& y) {
        const int n = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) / 6.0f) + 1;
        for (int i = 0; i <= n; ++i) {
            x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(n);
            y = y0 + (y1 - y0) * static_cast<float>(i) / static_cast<float>(n);
            move(x, y);
            if (imgui().HoveredId == id) return true;
        }
        return false;
    }
    // Chooses `row` of the command bar's `menu` with the pointer, coming from where it is.
    void choose_from_command_bar(const char* menu, const char* row) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(&imgui());
        const ImGuiWindow* bar = ImGui::FindWindowByName("##commandbar");
        ImGui::SetCurrentContext(previous);
        ASSERT_NE(bar, nullptr);
        float x = 0, y = 0;
        const float bar_y = bar->Pos.y + bar->Size.y / 2;
        ASSERT_TRUE(hover(ImHashStr(menu, 0, bar->ID), bar->Pos.x, bar_y, bar->Pos.x + bar->Size.x, bar_y, x, y))
            << menu << " never hovered";
        click(x, y);
        ASSERT_TRUE(steps_until([&] { return !imgui().OpenPopupStack.empty(); })) << menu << " never opened";
        steps(2);  // it takes its size in the frame after it opens
        ASSERT_FALSE(imgui().OpenPopupStack.empty());
        const ImGuiWindow* popup = imgui().OpenPopupStack.back().Window;
        ASSERT_NE(popup, nullptr);
        const float popup_x = popup->Pos.x + popup->Size.x / 2;
        ASSERT_TRUE(hover(ImHashStr(row, 0, popup->ID), popup_x, popup->Pos.y, popup_x,
                          popup->Pos.y + popup->Size.y, x, y))
            << row << " never hovered";
        click(x, y);
        steps(2);
    }

    TempFolder folder;
    std::unique_ptr<Px4Program> program;
    WindowContext* main = nullptr;
    std::unique_ptr<XInput> input;
    test::LogCapture log;
};

// Where keyboard focus follows the pointer, a Ctrl let go outside the window never tells the
// window, and a Ctrl tapped just before a key is still held for the frame that shows that
// key. Neither makes a plain Q or O a chord: Q does the plots' Q (the canvas stays, and the
// status bar says why) and O nothing, while Ctrl+O and Ctrl+Q, held as users hold them, open
// the dialog and end the run, saying so.
TEST_F(Px4WindowInput, APlainKeyIsNeverAChordWhateverTheModifiersDidBefore) {
    struct Case {
        const char* what;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"Ctrl tapped just before, in the same frame",
         [&] {
             input->key(XK_Control_L, true, 0);
             input->key(XK_Control_L, false, ControlMask);
         }},
        {"Ctrl held here and let go in another window",
         [&] {
             input->key(XK_Control_L, true, 0);
             steps(3);
         }},
    };
    const std::string stays = figure_title() + " stays open: this window keeps its last figure";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        interface().status_note.clear();
        c.before();
        input->tap(XK_q, 0);
        input->tap(XK_o, 0);
        EXPECT_TRUE(steps_until([&] { return interface().status_note == stays; }))
            << "the plots' Q never ran: " << interface().status_note;
        steps(2);
        EXPECT_FALSE(program->shell.quit_requested.load());
        EXPECT_FALSE(program->shell.file_chooser.is_open());
        EXPECT_FALSE(imgui().IO.KeyCtrl) << "Ctrl is up";
    }
    EXPECT_EQ(log.count("main_loop: Exit asked for by Ctrl+Q"), 0u);

    input->key(XK_Control_L, true, 0);
    input->tap(XK_o, ControlMask);
    input->key(XK_Control_L, false, ControlMask);
    EXPECT_TRUE(steps_until([&] { return program->shell.file_chooser.is_open(); })) << "Ctrl+O";
    program->shell.file_chooser.cancel();
    steps(2);

    input->key(XK_Control_L, true, 0);
    input->tap(XK_q, ControlMask);
    input->key(XK_Control_L, false, ControlMask);
    EXPECT_TRUE(steps_until([&] { return program->shell.quit_requested.load(); })) << "Ctrl+Q";
    EXPECT_EQ(log.count("main_loop: Exit asked for by Ctrl+Q"), 1u);
}

// The window manager's close of the main window ends the run, and the log says so.
TEST_F(Px4WindowInput, ClosingTheMainWindowEndsTheRunAndSaysSo) {
    input->close();
    bool done = false;
    for (int i = 0; i < 30 && !done; ++i) done = program->step().done;
    EXPECT_TRUE(done);
    EXPECT_EQ(log.count("main_loop: Exit asked for by closing the main window"), 1u);
}

// "PX4 ULog Fields" panned and clicked, then View > Zoom to Fit from the command bar: the
// pointer's way up crosses the presets and the row lies over the top one, yet the fields
// plot is fitted and the presets keep their views. A pressed over a plot fits that plot.
TEST_F(Px4WindowInput, ZoomToFitFromTheCommandBarFitsThePlotLastWorkedIn) {
    Figure& canvas = figure();
    std::vector<View> fitted;
    for (const auto& axes : canvas.axes) fitted.push_back(view_of(*axes));
    Axes& fields = *canvas.axes.back();
    ASSERT_EQ(fields.title(), "PX4 ULog Fields");
    const Rect v = fields.viewport;

    pan(fields);
    ASSERT_FALSE(view_of(fields) == fitted.back()) << "the pan moved nothing";
    click(v.x + v.w * 0.8f, v.y + v.h / 2);
    const View panned = view_of(fields);
    // Straight up over every plot above it, to the command bar.
    for (float y = v.y + v.h / 2; y > canvas.axes.front()->viewport.y; y -= 40.0f) move(v.x + v.w * 0.8f, y);
    choose_from_command_bar("View", "Zoom to Fit");

    EXPECT_EQ(view_of(fields), fitted.back()) << "the fields plot, panned to " << describe(panned)
                                              << ", is at " << describe(view_of(fields));
    for (std::size_t i = 0; i + 1 < canvas.axes.size(); ++i)
        EXPECT_EQ(view_of(*canvas.axes[i]), fitted[i])
            << canvas.axes[i]->title() << " is at " << describe(view_of(*canvas.axes[i]));

    // Both panned, the top one last; A pressed with the pointer over the fields plot fits the
    // plot under the pointer.
    Axes& top = *canvas.axes.front();
    pan(fields);
    pan(top);
    const View top_panned = view_of(top);
    move(v.x + v.w / 2, v.y + v.h / 2);
    input->tap(XK_a, 0);
    EXPECT_TRUE(steps_until([&] { return view_of(fields) == fitted.back(); })) << describe(view_of(fields));
    EXPECT_EQ(view_of(top), top_panned);
}

// The Data Editor on the first plot, a click on the y cell of its first line's point 1 and
// a value typed at once, all read by the window before its next frame (as `xdotool click 1
// type 42 key Return` gives them to a window drawing slow frames): the cell the click opens
// takes the value, no digit reaches a shortcut (the figure shown stays), and Enter leaves
// the cell closed.
TEST_F(Px4WindowInput, AValueTypedAtOnceAfterTheClickOnADataEditorCellIsTheCells) {
    ImGuiIntegration& ui = interface();
    auto& line = dynamic_cast<LineSeries&>(*figure().axes.front()->series().front());
    ASSERT_GE(line.y.size(), 2u);
    const ImVec2 cell = data_editor_y_cell();
    ASSERT_GE(cell.x, 0.0f) << "no Data Editor table drawn";
    const float x = cell.x, y = cell.y;
    const std::string shown = figure_title();

    move(x, y);
    input->button(static_cast<int>(x), static_cast<int>(y), true);
    input->button(static_cast<int>(x), static_cast<int>(y), false);
    input->tap(XK_4, 0);
    input->tap(XK_2, 0);
    input->tap(XK_Return, 0);
    EXPECT_TRUE(steps_until([&] { return line.y[1] == 42.0; }, 20)) << "y[1] is " << line.y[1];
    steps(4);
    EXPECT_FALSE(ui.data_editor.editing());
    EXPECT_EQ(figure_title(), shown);
    EXPECT_EQ(line.y[1], 42.0);
}

// A value set in the Data Editor, then the topic filter typed into and Ctrl+Z and
// Ctrl+Shift+Z pressed as users press them: the filter's last letter goes and comes back, and
// the value, with its undo step, stays.
TEST_F(Px4WindowInput, UndoAndRedoInTheTopicFilterAreTheFilters) {
    auto& line = dynamic_cast<LineSeries&>(*figure().axes.front()->series().front());
    const ImVec2 cell = data_editor_y_cell();
    ASSERT_GE(cell.x, 0.0f) << "no Data Editor table drawn";
    click(cell.x, cell.y);
    for (const KeySym k : {XK_4, XK_2, XK_Return}) {
        input->tap(k, 0);
        steps(2);
    }
    ASSERT_TRUE(steps_until([&] { return line.y[1] == 42.0; })) << "y[1] is " << line.y[1];
    UndoManager& undo = main->ui_ctx->undo_mgr;
    const std::size_t steps_kept = undo.undo_count();
    ASSERT_GE(steps_kept, 1u);

    // The filter: the first text field of the panel column, found by the pointer's shape.
    ImGuiContext& g = imgui();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&g);
    const ImGuiWindow* column = ImGui::FindWindowByName("##Px4PanelColumn");
    ImGui::SetCurrentContext(previous);
    ASSERT_NE(column, nullptr);
    const float x = column->Pos.x + column->Size.x / 2;
    float y = column->Pos.y;
    for (; y < column->Pos.y + column->Size.y; y += 4.0f) {
        move(x, y);
        if (g.MouseCursor == ImGuiMouseCursor_TextInput) break;
    }
    ASSERT_LT(y, column->Pos.y + column->Size.y) << "no text field in the panel column";
    click(x, y);
    for (const KeySym k : {XK_b, XK_a, XK_t, XK_t}) {
        input->tap(k, 0);
        steps(2);
    }
    const char* filter = program->shell.ulog_panel->topic_filter;
    ASSERT_STREQ(filter, "batt");

    input->key(XK_Control_L, true, 0);
    input->tap(XK_z, ControlMask);
    input->key(XK_Control_L, false, ControlMask);
    steps(3);
    EXPECT_STREQ(filter, "bat");
    input->key(XK_Control_L, true, 0);
    input->key(XK_Shift_L, true, ControlMask);
    input->tap(XK_z, ControlMask | ShiftMask);
    input->key(XK_Shift_L, false, ControlMask | ShiftMask);
    input->key(XK_Control_L, false, ControlMask);
    steps(3);
    EXPECT_STREQ(filter, "batt");
    EXPECT_EQ(line.y[1], 42.0) << "the value's step was undone";
    EXPECT_EQ(undo.undo_count(), steps_kept);
    EXPECT_EQ(undo.redo_count(), 0u);
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
