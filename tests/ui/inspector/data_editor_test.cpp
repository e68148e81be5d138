#include "ui/inspector/data_editor.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"
#include "core/surface_series.hpp"
#include "data/edited_series.hpp"
#include "data/point_edit_choice.hpp"
#include "data/tsv_export.hpp"
#include "harness/imgui_harness.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/point_edit_step.hpp"

namespace quorvel::ui {
namespace {

// The text a frame shows through ImGui items (ImGui's own text log).
std::string frame_text(test::ImGuiHarness& h, const std::function<void()>& body) {
    std::string text;
    h.frame([&] {
        ImGui::LogToBuffer();
        body();
        text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    });
    return text;
}

class DataEditorTest : public ::testing::Test {
protected:
    test::ImGuiHarness h{900, 1400};
    Figure figure{FigureConfig{800, 600}};
    Figure* drawn = &figure;  // the figure the editor shows
    DataEditor editor;

    void draw() { editor.draw(*drawn); }
    std::string shown() { return frame_text(h, [&] { draw(); }); }

    // Centre of a value cell of a drawn table, found by the name of its scrolling child.
    ImVec2 cell_centre(const char* table, int series_index, int row, int column) {
        ImVec2 at{-1, -1};
        h.frames(2, [&] { draw(); });  // columns take their widths
        h.frame([&] {
            draw();
            char name[64];
            std::snprintf(name, sizeof name, "/%s_%d_", table, series_index);
            const ImGuiTable* t = nullptr;
            for (int i = 0; i < GImGui->Tables.GetMapSize(); ++i) {
                const ImGuiTable* candidate = GImGui->Tables.TryGetMapData(i);
                if (candidate != nullptr && candidate->InnerWindow != nullptr &&
                    std::strstr(candidate->InnerWindow->Name, name) != nullptr)
                    t = candidate;
            }
            if (t == nullptr) return;
            const float row_h = ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().CellPadding.y;
            const ImGuiTableColumn& c = t->Columns[column];
            at = ImVec2((c.MinX + c.MaxX) / 2, t->OuterRect.Min.y + row_h * (row + 1.5f) + 1);
        });
        return at;
    }

    void click(ImVec2 at) {
        h.mouse_move(at.x, at.y);
        h.frame([&] { draw(); });
        h.mouse_down();
        h.frame([&] { draw(); });
        h.mouse_up();
        h.frame([&] { draw(); });
    }

    // Opens the combo `combo_id` and clicks its item `label`.
    void choose(Figure& shown_figure, const char* combo_id, const char* label) {
        auto body = [&] { editor.draw(shown_figure); };
        h.frame(body);
        bool found = false;
        ImVec2 at{450, 0};
        for (float y = 20; y < 300 && !found; y += 4) {
            at.y = y;
            h.mouse_move(at.x, at.y);
            h.frame([&] {
                body();
                found = GImGui->HoveredId == ImGui::GetID(combo_id);
            });
        }
        ASSERT_TRUE(found) << combo_id;
        for (bool down : {true, false}) {
            down ? h.mouse_down() : h.mouse_up();
            h.frame(body);
        }
        h.frames(2, body);
        ImVec2 item;
        ASSERT_TRUE(h.hover_popup_item(label, body, &item)) << label;
        for (bool down : {true, false}) {
            down ? h.mouse_down() : h.mouse_up();
            h.frame(body);
        }
    }

    void press_enter() {
        h.key_down(ImGuiKey_Enter);
        h.frame([&] { draw(); });
        h.key_up(ImGuiKey_Enter);
        h.frame([&] { draw(); });
    }

    // Opens the cell (row, column) of series 0's table and types `text`.
    void type_into_cell(int row, int column, const char* text) {
        const ImVec2 at = cell_centre("##data_table_2d", 0, row, column);
        ASSERT_GE(at.x, 0.0f);
        click(at);
        ASSERT_TRUE(editor.editing());
        h.frames(2, [&] { draw(); });  // the field takes the keyboard
        h.type_text(text);
        h.frame([&] { draw(); });
    }
};

const std::vector<float> xs{0, 1, 2, 3};
const std::vector<float> ys{10, 11, 12, 13};

// 2D series hold doubles.
std::vector<double> widened(const std::vector<float>& values) {
    return {values.begin(), values.end()};
}

TEST_F(DataEditorTest, EnterWritesTheNumberAndMarksTheSeriesDirty) {
    auto& line = figure.subplot(1, 1, 1).line(xs, ys);
    line.dirty = false;
    type_into_cell(1, 2, " 2.5 ");
    EXPECT_FLOAT_EQ(line.y[1], 11.0f);  // nothing before Enter
    press_enter();
    EXPECT_FALSE(editor.editing());
    EXPECT_EQ(line.y, (std::vector<double>{10, 2.5, 12, 13}));
    EXPECT_EQ(line.x, widened(xs));
    EXPECT_TRUE(line.dirty);
}

// Text is read whole or refused, saying so: a decimal comma is not the number before it.
TEST_F(DataEditorTest, TextThatIsNotANumberSetsNothingAndSaysWhy) {
    auto& line = figure.subplot(1, 1, 1).line(xs, ys);
    for (const char* typed : {"1,5", "2.5abc", "abc", "\xE2\x88\x92" "7"}) {
        SCOPED_TRACE(typed);
        type_into_cell(1, 2, typed);
        press_enter();
        EXPECT_FALSE(editor.editing());
        EXPECT_EQ(line.y, widened(ys));
        EXPECT_TRUE(line.point_edits.empty());
        const std::string text = shown();
        EXPECT_NE(text.find("Not set: \"" + std::string(typed) + "\" is not a number"), std::string::npos)
            << text;
    }
}

// The cell shows six digits, but Enter on the text it opened with keeps the exact value:
// times in seconds since boot must not be rounded by looking at them.
TEST_F(DataEditorTest, EnterOnAnUnchangedCellKeepsTheExactValue) {
    const std::vector<float> times{12345.678f, 12345.679f};
    auto& line = figure.subplot(1, 1, 1).line(times, ys);
    const ImVec2 at = cell_centre("##data_table_2d", 0, 0, 1);
    ASSERT_GE(at.x, 0.0f);
    click(at);
    ASSERT_TRUE(editor.editing());
    h.frames(2, [&] { draw(); });
    press_enter();
    EXPECT_FALSE(editor.editing());
    EXPECT_EQ(line.x, widened(times));
}

// Enter on the value a cell held, untouched or typed again, is no step: the series, its
// history and the undo list stay as they were. Bit for bit: a gap typed as a gap is the
// same, a zero typed over a negative zero is not.
TEST_F(DataEditorTest, EnterOnTheValueTheCellHeldRecordsNothing) {
    const double gap = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int row;
        int column;
        const char* typed;  // null: Enter on the text the cell opened with
        bool changes;
    } cases[] = {
        {0, 2, nullptr, false}, {1, 2, nullptr, false}, {2, 2, nullptr, false}, {3, 1, nullptr, false},
        {0, 2, "10", false},    {0, 2, " 1e1 ", false}, {2, 2, "nan", false},   {3, 1, "1710773367.25", false},
        {1, 2, "0", true},      {0, 2, "10.000000000000002", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.column << ": " << (c.typed ? c.typed : "as opened"));
        Figure shown_figure{FigureConfig{800, 600}};
        drawn = &shown_figure;
        const std::vector<double> x{0, 1, 2, 1710773367.25}, y{10, -0.0, gap, 13};
        LineSeries& line = shown_figure.subplot(1, 1, 1).line(x, y);
        line.dirty = false;
        UndoManager undo;
        editor = DataEditor{};
        editor.set_undo_manager(&undo);
        const ImVec2 at = cell_centre("##data_table_2d", 0, c.row, c.column);
        ASSERT_GE(at.x, 0.0f);
        click(at);
        ASSERT_TRUE(editor.editing());
        h.frames(2, [&] { draw(); });
        if (c.typed != nullptr) h.type_text(c.typed);
        h.frame([&] { draw(); });
        press_enter();
        EXPECT_FALSE(editor.editing());
        EXPECT_EQ(undo.undo_count(), c.changes ? 1u : 0u);
        EXPECT_EQ(line.point_edits.size(), c.changes ? 1u : 0u);
        EXPECT_EQ(line.dirty, c.changes);
        EXPECT_EQ(line.x, x);
        EXPECT_EQ(shown().find("Not set"), std::string::npos);
        drawn = &figure;
    }
}

// A typed -0 is a value of its own, kept as a step over the 0 it replaced: the cell, the
// step's name and the copied text all say "-0", which reads back as -0.
TEST_F(DataEditorTest, ATypedNegativeZeroShowsAsNegativeZero) {
    LineSeries& line = figure.subplot(1, 1, 1).line(xs, std::vector<float>{10, 0, 12, 13});
    line.label("v");
    UndoManager undo;
    editor.set_undo_manager(&undo);
    const std::string before = shown();
    type_into_cell(1, 2, "-0");
    press_enter();
    ASSERT_EQ(line.point_edits.size(), 1u);
    ASSERT_EQ(line.y[1], 0.0);
    EXPECT_TRUE(std::signbit(line.y[1]));
    EXPECT_EQ(undo.undo_description(), "Set y of point 1 to -0");
    const std::string after = shown();
    EXPECT_EQ(before.find("-0"), std::string::npos) << before;
    EXPECT_NE(after.find("-0"), std::string::npos) << "the cell shows 0: " << after;
    EXPECT_EQ(series_to_tsv({&line}), "v_x\tv_y\n0\t10\n1\t-0\n2\t12\n3\t13\n");
}

TEST_F(DataEditorTest, TextWithoutANumberClosesTheCellAndChangesNothing) {
    auto& line = figure.subplot(1, 1, 1).line(xs, ys);
    line.dirty = false;
    type_into_cell(2, 1, "abc");
    press_enter();
    EXPECT_FALSE(editor.editing());
    EXPECT_EQ(line.x, widened(xs));
    EXPECT_FALSE(line.dirty);
    EXPECT_NE(shown().find("Not set: \"abc\" is not a number"), std::string::npos);
}

TEST_F(DataEditorTest, LosingFocusWritesNothing) {
    auto& line = figure.subplot(1, 1, 1).line(xs, ys);
    line.dirty = false;
    type_into_cell(0, 1, "99");
    click(ImVec2(450, 1390));  // empty space below the table
    h.frame([&] { draw(); });
    EXPECT_FALSE(editor.editing());
    EXPECT_EQ(line.x, widened(xs));
    EXPECT_FALSE(line.dirty);
}

// A click on another cell while one is open closes the open one, writing nothing, and opens
// the one clicked at once, above the open cell or below it (with the program's roomy frame
// padding): the value typed next is that cell's, and Enter sets it there.
TEST_F(DataEditorTest, AClickOnAnotherCellWhileOneIsOpenOpensIt) {
    h.make_current();
    ImGui::GetStyle().FramePadding = ImVec2(12.0f, 10.0f);
    struct Case {
        int row, column;              // the cell open first
        int other_row, other_column;  // the cell clicked while it is open
    };
    std::vector<float> long_x, long_y;
    for (int i = 0; i < 12; ++i) {
        long_x.push_back(static_cast<float>(i));
        long_y.push_back(static_cast<float>(10 + i));
    }
    auto& line = figure.subplot(1, 1, 1).line(long_x, long_y);
    std::vector<double> want_x = widened(long_x), want_y = widened(long_y);
    const Case cases[] = {{2, 1, 0, 2}, {2, 2, 2, 1}, {3, 1, 4, 1}, {3, 1, 9, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "open (" << c.row << ", " << c.column << "), click ("
                                        << c.other_row << ", " << c.other_column << ")");
        const ImVec2 other = cell_centre("##data_table_2d", 0, c.other_row, c.other_column);
        ASSERT_GE(other.x, 0.0f);
        type_into_cell(c.row, c.column, "99");
        click(other);
        EXPECT_TRUE(editor.editing()) << "the cell clicked is open";
        h.frames(2, [&] { draw(); });
        h.type_text("7");
        h.frame([&] { draw(); });
        press_enter();
        EXPECT_FALSE(editor.editing());
        (c.other_column == 1 ? want_x : want_y)[static_cast<std::size_t>(c.other_row)] = 7.0;
        EXPECT_EQ(line.x, want_x);
        EXPECT_EQ(line.y, want_y);
    }
}

TEST_F(DataEditorTest, RowsFollowTheShorterArrayWhileTheSelectorCountsX) {
    Axes& axes = figure.subplot(1, 1, 1);
    const std::vector<float> five{1, 2, 3, 4, 5};
    const std::vector<float> four{1, 2, 3, 4};
    axes.line(five, four).label("uneven");
    axes.line(four, four).label("even");
    const std::string text = shown();
    EXPECT_NE(text.find("All Series (2)"), std::string::npos) << text;
    EXPECT_NE(text.find("UNEVEN (LINE) [5 PTS]"), std::string::npos) << text;
    EXPECT_EQ(text.find("##"), std::string::npos) << text;  // identifiers stay hidden
    EXPECT_NE(text.find("4 points"), std::string::npos) << text;
    EXPECT_EQ(text.find("5 points"), std::string::npos) << text;
}

bool ends_with_ellipsis(const std::string& text) {
    for (const std::string dots : {"...", "\xE2\x80\xA6"})
        if (text.size() > dots.size() && text.compare(text.size() - dots.size(), dots.size(), dots) == 0)
            return true;
    return false;
}

// The content width of the inspector panel at its least, its default and a wide one.
const float panel_widths[] = {200.0f, 280.0f, 440.0f};

TEST(DataEditorWidth, AValueIsShownWholeOrCutWithAnEllipsisAndWholeInItsTooltip) {
    const std::string x_text = "1765432109876543";  // microseconds since 1970
    const std::string y_text = "47.39782723456789";
    for (const float width : panel_widths) {
        SCOPED_TRACE(width);
        test::ImGuiHarness h{width, 1000};
        Figure figure{FigureConfig{800, 600}};
        figure.subplot(1, 1, 1).line(std::vector<double>{1765432109876543.0, 1765432109876544.0},
                                     std::vector<double>{47.39782723456789, 1.0});
        DataEditor editor;
        editor.set_fonts(h.fonts().body, h.fonts().label, h.fonts().title);
        const auto draw = [&] { editor.draw(figure); };
        h.frames(3, draw);  // columns take their widths
        const ImGuiTable* table = nullptr;
        ImVec2 cell_min[2], cell_max[2];
        h.frame([&] {
            draw();
            for (int i = 0; i < GImGui->Tables.GetMapSize(); ++i)
                if (const ImGuiTable* t = GImGui->Tables.TryGetMapData(i); t != nullptr && t->ColumnsCount == 3)
                    table = t;
            if (table == nullptr) return;
            const float row_h = ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().CellPadding.y;
            for (int c = 0; c < 2; ++c) {
                const ImGuiTableColumn& column = table->Columns[c + 1];
                cell_min[c] = ImVec2(column.MinX, table->OuterRect.Min.y + row_h + 1);
                cell_max[c] = ImVec2(column.MaxX, table->OuterRect.Min.y + 2 * row_h + 1);
            }
        });
        ASSERT_NE(table, nullptr);
        for (int c = 0; c < 2; ++c) {
            const std::string& whole = c == 0 ? x_text : y_text;
            const std::string drawn = h.drawn_text(cell_min[c], cell_max[c]);
            SCOPED_TRACE(drawn);
            ASSERT_FALSE(drawn.empty());
            if (drawn == whole) continue;
            ASSERT_TRUE(ends_with_ellipsis(drawn));
            const std::string kept = drawn.substr(0, drawn.find_last_not_of(".\xE2\x80\xA6") + 1);
            EXPECT_EQ(whole.compare(0, kept.size(), kept), 0);
            // Under the pointer the whole value is read.
            h.mouse_move((cell_min[c].x + cell_max[c].x) / 2, (cell_min[c].y + cell_max[c].y) / 2);
            h.frames(2, draw);
            const ImGuiWindow* tooltip = nullptr;
            for (const ImGuiWindow* w : GImGui->Windows)
                if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active) tooltip = w;
            ASSERT_NE(tooltip, nullptr);
            EXPECT_EQ(h.drawn_text(tooltip->Rect().Min, tooltip->Rect().Max, tooltip->DrawList), whole);
        }
        if (width < 300) {  // the pilot's case: at the panel's default width something is cut
            EXPECT_NE(h.drawn_text(cell_min[0], cell_max[0]), x_text);
        }
    }
}

TEST(DataEditorWidth, ALongSeriesNameIsCutBeforeItsKindAndPointCount) {
    const std::string name = "VEHICLE_GLOBAL_POSITION.TIME_UTC_USEC";
    for (const float width : panel_widths) {
        SCOPED_TRACE(width);
        test::ImGuiHarness h{width, 1000};
        Figure figure{FigureConfig{800, 600}};
        std::vector<double> fifty(50);
        figure.subplot(1, 1, 1).line(fifty, fifty).label(name);
        DataEditor editor;
        editor.set_fonts(h.fonts().body, h.fonts().label, h.fonts().title);
        h.frames(3, [&] { editor.draw(figure); });
        const std::string drawn = h.drawn_text(ImVec2(0, 0), ImVec2(width, 1000));
        const std::size_t tail = drawn.find("(LINE)[50PTS]");
        ASSERT_NE(tail, std::string::npos) << drawn;
        // Before it the whole name, or a start of it ended with an ellipsis.
        const std::string before = drawn.substr(0, tail);
        if (before.size() >= name.size() && before.compare(before.size() - name.size(), name.size(), name) == 0)
            continue;
        EXPECT_TRUE(ends_with_ellipsis(before)) << drawn;
        EXPECT_NE(before.find("VEHICLE"), std::string::npos) << drawn;
    }
}

TEST_F(DataEditorTest, AxesSelectorListsTwoDThenThreeDAxes) {
    figure.subplot(1, 2, 1).line(xs, ys);
    Axes3D& orbit = figure.subplot3d(1, 2, 2);
    orbit.title("Orbit");
    orbit.line3d(xs, ys, xs);
    orbit.scatter3d(xs, ys, xs);
    std::string text = shown();
    EXPECT_NE(text.find("SUBPLOT"), std::string::npos);
    EXPECT_NE(text.find("Axes 1: Untitled"), std::string::npos) << text;

    choose(figure, "##axes_select", "Axes 1: Untitled (1 series)");
    EXPECT_EQ(editor.selected_axes(), 0);
    choose(figure, "##axes_select", "Axes 2: Orbit (3D) (2 series)");
    EXPECT_EQ(editor.selected_axes(), 1);
    EXPECT_EQ(editor.selected_series(), -1);
    text = shown();
    EXPECT_NE(text.find("Axes 2: Orbit (3D)"), std::string::npos) << text;
    EXPECT_NE(text.find("[4 PTS]"), std::string::npos) << text;
    EXPECT_NE(text.find("LINE3D"), std::string::npos) << text;
}

TEST_F(DataEditorTest, OneAxesShowsNoSelectorAndStaleChoicesFallBack) {
    Axes& axes = figure.subplot(1, 1, 1);
    axes.line(xs, ys).label("a");
    axes.line(xs, ys).label("b");
    axes.line(xs, ys).label("c");
    std::string text = shown();
    EXPECT_EQ(text.find("SUBPLOT"), std::string::npos);
    for (const char* header : {"A (LINE) [4 PTS]", "B (LINE) [4 PTS]", "C (LINE) [4 PTS]"})
        EXPECT_NE(text.find(header), std::string::npos) << header;
    // Three headers, each with its own table.
    std::size_t tables = 0;
    for (std::size_t at = text.find("| # | X | Y |"); at != std::string::npos;
         at = text.find("| # | X | Y |", at + 1))
        ++tables;
    EXPECT_EQ(tables, 3u);

    // Choices made on a larger figure outlive it as indices; on this one they fall back to
    // the first axes and to every series.
    Figure big{FigureConfig{800, 600}};
    big.subplot(1, 3, 1);
    big.subplot(1, 3, 2);
    Axes& third = big.subplot(1, 3, 3);
    for (int i = 0; i < 5; ++i) third.line(xs, ys);
    choose(big, "##axes_select", "Axes 3: Untitled (5 series)");
    choose(big, "##series_select", "Unnamed (Line, 4 pts)##s_4");
    EXPECT_EQ(editor.selected_axes(), 2);
    EXPECT_EQ(editor.selected_series(), 4);
    text = shown();
    EXPECT_NE(text.find("All Series (3)"), std::string::npos) << text;
    EXPECT_NE(text.find("C (LINE) [4 PTS]"), std::string::npos) << text;
}

// The series chosen is known by itself: a delete of one before it leaves it chosen (a value
// typed next goes to it, not to the one now in its place), and once it goes the editor shows
// every series. The subplot chosen alike.
TEST_F(DataEditorTest, TheChosenSeriesStaysChosenWhenOthersGo) {
    figure.subplot(2, 1, 1).line(xs, ys).label("speed");
    Axes& attitude = figure.subplot(2, 1, 2);
    attitude.line(xs, ys).label("roll");
    attitude.line(xs, ys).label("pitch");
    attitude.line(xs, ys).label("yaw");
    choose(figure, "##axes_select", "Axes 2: Untitled (3 series)");
    choose(figure, "##series_select", "pitch (Line, 4 pts)##s_1");
    ASSERT_EQ(editor.selected_series(), 1);

    std::unique_ptr<Series> roll = attitude.take_series(0);
    std::string text = shown();
    EXPECT_EQ(editor.selected_series(), 0);
    EXPECT_NE(text.find("pitch (Line)"), std::string::npos) << text;

    std::unique_ptr<Series> pitch = attitude.take_series(0);  // still alive, held as an undo would
    text = shown();
    EXPECT_EQ(editor.selected_series(), -1);
    EXPECT_NE(text.find("All Series (1)"), std::string::npos) << text;

    // The subplot chosen goes: the first one is shown.
    figure.pop_axes();
    text = shown();
    EXPECT_EQ(editor.selected_axes(), -1);
    EXPECT_NE(text.find("SPEED (LINE) [4 PTS]"), std::string::npos) << text;
}

TEST_F(DataEditorTest, KindsWithoutPointsAndSurfaces) {
    Axes& axes = figure.subplot(1, 2, 1);
    axes.histogram(ys, 4);
    std::string text = shown();
    EXPECT_NE(text.find("Tabular view not available for this series type."), std::string::npos) << text;

    Figure surf_fig{FigureConfig{800, 600}};
    const std::vector<float> gx{0, 1, 2, 3};
    const std::vector<float> gy{0, 1, 2};
    std::vector<float> gz(12);
    for (int i = 0; i < 12; ++i) gz[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(i);
    surf_fig.subplot3d(1, 1, 1).surface(gx, gy, gz);
    text = frame_text(h, [&] { editor.draw(surf_fig); });
    EXPECT_NE(text.find("3 x 4 grid (12 z-values)"), std::string::npos) << text;
    // Row 5: index 5, grid row 1, column 1, z 2.5.
    EXPECT_NE(text.find("| 5 | 1 | 1 | 2.5 |"), std::string::npos) << text;
}

}  // namespace
}  // namespace quorvel::ui

namespace quorvel::ui {
namespace {

TEST_F(DataEditorTest, ThreeDPointsEditTheirZ) {
    UndoManager undo;
    editor.set_undo_manager(&undo);
    auto& line = figure.subplot3d(1, 1, 1).line3d(xs, ys, xs);
    line.dirty = false;
    const ImVec2 at = cell_centre("##data_table_3d", 0, 3, 3);
    ASSERT_GE(at.x, 0.0f);
    click(at);
    ASSERT_TRUE(editor.editing());
    h.frames(2, [&] { draw(); });
    h.type_text("  -7");
    h.frame([&] { draw(); });
    press_enter();
    EXPECT_EQ(line.z, (std::vector<float>{0, 1, 2, -7}));
    EXPECT_EQ(line.y, ys);
    EXPECT_TRUE(line.dirty);
    // A step of its own.
    EXPECT_EQ(undo.undo_description(), "Set z of point 3 to -7");
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(line.z, xs);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(line.z, (std::vector<float>{0, 1, 2, -7}));
}

// A value typed into a line is a step of its history: edits applied after it apply on top of
// it, their undo gives it back, undo takes it off as a step of its own, and a refill from the
// source (a viewer's refresh) keeps it.
TEST_F(DataEditorTest, ATypedValueIsAStepOfTheSeriesHistory) {
    using Values = std::vector<double>;
    struct Case {
        const char* then;
        std::function<void(LineSeries&, UndoManager&)> act;
        Values shown;
    };
    const auto apply = [](LineSeries& line, UndoManager& undo, const char* formula) {
        const Series* slots[] = {&line};
        const std::optional<PointEdit> edit = formula_choice(formula, false, slots);
        ASSERT_TRUE(edit.has_value());
        ASSERT_EQ(apply_point_edit({&line}, *edit, {}, &undo).changed, 1u);
    };
    const Case cases[] = {
        {"nothing", [](LineSeries&, UndoManager&) {}, {1000, 2000, -7, 4000}},
        {"y + 1", [&](LineSeries& l, UndoManager& u) { apply(l, u, "y + 1"); }, {1001, 2001, -6, 4001}},
        {"y + 1, undo",
         [&](LineSeries& l, UndoManager& u) {
             apply(l, u, "y + 1");
             ASSERT_TRUE(u.undo());
         },
         {1000, 2000, -7, 4000}},
        {"undo", [](LineSeries&, UndoManager& u) { ASSERT_TRUE(u.undo()); }, {1000, 2000, 3000, 4000}},
        {"y + 1, undo twice",
         [&](LineSeries& l, UndoManager& u) {
             apply(l, u, "y + 1");
             ASSERT_TRUE(u.undo());
             ASSERT_TRUE(u.undo());
         },
         {1000, 2000, 3000, 4000}},
        {"undo, redo",
         [](LineSeries&, UndoManager& u) {
             ASSERT_TRUE(u.undo());
             ASSERT_TRUE(u.redo());
         },
         {1000, 2000, -7, 4000}},
        {"a refill from the source",
         [](LineSeries& l, UndoManager&) {
             const Values x{0, 1, 2, 3}, y{1, 2, 3, 4};
             EXPECT_TRUE(show_source(l, x, y, {}).followed());
         },
         {1000, 2000, -7, 4000}},
        {"the edit below it taken off",
         [](LineSeries& l, UndoManager&) {
             ASSERT_TRUE(take_off_edit(l, l.point_edits.front().id, {}));
         },
         {1, 2, -7, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.then);
        Figure shown_figure{FigureConfig{800, 600}};
        drawn = &shown_figure;
        const Values x{0, 1, 2, 3}, y{1, 2, 3, 4};
        LineSeries& line = shown_figure.subplot(1, 1, 1).line(x, y);
        UndoManager undo;
        editor = DataEditor{};
        editor.set_undo_manager(&undo);
        apply(line, undo, "y * 1000");
        type_into_cell(2, 2, "-7");
        press_enter();
        ASSERT_EQ(line.y, (Values{1000, 2000, -7, 4000}));
        EXPECT_EQ(undo.undo_description(), "Set y of point 2 to -7");
        ASSERT_EQ(line.point_edits.size(), 2u);

        c.act(line, undo);
        EXPECT_EQ(line.y, c.shown);
        EXPECT_EQ(line.x, x);
        drawn = &figure;
    }
}

// A refusal stays under its table while it speaks of what the table shows, and goes once
// the user moved on: a value set, another cell opened, the series' points changed by another
// step, another series shown, or the editor not drawn for a while.
TEST_F(DataEditorTest, ARefusalGoesOnceTheUserMovesOn) {
    struct Case {
        const char* then;
        std::function<void(LineSeries&, UndoManager&)> act;
    };
    const Case cases[] = {
        {"a value set in another cell",
         [&](LineSeries&, UndoManager&) {
             type_into_cell(2, 2, "5");
             press_enter();
         }},
        {"another cell opened",
         [&](LineSeries&, UndoManager&) {
             click(cell_centre("##data_table_2d", 0, 3, 1));
             ASSERT_TRUE(editor.editing());
         }},
        {"the value below it undone", [](LineSeries&, UndoManager& undo) { ASSERT_TRUE(undo.undo()); }},
        {"an edit applied",
         [](LineSeries& line, UndoManager& undo) {
             const Series* slots[] = {&line};
             ASSERT_EQ(apply_point_edit({&line}, *formula_choice("y + 1", false, slots), {}, &undo).changed, 1u);
         }},
        {"another series shown, then this one again",
         [&](LineSeries&, UndoManager&) {
             choose(*drawn, "##series_select", "other (Line, 4 pts)##s_1");
             h.frames(2, [&] { draw(); });
             choose(*drawn, "##series_select", "All Series (2)");
         }},
        {"the editor not drawn for a frame", [&](LineSeries&, UndoManager&) { h.frames(2, [] {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.then);
        Figure shown_figure{FigureConfig{800, 600}};
        drawn = &shown_figure;
        Axes& axes = shown_figure.subplot(1, 1, 1);
        LineSeries& line = axes.line(xs, ys);
        line.label("roll");
        axes.line(xs, ys).label("other");
        UndoManager undo;
        editor = DataEditor{};
        editor.set_undo_manager(&undo);
        type_into_cell(0, 2, "7");
        press_enter();
        ASSERT_EQ(line.point_edits.size(), 1u);
        type_into_cell(1, 2, "1,5");
        press_enter();
        const std::string refusal = "Not set: \"1,5\" is not a number";
        h.frames(3, [&] { draw(); });  // it stays while nothing else happens
        ASSERT_NE(shown().find(refusal), std::string::npos);

        c.act(line, undo);
        h.frames(2, [&] { draw(); });
        EXPECT_EQ(shown().find(refusal), std::string::npos);
        drawn = &figure;
    }
}

// A live series is refilled with new samples: a value set by its place would not stay on
// its sample, so the editor says so and takes none.
TEST_F(DataEditorTest, ALiveSeriesTakesNoValueAndSaysWhy) {
    auto& line = figure.subplot(1, 1, 1).line(xs, ys);
    line.streams = true;
    const std::string text = shown();
    EXPECT_NE(text.find("Live data: new samples replace these points, so no value can be set here."),
              std::string::npos)
        << text;
    const ImVec2 at = cell_centre("##data_table_2d", 0, 1, 2);
    ASSERT_GE(at.x, 0.0f);
    click(at);
    EXPECT_FALSE(editor.editing());
    EXPECT_TRUE(line.point_edits.empty());
}

// A value typed into an x cell that puts its point out of order, typed at once after the click
// or a few frames later, on quick frames or slow ones (a long line drawn at 4 a second): the
// field takes the keyboard two frames after the click, and what was typed before reaches it
// all the same. Enter sets the value, closes the cell, and the cell stays closed. From the
// click on the cell claims the keyboard, so that the window gives no key to a shortcut.
TEST_F(DataEditorTest, KeysTypedBeforeTheFieldTakesTheKeyboardAreTheCellsAndEnterClosesIt) {
    std::vector<double> x(1000), y(1000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = y[i] = static_cast<double>(i);
    auto& line = figure.subplot(1, 1, 1).line(x, y);
    int row = 0;
    for (const float dt : {1.0f / 60.0f, 0.25f}) {
        for (const int frames_before_typing : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "dt " << dt << ", typed after "
                                            << frames_before_typing << " frames");
            ++row;
            h.set_delta_time(1.0f / 60.0f);
            const ImVec2 at = cell_centre("##data_table_2d", 0, row, 1);
            ASSERT_GE(at.x, 0.0f);
            h.set_delta_time(dt);
            h.mouse_move(at.x, at.y);
            h.frame([&] { draw(); });
            h.mouse_down();
            h.frame([&] { draw(); });
            h.mouse_up();
            h.frame([&] { draw(); });
            ASSERT_TRUE(editor.editing());
            EXPECT_EQ(GImGui->WantCaptureKeyboardNextFrame, 1) << "the keyboard is claimed at once";
            h.frames(frames_before_typing, [&] { draw(); });
            h.type_text("-5");
            h.key_down(ImGuiKey_Enter);
            h.frame([&] { draw(); });
            h.key_up(ImGuiKey_Enter);
            // Closed within two frames, and closed it stays.
            h.frames(2, [&] { draw(); });
            for (int i = 0; i < 6; ++i) {
                EXPECT_FALSE(editor.editing()) << "frame " << i;
                h.frame([&] { draw(); });
            }
            EXPECT_EQ(line.x[static_cast<std::size_t>(row)], -5.0);
            EXPECT_NE(GImGui->WantCaptureKeyboardNextFrame, 1) << "closed, it lets the keyboard go";
        }
    }
}

}  // namespace
}  // namespace quorvel::ui
