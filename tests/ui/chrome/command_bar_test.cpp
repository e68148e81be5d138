/*
 * Drives ImGuiIntegration's command bar through a headless ImGui harness. Each frame runs body(),
 * which sizes the layout manager from the display and draws the bar, and the test moves or clicks
 * a simulated mouse between frames. Menu contents are also checked directly through the
 * command_bar menu builders, where a row acts only when it has a callback. Clicking rows then
 * checks that commands, axis links, transforms, the file chooser and panel toggles take effect on
 * the figure, the registry or the integration's fields, and test::LogCapture counts the logged
 * messages. Button positions are found once by hovering along the bar and cached per test.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/bar_series.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/csv_reader.hpp"
#include "data/transform_registry.hpp"
#include "harness/imgui_harness.hpp"
#include "harness/item_driver.hpp"
#include "io/file_chooser.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/axis_link_manager.hpp"

namespace quorvel {
namespace {

// The ID of the bar's window, from which the item IDs of its buttons are derived.
constexpr const char* kBar = "##commandbar";
// One frame at 60 frames per second.
constexpr float kDt = 1.0f / 60.0f;

// Lets a test write a list of doubles inline wherever a std::vector<double> is needed.
std::vector<double> values(std::initializer_list<double> list) { return list; }

// The labels of a menu, with "+" before rows that act and "-" before greyed ones;
// separators are "|".
std::vector<std::string> rows(const command_bar::Menu& menu) {
    // For example, a row labelled "Undo" with no callback shows as "-Undo", and a row with an
    // empty label shows as "|".
    std::vector<std::string> out;
    for (const auto& item : menu)
        out.push_back(item.label.empty() ? "|" : (item.callback ? "+" : "-") + item.label);
    return out;
}

class CommandBarTest : public ::testing::Test {
protected:
    // The integration draws with the harness's fonts, which must be set before the first frame.
    CommandBarTest() {
        ui.font_body = h.fonts().body;
        ui.font_label = h.fonts().label;
        ui.font_icon = h.fonts().icon;
        ui.font_title = h.fonts().title;
        ui.font_menu = h.fonts().menu;
    }

    // Every harness helper is handed the same per-frame work, so drawing and interaction stay in
    // step.
    std::function<void()> body() {
        return [this] {
            const ImGuiIO& io = ImGui::GetIO();
            ui.layout_manager().update(io.DisplaySize.x, io.DisplaySize.y, io.DeltaTime);
            ui.draw_command_bar();
        };
    }
    void frame() { h.bare_frame(body()); }
    // The middle of a menu button, found once along the bar.
    ImVec2 button(const char* name) {
        // Positions are cached, so each button is searched for only once per test.
        auto found = buttons.find(name);
        if (found != buttons.end()) return found->second;
        // Searching for the button moves the mouse, so its position is saved and put back
        // afterwards, leaving the mouse where the test had it.
        const ImVec2 saved = h.io().MousePos;
        // Hovers along the row at y = 24 across the full 1600-pixel width in 4-pixel steps until
        // the button's item is hovered.
        EXPECT_TRUE(test::hover_item_in_row(h, test::item_id(kBar, name), 24, 0, 1600, body(), true, 4.0f)) << name;
        ImVec2 at = h.io().MousePos;
        h.mouse_move(saved.x, saved.y);
        buttons[name] = at;
        return at;
    }
    void open_menu(const char* name) {
        const ImVec2 at = button(name);
        test::click_at(h, at.x, at.y, body());
        frame();  // a new popup takes its size in its second frame
        ASSERT_EQ(ui.open_menu_name, name);
    }
    // Clicks a row of the open dropdown.
    void click_row(const char* label) {
        // A popup row is identified by hashing its label in the popup's ID scope, so the label
        // must match exactly, spaces included.
        ASSERT_TRUE(test::hover_popup_item(
            h, [label](ImGuiID popup) { return ImHashStr(label, 0, popup); }, body()))
            << label;
        test::click(h, body());
    }
    ImGuiID top_popup_id() {
        // Makes this harness's ImGui context current before reading it, since another harness's
        // context may have been current since.
        h.make_current();
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // Returns 0 when no popup is open.
        return g.OpenPopupStack.empty() ? 0 : g.OpenPopupStack.back().PopupId;
    }
    ImGuiWindow* top_popup() {
        h.make_current();
        ImGuiContext& g = *ImGui::GetCurrentContext();
        return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
    }

    // A 1600 by 1000 display that steps kDt per frame.
    test::ImGuiHarness h{1600, 1000, kDt};
    ImGuiIntegration ui;
    // Button centres found so far, keyed by name.
    std::map<std::string, ImVec2> buttons;
};

TEST_F(CommandBarTest, MenuRowsActOnlyWhenWhatTheyNeedExists) {
    // No registry, no quit path, no figure: command rows and Exit are greyed.
    EXPECT_EQ(rows(command_bar::file_menu(ui)),
              (std::vector<std::string>{"-New Figure", "|", "-Export PNG", "-Export SVG", "-Save Workspace",
                                        "-Load Workspace", "|", "-Save Figure...", "-Load Figure...", "|", "-Exit"}));
    // Theme Settings needs nothing to exist, so it acts even in the bare state.
    EXPECT_EQ(rows(command_bar::tools_menu(ui)),
              (std::vector<std::string>{"-Screenshot (PNG)", "-Undo", "-Redo", "|", "+Theme Settings",
                                        "-Command Palette", "|", "- ROS2 Adapter (not available)"}));
    EXPECT_EQ(rows(command_bar::view_menu(ui)),
              (std::vector<std::string>{"+Toggle Inspector", "+Toggle Navigation Rail", "-Toggle 2D/3D View",
                                        "-Zoom to Fit", "-Reset View", "-Toggle Grid", "-Toggle Legend",
                                        "+Remove All Data Tips", "|", "-Toggle Timeline", "-Toggle Curve Editor",
                                        "+Toggle Parameters", "+Toggle Data Editor"}));
    EXPECT_EQ(rows(command_bar::data_menu(ui)), (std::vector<std::string>{"+Load from CSV..."}));
    EXPECT_EQ(rows(command_bar::axes_menu(ui)),
              (std::vector<std::string>{"+Link X Axes", "+Link Y Axes", "+Link Z Axes", "+Link All Axes", "|",
                                        "+Unlink All"}));
    const auto names = TransformRegistry::instance().available_transforms();
    auto transforms = rows(command_bar::transforms_menu(ui));
    // The menu holds one row per registered transform, then a separator, then Custom Formula.
    ASSERT_EQ(transforms.size(), names.size() + 2);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(transforms[i], "+" + names[i]);
    EXPECT_EQ(transforms[names.size()], "|");
    EXPECT_EQ(transforms.back(), "-Custom Formula...");

    // With the commands registered, a quit path and a figure, the same rows act.
    CommandRegistry registry;
    // Only some commands are registered, so Export SVG, which has no command here, stays greyed.
    for (const char* id : {"figure.new", "file.export_png", "edit.undo", "app.command_palette", "view.toggle_grid"})
        registry.register_command(id, id, [] {}, "", "Test", 0);
    ui.set_command_registry(&registry);
    ui.set_quit_callback([] {});
    Figure figure(FigureConfig{640, 480});
    ui.current_figure = &figure;
    const auto file = rows(command_bar::file_menu(ui));
    EXPECT_EQ(file.front(), "+New Figure");
    EXPECT_EQ(file[2], "+Export PNG");
    EXPECT_EQ(file[3], "-Export SVG");
    EXPECT_EQ(file.back(), "+Exit");
    EXPECT_EQ(rows(command_bar::tools_menu(ui))[1], "+Undo");
    EXPECT_EQ(rows(command_bar::view_menu(ui))[5], "+Toggle Grid");
    EXPECT_EQ(rows(command_bar::transforms_menu(ui)).back(), "+Custom Formula...");
}

TEST_F(CommandBarTest, OpenMenuFollowsTheMouseAlongTheBarAndClosesWhenItLeaves) {
    test::LogCapture log;
    // Hovering alone only highlights.
    const ImVec2 view = button("View");
    const ImVec2 axes = button("Axes");
    h.mouse_move(view.x, view.y);
    frame();
    frame();
    EXPECT_TRUE(ui.open_menu_name.empty());
    EXPECT_EQ(top_popup(), nullptr);

    open_menu("File");
    ASSERT_NE(top_popup(), nullptr);
    EXPECT_EQ(log.count("menu: Click open: File"), 1u);
    // With a menu open, simply hovering another bar button switches to it.
    h.mouse_move(axes.x, axes.y);
    frame();
    // After two frames, the name has changed and the File popup has been replaced, leaving a
    // single popup on the stack.
    frame();
    EXPECT_EQ(ui.open_menu_name, "Axes");
    EXPECT_EQ(log.count("menu: Hover switch: File -> Axes"), 1u);
    ASSERT_NE(top_popup(), nullptr);
    EXPECT_EQ(top_popup_id(), test::item_id(kBar, "Axes"));
    EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.size(), 1);
    // frame_text collects the text drawn in one frame, which shows that only the Axes menu's rows
    // are visible.
    std::string shown = test::frame_text(h, body());
    EXPECT_NE(shown.find("Link X Axes"), std::string::npos);
    EXPECT_EQ(shown.find("New Figure"), std::string::npos) << "the File menu closed";

    // Within 20 pixels of the popup it stays; further away it closes.
    const ImGuiWindow* popup = top_popup();
    const float right = popup->Pos.x + popup->Size.x;
    // The two tests sit 15 and 25 pixels past the popup's right edge, on either side of the
    // margin.
    h.mouse_move(right + 15, popup->Pos.y + 40);
    frame();
    EXPECT_EQ(ui.open_menu_name, "Axes");
    h.mouse_move(right + 25, popup->Pos.y + 40);
    frame();
    // One frame closes the menu, and the next lets its popup leave the stack.
    frame();
    EXPECT_TRUE(ui.open_menu_name.empty());
    EXPECT_EQ(log.count("menu: Auto-close: Axes"), 1u);
    EXPECT_EQ(top_popup(), nullptr);
}

TEST_F(CommandBarTest, RowClickRunsItsCommandAndTheMenuTakesTheClick) {
    CommandRegistry registry;
    int grid_toggles = 0;
    registry.register_command("view.toggle_grid", "Toggle Grid", [&] { ++grid_toggles; }, "", "View", 0);
    ui.set_command_registry(&registry);
    open_menu("View");
    ASSERT_TRUE(test::hover_popup_item(h, [](ImGuiID popup) { return ImHashStr("Toggle Grid", 0, popup); }, body()));
    // The press lands on the popup: ImGui reports the mouse taken, so nothing under the
    // menu (canvas, pane headers) sees it.
    h.mouse_down();
    frame();
    EXPECT_EQ(ImGui::GetCurrentContext()->HoveredWindow, top_popup());
    EXPECT_TRUE(h.io().WantCaptureMouse);
    h.mouse_up();
    // The command runs on release and the menu name clears in that same frame; the popup leaves
    // the stack one frame later.
    frame();
    EXPECT_EQ(grid_toggles, 1);
    EXPECT_TRUE(ui.open_menu_name.empty());
    frame();
    EXPECT_EQ(top_popup(), nullptr);

    // A greyed row does nothing and leaves the menu open.
    open_menu("Tools");
    // The leading space is part of this row's label.
    click_row(" ROS2 Adapter (not available)");
    EXPECT_EQ(ui.open_menu_name, "Tools");
    EXPECT_NE(top_popup(), nullptr);
}

TEST_F(CommandBarTest, HomeButtonAsksForAViewResetAndOffersItsTooltip) {
    frame();
    // The button's ID comes from its icon glyph string, so the button is found through that
    // string.
    const ImGuiID home = test::item_id(kBar, ui::IconFont::instance().get_icon_string(ui::Icon::House));
    ASSERT_TRUE(test::hover_item_in_row(h, home, 24, 0, 400, body()));
    EXPECT_EQ(ui.pending_tooltip, nullptr);  // not before the short delay
    // Twelve frames of 1/60 s make 0.2 s, which is past the tooltip's delay.
    for (int i = 0; i < 12; ++i) frame();
    ASSERT_NE(ui.pending_tooltip, nullptr);
    EXPECT_STREQ(ui.pending_tooltip, "Reset View (Home)");
    test::click(h, body());
    EXPECT_TRUE(ui.reset_view_requested);
}

TEST_F(CommandBarTest, ReadOutShowsTheDisplaySizeAndRoundedFrameRate) {
    // A separate 1400 by 800 harness runs at 59.7 frames per second, which the read-out shows
    // rounded to 60.
    test::ImGuiHarness small{1400, 800, 1.0f / 59.7f};
    ImGuiIntegration other;
    other.font_label = small.fonts().label;
    auto draw = [&] {
        other.layout_manager().update(1400, 800, 1.0f / 59.7f);
        other.draw_command_bar();
    };
    // A few frames let the bar settle before its text is read.
    for (int i = 0; i < 5; ++i) small.bare_frame(draw);
    EXPECT_NE(test::frame_text(small, draw).find("Display: 1400x800 | FPS: 60 | GPU"), std::string::npos);
}

// Read left to right, the bar's text is its menus and then the read-out whole, shortened to
// the frame rate or left out: never the two drawn over each other.
TEST_F(CommandBarTest, ReadOutStaysClearOfTheMenus) {
    const struct {
        float width;
        const char* readout;
    } cases[] = {{1600, "Display:1600x1000|FPS:60|GPU"}, {840, "FPS:60"}, {760, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        test::ImGuiHarness small{c.width, 1000, kDt};
        ImGuiIntegration other;
        other.font_label = small.fonts().label;
        other.font_menu = small.fonts().menu;
        other.font_title = small.fonts().title;
        auto draw = [&] {
            other.layout_manager().update(c.width, 1000, kDt);
            other.draw_command_bar();
        };
        for (int i = 0; i < 5; ++i) small.bare_frame(draw);
        const ImGuiWindow* bar = test::find_window(small, kBar);
        ASSERT_NE(bar, nullptr);
        // Reads the glyphs drawn inside the bar's rectangle on its draw list.
        const std::string text = small.drawn_text(bar->Rect().Min, bar->Rect().Max, bar->DrawList);
        const std::size_t menus = text.find("FileDataViewAxesTransformsTools");
        ASSERT_NE(menus, std::string::npos) << text;
        // Whatever follows the menu labels must equal the read-out exactly, so an overlapping or
        // cut-off read-out fails.
        EXPECT_EQ(text.substr(menus + std::strlen("FileDataViewAxesTransformsTools")), c.readout) << text;
    }
}

TEST_F(CommandBarTest, WithoutALayoutNothingIsDrawn) {
    ImGuiIntegration bare;
    test::LogCapture log;
    // Unlike body(), this frame never updates bare's layout manager, so the bar logs the missing
    // layout and creates no window.
    h.bare_frame([&] { bare.draw_command_bar(); });
    EXPECT_EQ(log.count("ui: draw_command_bar called but layout_manager_ is null"), 1u);
    EXPECT_EQ(test::find_window(h, kBar), nullptr);
}

TEST_F(CommandBarTest, LinkRowsLinkTheFiguresAxes) {
    AxisLinkManager links;
    ui.set_axis_link_manager(&links);
    Figure single(FigureConfig{640, 480});
    single.subplot(1, 1, 1);
    ui.current_figure = &single;
    // link_all_axes is called directly for a figure that has a single axes.
    command_bar::link_all_axes(ui, LinkAxis::X);
    EXPECT_TRUE(links.groups().empty()) << "one axes has nothing to link to";

    Figure figure(FigureConfig{640, 480});
    Axes& a = figure.subplot(2, 2, 1);
    Axes& b = figure.subplot(2, 2, 2);
    // The figure mixes two 2D and two 3D axes. Linking on X groups only the 2D axes, while the 3D
    // axes go into a group of their own linked on XYZ.
    Axes3D& c = figure.subplot3d(2, 2, 3);
    Axes3D& d = figure.subplot3d(2, 2, 4);
    ui.current_figure = &figure;

    test::LogCapture log;
    open_menu("Axes");
    click_row("Link X Axes");
    ASSERT_EQ(links.groups().size(), 1u);
    const LinkGroup& group = links.groups().begin()->second;
    EXPECT_EQ(group.name, "X Link");
    EXPECT_EQ(group.axis, LinkAxis::X);
    EXPECT_TRUE(group.contains(&a));
    EXPECT_TRUE(group.contains(&b));
    ASSERT_EQ(links.groups_3d().size(), 1u);
    EXPECT_EQ(links.groups_3d().begin()->second.axis, LinkAxis::XYZ);
    EXPECT_TRUE(links.groups_3d().begin()->second.contains(&c));
    EXPECT_TRUE(links.groups_3d().begin()->second.contains(&d));
    EXPECT_EQ(log.count("axes_link: Linked all axes on X"), 1u);

    // Z links only 3D axes.
    command_bar::link_all_axes(ui, LinkAxis::Z);
    EXPECT_EQ(links.groups().size(), 1u);
    EXPECT_EQ(log.count("axes_link: Linked all 3D axes on Z"), 1u);
    // XYZ adds a second 2D group, which is linked on X and Y only.
    command_bar::link_all_axes(ui, LinkAxis::XYZ);
    EXPECT_EQ(links.groups().size(), 2u);
    bool xy = false;
    for (const auto& [id, g] : links.groups()) xy = xy || (g.name == "XY Link" && g.axis == LinkAxis::XY);
    EXPECT_TRUE(xy);

    open_menu("Axes");
    click_row("Unlink All");
    EXPECT_TRUE(links.groups().empty());
    // Unlink All removes every 2D group but leaves the 3D groups in place, empty of members.
    for (const auto& [id, g] : links.groups_3d()) EXPECT_TRUE(g.members.empty());
    EXPECT_EQ(log.count("axes_link: Unlinked all axes"), 1u);
}

TEST_F(CommandBarTest, TransformRowChangesVisibleLineAndScatterSeriesAndFitsEveryAxes) {
    Figure figure(FigureConfig{640, 480});
    Axes& first = figure.subplot(1, 2, 1);
    Axes& second = figure.subplot(1, 2, 2);
    LineSeries& line = first.line(values({0, 1, 2}), values({1, 2, 3}));
    LineSeries& hidden = first.line(values({0, 1, 2}), values({1, 2, 3}));
    hidden.visible = false;
    const std::vector<float> heights = {2, 3};
    BarSeries& bars = first.bar(std::vector<float>{0, 1}, heights);
    ScatterSeries& dots = second.scatter(values({0, 1}), values({-2, 4}));
    // Fixed x limits on both axes show that the transform clears them, so each axes fits its new
    // data.
    first.xlim(-50, 50);
    second.xlim(-50, 50);
    ui.current_figure = &figure;

    test::LogCapture log;
    open_menu("Transforms");
    click_row("square");
    // Only y is squared. The visible line's x is unchanged, the hidden line and the bars are
    // untouched, and the scatter on the second axes changes as well.
    EXPECT_EQ(line.y, values({1, 4, 9}));
    EXPECT_EQ(line.x, values({0, 1, 2}));
    EXPECT_EQ(hidden.y, values({1, 2, 3}));
    EXPECT_EQ(bars.heights, heights);
    EXPECT_EQ(dots.y, values({4, 16}));
    EXPECT_FALSE(first.stored_xlim.has_value());
    EXPECT_FALSE(second.stored_xlim.has_value());
    EXPECT_EQ(log.count("transform: Applied transform: square"), 1u);

    // A name the registry does not hold changes nothing and logs nothing.
    EXPECT_FALSE(command_bar::apply_registry_transform(figure, "no such transform"));
    EXPECT_EQ(line.y, values({1, 4, 9}));

    open_menu("Transforms");
    click_row("Custom Formula...");
    EXPECT_TRUE(ui.transform_dialog.is_open());
    EXPECT_EQ(ui.transform_dialog.figure(), &figure);
}

// An FFT from the menu on a figure that streams a window: the plot shows the spectrum, not the
// window of time it followed, and keeps the label its owner gave; undone, it follows the
// stream's window again.
TEST_F(CommandBarTest, FftRowOnAStreamingPlotShowsTheSpectrumUntilUndone) {
    Figure figure(FigureConfig{640, 480});
    Axes& axes = figure.subplot(1, 1, 1);
    std::vector<double> t, v;
    // 2001 samples at 20 per second over 100 s, forming a 2 Hz sine.
    for (int k = 0; k <= 2000; ++k) {
        t.push_back(k / 20.0);
        v.push_back(std::sin(2.0 * 3.14159265358979 * 2.0 * k / 20.0));
    }
    LineSeries& line = axes.line(t, v);
    axes.xlabel("t [s]");
    // The axes follows a 10-second window ending at 100, which is why its x limits are 90 to 100
    // again after the undo.
    axes.presented_buffer(10.0f);
    axes.set_presented_buffer_right_edge(100.0);
    UndoManager undo;
    // Gives the transform an undo manager to record its change in.
    ui.undo_manager = &undo;
    ui.current_figure = &figure;

    open_menu("Transforms");
    click_row("FFT");
    // The series now holds frequencies in place of times.
    ASSERT_NE(line.x, t);
    AxisLimits x = axes.x_limits();
    // The limits cover the whole spectrum rather than the streaming window.
    EXPECT_LE(x.min, line.x.front());
    EXPECT_GE(x.max, line.x.back());
    EXPECT_LT(x.max, 20.0);  // up to half the 20 Hz rate
    EXPECT_EQ(axes.xlabel(), "t [s]");

    // Undo restores the series' time values and the following window.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(line.x, t);
    x = axes.x_limits();
    EXPECT_DOUBLE_EQ(x.min, 90.0);
    EXPECT_DOUBLE_EQ(x.max, 100.0);
}

// Empty and unreadable cells of a CSV are gaps, and a transform from the menu keeps them gaps:
// Normalize scales the points around them, even with a gap first.
TEST_F(CommandBarTest, TransformRowKeepsTheGapsOfCsvColumns) {
    // QUORVEL_TEST_SOURCE_DIR gives the path to the test sources, where the fixture CSV lives.
    const CsvData csv =
        parse_csv(std::string(QUORVEL_TEST_SOURCE_DIR) + "/ui/fixtures/gaps_log.csv");
    ASSERT_EQ(csv.error, "");
    ASSERT_EQ(csv.columns.size(), 3u);
    Figure figure(FigureConfig{640, 480});
    Axes& axes = figure.subplot(1, 1, 1);
    // Both series share the first column as x.
    LineSeries& pressure = axes.line(csv.columns[0], csv.columns[1]);
    LineSeries& temperature = axes.line(csv.columns[0], csv.columns[2]);
    ui.current_figure = &figure;

    open_menu("Transforms");
    click_row("Normalize");
    // NaN never equals itself, so expect_points compares gaps with std::isnan.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    const auto expect_points = [](const LineSeries& line, const char* what,
                                  std::vector<double> expected) {
        ASSERT_EQ(line.y.size(), expected.size()) << what;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (std::isnan(expected[i])) {
                EXPECT_TRUE(std::isnan(line.y[i])) << what << " [" << i << "]";
            } else {
                EXPECT_EQ(line.y[i], expected[i]) << what << " [" << i << "]";
            }
        }
    };
    // The points around the gaps are scaled into 0 to 1, each gap stays NaN in its place, and x is
    // left as read.
    expect_points(pressure, "pressure", {gap, 0, gap, 1, gap});
    expect_points(temperature, "temperature", {0, gap, 0.5, 1, gap});
    EXPECT_EQ(pressure.x, csv.columns[0]);
}

TEST_F(CommandBarTest, LoadFromCsvAsksTheFileChooser) {
    // A chooser that answers at once with a fixture file and remembers the dialog title it was
    // asked for.
    struct Answering final : ui::FileChooser {
        void request(ui::FileDialogRequest request, ui::FileDialogDone done) override {
            title = request.title;
            done(std::string(QUORVEL_TEST_SOURCE_DIR) + "/ui/fixtures/imu_log.csv");
        }
        std::string title;
    } chooser;
    // The chooser is installed for the click only and cleared afterwards, since it lives on this
    // test's stack.
    ui::set_file_chooser(&chooser);
    open_menu("Data");
    click_row("Load from CSV...");
    ui::set_file_chooser(nullptr);
    EXPECT_EQ(chooser.title, "Open CSV File");
    EXPECT_TRUE(ui.show_csv_dialog);
    EXPECT_TRUE(ui.csv_ok);
    // The fixture file has four columns.
    EXPECT_EQ(ui.csv_data.column_names.size(), 4u);
}

TEST_F(CommandBarTest, ViewRowsFlipPanelsWithoutARegistry) {
    open_menu("View");
    // One toggle turns show_nav_rail off.
    click_row("Toggle Navigation Rail");
    EXPECT_FALSE(ui.show_nav_rail);
    open_menu("View");
    click_row("Toggle Inspector");
    EXPECT_TRUE(ui.layout_manager().is_inspector_visible());
    EXPECT_TRUE(ui.inspector_open);
    open_menu("View");
    // Toggle Data Editor opens the inspector at section 3, and a second click closes the inspector
    // and hides its pane.
    click_row("Toggle Data Editor");
    EXPECT_EQ(ui.inspector_section, 3);
    EXPECT_TRUE(ui.inspector_open);
    open_menu("View");
    click_row("Toggle Data Editor");
    EXPECT_FALSE(ui.inspector_open);
    EXPECT_FALSE(ui.layout_manager().is_inspector_visible());
}

}  // namespace
}  // namespace quorvel
