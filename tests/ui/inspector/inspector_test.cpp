/*
 * Tests the inspector's pages and its sample-statistics helpers. The free tests check
 * sample_statistics, percentile_of_sorted and preview_samples against fixed expected values. The
 * InspectorTest fixture draws either the whole inspector or single sections in a tall harness
 * window. It reads the drawn text with frame_text and works widgets through host_id, find_item and
 * clicks, then checks figure, series and selection state. The last test covers SelectionContext's
 * forget functions directly.
 */
#include "ui/inspector/inspector.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/axes.hpp"
#include "core/bar_series.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "inspector_test_support.hpp"
#include "ui/inspector/sample_statistics.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui {
namespace {

using test::find_item;
using test::frame_text;
using test::host_id;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Reference values from numpy 1.24 (np.percentile's default linear method, np.median,
// ndarray.mean, ndarray.std with ddof 0).
TEST(SampleStatistics, MatchNumpy) {
    // One input sample together with its expected percentiles, mean and population standard
    // deviation.
    struct Case {
        std::vector<double> values;
        double p5, p25, p50, p75, p95, mean, std_dev;
    };
    // Worked example for {1, 2, 3, 4}: P25 sits at position 0.25 x (4 - 1) = 0.75, so 1 + 0.75 x
    // (2 - 1) = 1.75. The std dev is sqrt((2.25 + 0.25 + 0.25 + 2.25) / 4) = 1.118. For the sorted
    // second case, P95 sits at 0.95 x 7 = 6.65, giving 6 + 0.65 x (9 - 6) = 7.95. A single value
    // gives that value everywhere and a std dev of 0.
    const Case cases[] = {
        {{1, 2, 3, 4}, 1.15, 1.75, 2.5, 3.25, 3.85, 2.5, 1.118033988749895},
        {{3, 1, 4, 1, 5, 9, 2, 6}, 1.0, 1.75, 3.5, 5.25, 7.95, 3.875, 2.5708704751503917},
        {{7}, 7, 7, 7, 7, 7, 7, 0},
    };
    for (const Case& c : cases) {
        const SampleStatistics s = sample_statistics(c.values, true);
        // Percentiles are checked to 1e-9, while mean and std dev use the tighter 1e-12.
        EXPECT_NEAR(percentile_of_sorted(s.sorted, 0.05), c.p5, 1e-9);
        EXPECT_NEAR(percentile_of_sorted(s.sorted, 0.25), c.p25, 1e-9);
        EXPECT_NEAR(percentile_of_sorted(s.sorted, 0.50), c.p50, 1e-9);
        EXPECT_NEAR(percentile_of_sorted(s.sorted, 0.75), c.p75, 1e-9);
        EXPECT_NEAR(percentile_of_sorted(s.sorted, 0.95), c.p95, 1e-9);
        EXPECT_NEAR(s.mean, c.mean, 1e-12);
        EXPECT_NEAR(s.std_dev, c.std_dev, 1e-12);
    }
}

// A gap (NaN) or an overflow in a log must not turn every figure into nan, nor reach the
// sort, where it would break the ordering.
TEST(SampleStatistics, NonFiniteSamplesAreLeftOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The float NaN and infinity stay NaN and infinity when converted to double in this list.
    const std::vector<double> values{nan, 4, 1, inf, 3, 2, nan};
    const SampleStatistics s = sample_statistics(values, true);
    // count includes every sample, while finite counts only the four usable ones. The mean is (1 +
    // 2 + 3 + 4) / 4 = 2.5.
    EXPECT_EQ(s.count, 7u);
    EXPECT_EQ(s.finite, 4u);
    EXPECT_EQ(s.sorted, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(s.min, 1.0);
    EXPECT_DOUBLE_EQ(s.max, 4.0);
    EXPECT_DOUBLE_EQ(s.mean, 2.5);
}

TEST(SampleStatistics, PreviewTakesEvenlySpacedSamples) {
    std::vector<double> thousand(1000);
    for (std::size_t i = 0; i < thousand.size(); ++i) thousand[i] = static_cast<double>(i);
    const std::vector<float> shown = preview_samples(thousand);
    ASSERT_EQ(shown.size(), 200u);
    // 1000 samples reduced to 200 means a stride of 1000 / 200 = 5, so sample k is the value 5k.
    for (std::size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], static_cast<float>(5 * k));
    const std::vector<double> few(thousand.begin(), thousand.begin() + 150);
    // With 150 samples, fewer than the 200 kept above, every value is returned, only converted to
    // float.
    EXPECT_EQ(preview_samples(few), std::vector<float>(few.begin(), few.end()));
}

class InspectorTest : public ::testing::Test {
protected:
    // The window is 1400 tall so whole pages fit, and find_item scans down the full display
    // height.
    test::ImGuiHarness h{420, 1400};
    Figure figure{FigureConfig{800, 600}};
    Inspector inspector;

    void draw() { inspector.draw(figure); }
    std::string shown() { return frame_text(h, [&] { draw(); }); }

    void select_series(Axes& axes, int series_index) {
        SelectionContext c;
        c.kind = SelectionKind::Series;
        c.figure = &figure;
        c.axes = &axes;
        c.axes_base = &axes;
        c.series = axes.series()[static_cast<std::size_t>(series_index)].get();
        // axes_index is always 0 here, so this helper only matches the figure's first subplot.
        c.axes_index = 0;
        c.series_index = series_index;
        c.selected_series.push_back({c.series, &axes, &axes, 0, series_index});
        inspector.set_context(c);
    }
};

TEST_F(InspectorTest, FigurePageCountsAxesAndSeries) {
    Axes& first = figure.subplot(1, 2, 1);
    Axes& second = figure.subplot(1, 2, 2);
    const std::vector<float> v{1, 2};
    for (int i = 0; i < 3; ++i) first.line(v, v);
    for (int i = 0; i < 2; ++i) second.scatter(v, v);
    const std::string text = shown();
    EXPECT_TRUE(contains(text, "Figure")) << text;
    // Three lines plus two scatters over two subplots give 2 axes and 5 series.
    EXPECT_TRUE(contains(text, "2 axes, 5 series")) << text;
    for (const char* section : {"BACKGROUND", "MARGINS", "LEGEND", "QUICK ACTIONS"})
        EXPECT_TRUE(contains(text, section)) << section;
}

TEST_F(InspectorTest, ResetToDefaultsRestoresTheValuesOfANewFigure) {
    // Every field below gets a value that differs from the default, so the reset has something to
    // restore.
    figure.background = {0.1f, 0.2f, 0.3f, 0.4f};
    figure.margin_top = figure.margin_bottom = figure.margin_left = figure.margin_right = 1;
    figure.h_gap = figure.v_gap = 2;
    figure.min_row_height = 3;
    figure.legend_position = LegendPosition::Hidden;
    figure.legend_visible = false;
    figure.legend_font_size = 20;
    figure.legend_background = figure.legend_border = {0.5f, 0.5f, 0.5f, 0.5f};
    figure.legend_padding = 30;

    auto body = [&] { draw(); };
    // Open "QUICK ACTIONS" (it starts closed), then press its button.
    const ImGuiID header = host_id(h, {"QUICK ACTIONS", "##hdr"});
    const auto at_header = find_item(h, body, header, {200});
    ASSERT_TRUE(at_header);
    test::click_here(h, body);
    // kQuickActions indexes section_open, which records that the header click opened the section.
    EXPECT_TRUE(inspector.section_open()[Inspector::kQuickActions]);
    // Sixty steps of 1/60 s advance the section's opening animation by one second, so the button
    // inside can be reached.
    for (int i = 0; i < 60; ++i) widgets::update_section_animations(1.0f / 60);
    const ImGuiID reset = host_id(h, {"QUICK ACTIONS", "quick", "Reset to Defaults"});
    ASSERT_TRUE(find_item(h, body, reset, {200}));
    test::click_here(h, body);

    const Figure fresh{FigureConfig{800, 600}};
    auto same = [](const quorvel::Color& a, const quorvel::Color& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    EXPECT_TRUE(same(figure.background, fresh.background));
    EXPECT_EQ(figure.margin_top, 40.0f);
    EXPECT_EQ(figure.margin_bottom, 60.0f);
    EXPECT_EQ(figure.margin_left, 70.0f);
    EXPECT_EQ(figure.margin_right, 20.0f);
    EXPECT_EQ(figure.h_gap, 40.0f);
    EXPECT_EQ(figure.v_gap, 50.0f);
    EXPECT_EQ(figure.min_row_height, 150.0f);
    EXPECT_EQ(figure.legend_position, LegendPosition::TopRight);
    EXPECT_TRUE(figure.legend_visible);
    EXPECT_EQ(figure.legend_font_size, 0.0f);
    EXPECT_TRUE(same(figure.legend_background, quorvel::Color{0, 0, 0, 1}));
    EXPECT_TRUE(same(figure.legend_border, quorvel::Color{0, 0, 0, 1}));
    EXPECT_EQ(figure.legend_padding, 8.0f);
    // The same values a new figure has, field by field.
    EXPECT_EQ(figure.margin_top, fresh.margin_top);
    EXPECT_EQ(figure.min_row_height, fresh.min_row_height);
    EXPECT_EQ(figure.legend_padding, fresh.legend_padding);
}

TEST_F(InspectorTest, SeriesStatisticsShowPercentilesFromFourValues) {
    Axes& axes = figure.subplot(1, 1, 1);
    const std::vector<float> x{0, 1, 2, 3};
    const std::vector<float> y{1, 2, 3, 4};
    LineSeries& four = axes.line(x, y);
    std::string text = frame_text(h, [&] { inspector.draw_series_statistics(four); });
    // "Std Dev 1.11803" is 1.1180339887 shown to six significant digits.
    for (const char* row : {"Points 4", "Median 2.5", "P25 (Q1) 1.75", "P50 (Med) 2.5", "P75 (Q3) 3.25",
                            "IQR 1.5", "Mean 2.5", "Std Dev 1.11803", "P5 1.15", "P95 3.85"})
        EXPECT_TRUE(contains(text, row)) << row << " in\n" << text;
    EXPECT_TRUE(contains(text, "Percentiles"));

    // Statistics are kept between frames, but an edit in place shows at once.
    four.y[3] = 40.0f;
    text = frame_text(h, [&] { inspector.draw_series_statistics(four); });
    EXPECT_TRUE(contains(text, "Max 40")) << text;
    // After the edit the values are 1, 2, 3, 40, so the mean is 46 / 4 = 11.5.
    EXPECT_TRUE(contains(text, "Mean 11.5")) << text;

    const std::vector<float> three{1, 2, 3};
    LineSeries& short_one = axes.line(three, three);
    // With three values the median is still shown, but the percentile block and IQR are not.
    text = frame_text(h, [&] { inspector.draw_series_statistics(short_one); });
    EXPECT_TRUE(contains(text, "Median 2")) << text;
    EXPECT_FALSE(contains(text, "Percentiles")) << text;
    EXPECT_FALSE(contains(text, "IQR")) << text;

    // Kinds without point arrays: a count of 0 and no preview.
    auto& bars = axes.bar(x, y);
    text = frame_text(h, [&] {
        inspector.draw_series_statistics(bars);
        inspector.draw_series_sparkline(bars);
    });
    EXPECT_TRUE(contains(text, "Points 0")) << text;
    EXPECT_TRUE(contains(text, "Preview No data")) << text;
    // With no point arrays there is no Min row at all.
    EXPECT_FALSE(contains(text, "Min")) << text;
}

TEST_F(InspectorTest, AxesStatisticsSkipNonFiniteSamples) {
    Axes& axes = figure.subplot(1, 1, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    axes.line(std::vector<float>{0, 1, 2}, std::vector<float>{5, nan, -5});
    // The hidden scatter still adds its two points and its x range. So the totals below are 3 + 2
    // = 5 points and an X extent of [0, 20], while the NaN is left out of the Y extent [-5, 5].
    axes.scatter(std::vector<float>{10, 20}, std::vector<float>{1, 2}).visible = false;
    const std::string text = frame_text(h, [&] { inspector.draw_axes_statistics(axes); });
    EXPECT_TRUE(contains(text, "Visible 1 / 2")) << text;
    EXPECT_TRUE(contains(text, "Total Points 5")) << text;
    EXPECT_TRUE(contains(text, "X Extent [0, 20]")) << text;
    EXPECT_TRUE(contains(text, "Y Extent [-5, 5]")) << text;

    // A second subplot with no series at all, so no Extent row is drawn.
    Axes& empty = figure.subplot(1, 2, 2);
    const std::string none = frame_text(h, [&] { inspector.draw_axes_statistics(empty); });
    EXPECT_TRUE(contains(none, "Total Points 0")) << none;
    EXPECT_FALSE(contains(none, "Extent")) << none;
}

TEST_F(InspectorTest, MarkerNoneHidesMarkerSizeInTheSameFrame) {
    Axes& axes = figure.subplot(1, 1, 1);
    LineSeries& line = axes.line(std::vector<float>{0, 1}, std::vector<float>{0, 1});
    line.style.marker_style = MarkerStyle::Circle;
    // dirty is cleared first so the later check shows that choosing the marker set it.
    line.dirty = false;
    float end_y = 0;
    auto body = [&] {
        inspector.draw_series_properties(line);
        // The cursor position after the page records how tall the page was in that frame.
        end_y = ImGui::GetCursorPosY();
    };
    const std::string text = frame_text(h, body);
    EXPECT_TRUE(contains(text, "Marker Size")) << text;
    const float with_size = end_y;

    const ImGuiID combo = host_id(h, {"APPEARANCE", "appearance", "Marker", "##combo"});
    ASSERT_TRUE(find_item(h, body, combo, {300}));
    test::click_here(h, body);
    ASSERT_TRUE(h.popup_open());
    // Two more frames let the popup appear and take its size before it is scrolled.
    h.frames(2, body);
    {
        // The list opens scrolled to the current marker: wheel up to the top.
        const ImGuiWindow* popup = GImGui->OpenPopupStack.back().Window;
        h.mouse_move(popup->Pos.x + popup->Size.x / 2, popup->Pos.y + popup->Size.y / 2);
        h.io().MouseWheel = 10.0f;
        h.frame(body);
        h.frames(2, body);
    }
    ImVec2 item;
    ASSERT_TRUE(h.hover_popup_item(
        [](ImGuiID popup) {
            const int first = 0;  // ImGui::Combo pushes each item's index
            // The item ID is "None" hashed with a seed that is index 0 hashed under the popup's
            // ID.
            return ImHashStr("None", 0, ImHashData(&first, sizeof first, popup));
        },
        body, -1.0f, &item));
    h.mouse_down();
    h.frame(body);
    h.mouse_up();
    h.frame(body);  // the frame in which "None" is chosen
    EXPECT_EQ(line.style.marker_style, MarkerStyle::None);
    EXPECT_TRUE(line.dirty);
    const float chosen_frame_end = end_y;

    // A page drawn for a series that had no marker from the start ends at the same place.
    LineSeries& plain = axes.line(std::vector<float>{0, 1}, std::vector<float>{0, 1});
    plain.style.marker_style = MarkerStyle::None;
    h.frame([&] {
        inspector.draw_series_properties(plain);
        end_y = ImGui::GetCursorPosY();
    });
    // In the very frame "None" is chosen, Marker Size is already gone: the page ends higher than
    // with a size, and exactly where a page that never had a marker ends.
    EXPECT_LT(chosen_frame_end, with_size);
    EXPECT_FLOAT_EQ(chosen_frame_end, end_y);
}

TEST_F(InspectorTest, ColourChangeMarksDirtyVisibilityDoesNot) {
    Axes& axes = figure.subplot(1, 1, 1);
    LineSeries& line = axes.line(std::vector<float>{0, 1}, std::vector<float>{0, 1});
    line.dirty = false;
    auto body = [&] { inspector.draw_series_properties(line); };

    const ImGuiID toggle = host_id(h, {"APPEARANCE", "appearance", "Visible", "##toggle"});
    // Three columns are tried because the toggle is found near the right edge of the 420-wide
    // window.
    ASSERT_TRUE(find_item(h, body, toggle, {400, 390, 380}));
    test::click_here(h, body);
    EXPECT_FALSE(line.visible);
    // Hiding a series does not mark it dirty.
    EXPECT_FALSE(line.dirty);

    const quorvel::Color before = line.color;
    const ImGuiID swatch = host_id(h, {"APPEARANCE", "appearance", "Color", "##swatch"});
    ASSERT_TRUE(find_item(h, body, swatch, {26}));
    test::click_here(h, body);
    ASSERT_TRUE(h.popup_open());
    h.frames(2, body);
    // A click inside the saturation/value triangle of the picker's hue wheel, right of the
    // current colour's mark.
    const ImGuiWindow* popup = GImGui->OpenPopupStack.back().Window;
    test::click_at(h, ImVec2(popup->Pos.x + 130, popup->Pos.y + 80), body);
    // Only the RGB channels are compared; alpha is not checked.
    const bool changed = line.color.r != before.r || line.color.g != before.g || line.color.b != before.b;
    ASSERT_TRUE(changed);
    EXPECT_TRUE(line.dirty);
}

// Limits in seconds since boot keep every digit the axes store: a float would move
// 12400.123456 to 12400.123047.
TEST_F(InspectorTest, RangeDragKeepsDoublePrecision) {
    Axes& axes = figure.subplot(1, 1, 1);
    axes.line(std::vector<float>{0, 1}, std::vector<float>{0, 1});
    axes.xlim(12345.678901, 12400.123456);
    SelectionContext c;
    c.kind = SelectionKind::Axes;
    c.figure = &figure;
    c.axes = &axes;
    c.axes_base = &axes;
    c.axes_index = 0;
    inspector.set_context(c);
    auto body = [&] { draw(); };
    EXPECT_TRUE(contains(frame_text(h, body), "Axes 1"));

    // The first of the two x fields (ImGui pushes the group label, then the field index).
    ImGuiID min_field = 0;
    // Pushes the same ID chain the range field uses and ends with PushID(0), then GetID(""), to
    // get the first field's ID.
    h.frame([&] {
        ImGui::PushID("X AXIS");
        ImGui::PushID("xaxis");
        ImGui::PushID("Range");
        ImGui::PushID("##drag2");
        ImGui::PushID(0);
        min_field = ImGui::GetID("");
        // Pops all five pushed IDs so the stack is balanced before the frame ends.
        for (int i = 0; i < 5; ++i) ImGui::PopID();
    });
    const auto at = find_item(h, body, min_field, {150, 180, 200});
    ASSERT_TRUE(at);

    // Press and release without moving: nothing is written.
    test::click_here(h, body);
    h.frames(30, body);  // no double click with the drag below
    ASSERT_TRUE(axes.stored_xlim);
    EXPECT_EQ(axes.stored_xlim->min, 12345.678901);
    EXPECT_EQ(axes.stored_xlim->max, 12400.123456);

    // Drag the minimum 10 pixels right: it moves, the maximum stays exact.
    h.mouse_down();
    h.frame(body);
    // Ten one-pixel steps, each in its own frame.
    for (int step = 1; step <= 10; ++step) {
        h.mouse_move(at->x + static_cast<float>(step), at->y);
        h.frame(body);
    }
    h.mouse_up();
    h.frame(body);
    // About 0.01 a pixel (ImGui keeps the first pixels as a dead zone), rounded to "%.3f".
    EXPECT_GT(axes.stored_xlim->min, 12345.678901 + 0.05);
    // At about 0.01 a pixel, 10 pixels minus the dead zone moves the minimum roughly 0.06 to 0.1,
    // which these bounds allow.
    EXPECT_LT(axes.stored_xlim->min, 12345.678901 + 0.11);
    EXPECT_NE(axes.stored_xlim->min, 12345.678901);
    EXPECT_EQ(axes.stored_xlim->max, 12400.123456);
}

TEST_F(InspectorTest, BackToSeriesListKeepsOnlyTheFigure) {
    Axes& axes = figure.subplot(1, 1, 1);
    axes.line(std::vector<float>{0, 1}, std::vector<float>{0, 1}).label("alt");
    auto body = [&] { inspector.draw_series_properties(*axes.series()[0]); };
    const ImGuiID back = host_id(h, {"Back to Series List"});

    select_series(axes, 0);
    ASSERT_TRUE(find_item(h, body, back, {200}));
    // Back replaces the series selection with a Figure context that keeps only the figure.
    test::click_here(h, body);
    EXPECT_EQ(inspector.context().kind, SelectionKind::Figure);
    EXPECT_EQ(inspector.context().figure, &figure);
    EXPECT_EQ(inspector.context().series, nullptr);
    EXPECT_EQ(inspector.context().axes, nullptr);
    EXPECT_EQ(inspector.context().series_index, -1);
    EXPECT_TRUE(inspector.context().selected_series.empty());

    select_series(axes, 0);
    // The same selection with its figure cleared: Back then has nothing to keep and gives None
    // with axes_index -1.
    SelectionContext without_figure = inspector.context();
    without_figure.figure = nullptr;
    inspector.set_context(without_figure);
    test::click_here(h, body);
    EXPECT_EQ(inspector.context().kind, SelectionKind::None);
    EXPECT_EQ(inspector.context().axes_index, -1);
}

TEST_F(InspectorTest, SelectionOfARemovedSeriesOrAxesIsDropped) {
    Axes& axes = figure.subplot(1, 1, 1);
    axes.line(std::vector<float>{0, 1}, std::vector<float>{0, 1}).label("gone");
    axes.line(std::vector<float>{0, 1}, std::vector<float>{0, 1}).label("kept");
    select_series(axes, 0);
    EXPECT_TRUE(contains(shown(), "Line Series: gone"));
    axes.remove_series(0);  // under ASan a read of the old series would be reported
    // The next draw notices the selected series is gone and drops the selection before drawing
    // anything about it.
    const std::string text = shown();
    EXPECT_FALSE(contains(text, "gone")) << text;
    EXPECT_EQ(inspector.context().kind, SelectionKind::None);
    EXPECT_TRUE(inspector.context().selected_series.empty());

    // A selection made on another figure is not drawn on this one.
    Figure other{FigureConfig{800, 600}};
    Axes& elsewhere = other.subplot(1, 1, 1);
    SelectionContext c;
    c.kind = SelectionKind::Axes;
    c.figure = &other;
    c.axes = &elsewhere;
    c.axes_base = &elsewhere;
    c.axes_index = 0;
    inspector.set_context(c);
    // The page falls back to this figure's own summary: one axes, and one series left after the
    // removal.
    EXPECT_TRUE(contains(shown(), "1 axes, 1 series"));
    EXPECT_EQ(inspector.context().kind, SelectionKind::None);
}

TEST(SelectionContextForget, ClearsWhateverNamesTheObject) {
    Figure figure{FigureConfig{10, 10}};
    Axes& axes = figure.subplot(1, 1, 1);
    Series& a = axes.line(std::vector<float>{0}, std::vector<float>{0});
    Series& b = axes.line(std::vector<float>{0}, std::vector<float>{0});
    Series& unrelated = axes.line(std::vector<float>{0}, std::vector<float>{0});
    SelectionContext c;
    c.kind = SelectionKind::Series;
    c.figure = &figure;
    c.selected_series = {{&a, &axes, &axes, 0, 0}, {&b, &axes, &axes, 0, 1}};
    c.make_primary(c.selected_series.back());
    // Kept so each forget call below can start from the same two-entry selection.
    SelectionContext copy = c;

    // A series that is not in the selection returns false and leaves both entries in place.
    EXPECT_FALSE(c.forget_series(&unrelated));
    EXPECT_EQ(c.selected_series.size(), 2u);
    // Forgetting any selected series, not only the primary, clears the whole selection: kind None,
    // series null.
    EXPECT_TRUE(c.forget_series(&a));  // not the primary, still selected
    EXPECT_EQ(c.kind, SelectionKind::None);
    EXPECT_EQ(c.series, nullptr);

    c = copy;
    // Both entries name this axes, so forgetting it empties the list.
    EXPECT_TRUE(c.forget_axes(&axes));
    EXPECT_TRUE(c.selected_series.empty());
    c = copy;
    EXPECT_TRUE(c.forget_figure(&figure));
    EXPECT_EQ(c.figure, nullptr);
}

}  // namespace
}  // namespace quorvel::ui
