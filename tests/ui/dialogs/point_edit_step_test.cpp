// An edit's undo step: what its undo and redo reach, and the view they give back.
#include "ui/dialogs/point_edit_step.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/edited_series.hpp"
#include "data/point_edit_choice.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel {
namespace {

using Values = std::vector<double>;

// Redo reaches the lines its undo took the edit off, wherever they are by then: here one line
// was drawn afresh (found by undo among the figures it could reach) and its figure then left
// the figures the step reaches (moved to another window).
TEST(PointEditStep, RedoReachesWhatItsUndoReachedAfterTheFigureMoved) {
    Figure figure{{800, 600}};
    Axes& axes = figure.subplot(1, 1, 1);
    const Values x{0, 1}, volts{12, 11.5}, amps{1, 1.5};
    LineSeries& first = axes.line(x, volts);
    first.data_source = "px4 log battery_status.voltage_v";
    LineSeries* second = &axes.line(x, amps);
    second->data_source = "px4 log battery_status.current_a";
    std::vector<Figure*> reachable{&figure};
    const ReachableFigures reach = [&] { return reachable; };
    const std::optional<PointEdit> edit = formula_choice("y * 1000", false, {});
    ASSERT_TRUE(edit.has_value());
    UndoManager undo;
    ASSERT_EQ(apply_point_edit({&first, second}, *edit, reach, &undo).changed, 2u);

    // The second line drawn afresh for its field, with the edit it held.
    const std::vector<PointEdit> kept = second->point_edits;
    ASSERT_TRUE(axes.remove_series(1));
    second = &axes.line(x, amps);
    second->data_source = "px4 log battery_status.current_a";
    second->point_edits = kept;
    show_source(*second, x, amps, {});
    ASSERT_EQ(second->y, (Values{1000, 1500}));

    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
    EXPECT_EQ(first.y, volts);
    EXPECT_EQ(second->y, amps);

    reachable.clear();  // the figure went to another window
    ASSERT_TRUE(undo.redo());
    EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
    EXPECT_EQ(first.y, (Values{12000, 11500}));
    EXPECT_EQ(second->y, (Values{1000, 1500}));
}

// Redo puts the edit back at its place in each history, under the edits after it.
TEST(PointEditStep, RedoPutsTheEditBackInItsPlace) {
    Figure figure{{800, 600}};
    const Values x{0, 1}, y{1, 2};
    LineSeries& line = figure.subplot(1, 1, 1).line(x, y);
    UndoManager first_window;
    UndoManager second_window;
    const auto edit = [](const char* formula) {
        return formula_choice(formula, false, {}).value_or(PointEdit{});
    };
    ASSERT_EQ(apply_point_edit({&line}, edit("y + 1"), figure_alone(figure), &first_window).changed, 1u);
    ASSERT_EQ(apply_point_edit({&line}, edit("y * 10"), figure_alone(figure), &second_window).changed, 1u);
    ASSERT_EQ(line.y, (Values{20, 30}));

    // Taken off from below the other edit, and put back there: (y + 1) * 10, not y * 10 + 1.
    ASSERT_TRUE(first_window.undo());
    EXPECT_EQ(line.y, (Values{10, 20}));
    ASSERT_TRUE(first_window.redo());
    EXPECT_EQ(line.y, (Values{20, 30}));
    ASSERT_EQ(line.point_edits.size(), 2u);
    EXPECT_EQ(line.point_edits[0].description, "y + 1");
}

}  // namespace
}  // namespace quorvel
