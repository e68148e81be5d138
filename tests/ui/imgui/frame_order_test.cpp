// One frame of the whole interface on the CPU: the order panels are submitted in, the hook
// of the flight-log shell, the animated inspector fade and bottom panel, the frame-wide
// overlays and the welcome screen of a window without figures.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "anim/animation_curve_editor.hpp"
#include "anim/timeline_editor.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "headless_integration.hpp"
#include "io/file_chooser.hpp"
#include "theme/theme_manager.hpp"
#include "ui/chrome/command_palette.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/shortcut_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/box_zoom_overlay.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/interaction/tooltip_placement.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {
namespace {

using FrameOrder = test::HeadlessIntegration;

// The fade and easing expectations below assume that each headless frame advances the animations
// by this step.
constexpr float dt60 = 1.0f / 60.0f;

// True only for a window that was begun in the current frame. A window kept from an earlier frame
// but not submitted now is found but is not Active.
bool drawn_this_frame(const char* window_name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(window_name);
    return window != nullptr && window->Active;
}

// Looks for an exact packed colour among all vertices of the last rendered frame. A blended colour
// or a different alpha does not match, so the tests pass the very alpha the code draws with.
bool drew_color(ImU32 color) {
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if (v.col == color) return true;
    return false;
}

// A figure with one plotted axes, laid out for a 1280 x 720 display.
struct PlottedFigure {
    // The viewport is set by hand to the rectangle that the interaction tests also give
    // set_viewport. This puts screen points such as (300, 300) inside the plot.
    PlottedFigure() {
        Axes& axes = figure.subplot(1, 1, 1);
        axes.line(std::vector<float>{0, 1, 2, 3}, std::vector<float>{0, 1, 4, 9});
        axes.xlim(0, 10);
        axes.ylim(0, 10);
        axes.viewport = Rect{100, 100, 1000, 500};
    }
    // Returns the single axes made in the constructor.
    Axes& axes() { return *figure.axes.front(); }
    Figure figure{FigureConfig{1280, 720}};
};

// The hook counts its calls: one per build_ui frame, and none for build_empty_ui, which also
// leaves no current figure.
TEST_F(FrameOrder, ExtraHookRunsOncePerFrameAndNeverOnTheEmptyScreen) {
    PlottedFigure f;
    int calls = 0;
    ui.set_extra_draw_callback([&] { ++calls; });
    // A mouse at (-1, -1) lies off the display, so nothing is hovered.
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    EXPECT_EQ(calls, 1);
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    EXPECT_EQ(calls, 2);
    frame(-1, -1, false, [&] { ui.build_empty_ui(); });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ui.current_figure, nullptr);
}

// A window's command palette and its registry, given to the interface layer.
struct WindowPalette {
    explicit WindowPalette(ImGuiIntegration& ui) {
        palette.set_registry(&registry);
        ui.set_command_palette(&palette);
    }
    CommandRegistry registry;
    CommandPalette palette;
};

TEST_F(FrameOrder, PaletteIsSubmittedAfterEveryOtherWindow) {
    PlottedFigure f;
    WindowPalette window(ui);
    CommandPalette& palette = window.palette;
    ui.set_command_registry(&window.registry);
    ui.layout_manager().set_inspector_visible(true);
    ui.show_timeline = true;
    TimelineEditor timeline;
    ui.set_timeline_editor(&timeline);
    // The shell's windows come through the hook; the palette must still lie above them.
    ui.set_extra_draw_callback([] {
        ImGui::Begin("##shell_panel");
        ImGui::End();
    });
    palette.open();
    // Three frames let the palette open and settle in ImGui's window order.
    for (int i = 0; i < 3; ++i) frame(640, 360, false, [&] { ui.build_ui(f.figure); });

    const ImGuiWindow* top = ImGui::FindWindowByName("##command_palette");
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(top->Active);
    // Counts the top-level windows that were begun after the palette. Child windows follow their
    // root's order, so only root windows are compared.
    int later = 0;
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->Active && w != top && w->RootWindow == w &&
            w->BeginOrderWithinContext > top->BeginOrderWithinContext)
            ++later;
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(drawn_this_frame("##shell_panel"));
    EXPECT_TRUE(drawn_this_frame("##canvas"));
}

// A paste the palette's search could not take whole (it holds 255 bytes) is named in the
// status bar, in red, once the palette has drawn.
TEST_F(FrameOrder, APasteThePalettesSearchCutIsNamedInTheStatusBar) {
    PlottedFigure f;
    WindowPalette window(ui);
    CommandPalette& palette = window.palette;
    palette.open();
    for (int i = 0; i < 3; ++i) frame(640, 360, false, [&] { ui.build_ui(f.figure); });

    // 16,777,216 bytes, far more than the 255 the search can hold.
    static const std::string copied(16777216, '7');  // a Copy Data of 1,000,000 points
    ImGuiIO& io = ImGui::GetIO();
    // A lambda without captures converts to the plain function pointer that ImGui takes. The
    // string is static so the returned pointer outlives the call.
    io.GetClipboardTextFn = [](void*) { return copied.c_str(); };
    // Legacy key input: Ctrl+V is reported as key code 'V' held down with Ctrl.
    io.KeyMap[ImGuiKey_V] = 'V';  // as the window's backend maps it
    io.KeyCtrl = true;
    io.KeysDown[io.KeyMap[ImGuiKey_V]] = true;
    // The key is down for exactly one frame and up in the next, so the paste is taken once.
    frame(640, 360, false, [&] { ui.build_ui(f.figure); });
    io.KeysDown[io.KeyMap[ImGuiKey_V]] = false;
    io.KeyCtrl = false;
    frame(640, 360, false, [&] { ui.build_ui(f.figure); });
    // The search keeps the first 255 bytes, and the note gives both that count and the full
    // length.
    EXPECT_EQ(std::string(palette.query()), std::string(255, '7'));
    EXPECT_EQ(ui.status_note, "Search: pasted 255 of 16777216 characters, all it has room for");
    EXPECT_TRUE(ui.status_note_error);
}

TEST_F(FrameOrder, EveryOptionalPartAbsentStillDrawsAFrame) {
    test::LogCapture log;
    Figure empty_figure(FigureConfig{1280, 720});  // no axes: the canvas shows its card
    PlottedFigure f;
    ui.show_timeline = true;       // no timeline editor
    ui.show_curve_editor = true;   // no curve editor
    ui.show_theme_settings = true;
    ui.layout_manager().set_inspector_visible(true);
    // Set once before the loop, so the first frame both shows and clears it.
    ui.pending_tooltip = "Reset View";
    // Each figure is drawn twice, the empty one first, so the canvas goes from its card to a plot
    // between frames.
    for (Figure* fig : {&empty_figure, &f.figure})
        for (int i = 0; i < 2; ++i) frame(640, 360, false, [&] { ui.build_ui(*fig); });
    frame(640, 360, false, [&] { ui.build_empty_ui(); });
    // show_timeline is set but no editor was given, so the bottom panel never opens.
    EXPECT_EQ(ui.layout_manager().bottom_panel_height(), 0.0f);
    EXPECT_EQ(ui.pending_tooltip, nullptr);
    // The fixture initialised ImGui, so the warning about an uninitialised ImGui must not appear.
    EXPECT_EQ(log.count("ui: build_ui called but ImGui is not initialized"), 0u);
}

// Without init_headless, build_ui logs its one warning, build_empty_ui logs nothing, and the extra
// hook never runs.
TEST(FrameOrderUninitialised, BuildUiWarnsAndEmptyUiIsSilent) {
    test::LogCapture log;
    ImGuiIntegration ui;
    Figure figure(FigureConfig{640, 480});
    int calls = 0;
    ui.set_extra_draw_callback([&] { ++calls; });
    ui.build_ui(figure);
    ui.build_empty_ui();
    EXPECT_EQ(log.count("ui: build_ui called but ImGui is not initialized"), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(calls, 0);
}

TEST_F(FrameOrder, InspectorFadesInAtEightAndOutAtTenPerSecondAndSnaps) {
    PlottedFigure f;
    ui.layout_manager().set_inspector_visible(true);
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    // One frame of fading in at 8 per second: 8 × 1/60 ≈ 0.133.
    EXPECT_NEAR(ui.inspector_fade, 8.0f * dt60, 1e-5f);
    EXPECT_TRUE(ui.inspector_open);

    // 120 frames make 2 s, far beyond the 0.125 s the fade needs to reach 1.
    for (int i = 0; i < 120; ++i) frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    EXPECT_EQ(ui.inspector_fade, 1.0f);  // snapped, not creeping towards it

    ui.layout_manager().set_inspector_visible(false);
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    // Fading out at 10 per second: 1 − 10/60 ≈ 0.833 after one frame.
    EXPECT_NEAR(ui.inspector_fade, 1.0f - 10.0f * dt60, 1e-5f);
    EXPECT_FALSE(ui.inspector_open);
    for (int i = 0; i < 120; ++i) frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    EXPECT_EQ(ui.inspector_fade, 0.0f);
}

TEST_F(FrameOrder, BottomPanelEasesTowardsTheTimelineHeightOnlyWithAnEditor) {
    PlottedFigure f;
    ui.show_timeline = true;
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    EXPECT_EQ(ui.layout_manager().bottom_panel_height(), 0.0f);  // no editor: no gap

    TimelineEditor timeline;
    ui.set_timeline_editor(&timeline);
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    // Eased at 12 per second towards the 200 px timeline height: 200 × 12/60 = 40 px after one
    // frame.
    EXPECT_NEAR(ui.layout_manager().bottom_panel_height(), 200.0f * 12.0f * dt60, 1e-3f);
    for (int i = 0; i < 120; ++i) frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    EXPECT_EQ(ui.layout_manager().bottom_panel_height(), 200.0f);
    // The canvas makes room for it (zones are recomputed at the next frame start).
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    const Rect canvas = ui.layout_manager().canvas_rect();
    // 720 − 28 − 200 = 492, the display height less 28 px and the 200 px panel; half a pixel
    // covers rounding.
    EXPECT_LE(canvas.y + canvas.h, 720.0f - 28.0f - 200.0f + 0.5f);

    ui.show_timeline = false;
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    // Easing back towards zero: 200 × (1 − 12/60) = 160 px after one frame.
    EXPECT_NEAR(ui.layout_manager().bottom_panel_height(), 200.0f * (1.0f - 12.0f * dt60), 1e-3f);
}

TEST(TooltipPlacement, StaysInsideTheDisplayAndBelowTheCommandRow) {
    // Display 1280 x 720; a text 100 px wide gives a 128 px box.
    struct Case {
        const char* what;
        float mx, my;
        float x, y, pivot_x;
    };
    // Each case gives the mouse position, then the expected anchor and horizontal pivot. pivot_y
    // is always 1, so y is the box's bottom edge, 4 px above the mouse (300 → 296) unless it is
    // clamped to 28 at the top or 712 at the bottom.
    const Case cases[] = {
        {"centred on the mouse", 640, 300, 640, 296, 0.5f},
        {"near the right edge: right-aligned 8 px in", 1250, 300, 1272, 296, 1.0f},
        {"near the left edge: left-aligned 8 px in", 20, 300, 8, 296, 0.0f},
        {"near the top: bottom edge held at 28", 640, 10, 640, 28, 0.5f},
        {"exactly at the limit above: held at 28", 640, 31.9f, 640, 28, 0.5f},
        {"below the display: bottom edge 8 px inside", 640, 800, 640, 712, 0.5f},
        {"top right corner", 1279, 0, 1272, 28, 1.0f},
    };
    // For mx = 1250, a centred 128 px box would reach 1314, past 1272 (8 px inside 1280), so it is
    // right-aligned at 1272. For mx = 20 it would start at −44, so it is left-aligned at 8.
    for (const Case& c : cases) {
        const ui::TooltipPlacement p = ui::place_tooltip(c.mx, c.my, 100, 1280, 720);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.what;
        EXPECT_FLOAT_EQ(p.pivot_x, c.pivot_x) << c.what;
        EXPECT_FLOAT_EQ(p.pivot_y, 1.0f) << c.what;
    }
}

TEST_F(FrameOrder, PendingTooltipIsShownAtItsPlaceAndCleared) {
    PlottedFigure f;
    ui.show_command_bar = false;
    // A tooltip window measures itself in its first frame and is placed from the second.
    for (int i = 0; i < 2; ++i)
        frame(1250, 300, false, [&] {
            // Set inside the body on every frame because build_ui clears it.
            ui.pending_tooltip = "Reset View (Home)";
            ui.build_ui(f.figure);
        });
    EXPECT_EQ(ui.pending_tooltip, nullptr);
    const ImGuiWindow* tip = nullptr;
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->Active && (w->Flags & ImGuiWindowFlags_Tooltip)) tip = w;
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->Pos.x + tip->Size.x, 1272.0f, 1.0f);  // right edge 8 px from the display's
    EXPECT_NEAR(tip->Pos.y + tip->Size.y, 296.0f, 1.0f);   // bottom edge just above the mouse
}

TEST_F(FrameOrder, MeasurementDrawsOnlyBetweenDistinctPoints) {
    PlottedFigure f;
    InputHandler input;
    input.set_figure(&f.figure);
    input.set_active_axes(&f.axes());
    input.set_viewport(100, 100, 1000, 500);
    input.set_tool_mode(ToolMode::Measure);
    ui.set_input_handler(&input);
    // The measurement line is the theme's accent at alpha 220, and an exact match shows whether it
    // was drawn.
    const ImU32 line = ui::pack(ui::ThemeManager::instance().colors().accent, 220);

    // A click places the first point only: both ends coincide, nothing is drawn.
    input.on_mouse_button(0, 1, 0, 300, 300);
    input.on_mouse_button(0, 0, 0, 300, 300);
    // State 1: only the first point is placed, so both ends of the measurement coincide.
    ASSERT_EQ(input.measure_state(), 1);
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    EXPECT_FALSE(drew_color(line));

    // A drag measures: the line and its label box.
    input.on_mouse_button(0, 1, 0, 300, 300);  // second click ends the two-click mode
    input.on_mouse_button(0, 0, 0, 300, 300);
    // Pressing at (200, 400), moving to (600, 200) and releasing sets both ends in one drag,
    // giving state 2.
    input.on_mouse_button(0, 1, 0, 200, 400);
    input.on_mouse_move(600, 200);
    input.on_mouse_button(0, 0, 0, 600, 200);
    ASSERT_EQ(input.measure_state(), 2);
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    EXPECT_TRUE(drew_color(line));
    EXPECT_TRUE(drew_color(ui::pack(ui::ThemeManager::instance().colors().bg_elevated, 230)));

    // Another tool hides it.
    input.set_tool_mode(ToolMode::Pan);
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    EXPECT_FALSE(drew_color(line));
}

TEST_F(FrameOrder, SelectRectangleIsFilledAndOutlinedWhileDragging) {
    PlottedFigure f;
    InputHandler input;
    input.set_figure(&f.figure);
    input.set_active_axes(&f.axes());
    input.set_viewport(100, 100, 1000, 500);
    input.set_tool_mode(ToolMode::Select);
    ui.set_input_handler(&input);
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();

    input.on_mouse_button(0, 1, 0, 700, 500);
    input.on_mouse_move(300, 200);  // dragged up and left: still a proper rectangle
    ASSERT_TRUE(input.selecting());
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    // The fill at alpha 40 and the border at alpha 200 are drawn only while the drag lasts.
    EXPECT_TRUE(drew_color(ui::pack(c.selection_fill, 40)));
    EXPECT_TRUE(drew_color(ui::pack(c.selection_border, 200)));

    // Releasing ends the selection, so the next frame draws no fill.
    input.on_mouse_button(0, 0, 0, 300, 200);
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    EXPECT_FALSE(drew_color(ui::pack(c.selection_fill, 40)));
}

// A chooser that records what was asked and answers with nothing.
class RecordingChooser final : public ui::FileChooser {
public:
    // Records the request, then answers at once with an empty path, which the test expects to
    // change nothing.
    void request(ui::FileDialogRequest request, ui::FileDialogDone done) override {
        asked.push_back(request);
        done("");
    }
    std::vector<ui::FileDialogRequest> asked;
};

TEST_F(FrameOrder, OpenCsvRequestAsksOnceForACsvFileAndCancelChangesNothing) {
    PlottedFigure f;
    RecordingChooser chooser;
    // The chooser is a global hook. It is reset to null before the assertions so that it never
    // outlives this local chooser.
    ui::set_file_chooser(&chooser);
    ui.open_csv_requested = true;
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    // The second frame checks that the request is not made again once the flag has been cleared.
    frame(-1, -1, false, [&] { ui.build_ui(f.figure); });
    ui::set_file_chooser(nullptr);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, "Open CSV File");
    EXPECT_EQ(chooser.asked[0].patterns, (std::vector<std::string>{"*.csv", "*.tsv", "*.txt"}));
    EXPECT_FALSE(ui.open_csv_requested);
    EXPECT_FALSE(ui.show_csv_dialog);
    EXPECT_TRUE(ui.csv_path.empty());
}

TEST_F(FrameOrder, EmptyWindowShowsTheWelcomeScreenAndNoFigurePanels) {
    ShortcutManager shortcuts;
    ui.set_shortcut_manager(&shortcuts);
    ui.layout_manager().set_inspector_visible(true);
    // With no figure, the inspector stays hidden even though it is set visible.
    frame(-1, -1, false, [&] { ui.build_empty_ui(); });
    const ui::ThemeColors& c = ui::ThemeManager::instance().colors();
    // The drawn fallback of the logo: three accent discs.
    EXPECT_TRUE(drew_color(ui::pack(c.accent, 25)));
    EXPECT_TRUE(drew_color(ui::pack(c.accent, 17)));
    EXPECT_TRUE(drew_color(ui::pack(c.accent, 10)));
    EXPECT_TRUE(drew_color(ui::pack(c.bg_primary)));
    EXPECT_TRUE(drew_color(ui::pack(c.text_primary)));          // the name
    EXPECT_TRUE(drew_color(ui::pack(c.text_tertiary, 220)));    // hint and version
    // Only the command bar is submitted. The canvas, its welcome card, the status bar, the
    // navigation rail and the inspector are all left out.
    EXPECT_TRUE(drawn_this_frame("##commandbar"));
    EXPECT_FALSE(drawn_this_frame("##canvas"));
    EXPECT_FALSE(drawn_this_frame("##canvas_welcome"));
    EXPECT_FALSE(drawn_this_frame("##statusbar"));
    EXPECT_FALSE(drawn_this_frame("##navrail"));
    EXPECT_FALSE(drawn_this_frame("##inspector"));
}

}  // namespace
}  // namespace quorvel
