// A series' history: its source and the edits applied to it, shown again at every refill.
#include "data/edited_series.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "core/line_series.hpp"
#include "data/point_edit_choice.hpp"

namespace quorvel {
namespace {

using Values = std::vector<double>;

PointEdit formula(const char* text, std::span<const Series* const> slots = {}) {
    std::optional<PointEdit> edit = formula_choice(text, false, slots);
    EXPECT_TRUE(edit.has_value()) << text;
    return edit.value_or(PointEdit{});
}

// The series a formula names, while it is there.
struct Named {
    explicit Named(const Values& y) : series(Values{0, 1, 2}, y) {}
    LineSeries series;
    bool there = true;

    NamedSeriesLookup lookup() {
        return [this](const NamedSeries& named) -> std::optional<SourcePoints> {
            if (!there || !is_named_series(series, named)) return std::nullopt;
            return source_points(series);
        };
    }
};

// A formula whose named series is gone applies with what it last read of that series, so its
// line shows what it showed and follows its own refills; the edits after it apply on top, and
// it is named as no longer following. One that never read it gives no points.
TEST(EditedSeries, AFormulaWhoseSeriesIsGoneAppliesWithWhatItRead) {
    Named speed(Values{10, 20, 30});
    LineSeries line(Values{0, 1, 2}, Values{1, 2, 3});
    const Series* slots[] = {&speed.series};
    keep_source(line);
    line.point_edits = {formula("y * 2"), formula("y + s0_y", slots), formula("-y")};
    EXPECT_TRUE(show_edits(line, speed.lookup()).followed());
    EXPECT_EQ(line.y, (Values{-12, -24, -36}));

    speed.there = false;
    EditsOutcome outcome = show_edits(line, speed.lookup());
    ASSERT_EQ(outcome.unfollowed.size(), 1u);
    EXPECT_EQ(outcome.unfollowed[0].edit_id, line.point_edits[1].id);
    EXPECT_EQ(outcome.why(), "'y + s0_y' can no longer follow its data: s0 (an unnamed series) is gone");
    EXPECT_EQ(line.y, (Values{-12, -24, -36})) << "what it showed, under the -y";

    outcome = show_source(line, Values{0, 1, 2}, Values{5, 5, 5}, speed.lookup());
    EXPECT_FALSE(outcome.followed());
    EXPECT_EQ(line.y, (Values{-20, -30, -40})) << "the refill, with speed as it was read";

    // Taking off the edit after it, or adding one, works on top of it.
    ASSERT_TRUE(take_off_edit(line, line.point_edits[2].id, speed.lookup()));
    EXPECT_EQ(line.y, (Values{20, 30, 40}));
    line.point_edits.push_back(formula("y / 10"));
    show_edits(line, speed.lookup());
    EXPECT_EQ(line.y, (Values{2, 3, 4}));

    // Drawn afresh, it never read speed here: it gives no points, and says why.
    LineSeries fresh(Values{}, Values{});
    fresh.point_edits = line.point_edits;
    EXPECT_FALSE(show_source(fresh, Values{0, 1}, Values{1, 1}, speed.lookup()).followed());
    EXPECT_TRUE(fresh.y.empty());

    // Back, with new values, the series is followed again.
    speed.there = true;
    speed.series.set_y(Values{20, 40, 60});
    EXPECT_TRUE(show_edits(line, speed.lookup()).followed());
    EXPECT_EQ(line.y, (Values{3, 5, 7}));
}

// A formula keeps what it read of a series by sharing that series' kept source, not by a copy;
// a series without one (no edits: its points are its source) is copied once, as read.
TEST(EditedSeries, AFormulaSharesTheKeptSourceOfTheSeriesItNames) {
    Named speed(Values{10, 20, 30});
    keep_source(speed.series);
    speed.series.point_edits = {formula("y * 3")};
    show_edits(speed.series, {});
    LineSeries line(Values{0, 1, 2}, Values{1, 2, 3});
    const Series* slots[] = {&speed.series};
    line.point_edits = {formula("y + s0_y", slots)};
    show_edits(line, speed.lookup());
    EXPECT_EQ(line.y, (Values{11, 22, 33})) << "speed as logged, before its own edit";
    ASSERT_EQ(line.formula_readings.size(), 1u);
    ASSERT_EQ(line.formula_readings[0].named.size(), 1u);
    EXPECT_EQ(line.formula_readings[0].named[0], speed.series.source);
    EXPECT_EQ(held_bytes(line), speed.series.source->bytes()) << "counted as held all the same";

    // Without edits of its own, what the formula read is a copy of speed's points.
    speed.series.point_edits.clear();
    show_edits(speed.series, {});
    ASSERT_EQ(speed.series.source, nullptr);
    show_edits(line, speed.lookup());
    EXPECT_EQ(line.formula_readings[0].named[0]->y, speed.series.y);

    // Taken off, the formula keeps nothing.
    ASSERT_TRUE(take_off_edit(line, line.point_edits[0].id, speed.lookup()));
    EXPECT_TRUE(line.formula_readings.empty());
    EXPECT_EQ(held_bytes(line), 0u);
}

// A source refilled empty is a source too: once the last edit is undone the line shows it
// (no points), not the edited points it had, and a next edit starts from it.
TEST(EditedSeries, ALineRefilledEmptyShowsNothingOnceItsEditsGo) {
    Named speed(Values{10, 20, 30});
    LineSeries line(Values{0, 1}, Values{1, 2});
    const Series* slots[] = {&speed.series};
    keep_source(line);
    line.point_edits = {formula("y + s0_y", slots)};
    show_edits(line, speed.lookup());
    ASSERT_EQ(line.y, (Values{11, 22}));

    speed.there = false;
    show_source(line, Values{}, Values{}, speed.lookup());
    ASSERT_TRUE(take_off_edit(line, line.point_edits[0].id, speed.lookup()));
    EXPECT_TRUE(line.x.empty());
    EXPECT_TRUE(line.y.empty());

    keep_source(line);
    line.point_edits = {formula("y * 1000")};
    show_edits(line, speed.lookup());
    EXPECT_TRUE(line.y.empty());
}

// A value typed in sets one point of what the edits before it give. Once its point is gone
// (the source came back shorter) it sets nothing and says so, and the line shows its new data
// with the other edits; it keeps nothing of the line to do so.
TEST(EditedSeries, AValueTypedInSetsItsPointAmongTheEditedPoints) {
    LineSeries line(Values{0, 1, 2}, Values{1, 2, 3});
    PointEdit typed;
    typed.id = next_point_edit_id();
    typed.kind = PointEdit::Kind::Value;
    typed.description = "Set y of point 2 to -7";
    typed.point_index = 2;
    typed.point_value = -7;
    keep_source(line);
    line.point_edits = {formula("y * 1000"), typed, formula("y + 1")};
    EXPECT_TRUE(show_edits(line, {}).followed());
    EXPECT_EQ(line.y, (Values{1001, 2001, -6}));
    EXPECT_EQ(held_bytes(line), 0u);

    const EditsOutcome shorter = show_source(line, Values{0, 1}, Values{4, 5}, {});
    EXPECT_EQ(shorter.why(),
              "'Set y of point 2 to -7' can no longer follow its data: its point 2 is gone (the "
              "series has 2 points)");
    EXPECT_EQ(line.y, (Values{4001, 5001}));

    // Long enough again, the value is back on its point.
    EXPECT_TRUE(show_source(line, Values{0, 1, 2, 3}, Values{4, 5, 6, 7}, {}).followed());
    EXPECT_EQ(line.y, (Values{4001, 5001, -6, 7001}));
}

}  // namespace
}  // namespace quorvel
