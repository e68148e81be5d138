/*
 * Checks Figure's defaults, its subplot grid and the free layout function compute_subplot_layout.
 * subplot and subplot3d share one slot vector indexed from 1, grow the grid to the largest rows
 * and columns requested, and throw without changing anything on a bad index. show, compute_layout
 * and the exports lay out the axes, widening a margin where text_room asks for more. The animation
 * builder writes its settings into the figure.
 */
#include "core/figure.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/line_series.hpp"

namespace quorvel {
namespace {

TEST(FigureTest, NewFigureDefaults) {
    // The constructor takes width then height; the rest are defaults.
    Figure figure(FigureConfig{1400, 800});
    EXPECT_EQ(figure.width, 1400u);
    EXPECT_EQ(figure.height, 800u);
    EXPECT_EQ(figure.background, (Color{1, 1, 1, 1}));
    EXPECT_EQ(figure.grid_rows, 1);
    EXPECT_EQ(figure.grid_cols, 1);
    EXPECT_EQ(figure.legend_position, LegendPosition::TopRight);
    EXPECT_EQ(figure.legend_padding, 8.0f);
    EXPECT_EQ(figure.min_row_height, 150.0f);
    EXPECT_EQ(figure.anim_fps, 60.0f);
    EXPECT_FALSE(figure.on_frame);

    figure.subplot(1, 1, 1);
    figure.show();
    // With the default margins (70 left, 20 right, 40 top, 60 bottom), 1400 - 70 - 20 = 1310 and
    // 800 - 40 - 60 = 700.
    EXPECT_EQ(figure.axes[0]->viewport, (Rect{70, 40, 1310, 700}));
}

TEST(FigureTest, SubplotIndexErrors) {
    struct Case {
        int rows, cols, index;
    };
    // Each case is bad on its own: index past the cell count (5 of 4), zero rows, index 0,
    // negative sizes, a negative index, and -65536 x 65536, whose product 2^32 wraps to 0 in a
    // 32-bit int.
    for (const Case c : {Case{2, 2, 5}, Case{0, 1, 1}, Case{1, 1, 0}, Case{-1, -1, 1},
                         Case{1, 1, -3}, Case{-65536, 65536, 1}}) {
        // A fresh figure per case lets the closing checks show that a failed call left the figure
        // untouched.
        Figure figure(FigureConfig{100, 100});
        try {
            figure.subplot(c.rows, c.cols, c.index);
            ADD_FAILURE() << c.rows << "x" << c.cols << " #" << c.index << " did not throw";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "subplot index out of range");
        }
        // The 3D variant must reject the same cases, with its own message.
        EXPECT_THROW(figure.subplot3d(c.rows, c.cols, c.index), std::out_of_range);
        try {
            figure.subplot3d(c.rows, c.cols, c.index);
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "subplot3d index out of range");
        }
        EXPECT_TRUE(figure.axes.empty());
        EXPECT_TRUE(figure.all_axes.empty());
        EXPECT_EQ(figure.grid_rows, 1);
        EXPECT_EQ(figure.grid_cols, 1);
    }
}

// 65536 x 65536 cells do not fit an int; the count must not overflow.
TEST(FigureTest, CellCountBeyondInt) {
    Figure figure(FigureConfig{100, 100});
    // Index 5 of a 2^32-cell grid is accepted, and the slot vector grows only to the index asked
    // for, not to the cell count.
    figure.subplot(65536, 65536, 5);
    EXPECT_EQ(figure.axes.size(), 5u);
    EXPECT_EQ(figure.grid_rows, 65536);
}

TEST(FigureTest, SlotsAndGridGrowth) {
    Figure figure(FigureConfig{800, 600});
    // Index 4 of a 2 x 2 grid fills the last slot; the vector grows to 4 and the skipped slots
    // stay null.
    Axes& fourth = figure.subplot(2, 2, 4);
    ASSERT_EQ(figure.axes.size(), 4u);
    EXPECT_EQ(figure.axes[0], nullptr);
    EXPECT_EQ(figure.axes[2], nullptr);
    EXPECT_EQ(figure.axes[3].get(), &fourth);

    Figure other(FigureConfig{800, 600});
    // Asking twice for the same cell returns the same Axes rather than a new one.
    EXPECT_EQ(&other.subplot(1, 2, 1), &other.subplot(1, 2, 1));
    other.subplot(2, 1, 1);
    other.subplot(1, 3, 3);
    // The grid takes the largest rows (2, from 2 x 1) and the largest columns (3, from 1 x 3)
    // requested so far.
    EXPECT_EQ(other.grid_rows, 2);
    EXPECT_EQ(other.grid_cols, 3);
}

TEST(FigureTest, TwoAndThreeDShareTheGrid) {
    Figure figure(FigureConfig{1000, 500});
    Axes& flat = figure.subplot(1, 2, 1);
    Axes3D& solid = figure.subplot3d(1, 2, 2);
    figure.show();
    // 1000 / 2 = 500 per column; 500 - 90 = 410 wide and 500 - 100 = 400 tall, with the second
    // cell starting at 500 + 70 = 570.
    EXPECT_EQ(flat.viewport, (Rect{70, 40, 410, 400}));
    EXPECT_EQ(solid.viewport, (Rect{570, 40, 410, 400}));
    // The 3D slot is returned again for the same cell, just as a 2D slot is.
    EXPECT_EQ(&figure.subplot3d(1, 2, 2), &solid);
}

TEST(FigureTest, ExportsRecordTheRequestAndLayOut) {
    Figure figure(FigureConfig{640, 480});
    Axes& axes = figure.subplot(1, 1, 1);
    figure.save_png("out.png");
    EXPECT_EQ(figure.png_path, "out.png");
    // Without an explicit size, png_width stays 0.
    EXPECT_EQ(figure.png_width, 0u);
    // Saving lays the figure out: 640 - 90 = 550.
    EXPECT_EQ(axes.viewport.w, 550.0f);
    figure.save_png("big.png", 1920, 1080);
    EXPECT_EQ(figure.png_width, 1920u);
    EXPECT_EQ(figure.png_height, 1080u);
    figure.width = 1000;
    figure.save_svg("out.svg");
    EXPECT_EQ(figure.svg_path, "out.svg");
    // After the width changes, the SVG export lays out again: 1000 - 90 = 910.
    EXPECT_EQ(axes.viewport.w, 910.0f);
}

TEST(FigureTest, AxesBeyondTheGridKeepTheirViewport) {
    Figure figure(FigureConfig{400, 400});
    figure.subplot(1, 3, 3);
    // With 2 columns, slot 3 falls outside the grid, so compute_layout has no cell for it.
    figure.grid_cols = 2;  // shrunk by hand: slot 3 has no cell now
    figure.axes[2]->viewport = Rect{1, 2, 3, 4};
    figure.compute_layout();
    EXPECT_EQ(figure.axes[2]->viewport, (Rect{1, 2, 3, 4}));
}

// The room the labels take widens a margin, never narrows it below the one set, and the
// figure's own layout (the one exports use) honours it.
TEST(FigureTest, LayoutKeepsTheRoomTheLabelsTake) {
    struct Case {
        const char* name;
        Margins room;
        Rect plot;
    };
    // Each margin is the larger of the setting and the room: a left room of 103 gives 400 - 103 -
    // 20 = 277, and a right room of 56 gives 400 - 70 - 56 = 274. Rooms of 64 and 12 lose to 70
    // and 20.
    const Case cases[] = {
        {"no room measured", {}, {70, 40, 310, 200}},
        {"labels narrower than the margins", {64, 12, 0, 0}, {70, 40, 310, 200}},
        {"long y tick labels", {103, 12, 0, 0}, {103, 40, 277, 200}},
        {"long x tick labels", {70, 56, 0, 0}, {70, 40, 274, 200}},
    };
    for (const Case& c : cases) {
        Figure figure(FigureConfig{400, 300});
        figure.subplot(1, 1, 1);
        figure.text_room = c.room;
        figure.compute_layout();
        EXPECT_EQ(figure.axes[0]->viewport, c.plot) << c.name;
        EXPECT_EQ(figure.margin_left, 70.0f) << c.name << ": the setting stays as set";
    }
}

TEST(SubplotLayoutTest, Table) {
    struct Case {
        const char* name;
        float width, height;
        int rows, cols;
        Margins margins;
        float origin_x, origin_y, min_height;
        std::vector<Rect> cells;
        float content;
    };
    // The fields run left, right, bottom, top, as the one-cell result {70, 40, 1310, 700} shows.
    const Margins page{70, 20, 60, 40};
    // Narrow cells clamp a negative width to 0 (75 - 90). When a plot would fall below min_height,
    // it takes 150 and rows step by 150 + 100 = 250, so content is 4 x 250 = 1000. The origin
    // shifts every cell (100 + 10, -50 + 10) but not content. With zero rows there are no cells
    // and content is 0.
    const std::vector<Case> cases = {
        {"one cell", 1400, 800, 1, 1, page, 0, 0, 0, {{70, 40, 1310, 700}}, 800},
        {"2 x 2", 800, 600, 2, 2, page, 0, 0, 0,
         {{70, 40, 310, 200}, {470, 40, 310, 200}, {70, 340, 310, 200}, {470, 340, 310, 200}}, 600},
        {"narrow cells", 150, 400, 1, 2, page, 0, 0, 0, {{70, 40, 0, 300}, {145, 40, 0, 300}}, 400},
        {"minimum row height", 200, 300, 4, 1, Margins{0, 0, 60, 40}, 0, 0, 150,
         {{0, 40, 200, 150}, {0, 290, 200, 150}, {0, 540, 200, 150}, {0, 790, 200, 150}}, 1000},
        {"pane origin and scroll", 400, 200, 1, 2, Margins{10, 10, 10, 10}, 100, -50, 0,
         {{110, -40, 180, 180}, {310, -40, 180, 180}}, 200},
        {"rows already tall enough", 100, 1000, 2, 1, Margins{0, 0, 10, 10}, 0, 0, 100,
         {{0, 10, 100, 480}, {0, 510, 100, 480}}, 1000},
        {"empty grid", 100, 100, 0, 3, page, 0, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that every case writes content, including the empty grid.
        float content = -1.0f;
        const std::vector<Rect> cells = compute_subplot_layout(
            c.width, c.height, c.rows, c.cols, c.margins, c.origin_x, c.origin_y, c.min_height, &content);
        EXPECT_EQ(cells, c.cells) << c.name;
        EXPECT_EQ(content, c.content) << c.name;
    }
    // The short form lays out from the origin and accepts no output.
    EXPECT_EQ(compute_subplot_layout(1400, 800, 1, 1, page, 0, nullptr),
              (std::vector<Rect>{{70, 40, 1310, 700}}));
}

TEST(AnimationBuilderTest, PlayAndRecord) {
    Figure figure(FigureConfig{100, 100});
    int calls = 0;
    // The builder's settings reach the figure only when play() is called; the callback sets paused
    // on the Frame it is given.
    figure.animate().fps(30).duration(5).loop(true).on_frame([&](Frame& f) {
        ++calls;
        f.paused = true;
    }).play();
    EXPECT_EQ(figure.anim_fps, 30.0f);
    EXPECT_EQ(figure.anim_duration, 5.0f);
    EXPECT_TRUE(figure.anim_loop);
    ASSERT_TRUE(figure.on_frame);
    Frame frame;
    figure.on_frame(frame);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(frame.paused);
    EXPECT_TRUE(figure.record_path.empty());

    // A fresh builder starts from the defaults and replaces the callback.
    figure.animate().loop(true).record("clip.mp4");
    EXPECT_FALSE(figure.anim_loop);
    EXPECT_EQ(figure.anim_fps, 60.0f);
    EXPECT_EQ(figure.anim_duration, 0.0f);
    EXPECT_FALSE(figure.on_frame);
    EXPECT_EQ(figure.record_path, "clip.mp4");
}

TEST(FigureTest, DestroyingTheFigureDestroysAxesAndSeries) {
    std::vector<const Series*> removed;
    {
        Figure figure(FigureConfig{100, 100});
        Axes& axes = figure.subplot(1, 1, 1);
        axes.line();
        // The hook is set after the series exists, so the only event it could catch is the
        // figure's destruction.
        axes.on_series_removed = [&](const Series* s) { removed.push_back(s); };
    }
    // Destruction does not call the removal hook (the renderer goes with the figure's owner).
    EXPECT_TRUE(removed.empty());
}

}  // namespace
}  // namespace quorvel
