// The interface layer's series selection rules: single click, Shift multi-selection, the
// context menu's no-toggle selection, rectangles and deselection; and the hooks that carry
// the data interaction's clicks to them.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/headless_integration.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {
namespace {

using ui::SelectionKind;

// Three line series labelled s0 to s2 are added to the single axes of an 800 by 600 figure, and
// the tests call the UI's selection entry points directly, without hit-testing the canvas. The
// tests then check the shared selection context and the log lines captured during each call. Plain
// clicks call select_series at once. Shift clicks run inside one headless frame so that the
// modifier is seen. Every series has the same data, so they can only be told apart by pointer and
// index.
struct Selection : test::HeadlessIntegration {
    Selection() {
        const float xs[] = {0, 1, 2}, ys[] = {1, 2, 3};
        for (int i = 0; i < 3; ++i) {
            // The returned references are kept as pointers, which the tests compare against the
            // selection's entries.
            Series& s = axes.line(xs, ys);
            s.label_text = "s" + std::to_string(i);
            series.push_back(&s);
        }
    }
    // The axes index is always 0 and the series index equals its position, matching what the
    // assertions expect in series_index.
    void click(int i) { ui.select_series(&figure, &axes, 0, series[i], i); }
    // Shift is held for a whole frame, as ImGui reads modifiers when the frame starts.
    void shift_click(int i) {
        ImGui::SetCurrentContext(ui.imgui_context());
        ImGui::GetIO().KeyShift = true;
        // The click runs in the frame's callback, after the frame has started with Shift already
        // down.
        frame(-1, -1, false, [&] { click(i); });
        // Shift is released so that any later plain click() is not taken as a multi-selection
        // toggle.
        ImGui::GetIO().KeyShift = false;
    }
    std::vector<Series*> selected() const {
        std::vector<Series*> out;
        for (const ui::SelectedSeries& e : ui.selection.selected_series) out.push_back(e.series);
        return out;
    }
    // A consistent selection: cleared, or kind Series with the primary among its entries.
    void expect_consistent() const {
        const ui::SelectionContext& s = ui.selection;
        // Kinds other than Series, such as None after a full deselect, pass with no further
        // checks.
        if (s.kind != SelectionKind::Series) return;
        ASSERT_FALSE(s.selected_series.empty());
        EXPECT_TRUE(s.contains(s.series));
    }

    Figure figure{FigureConfig{800, 600}};
    Axes& axes = figure.subplot(1, 1, 1);
    std::vector<Series*> series;
    test::LogCapture log;
};

TEST_F(Selection, ClickSelectsClickAgainDeselectsAnotherReplaces) {
    click(0);
    EXPECT_EQ(ui.selection.kind, SelectionKind::Series);
    EXPECT_EQ(ui.selection.series, series[0]);
    EXPECT_EQ(ui.selection.axes_base, &axes);
    EXPECT_EQ(ui.inspector_section, 1);
    EXPECT_FALSE(ui.inspector_open);
    EXPECT_EQ(log.count("ui: Series selected from canvas: s0"), 1u);
    click(1);
    EXPECT_EQ(selected(), std::vector<Series*>{series[1]});
    EXPECT_EQ(ui.selection.series_index, 1);
    click(1);
    EXPECT_EQ(ui.selection.kind, SelectionKind::None);
    EXPECT_TRUE(ui.selection.selected_series.empty());
    EXPECT_EQ(log.count("ui: Series deselected"), 1u);
}

TEST_F(Selection, ShiftClicksBuildAndShrinkAMultiSelection) {
    // Each Shift click appends, and the most recent one becomes the primary.
    for (int i = 0; i < 3; ++i) shift_click(i);
    EXPECT_EQ(selected(), (std::vector<Series*>{series[0], series[1], series[2]}));
    EXPECT_EQ(ui.selection.series, series[2]);
    EXPECT_EQ(log.count("ui: Series toggled in multi-selection: s2 (count=3)"), 1u);
    shift_click(2);  // the primary leaves; the one before becomes primary
    EXPECT_EQ(selected(), (std::vector<Series*>{series[0], series[1]}));
    EXPECT_EQ(ui.selection.series, series[1]);
    // series_index follows the new primary rather than keeping the removed series' index 2.
    EXPECT_EQ(ui.selection.series_index, 1);
    expect_consistent();
    shift_click(0);
    shift_click(1);
    // Removing the last entry clears the kind, instead of leaving an empty Series selection.
    EXPECT_EQ(ui.selection.kind, SelectionKind::None);
    EXPECT_EQ(ui.selection.series, nullptr);
}

TEST_F(Selection, ShiftClickOnAnAxesSelectionStartsASeriesSelection) {
    // An Axes selection is set by hand, so that a Shift click has no series list to extend.
    ui.selection.kind = SelectionKind::Axes;
    ui.selection.axes = &axes;
    ui.selection.axes_index = 0;
    shift_click(1);
    EXPECT_EQ(ui.selection.kind, SelectionKind::Series);
    EXPECT_EQ(selected(), std::vector<Series*>{series[1]});
    EXPECT_EQ(ui.selection.figure, &figure);
    expect_consistent();
}

TEST_F(Selection, NoToggleKeepsAMultiSelectionThatHoldsTheSeries) {
    shift_click(0);
    shift_click(1);
    // The log is cleared so the next check proves that keeping an existing multi-selection writes
    // nothing.
    log.clear();
    ui.select_series_no_toggle(&figure, &axes, 0, series[0], 0);
    EXPECT_EQ(selected(), (std::vector<Series*>{series[0], series[1]}));
    EXPECT_TRUE(log.lines().empty());
    // series[2] is not in the selection, so it replaces the whole selection instead of being
    // added.
    ui.select_series_no_toggle(&figure, &axes, 0, series[2], 2);
    EXPECT_EQ(selected(), std::vector<Series*>{series[2]});
    EXPECT_EQ(log.count("ui: Series selected (no-toggle): s2"), 1u);
    ui.select_series_no_toggle(&figure, &axes, 0, series[2], 2);  // never deselects
    EXPECT_EQ(selected(), std::vector<Series*>{series[2]});
}

TEST_F(Selection, RectangleSelectsInOrderAndAnEmptyOneClearsOnlySeries) {
    // Entries keep their given order and the last one becomes primary.
    ui.select_series_in_rect({{&figure, &axes, 0, series[0], 0}, {&figure, &axes, 0, series[2], 2}});
    EXPECT_EQ(selected(), (std::vector<Series*>{series[0], series[2]}));
    EXPECT_EQ(ui.selection.series, series[2]);
    EXPECT_EQ(log.count("ui: Rectangle selected 2 series"), 1u);
    ui.select_series_in_rect({});
    EXPECT_EQ(ui.selection.kind, SelectionKind::None);

    // With a Figure selection, neither an empty rectangle nor deselect_series may touch it.
    ui.selection.kind = SelectionKind::Figure;
    ui.selection.figure = &figure;
    ui.select_series_in_rect({});
    ui.deselect_series();
    EXPECT_EQ(ui.selection.kind, SelectionKind::Figure);
    EXPECT_EQ(ui.selection.figure, &figure);
}

}  // namespace
}  // namespace quorvel
