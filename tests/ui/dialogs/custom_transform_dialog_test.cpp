#include "ui/dialogs/custom_transform_dialog.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/stat_series.hpp"
#include "data/edited_series.hpp"
#include "data/point_edit_apply.hpp"
#include "data/transform_registry.hpp"
#include "harness/imgui_harness.hpp"
#include "harness/item_driver.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel::ui {
namespace {

constexpr const char* kWindow = "Add Custom Transformation##custom_xform";

// The action buttons lie in the window itself, everything else in its scrolling region.
ImGuiID window_item(const char* label) { return test::item_id(kWindow, label); }
std::string sections_name() {
    char name[256];
    std::snprintf(name, sizeof name, "%s/%s_%08X", kWindow, "##xform_sections",
                  window_item("##xform_sections"));
    return name;
}
ImGuiID id_of(const char* label) {
    const std::string name = std::string(label);
    if (name == "Cancel" || name == "Save Preset" || name == "Apply") return window_item(label);
    return ImHashStr(label, 0, ImHashStr(sections_name().c_str(), 0, 0));
}

std::vector<double> values(std::initializer_list<double> list) { return list; }

class CustomTransformDialogTest : public ::testing::Test {
protected:
    CustomTransformDialogTest() : figure(FigureConfig{1280, 720}) {}

    void draw() { dialog.draw(); }
    std::function<void()> body() {
        return [this] { draw(); };
    }
    void frame() { h.bare_frame(body()); }
    std::string text() { return test::frame_text(h, body()); }
    void press(const char* label) { test::activate(h, id_of(label), body()); }
    // Finds an item of the dialog on the vertical line `x` pixels from the window's left edge
    // (negative: its middle) and clicks it.
    void click(const char* label, float x = -1.0f) {
        const ImGuiWindow* window = test::find_window(h, kWindow);
        ASSERT_NE(window, nullptr);
        const float column = window->Pos.x + (x < 0.0f ? window->Size.x / 2 : x);
        ASSERT_TRUE(test::hover_item(h, id_of(label), column, window->Pos.y,
                                     window->Pos.y + window->Size.y, body()))
            << label;
        test::click(h, body());
    }
    // The three action buttons, right-aligned: their middles from the right edge.
    void click_action(const char* label) {
        const ImGuiWindow* window = test::find_window(h, kWindow);
        ASSERT_NE(window, nullptr);
        const float from_right = std::string(label) == "Apply" ? 76.0f
                                 : std::string(label) == "Save Preset" ? 204.0f
                                                                        : 332.0f;
        click(label, window->Size.x - from_right - 8.0f);
    }
    // Clicks into a text field and types at the end of its text.
    void type_into(const char* label, const char* typed) {
        click(label);
        h.key_down(ImGuiKey_End);
        frame();
        h.key_up(ImGuiKey_End);
        h.type_text(typed);
        frame();
    }
    // Opens a combo and clicks one of its items.
    void choose(const char* combo, const char* item) {
        choose(combo, [item](ImGuiID popup) { return ImHashStr(item, 0, popup); });
    }
    // The same for the series list, whose rows are numbered.
    void choose_series(int k, const char* label) {
        choose("Series##xform_series", [k, label](ImGuiID popup) {
            return ImHashStr(label, 0, ImHashData(&k, sizeof k, popup));
        });
    }
    void choose(const char* combo, const std::function<ImGuiID(ImGuiID)>& item) {
        press(combo);
        ASSERT_TRUE(h.popup_open()) << combo;
        ASSERT_TRUE(test::hover_popup_item(h, item, body())) << combo;
        h.mouse_down();
        frame();
        h.mouse_up();
        frame();
        EXPECT_FALSE(h.popup_open());
    }

    test::ImGuiHarness h{1600, 1000};
    Figure figure;
    CustomTransformDialog dialog;
};

// Series ys of three points each on x = 0, 1, 2, all in the first axes.
void three_series(Axes& axes, std::initializer_list<std::vector<float>> ys) {
    const std::vector<float> x = {0, 1, 2};
    for (const auto& y : ys) axes.line(x, y);
}

TEST_F(CustomTransformDialogTest, FreshDialogChoosesFirstAxesAndAllVisibleWithNothingValidated) {
    figure.subplot(1, 1, 1).line(values({0, 1}), values({2, 3}));
    dialog.open(&figure);
    const std::string shown = text();
    EXPECT_NE(shown.find("Axes 0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("All Visible"), std::string::npos);
    EXPECT_EQ(shown.find("Valid expression"), std::string::npos);
    EXPECT_EQ(shown.find("\u2717"), std::string::npos);
    EXPECT_EQ(shown.find("Preview (first 8 values)"), std::string::npos);
    EXPECT_NE(shown.find("s0_x, s0_y \u2014 Series 0 (Axes 0, 2 pts)"), std::string::npos) << shown;
    EXPECT_EQ(dialog.axes_index(), 0);
    EXPECT_EQ(dialog.series_index(), -1);
    EXPECT_FALSE(dialog.output_to_x());

    // The window opens centred at 620 x 560.
    const ImGuiWindow* window = test::find_window(h, kWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_FLOAT_EQ(window->Size.x, 620.0f);
    EXPECT_FLOAT_EQ(window->Size.y, 560.0f);
    EXPECT_FLOAT_EQ(window->Pos.x, 800.0f - 310.0f);
    EXPECT_FLOAT_EQ(window->Pos.y, 500.0f - 280.0f);
}

TEST_F(CustomTransformDialogTest, IncompleteFormulaShowsTheParserErrorAndDisablesBothActions) {
    Axes& axes = figure.subplot(1, 1, 1);
    axes.line(values({0, 1, 2}), values({1, 2, 3}));
    dialog.open(&figure);
    frame();
    type_into("##xform_name", "Plus");
    type_into("##xform_formula", "1 +");
    const std::string shown = text();
    EXPECT_NE(shown.find("\u2717 Expected expression after '+'"), std::string::npos) << shown;
    EXPECT_FALSE(dialog.valid());

    const std::size_t before = TransformRegistry::instance().available_transforms().size();
    click_action("Save Preset");
    click_action("Apply");
    EXPECT_TRUE(dialog.is_open());
    EXPECT_EQ(axes.series()[0]->label_text, "");
    EXPECT_EQ(TransformRegistry::instance().available_transforms().size(), before);
    EXPECT_EQ(dynamic_cast<LineSeries&>(*axes.series()[0]).y, values({1, 2, 3}));

    type_into("##xform_formula", " y");
    EXPECT_EQ(dialog.formula(), "1 + y");
    EXPECT_NE(text().find("\u2713 Valid expression"), std::string::npos);
    EXPECT_TRUE(dialog.valid());
}

TEST_F(CustomTransformDialogTest, SavePresetNeedsANameAndRegistersAYTransform) {
    figure.subplot(1, 1, 1).line(values({0, 1}), values({-2, 3}));
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "abs(y)");
    ASSERT_TRUE(dialog.valid());
    click_action("Save Preset");
    DataTransform found;
    EXPECT_FALSE(TransformRegistry::instance().get_transform("Positive", found));

    test::LogCapture log;
    type_into("##xform_name", "Positive");
    click_action("Save Preset");
    EXPECT_TRUE(dialog.is_open());  // saving keeps the dialog
    EXPECT_EQ(log.count("transform: Saved custom transform preset: Positive"), 1u);
    ASSERT_TRUE(TransformRegistry::instance().get_transform("Positive", found));
    const auto names = TransformRegistry::instance().available_transforms();
    EXPECT_NE(std::find(names.begin(), names.end(), "Positive"), names.end());

    // The preset maps y to abs(y) and keeps x, whatever the dialog does afterwards.
    std::vector<double> out_x;
    std::vector<double> out_y;
    found.apply_y(values({5, 6, 7}), values({-1, 2, -3}), out_x, out_y);
    EXPECT_EQ(out_x, values({5, 6, 7}));
    EXPECT_EQ(out_y, values({1, 2, 3}));
}

TEST_F(CustomTransformDialogTest, QuickInsertReplacesTheWholeFormula) {
    figure.subplot(1, 1, 1).line(values({0, 1}), values({2, 3}));
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "sin(x) + 12");
    press("y * s1_y");
    EXPECT_EQ(dialog.formula(), "y * s1_y");
    press("max(y, 0)");
    EXPECT_EQ(dialog.formula(), "max(y, 0)");
    frame();
    EXPECT_TRUE(dialog.valid());  // the positive-part shortcut is a valid formula
}

TEST_F(CustomTransformDialogTest, PreviewShowsAtMostEightRowsAndNaNForUndefinedValues) {
    Axes& axes = figure.subplot(1, 1, 1);
    axes.line(values({0, 1, 2}), values({10, 20, 30}));
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "1/(x-x)");
    std::string shown = text();
    EXPECT_NE(shown.find("Preview (first 8 values)"), std::string::npos);
    std::size_t nans = 0;
    for (std::size_t at = shown.find("NaN"); at != std::string::npos; at = shown.find("NaN", at + 1)) ++nans;
    EXPECT_EQ(nans, 3u) << shown;

    // Twelve points: eight rows, the last index 7.
    std::vector<float> x(12);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i);
    dynamic_cast<LineSeries&>(*axes.series()[0]).set_x(x).set_y(x);
    press("y^2");
    shown = text();
    EXPECT_NE(shown.find("49"), std::string::npos) << shown;   // 7^2
    EXPECT_EQ(shown.find("64"), std::string::npos) << shown;   // 8^2 is not previewed
}

// The preview shows the inputs as held (an epoch time in microseconds whole, a latitude to its
// last logged digit) and the results to the digits that tell neighbouring results apart: the
// origin taken off the times leaves whole microseconds, a scale by 0.1 leaves tenths.
TEST_F(CustomTransformDialogTest, PreviewShowsInputsAsHeldAndResultsToTheDigitsThatTellThemApart) {
    std::vector<double> x(12);
    std::vector<double> y(12);
    for (std::size_t k = 0; k < x.size(); ++k) {
        x[k] = 1700000000000123.0 + 1000.0 * static_cast<double>(k);
        y[k] = std::stod("47.3977420" + std::to_string(k % 10) + "994966");
    }
    Axes& axes = figure.subplot(1, 1, 1);
    axes.line(x, y);
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "x - 1700000000000000");
    std::string shown = text();
    for (const char* row : {"| 0 | 1700000000000123 | 47.39774200994966 | 123 |",
                            "| 1 | 1700000000001123 | 47.39774201994966 | 1123 |",
                            "| 7 | 1700000000007123 | 47.39774207994966 | 7123 |"}) {
        EXPECT_NE(shown.find(row), std::string::npos) << row << " in\n" << shown;
    }
    EXPECT_EQ(shown.find("1700000000008123"), std::string::npos) << shown;  // eight rows
    EXPECT_EQ(shown.find("e+15"), std::string::npos) << shown;

    for (std::size_t k = 0; k < y.size(); ++k) y[k] = 1000.0 + static_cast<double>(k);
    dynamic_cast<LineSeries&>(*axes.series()[0]).set_y(y);
    dialog.close();
    frame();  // the formula field lets go of its text
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "y * 0.1");
    shown = text();
    for (const char* row : {"| 0 | 1700000000000123 | 1000 | 100.0 |",
                            "| 1 | 1700000000001123 | 1001 | 100.1 |",
                            "| 7 | 1700000000007123 | 1007 | 100.7 |"}) {
        EXPECT_NE(shown.find(row), std::string::npos) << row << " in\n" << shown;
    }
}

TEST_F(CustomTransformDialogTest, OutputToXDoublesXOfTheChosenAxesOnly) {
    Axes& first = figure.subplot(1, 2, 1);
    Axes& second = figure.subplot(1, 2, 2);
    first.line(values({1, 2}), values({5, 6}));
    first.scatter(values({3, 4}), values({7, 8}));
    second.line(values({1, 2}), values({5, 6}));
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "x * 2");
    press("Output to X");
    EXPECT_TRUE(dialog.output_to_x());
    click_action("Apply");
    EXPECT_FALSE(dialog.is_open());
    EXPECT_EQ(dialog.figure(), nullptr);
    EXPECT_EQ(dynamic_cast<LineSeries&>(*first.series()[0]).x, values({2, 4}));
    EXPECT_EQ(dynamic_cast<LineSeries&>(*first.series()[0]).y, values({5, 6}));
    EXPECT_EQ(dynamic_cast<ScatterSeries&>(*first.series()[1]).x, values({6, 8}));
    EXPECT_EQ(dynamic_cast<ScatterSeries&>(*first.series()[1]).y, values({7, 8}));
    EXPECT_EQ(dynamic_cast<LineSeries&>(*second.series()[0]).x, values({1, 2}));
}

// Apply fits the plot to the edited points; its undo, one step, takes the edit off and gives the
// plot the view it had (the user's zoom), so the points show again; redo fits again.
TEST_F(CustomTransformDialogTest, UndoingAnEditGivesThePlotItsViewBack) {
    Axes& axes = figure.subplot(1, 1, 1);
    LineSeries& line = axes.line(values({0, 1, 2}), values({1, 2, 3}));
    axes.xlim(0.5, 1.5);
    axes.ylim(1.5, 2.5);
    UndoManager undo;
    dialog.set_undo_manager(&undo);
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "y * 1000");
    click_action("Apply");
    ASSERT_FALSE(dialog.is_open());
    EXPECT_EQ(line.y, values({1000, 2000, 3000}));
    EXPECT_FALSE(axes.stored_xlim);
    EXPECT_FALSE(axes.stored_ylim);
    ASSERT_EQ(undo.undo_count(), 1u);
    EXPECT_EQ(undo.undo_description(), "Apply y * 1000");

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(line.y, values({1, 2, 3}));
    EXPECT_EQ(axes.stored_xlim, (AxisLimits{0.5, 1.5}));
    EXPECT_EQ(axes.stored_ylim, (AxisLimits{1.5, 2.5}));
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(line.y, values({1000, 2000, 3000}));
    EXPECT_FALSE(axes.stored_ylim);

    // A built-in transform from the menu does the same, from the zoom the undo gave back.
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(command_bar::apply_registry_transform(figure, "Negate", &undo));
    EXPECT_FALSE(axes.stored_ylim);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(line.y, values({1, 2, 3}));
    EXPECT_EQ(axes.stored_ylim, (AxisLimits{1.5, 2.5}));
}

// An applied formula, and a built-in transform after it, stay with their series as edits a
// view refilling the points applies again (in order, to the source's points); Undo puts the
// points back and takes each off, Redo applies it again.
TEST_F(CustomTransformDialogTest, AppliedTransformsStayWithTheSeriesUntilUndone) {
    Axes& axes = figure.subplot(1, 1, 1);
    LineSeries& line = axes.line(values({0, 1}), values({1, 2}));
    UndoManager undo;
    dialog.set_undo_manager(&undo);
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "y * 10");
    click_action("Apply");
    ASSERT_FALSE(dialog.is_open());
    EXPECT_EQ(line.y, values({10, 20}));
    ASSERT_TRUE(command_bar::apply_registry_transform(figure, "square", &undo));
    EXPECT_EQ(line.y, values({100, 400}));

    ASSERT_EQ(line.point_edits.size(), 2u);
    EXPECT_EQ(line.point_edits[0].description, "y * 10");
    EXPECT_EQ(line.point_edits[1].description, "square");
    std::vector<double> x = values({0, 1, 2});  // the source with a new sample
    std::vector<double> y = values({1, 2, 3});
    ASSERT_TRUE(apply_point_edits(line.point_edits, x, y, {}));
    EXPECT_EQ(y, values({100, 400, 900}));
    EXPECT_EQ(x, values({0, 1, 2}));

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(line.y, values({10, 20}));
    ASSERT_EQ(line.point_edits.size(), 1u);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(line.y, values({1, 2}));
    EXPECT_TRUE(line.point_edits.empty());
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(line.y, values({10, 20}));
    ASSERT_EQ(line.point_edits.size(), 1u);
    EXPECT_EQ(line.point_edits[0].description, "y * 10");
}

TEST_F(CustomTransformDialogTest, AllAxesAllVisibleSkipsHiddenAndOtherKindsFitsAndCloses) {
    Axes& first = figure.subplot(1, 2, 1);
    Axes& second = figure.subplot(1, 2, 2);
    LineSeries& shown_line = first.line(values({0, 1}), values({1, 2}));
    LineSeries& hidden = first.line(values({0, 1}), values({1, 2}));
    hidden.visible = false;
    const std::vector<float> heights = {1, 2};
    first.bar(std::vector<float>{0, 1}, heights);
    ScatterSeries& other = second.scatter(values({0, 1}), values({3, 4}));
    first.xlim(-100, 100);
    second.xlim(-100, 100);

    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "y * 10");
    choose("Axes##xform_axes", "All Axes");
    test::LogCapture log;
    click_action("Apply");
    EXPECT_EQ(dialog.axes_index(), -1);
    EXPECT_EQ(shown_line.y, values({10, 20}));
    EXPECT_EQ(hidden.y, values({1, 2}));
    EXPECT_EQ(other.y, values({30, 40}));
    EXPECT_FALSE(first.stored_xlim.has_value());  // both axes fitted
    EXPECT_FALSE(second.stored_xlim.has_value());
    EXPECT_EQ(log.count("transform: Applied custom transform 'y * 10' to 2 series"), 1u);
    EXPECT_FALSE(dialog.is_open());
}

// One Apply over three series reads s1 as it was before the Apply, for each of them: series
// 0 and 2 by series 1's values, series 1 by itself, not by what the Apply made of it.
TEST_F(CustomTransformDialogTest, FormulaOverThreeSeriesReadsTheNamedSeriesAsBeforeTheApply) {
    Axes& axes = figure.subplot(1, 1, 1);
    three_series(axes, {{1, 2, 3}, {2, 3, 4}, {5, 5, 5}});
    UndoManager undo;
    dialog.set_undo_manager(&undo);
    dialog.open(&figure);
    frame();
    press("y * s1_y");
    choose("Axes##xform_axes", "All Axes");
    click_action("Apply");
    auto y = [&](int k) { return dynamic_cast<LineSeries&>(*axes.series()[k]).y; };
    EXPECT_EQ(y(0), values({2, 6, 12}));
    EXPECT_EQ(y(1), values({4, 9, 16}));
    EXPECT_EQ(y(2), values({10, 15, 20}));

    // Undone and redone, and with s1 edited after it, the numbers stay what Apply gave.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(y(2), values({5, 5, 5}));
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(y(2), values({10, 15, 20}));
    axes.series()[0]->visible = false;
    axes.series()[2]->visible = false;
    ASSERT_TRUE(command_bar::apply_registry_transform(figure, "square", &undo));
    EXPECT_EQ(y(1), values({16, 81, 256}));
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(y(0), values({2, 6, 12}));
    EXPECT_EQ(y(2), values({10, 15, 20}));
}

// A formula names the series, not its slot: after the series before it is deleted, s1 is
// still the series it named, and applying the kept edits again gives what Apply gave.
TEST_F(CustomTransformDialogTest, AFormulaKeepsTheSeriesItNamedWhenSlotsMove) {
    Axes& axes = figure.subplot(1, 1, 1);
    three_series(axes, {{1, 1, 1}, {2, 3, 4}, {5, 5, 5}});
    for (const char* name : {"a", "b", "c"}) axes.series()[static_cast<std::size_t>(*name - 'a')]->label(name);
    UndoManager undo;
    dialog.set_undo_manager(&undo);
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "y - s1_y");
    choose_series(2, "s2  c  (Axes 0)");
    click_action("Apply");
    auto& third = dynamic_cast<LineSeries&>(*axes.series()[2]);
    EXPECT_EQ(third.y, values({3, 2, 1}));
    EXPECT_EQ(dynamic_cast<LineSeries&>(*axes.series()[1]).y, values({2, 3, 4}));
    ASSERT_EQ(third.point_edits.size(), 1u);
    ASSERT_EQ(third.point_edits[0].named.size(), 1u);
    EXPECT_EQ(third.point_edits[0].named[0].label, "b");

    ASSERT_TRUE(axes.remove_series(0));  // s1 is now the third series itself
    const NamedSeriesLookup lookup = lookup_in_figures([this] { return std::vector<Figure*>{&figure}; });
    std::vector<double> x = values({0, 1, 2});
    std::vector<double> y = values({5, 5, 5});
    ASSERT_TRUE(apply_point_edits(third.point_edits, x, y, lookup));
    EXPECT_EQ(y, values({3, 2, 1}));

    // Once the named series is gone too, the edit says so and changes nothing.
    ASSERT_TRUE(axes.remove_series(0));
    std::string why;
    EXPECT_FALSE(apply_point_edits(third.point_edits, x, y, lookup, &why));
    EXPECT_EQ(why, "'y - s1_y' can no longer follow its data: s1 (b) is gone") << why;
}

// Two series of one name (the same column of two files): the list tells them apart, and
// the preview shows, and Apply changes, the one chosen. With one axes chosen the list offers
// only its series.
TEST_F(CustomTransformDialogTest, TwoSeriesOfOneNameAreToldApartAndTheChosenOneIsChanged) {
    Axes& first = figure.subplot(1, 2, 1);
    Axes& second = figure.subplot(1, 2, 2);
    LineSeries& one = first.line(values({1710773360054000, 1710773360154000}), values({47.1, 47.2}));
    one.label("lat").data_source = "CSV file /data/flight_a.csv, column lat";
    LineSeries& two = first.line(values({1710779999000000, 1710779999100000}), values({47.3, 47.4}));
    two.label("lat").data_source = "CSV file /data/flight_b.csv, column lat";
    second.line(values({0, 1}), values({1, 2})).label("alt");
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "y * 2");
    choose_series(1, "s1  lat  (Axes 0)");
    std::string shown = text();
    EXPECT_NE(shown.find("Of s1  lat  (Axes 0)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("1710779999000000"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("1710773360054000"), std::string::npos) << shown;

    // The list of Axes 0 has both lats and not the other axes' series.
    press("Series##xform_series");
    ASSERT_TRUE(h.popup_open());
    shown = text();
    EXPECT_NE(shown.find("s0  lat  (Axes 0)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("s1  lat  (Axes 0)"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("s2  alt  (Axes 1)"), std::string::npos) << shown;
    h.key_down(ImGuiKey_Escape);
    frame();
    h.key_up(ImGuiKey_Escape);
    frame();

    click_action("Apply");
    EXPECT_FALSE(dialog.is_open());
    EXPECT_EQ(one.y, values({47.1, 47.2}));
    EXPECT_EQ(two.y, values({47.3 * 2, 47.4 * 2}));
}

// With the second axes chosen, "Series" entry 2 (the first series of that axes, as the list
// numbers them from the first axes on) is the one changed.
TEST_F(CustomTransformDialogTest, ChosenSeriesOfAnotherAxesIsTheOneTheListNames) {
    Axes& first = figure.subplot(1, 2, 1);
    Axes& second = figure.subplot(1, 2, 2);
    first.line(values({0, 1}), values({1, 1})).label("a");
    first.line(values({0, 1}), values({2, 2})).label("b");
    second.line(values({0, 1}), values({3, 3})).label("c");
    second.line(values({0, 1}), values({4, 4})).label("d");
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "-y");
    choose("Axes##xform_axes", "Axes 1");
    choose_series(2, "s2  c  (Axes 1)");
    EXPECT_EQ(dialog.series_index(), 2);
    EXPECT_NE(text().find("{ Axes 1 } Axes { s2  c  (Axes 1) } Series"), std::string::npos) << text();
    click_action("Apply");
    auto y = [](Axes& a, int k) { return dynamic_cast<LineSeries&>(*a.series()[k]).y; };
    EXPECT_EQ(y(first, 0), values({1, 1}));
    EXPECT_EQ(y(first, 1), values({2, 2}));
    EXPECT_EQ(y(second, 0), values({-3, -3}));
    EXPECT_EQ(y(second, 1), values({4, 4}));
}

// An Apply that would change nothing is no success: the dialog stays, says why, and takes
// the next choice.
TEST_F(CustomTransformDialogTest, AnApplyThatChangesNothingSaysWhyAndStaysOpen) {
    Axes& first = figure.subplot(1, 2, 1);
    Axes& second = figure.subplot(1, 2, 2);
    LineSeries& hidden = first.line(values({0, 1}), values({1, 1}));
    hidden.label("a");
    hidden.visible = false;
    const std::vector<float> heights = {1, 2};
    first.bar(std::vector<float>{0, 1}, heights);
    LineSeries& roll = second.line(values({0, 1}), values({3, 3}));
    roll.label("roll");
    UndoManager undo;
    dialog.set_undo_manager(&undo);
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "y * 10");

    struct Case {
        const char* what;
        std::function<void()> choose_it;
        const char* reason;
    };
    const Case cases[] = {
        {"Axes 0 holds a hidden line and bars", [] {},
         "Nothing applied: the chosen series hold no line or scatter points"},
    };
    for (const Case& c : cases) {
        c.choose_it();
        test::LogCapture log;
        click_action("Apply");
        EXPECT_TRUE(dialog.is_open()) << c.what;
        EXPECT_EQ(dialog.apply_refusal(), c.reason) << c.what;
        EXPECT_NE(text().find(c.reason), std::string::npos) << c.what << ": not shown";
        EXPECT_EQ(log.count(std::string("transform: Custom transform 'y * 10': ") +
                            c.reason),
                  1u)
            << c.what;
        EXPECT_EQ(roll.y, values({3, 3}));
        EXPECT_FALSE(undo.can_undo()) << c.what;
    }
    hidden.visible = true;
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "y");
    first.remove_series(1);
    first.remove_series(0);
    dialog.refresh_series_info();
    click_action("Apply");
    EXPECT_EQ(dialog.apply_refusal(), "Nothing applied: Axes 0 shows no series");

    // Choosing again clears the reason; an Apply that changes something closes as before.
    choose("Axes##xform_axes", "Axes 1");
    EXPECT_TRUE(dialog.apply_refusal().empty());
    click_action("Apply");
    EXPECT_FALSE(dialog.is_open());
}

TEST_F(CustomTransformDialogTest, CancelAndCloseButtonEndTheDialogWithoutChanges) {
    Axes& axes = figure.subplot(1, 1, 1);
    axes.line(values({0, 1}), values({1, 2}));
    dialog.open(&figure);
    frame();
    type_into("##xform_formula", "y + 1");
    click_action("Cancel");
    EXPECT_FALSE(dialog.is_open());
    EXPECT_EQ(dialog.figure(), nullptr);
    EXPECT_EQ(dynamic_cast<LineSeries&>(*axes.series()[0]).y, values({1, 2}));

    // Reopening resets the formula; a figure that goes closes the dialog.
    dialog.open(&figure);
    EXPECT_EQ(dialog.formula(), "");
    dialog.forget_figure(&figure);
    EXPECT_FALSE(dialog.is_open());
    frame();
}

}  // namespace
}  // namespace quorvel::ui
