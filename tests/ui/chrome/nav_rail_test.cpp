#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "harness/imgui_harness.hpp"
#include "harness/item_driver.hpp"
#include "harness/redraw_requests.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {
namespace {

constexpr const char* kRail = "##navrail";
constexpr float kDt = 1.0f / 60.0f;

// Rail buttons top to bottom, with how many separators lie above each.
struct RailButton {
    const char* caption;
    int index;
    int separators_above;
};
constexpr RailButton kSelect{"Select", 0, 0}, kPan{"Pan", 1, 0}, kZoom{"Zoom", 2, 0},
    kMeasure{"Measure", 3, 1}, kAnnotate{"Annotate", 4, 1}, kRoi{"ROI", 5, 1},
    kMarkers{"Markers", 6, 2}, kTransform{"Transform", 7, 2}, kData{"Data", 8, 3},
    kTimeline{"Timeline", 9, 3}, kPython{"Python", 10, 4}, kHelp{"Help", 11, 4};

class NavRailTest : public ::testing::Test {
protected:
    NavRailTest() {
        ui.font_body = h.fonts().body;
        ui.font_label = h.fonts().label;
        ui.font_icon = h.fonts().icon;
        ui.font_title = h.fonts().title;
        ui.set_input_handler(&handler);
        figure.subplot(1, 1, 1).line(std::vector<float>{0, 1}, std::vector<float>{0, 1});
        ui.current_figure = &figure;
    }

    std::function<void()> body() {
        return [this] {
            ui.layout_manager().update(1600, 1000, kDt);
            ui.draw_nav_rail();
        };
    }
    void frame() { h.bare_frame(body()); }
    // The middle of a button: 12 pixels of padding, 56 per button, 7 per separator.
    ImVec2 centre(const RailButton& b) {
        const Rect zone = ui.layout_manager().nav_rail_rect();
        return {zone.x + zone.w / 2, zone.y + 12 + 56.0f * b.index + 7.0f * b.separators_above + 28};
    }
    void click(const RailButton& b) {
        const ImVec2 at = centre(b);
        test::click_at(h, at.x, at.y, body());
        h.mouse_move(1000, 500);  // off the rail, so hovering plays no part afterwards
        frame();
    }
    // The active look of a button as the rail stores it.
    float active_anim(const RailButton& b) {
        const ImGuiWindow* rail = test::find_window(h, kRail);
        if (rail == nullptr) return -1.0f;
        const ImGuiID key = ImHashStr("active_anim", 0, ImHashStr(b.caption, 0, rail->ID));
        return rail->StateStorage.GetFloat(key, -1.0f);
    }

    test::ImGuiHarness h{1600, 1000, kDt};
    ImGuiIntegration ui;
    InputHandler handler;
    Figure figure{FigureConfig{1280, 720}};
};

TEST_F(NavRailTest, ToolButtonsChooseTheToolOfTheWindowAndItsInputHandler) {
    frame();
    const struct {
        RailButton button;
        ToolMode mode;
    } cases[] = {{kSelect, ToolMode::Select}, {kZoom, ToolMode::BoxZoom}, {kMeasure, ToolMode::Measure},
                 {kAnnotate, ToolMode::Annotate}, {kRoi, ToolMode::ROI}, {kPan, ToolMode::Pan}};
    for (const auto& c : cases) {
        click(c.button);
        EXPECT_EQ(ui.tool_mode(), c.mode) << c.button.caption;
        EXPECT_EQ(handler.tool_mode(), c.mode) << c.button.caption;
    }
}

// A tool chosen by key, palette or automation goes to the input handler: the rail shows it
// from the next frame and keeps it, and a rail click after it takes over again.
TEST_F(NavRailTest, ToolChosenOutsideTheRailLightsItsButton) {
    frame();
    const struct {
        RailButton button;
        ToolMode mode;
    } cases[] = {{kMeasure, ToolMode::Measure}, {kSelect, ToolMode::Select}, {kZoom, ToolMode::BoxZoom}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button.caption);
        handler.set_tool_mode(c.mode);
        for (int i = 0; i < 120; ++i) frame();
        EXPECT_EQ(ui.tool_mode(), c.mode);
        EXPECT_EQ(handler.tool_mode(), c.mode);
        EXPECT_NEAR(active_anim(c.button), 1.0f, 1e-3f);
        EXPECT_NEAR(active_anim(kPan), 0.0f, 1e-3f);
    }
    click(kPan);
    EXPECT_EQ(handler.tool_mode(), ToolMode::Pan);
}

// A tool chosen by key brings no input of its own to draw the slide of the highlight: the
// rail asks for frames until its buttons have settled, and then for none.
TEST_F(NavRailTest, TheRailAsksForFramesUntilItsHighlightHasSettled) {
    test::RedrawRequests redraws(ui);
    h.mouse_move(1000, 500);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(redraws.asked_by([&] { frame(); })) << "a settled rail asks for nothing";

    handler.set_tool_mode(ToolMode::Measure);
    const int settled_after = redraws.frames_until_quiet([&] { frame(); });
    EXPECT_GT(settled_after, 0) << "the frame after the change asks for the next";
    ASSERT_GE(settled_after, 0) << "the rail never settled";
    EXPECT_NEAR(active_anim(kMeasure), 1.0f, 0.01f);
    EXPECT_NEAR(active_anim(kPan), 0.0f, 0.01f);
}

TEST_F(NavRailTest, HighlightSlidesFromTheOldToolToTheNew) {
    ui.set_tool(ToolMode::Select);
    frame();
    // Drawn for the first time: the final look at once.
    EXPECT_FLOAT_EQ(active_anim(kSelect), 1.0f);
    EXPECT_FLOAT_EQ(active_anim(kPan), 0.0f);

    const ImVec2 pan = centre(kPan);
    h.mouse_move(pan.x, pan.y);
    frame();
    h.mouse_down();
    frame();  // Pan takes the tool in this frame, after Select was drawn
    EXPECT_EQ(ui.tool_mode(), ToolMode::Pan);
    h.mouse_up();
    frame();
    // One frame of each look's rate: 12 per second for the active look.
    EXPECT_NEAR(active_anim(kSelect), 1.0f - 12.0f * kDt, 1e-5f);
    EXPECT_NEAR(active_anim(kPan), 12.0f * kDt, 1e-5f);
    frame();
    const float step = 12.0f * kDt;
    EXPECT_NEAR(active_anim(kSelect), (1.0f - step) * (1.0f - step), 1e-5f);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_NEAR(active_anim(kSelect), 0.0f, 1e-4f);
    EXPECT_NEAR(active_anim(kPan), 1.0f, 1e-4f);
}

TEST_F(NavRailTest, MarkersLightUpWhileThereAreSomeAndTheButtonClearsThem) {
    DataInteraction interaction;
    ui.set_data_interaction(&interaction);
    frame();
    EXPECT_FLOAT_EQ(active_anim(kMarkers), 0.0f);
    interaction.add_marker(1.0f, 2.0f, nullptr, 0);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_GT(active_anim(kMarkers), 0.99f);
    click(kMarkers);
    EXPECT_EQ(interaction.markers.size(), 0u);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_LT(active_anim(kMarkers), 0.01f);
}

TEST_F(NavRailTest, TransformOpensTheDialogForTheCurrentFigureOnlyOnce) {
    frame();
    click(kTransform);
    ASSERT_TRUE(ui.transform_dialog.is_open());
    EXPECT_EQ(ui.transform_dialog.figure(), &figure);

    Figure other(FigureConfig{640, 480});
    ui.current_figure = &other;
    click(kTransform);  // already open: nothing happens
    EXPECT_EQ(ui.transform_dialog.figure(), &figure);
}

TEST_F(NavRailTest, DataAndTimelineButtonsSwitchTheirPanels) {
    frame();
    click(kData);
    EXPECT_TRUE(ui.inspector_open);
    EXPECT_EQ(ui.inspector_section, 3);
    EXPECT_TRUE(ui.layout_manager().is_inspector_visible());
    click(kData);
    EXPECT_FALSE(ui.inspector_open);
    EXPECT_FALSE(ui.layout_manager().is_inspector_visible());

    // From the figure page of an open inspector it switches to the data editor.
    ui.inspector_open = true;
    ui.inspector_section = 0;
    ui.layout_manager().set_inspector_visible(true);
    click(kData);
    EXPECT_TRUE(ui.inspector_open);
    EXPECT_EQ(ui.inspector_section, 3);

    click(kTimeline);
    EXPECT_TRUE(ui.show_timeline);
    click(kTimeline);
    EXPECT_FALSE(ui.show_timeline);
}

TEST_F(NavRailTest, CommandButtonsActOnlyForRegisteredCommands) {
    CommandRegistry registry;
    ui.set_command_registry(&registry);
    frame();
    click(kPython);
    click(kHelp);
    EXPECT_TRUE(registry.recent_commands(10).empty());

    int help = 0;
    registry.register_command("help.show", "Help", [&] { ++help; }, "", "Help", 0);
    click(kHelp);
    EXPECT_EQ(help, 1);
}

TEST_F(NavRailTest, HiddenRailDrawsNothingAndKeepsItsZone) {
    frame();
    ui.show_nav_rail = false;
    frame();
    const ImGuiWindow* rail = test::find_window(h, kRail);
    ASSERT_NE(rail, nullptr);
    EXPECT_FALSE(rail->Active);
    EXPECT_GT(ui.layout_manager().nav_rail_rect().w, 0.0f);
    const ImVec2 select = centre(kSelect);
    ui.set_tool(ToolMode::Pan);
    test::click_at(h, select.x, select.y, body());
    EXPECT_EQ(ui.tool_mode(), ToolMode::Pan);
}

}  // namespace
}  // namespace quorvel
