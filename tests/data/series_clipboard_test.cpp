/*
 * Tests for SeriesClipboard. `snapshot` records a series' kind, points, look and width or point
 * size. `paste_to` builds a matching line or scatter in 2D or 3D axes, and returns null for any
 * other axes. A clipboard instance holds one or more snapshots plus a cut mark that the first
 * paste clears, while the content stays for later pastes.
 */
#include "data/series_clipboard.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"
#include "core/surface_series.hpp"

namespace quorvel {
namespace {

using Values = std::vector<float>;
using Kind = SeriesSnapshot::Kind;

// Axes that are neither 2D nor 3D axes.
class OtherAxes : public AxesBase {
public:
    // Overrides `auto_fit` with nothing so these axes can be built, giving `paste_to` a target
    // that is neither `Axes` nor `Axes3D`.
    void auto_fit() override {}
};

// Sets every field `expect_look` checks, to values unlike a fresh series' so a copied look can be
// told from a default one.
void give_look(Series& series) {
    series.label_text = "src";
    series.color = {0.1f, 0.2f, 0.3f, 0.4f};
    series.style.line_style = LineStyle::Dashed;
    series.style.marker_style = MarkerStyle::Diamond;
    series.style.marker_size = 9;
    series.style.opacity = 0.5f;
    series.style.line_width = 7;            // not carried by a paste
    series.style.color = Color{1, 0, 0, 1};  // not carried by a paste
    series.visible = false;
}

// `source_2d` holds a line then a scatter, and `source_3d` a 3D line then a 3D scatter; `source()`
// depends on that order by index.
class SeriesClipboardTest : public ::testing::Test {
protected:
    SeriesClipboardTest() {
        LineSeries& line = source_2d.line(Values{1, 2, 3}, Values{4, 5, 6});
        // Widths and sizes differ (3, 11, 5, 12), so each snapshot's value shows it came from its
        // own source.
        line.line_width = 3;
        give_look(line);
        ScatterSeries& scatter = source_2d.scatter(Values{7, 8}, Values{9, 10});
        scatter.point_size = 11;
        give_look(scatter);
        LineSeries3D& line3d = source_3d.line3d(Values{1, 2}, Values{3, 4}, Values{5, 6});
        line3d.line_width = 5;
        give_look(line3d);
        ScatterSeries3D& scatter3d = source_3d.scatter3d(Values{1}, Values{2}, Values{3});
        scatter3d.point_size = 12;
        give_look(scatter3d);
    }

    // Maps each kind to its fixture series by position; the return after the switch is reached
    // only for a value outside the enum.
    const Series& source(Kind kind) const {
        switch (kind) {
            case Kind::Line: return *source_2d.series()[0];
            case Kind::Scatter: return *source_2d.series()[1];
            case Kind::Line3D: return *source_3d.series()[0];
            case Kind::Scatter3D: return *source_3d.series()[1];
        }
        return *source_2d.series()[0];
    }

    Axes source_2d;
    Axes3D source_3d;
    SeriesClipboard clipboard;
};

// A paste carries label, colour, line and marker style, marker size, opacity and visibility. The
// style's line width comes back as 2 and its colour empty, and the new series is marked dirty.
void expect_look(const Series& pasted) {
    EXPECT_EQ(pasted.label_text, "src");
    EXPECT_EQ(pasted.color, (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(pasted.style.line_style, LineStyle::Dashed);
    EXPECT_EQ(pasted.style.marker_style, MarkerStyle::Diamond);
    EXPECT_EQ(pasted.style.marker_size, 9);
    EXPECT_EQ(pasted.style.opacity, 0.5f);
    EXPECT_EQ(pasted.style.line_width, 2.0f);
    EXPECT_FALSE(pasted.style.color.has_value());
    EXPECT_FALSE(pasted.visible);
    EXPECT_TRUE(pasted.dirty);
}

// Every source kind into 2D and into 3D axes: the kind of series made, its points and its
// width or size.
TEST_F(SeriesClipboardTest, KindMatrixBetween2DAnd3D) {
    // For each kind, the snapshot keeps it; a 2D paste gives a plain line or scatter; a 3D paste
    // gives the 3D kind.
    for (Kind kind : {Kind::Line, Kind::Scatter, Kind::Line3D, Kind::Scatter3D}) {
        const SeriesSnapshot snapshot = SeriesClipboard::snapshot(source(kind));
        EXPECT_EQ(snapshot.kind, kind);
        const bool is_line = kind == Kind::Line || kind == Kind::Line3D;
        const bool is_3d = kind == Kind::Line3D || kind == Kind::Scatter3D;

        Axes target_2d;
        Series* pasted_2d = SeriesClipboard::paste_to(target_2d, snapshot);
        ASSERT_TRUE(pasted_2d);
        // The pasted series is appended last in the target's list.
        ASSERT_EQ(target_2d.series().back().get(), pasted_2d);
        expect_look(*pasted_2d);
        if (is_line) {
            auto* line = dynamic_cast<LineSeries*>(pasted_2d);
            ASSERT_TRUE(line);
            EXPECT_EQ(line->x, snapshot.x);
            EXPECT_EQ(line->y, snapshot.y);
            EXPECT_EQ(line->line_width, snapshot.line_width);
        } else {
            auto* scatter = dynamic_cast<ScatterSeries*>(pasted_2d);
            ASSERT_TRUE(scatter);
            EXPECT_EQ(scatter->x, snapshot.x);
            EXPECT_EQ(scatter->point_size, snapshot.point_size);
        }

        Axes3D target_3d;
        Series* pasted_3d = SeriesClipboard::paste_to(target_3d, snapshot);
        ASSERT_TRUE(pasted_3d);
        expect_look(*pasted_3d);
        // A 2D source has no z, so the 3D paste gets zeros: x {1, 2, 3} gives z {0, 0, 0}.
        const Values expected_z = is_3d ? snapshot.z : Values(snapshot.x.size(), 0.0f);
        if (is_line) {
            auto* line = dynamic_cast<LineSeries3D*>(pasted_3d);
            ASSERT_TRUE(line);
            // y is widened to doubles before being compared with `snapshot.y`.
            EXPECT_EQ(std::vector<double>(line->y.begin(), line->y.end()), snapshot.y);
            EXPECT_EQ(line->z, expected_z);
            EXPECT_EQ(line->line_width, snapshot.line_width);
        } else {
            auto* scatter = dynamic_cast<ScatterSeries3D*>(pasted_3d);
            ASSERT_TRUE(scatter);
            EXPECT_EQ(scatter->z, expected_z);
            EXPECT_EQ(scatter->point_size, snapshot.point_size);
        }

        OtherAxes other;
        // Axes of no known kind take nothing: null is returned and the list stays empty.
        EXPECT_EQ(SeriesClipboard::paste_to(other, snapshot), nullptr);
        EXPECT_TRUE(other.series().empty());
    }
    EXPECT_EQ(SeriesClipboard::snapshot(source(Kind::Line)).line_width, 3);
    EXPECT_EQ(SeriesClipboard::snapshot(source(Kind::Scatter)).point_size, 11);
}

TEST_F(SeriesClipboardTest, OtherKindsAndUnlabelledSeries) {
    Axes3D axes;
    // A surface is not a line or scatter: its snapshot is a `Line` kind with the label kept and no
    // points, and pastes as an empty labelled line.
    SurfaceSeries& surface = axes.surface(Values{0, 1}, Values{0, 1}, Values{1, 2, 3, 4});
    surface.label_text = "terrain";
    const SeriesSnapshot snapshot = SeriesClipboard::snapshot(surface);
    EXPECT_EQ(snapshot.kind, Kind::Line);
    EXPECT_EQ(snapshot.label, "terrain");
    EXPECT_TRUE(snapshot.x.empty());
    Axes target;
    auto* pasted = dynamic_cast<LineSeries*>(SeriesClipboard::paste_to(target, snapshot));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->label_text, "terrain");
    EXPECT_TRUE(pasted->x.empty());

    // A snapshot without a label pastes under "Pasted".
    SeriesSnapshot unlabelled;
    unlabelled.x = {1};
    unlabelled.y = {2};
    EXPECT_EQ(SeriesClipboard::paste_to(target, unlabelled)->label_text, "Pasted");
}

// On an empty clipboard, `peek` and `paste` give null.
TEST_F(SeriesClipboardTest, CutThenPasteTwiceClearsTheMarkOnce) {
    EXPECT_FALSE(clipboard.has_data());
    EXPECT_EQ(clipboard.peek(), nullptr);
    Axes target;
    EXPECT_EQ(clipboard.paste(target), nullptr);

    clipboard.cut(source(Kind::Scatter));
    EXPECT_TRUE(clipboard.has_data());
    EXPECT_TRUE(clipboard.is_cut());
    EXPECT_EQ(clipboard.count(), 1u);
    ASSERT_NE(clipboard.peek(), nullptr);
    EXPECT_EQ(clipboard.peek()->kind, Kind::Scatter);

    // The first paste after a cut clears the mark; the second still pastes from the same content.
    EXPECT_NE(clipboard.paste(target), nullptr);
    EXPECT_FALSE(clipboard.is_cut());
    EXPECT_NE(clipboard.paste(target), nullptr);
    EXPECT_EQ(target.series().size(), 2u);
    EXPECT_TRUE(clipboard.has_data());  // the content stays

    // `copy` replaces the content and never sets the cut mark.
    clipboard.copy(source(Kind::Line));
    EXPECT_FALSE(clipboard.is_cut());
    EXPECT_EQ(clipboard.peek()->kind, Kind::Line);
    clipboard.clear();
    EXPECT_FALSE(clipboard.has_data());
    EXPECT_EQ(clipboard.count(), 0u);
}

TEST_F(SeriesClipboardTest, MultipleSeries) {
    // Null entries are skipped: three given, two stored, in their given order.
    clipboard.cut_multi({&source(Kind::Line), nullptr, &source(Kind::Scatter3D)});
    EXPECT_EQ(clipboard.count(), 2u);
    EXPECT_TRUE(clipboard.is_cut());
    ASSERT_EQ(clipboard.peek_all().size(), 2u);
    EXPECT_EQ(clipboard.peek_all()[1].kind, Kind::Scatter3D);

    // Into axes that take nothing: nothing pasted, the cut mark cleared all the same.
    OtherAxes other;
    // Pasting into axes that take nothing still clears the cut mark, and the content stays for the
    // `Axes3D` paste below.
    EXPECT_TRUE(clipboard.paste_all(other).empty());
    EXPECT_FALSE(clipboard.is_cut());
    EXPECT_EQ(clipboard.paste(other), nullptr);

    Axes3D target;
    const std::vector<Series*> pasted = clipboard.paste_all(target);
    ASSERT_EQ(pasted.size(), 2u);
    // Each 3D paste has the kind of its source's 3D counterpart, in stored order.
    EXPECT_NE(dynamic_cast<LineSeries3D*>(pasted[0]), nullptr);
    EXPECT_NE(dynamic_cast<ScatterSeries3D*>(pasted[1]), nullptr);

    // A list holding only nulls, or no entries, leaves the clipboard empty, dropping what it held.
    clipboard.copy_multi({nullptr, nullptr});
    EXPECT_FALSE(clipboard.has_data());
    EXPECT_EQ(clipboard.count(), 0u);
    EXPECT_TRUE(clipboard.paste_all(target).empty());
    clipboard.copy_multi({});
    EXPECT_FALSE(clipboard.has_data());
}

// Arrays of different lengths are copied as they are and pasted without reading past the
// shorter one.
TEST_F(SeriesClipboardTest, UnequalArraysPasteAsTheyAre) {
    Axes axes;
    // x has four points and y one; `shrink_to_fit` makes y's storage end at its single value, so a
    // read past it leaves the buffer.
    LineSeries& uneven = axes.line(Values{1, 2, 3, 4}, Values{5});
    uneven.y.shrink_to_fit();
    clipboard.copy(uneven);
    Axes3D target;
    auto* pasted = dynamic_cast<LineSeries3D*>(clipboard.paste(target));
    ASSERT_TRUE(pasted);
    // The paste keeps both lengths as copied; z takes x's length, as zeros.
    EXPECT_EQ(pasted->x.size(), 4u);
    EXPECT_EQ(pasted->y, (Values{5}));
    EXPECT_EQ(pasted->z, Values(4, 0.0f));
}

}  // namespace
}  // namespace quorvel
