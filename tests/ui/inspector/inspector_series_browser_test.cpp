/*
 * Tests the inspector's series browser by driving an ImGui test harness one frame at a time. The
 * fixture builds a figure with two subplots, four series on the first and two on the second, and
 * starts on a series-list context. Its helpers work out item IDs the way browser rows push them,
 * find an item by hovering down a column, and click or shift-click where the mouse rests. Each
 * test sets a selection or fills the clipboard, clicks or drags, and then checks three things: the
 * series order in each axes, the clipboard contents, and the inspector's resulting selection
 * context.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/series_clipboard.hpp"
#include "inspector_test_support.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/inspector/inspector.hpp"

namespace quorvel::ui {
namespace {

using test::find_item;
using test::frame_text;

// Used both as the harness window width and as the base for columns measured from the right edge,
// such as width - 20 for delete buttons and width - 76 for copy buttons.
constexpr float width = 400;
// Three samples, passed as both x and y to every series the fixture creates.
const std::vector<float> pts{0, 1, 2};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SeriesBrowser : public ::testing::Test {
protected:
    test::ImGuiHarness h{width, 420};
    Figure figure{FigureConfig{800, 600}};
    Inspector inspector;
    SeriesClipboard clipboard;
    // Declared after figure, so by member initialisation order the figure exists before these
    // references bind to its two subplots.
    Axes& first = figure.subplot(1, 2, 1);
    Axes& second = figure.subplot(1, 2, 2);

    void SetUp() override {
        // The labels a0..a3 and b0..b1 let order checks compare plain label vectors.
        for (const char* name : {"a0", "a1", "a2", "a3"}) first.line(pts, pts).label(name);
        for (const char* name : {"b0", "b1"}) second.line(pts, pts).label(name);
        SelectionContext list;
        list.kind = SelectionKind::SeriesList;
        list.figure = &figure;
        // Every test starts from this series-list context unless it calls select or set_context
        // itself.
        inspector.set_context(list);
    }

    void draw() { inspector.draw(figure); }
    // Wraps draw in a std::function so it can be passed to the harness helpers.
    std::function<void()> body() {
        return [this] { draw(); };
    }

    // The ID of a row's item: rows push their index + 1000 x the axes index.
    ImGuiID row_item(int axes_index, int row, const char* name) {
        ImGuiID id = 0;
        // GetID needs a current window, so the ID is computed inside a harness frame. For axes 1,
        // row 0 the pushed value is 0 + 1000 x 1 = 1000, and the pop restores the ID stack.
        h.frame([&] {
            ImGui::PushID(row + 1000 * axes_index);
            id = ImGui::GetID(name);
            ImGui::PopID();
        });
        return id;
    }
    std::optional<ImVec2> find_name(int axes_index, int row) {
        // Scans the column x = 80, where the row's name item is hovered.
        return find_item(h, body(), row_item(axes_index, row, "##name"), {80});
    }
    void click_name(int axes_index, int row, bool shift = false) {
        const auto at = find_name(axes_index, row);
        // The message names the axes and row that could not be found.
        ASSERT_TRUE(at) << axes_index << "/" << row;
        // Shift is held through all three frames of the click and released afterwards, so later
        // clicks are plain.
        h.io().KeyShift = shift;
        test::click_here(h, body());
        h.io().KeyShift = false;
    }

    std::vector<std::string> labels(const Axes& axes) {
        std::vector<std::string> out;
        // A null entry becomes "(null)" so the comparison never dereferences it.
        for (const auto& s : axes.series()) out.push_back(s ? s->label_text : "(null)");
        return out;
    }

    void select(std::initializer_list<int> rows_of_first) {
        SelectionContext c;
        c.kind = SelectionKind::Series;
        c.figure = &figure;
        for (int r : rows_of_first)
            c.selected_series.push_back({first.series()[static_cast<std::size_t>(r)].get(), &first, &first, 0, r});
        // The last listed row becomes the primary selection.
        c.make_primary(c.selected_series.back());
        inspector.set_context(c);
    }
};

TEST_F(SeriesBrowser, ThreeSelectedShowTheBulkBarInsteadOfTheirRowButtons) {
    inspector.set_clipboard(&clipboard);
    select({0, 1, 2});
    const std::string text = frame_text(h, body());
    EXPECT_TRUE(contains(text, "SERIES")) << text;
    for (const char* caption : {"Copy 3", "Cut 3", "Delete 3"}) EXPECT_TRUE(contains(text, caption)) << caption;

    // Row 1 is selected, so its own copy button is replaced by the bulk bar. Row 3 of the same
    // axes is not selected and keeps its button, and so do the rows of the second axes. These
    // scans use a 4-pixel step.
    EXPECT_FALSE(find_item(h, body(), row_item(0, 1, "##cp0_1"), {width - 76}, 4));
    EXPECT_TRUE(find_item(h, body(), row_item(0, 3, "##cp0_3"), {width - 76}, 4));
    EXPECT_TRUE(find_item(h, body(), row_item(1, 0, "##dl1_0"), {width - 20}, 4));

    // The bulk buttons are looked up with no row ID pushed, directly under the host window.
    const ImGuiID copy_all = test::host_id(h, {"##bulk_cp"});
    ASSERT_TRUE(find_item(h, body(), copy_all, {40}));
    test::click_here(h, body());
    // Copy puts all three selected series on the clipboard and leaves them in the axes.
    EXPECT_EQ(clipboard.count(), 3u);
    EXPECT_FALSE(clipboard.is_cut());

    const ImGuiID delete_all = test::host_id(h, {"##bulk_dl"});
    ASSERT_TRUE(find_item(h, body(), delete_all, {width - 60}));
    test::click_here(h, body());
    // Bulk delete removes a0, a1 and a2, leaves only a3, and also clears the selection.
    EXPECT_EQ(labels(first), (std::vector<std::string>{"a3"}));
    EXPECT_EQ(inspector.context().kind, SelectionKind::None);
}

TEST_F(SeriesBrowser, BulkCutGoesThroughTheDeleteHook) {
    inspector.set_clipboard(&clipboard);
    std::vector<std::pair<AxesBase*, Series*>> queued;
    // With a delete hook installed, removals are handed to the hook instead of erasing series from
    // the axes.
    inspector.set_delete_series_hook([&](AxesBase* a, Series* s) { queued.emplace_back(a, s); });
    select({1, 3});
    const ImGuiID cut_all = test::host_id(h, {"##bulk_ct"});
    ASSERT_TRUE(find_item(h, body(), cut_all, {width / 2}));
    test::click_here(h, body());
    EXPECT_TRUE(clipboard.is_cut());
    EXPECT_EQ(clipboard.count(), 2u);
    ASSERT_EQ(queued.size(), 2u);
    // The hook is called in selection order: row 1, then row 3.
    EXPECT_EQ(queued[0].second, first.series()[1].get());
    EXPECT_EQ(queued[1].second, first.series()[3].get());
    EXPECT_EQ(first.series().size(), 4u);  // the window runtime removes them later
    EXPECT_EQ(inspector.context().kind, SelectionKind::None);
}

TEST_F(SeriesBrowser, PasteCaptionAndTarget) {
    inspector.set_clipboard(&clipboard);
    // With an empty clipboard, no paste caption is drawn at all.
    EXPECT_FALSE(contains(frame_text(h, body()), "Paste"));

    clipboard.copy(*first.series()[0]);
    std::string text = frame_text(h, body());
    EXPECT_TRUE(contains(text, "\xEF\x89\x8D  Paste")) << text;  // the clone glyph
    // A single copied series gives a caption with no count.
    EXPECT_FALSE(contains(text, "Paste 1")) << text;

    std::vector<const Series*> four;
    for (int i = 0; i < 4; ++i) four.push_back(first.series()[static_cast<std::size_t>(i)].get());
    clipboard.copy_multi(four);
    text = frame_text(h, body());
    EXPECT_TRUE(contains(text, "\xEF\x89\x8D  Paste 4 Series")) << text;

    // With the series list shown: into the figure's first axes.
    clipboard.copy(*second.series()[1]);
    // The paste button sits at y = 52 on both pages used here.
    test::click_at(h, ImVec2(width / 2, 52), body());
    EXPECT_EQ(labels(first).back(), "b1");
    // 4 original series + 1 pasted = 5.
    EXPECT_EQ(first.series().size(), 5u);

    // With an axes selected: into that axes.
    SelectionContext c;
    c.kind = SelectionKind::Axes;
    c.figure = &figure;
    c.axes = &second;
    c.axes_base = &second;
    c.axes_index = 1;
    inspector.set_context(c);
    // Only the browser is drawn here, and the paste goes into the selected second axes, after its
    // b0 and b1.
    test::click_at(h, ImVec2(width / 2, 52), [&] { inspector.draw_series_browser(figure); });
    EXPECT_EQ(labels(second), (std::vector<std::string>{"b0", "b1", "b1"}));
}

TEST_F(SeriesBrowser, ClickSelectsShiftClickAddsAndRemoves) {
    // A plain click replaces any selection with this row. It fills kind, series, series index and
    // axes from the row.
    click_name(0, 1);
    const SelectionContext& c = inspector.context();
    EXPECT_EQ(c.kind, SelectionKind::Series);
    EXPECT_EQ(c.series, first.series()[1].get());
    EXPECT_EQ(c.series_index, 1);
    EXPECT_EQ(c.axes, &first);
    ASSERT_EQ(c.selected_series.size(), 1u);

    // Shift on a row of the other axes: two entries, the new one primary.
    click_name(1, 0, true);
    ASSERT_EQ(inspector.context().selected_series.size(), 2u);
    EXPECT_EQ(inspector.context().series, second.series()[0].get());
    EXPECT_EQ(inspector.context().axes_index, 1);
    EXPECT_EQ(inspector.context().axes_base, &second);

    // Shift on it again: the other one is left, and primary.
    click_name(1, 0, true);
    ASSERT_EQ(inspector.context().selected_series.size(), 1u);
    EXPECT_EQ(inspector.context().series, first.series()[1].get());
    EXPECT_EQ(inspector.context().axes_index, 0);

    // A plain click on the only selected row clears the selection.
    click_name(0, 1);
    EXPECT_EQ(inspector.context().kind, SelectionKind::None);
    EXPECT_TRUE(inspector.context().selected_series.empty());
}

// Row 2 is selected first, so the test can check that the selection index follows the series when
// it moves.
TEST_F(SeriesBrowser, DraggingARowReordersItsAxesOnly) {
    select({2});
    const auto from = find_name(0, 2);
    const auto onto = find_name(0, 0);
    ASSERT_TRUE(from && onto);
    // The move is done in eight steps over separate frames so ImGui sees a drag past its
    // threshold, not a click.
    auto drag = [&](ImVec2 a, ImVec2 b) {
        h.mouse_move(a.x, a.y);
        h.frame(body());
        h.mouse_down();
        h.frame(body());
        for (int i = 1; i <= 8; ++i) {
            h.mouse_move(a.x + (b.x - a.x) * i / 8, a.y + (b.y - a.y) * i / 8);
            h.frame(body());
        }
        h.mouse_up();
        h.frame(body());  // the drop, applied at the end of this frame
    };
    // a2 is dropped onto a0's row, so a2 takes index 0 and a0, a1 shift down by one.
    drag(*from, *onto);
    EXPECT_EQ(labels(first), (std::vector<std::string>{"a2", "a0", "a1", "a3"}));
    // An extra frame with no input must not apply the drop again.
    h.frame(body());
    EXPECT_EQ(labels(first), (std::vector<std::string>{"a2", "a0", "a1", "a3"}));  // once
    EXPECT_EQ(inspector.context().series_index, 0);  // the selection follows its series

    const auto other = find_name(1, 1);
    const auto again = find_name(0, 3);
    ASSERT_TRUE(other && again);
    // Dropping a row of the first axes onto a row of the second changes neither axes.
    drag(*again, *other);
    EXPECT_EQ(labels(first), (std::vector<std::string>{"a2", "a0", "a1", "a3"}));
    EXPECT_EQ(labels(second), (std::vector<std::string>{"b0", "b1"}));
}

TEST_F(SeriesBrowser, EyeFlipsVisibilityAtOnce) {
    const auto at = find_item(h, body(), row_item(1, 1, "##eye"), {40});
    ASSERT_TRUE(at);
    // Visibility changes within the click itself, with no extra frame, and a second click restores
    // it.
    test::click_here(h, body());
    EXPECT_FALSE(second.series()[1]->visible);
    test::click_here(h, body());
    EXPECT_TRUE(second.series()[1]->visible);
}

TEST_F(SeriesBrowser, CutRowStillDrawsTheOtherAxes) {
    inspector.set_clipboard(&clipboard);
    second.series()[1]->color = {0.2f, 0.6f, 0.4f, 1.0f};  // a chip colour seen nowhere else
    // 0.2, 0.6, 0.4 times 255 give 51, 153, 102, the bytes of the chip colour set above.
    const ImU32 chip = IM_COL32(51, 153, 102, 255);
    const auto at = find_item(h, body(), row_item(0, 0, "##ct0_0"), {width - 48});
    ASSERT_TRUE(at);
    // The click is written out as hover, press and release frames so the check comes right after
    // the cut frame.
    h.frame(body());
    h.mouse_down();
    h.frame(body());
    h.mouse_up();
    h.frame(body());  // the cut
    EXPECT_EQ(labels(first), (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_TRUE(clipboard.is_cut());
    // After the first axes shrinks mid-frame, the second axes' rows are still drawn, which shows
    // as its chip colour.
    EXPECT_TRUE(h.drew_color(chip));
}

TEST_F(SeriesBrowser, DeletingASelectedRowClearsTheSelection) {
    inspector.set_clipboard(&clipboard);
    select({2});
    ASSERT_TRUE(find_item(h, body(), row_item(0, 0, "##dl0_0"), {width - 20}));
    test::click_here(h, body());
    // Deleting a0 shifts the selected a2 from index 1 below, so the selection must now point at
    // index 1.
    EXPECT_EQ(labels(first), (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_EQ(inspector.context().series, first.series()[1].get());  // kept, still valid
    EXPECT_EQ(inspector.context().series_index, 1);
    EXPECT_EQ(inspector.context().selected_series[0].series_index, 1);
    EXPECT_EQ(inspector.context().kind, SelectionKind::Series);

    std::vector<std::pair<AxesBase*, Series*>> queued;
    // From here on deletes go through the hook, so the series stays in the axes while the
    // selection is dropped.
    inspector.set_delete_series_hook([&](AxesBase* a, Series* s) { queued.emplace_back(a, s); });
    ASSERT_TRUE(find_item(h, body(), row_item(0, 1, "##dl0_1"), {width - 20}));
    test::click_here(h, body());
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].first, &first);
    // first.series()[1] is a2, the selected row, still present because the hook only queued it.
    EXPECT_EQ(queued[0].second, first.series()[1].get());
    EXPECT_EQ(inspector.context().kind, SelectionKind::None);
}

}  // namespace
}  // namespace quorvel::ui
