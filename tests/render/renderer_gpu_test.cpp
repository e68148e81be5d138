// Figures drawn by the renderer on the CPU Vulkan device, read back and examined pixel by
// pixel; the validation layer is on and any message it reports fails the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/bar_series.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"
#include "core/shape_series.hpp"
#include "core/shape_series_3d.hpp"
#include "core/stat_series.hpp"
#include "core/surface_series.hpp"
#include "process_support.hpp"
#include "render/image_exporter.hpp"
#include "render/renderer.hpp"
#include "renderer_gpu_support.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

using test::Rgba;

// A 200 x 150 target in the dark theme.
class RendererGpuTest : public test::RendererGpuFixture<200, 150> {
protected:
    RendererGpuTest() : RendererGpuFixture("dark") {}

    // Pixels of the data rectangle [x0, x1] x [y0, y1] (data units of bare_axes) that are
    // not the canvas colour.
    int painted(const std::vector<Rgba>& image, double x0, double x1, double y0,
                double y1) const {
        int count = 0;
        // bare_axes maps [0, 1] onto the whole target, so data scales straight to pixels, with y
        // flipped because row 0 is the top. For example, y 0.5..1 becomes rows 0..75.
        const int px0 = static_cast<int>(x0 * kWidth), px1 = static_cast<int>(x1 * kWidth);
        const int py0 = static_cast<int>((1.0 - y1) * kHeight);
        const int py1 = static_cast<int>((1.0 - y0) * kHeight);
        // The rectangle is clamped to the target, so limits beyond 0..1 read no pixel outside it.
        for (int y = std::max(py0, 0); y < std::min<int>(py1, kHeight); ++y) {
            for (int x = std::max(px0, 0); x < std::min<int>(px1, kWidth); ++x) {
                // Any pixel that differs from the canvas in any channel counts as painted.
                if (at(image, x, y) != canvas) ++count;
            }
        }
        return count;
    }
};

TEST_F(RendererGpuTest, HorizontalLineColoursTheRowsOfItsValue) {
    Axes& axes = bare_axes();
    const std::vector<float> x{0.0f, 1.0f}, y{0.75f, 0.75f};
    LineSeries& line = axes.line(x, y);
    line.color = {1, 0, 0, 1};
    line.line_width = 3.0f;
    const std::vector<Rgba> image = render();
    ASSERT_FALSE(image.empty());

    // y = 0.75 lies a quarter of the height below the top edge.
    const int row = kHeight / 4;
    // Three columns spread across the width, so a line that stops short or tilts is caught.
    for (int x : {20, 100, 180}) {
        int first = -1, last = -1;
        for (int y = 0; y < static_cast<int>(kHeight); ++y) {
            if (at(image, x, y) == canvas) continue;
            if (first < 0) first = y;
            last = y;
        }
        ASSERT_GE(first, 0) << "column " << x << " has no line";
        // A 3-pixel-wide line must stay within 3 rows either side of row 37 (150 / 4).
        EXPECT_GE(first, row - 3) << x;
        EXPECT_LE(last, row + 3) << x;
        const Rgba centre = at(image, x, row);
        // At the centre row, red is high and green is low.
        EXPECT_GT(centre[0], 200) << x;
        EXPECT_LT(centre[1], 60) << x;
    }
}

TEST_F(RendererGpuTest, HiddenGridLeavesNoGridPixels) {
    Axes& axes = bare_axes();
    axes.grid(true);
    const std::vector<Rgba> with_grid = render();
    // More than 100 pixels show that the grid does draw, so the zero count after hiding it is
    // meaningful.
    EXPECT_GT(painted(with_grid, 0, 1, 0, 1), 100);
    axes.grid(false);
    EXPECT_EQ(painted(render(), 0, 1, 0, 1), 0);
}

TEST_F(RendererGpuTest, BorderAndTickMarksOfAnInsetAxes) {
    Axes& axes = bare_axes();
    // In pixels, the axes covers x 40..180 and y 20..120.
    axes.viewport = {40, 20, 140, 100};
    axes.show_border(true);
    axes.tick_length = 5.0f;
    const std::vector<Rgba> image = render();
    // A one-pixel line on a pixel edge lands on either side of it.
    const auto near = [&](int x, int y) {
        return at(image, x, y) != canvas || at(image, x - 1, y) != canvas ||
               at(image, x, y - 1) != canvas;
    };
    EXPECT_TRUE(near(100, 20));  // top edge
    EXPECT_TRUE(near(100, 120));  // bottom edge
    EXPECT_TRUE(near(40, 70));   // left edge
    // A tick length of 5 puts the y ticks at x 35..40; column 37 lies within that, at the bottom
    // edge (y 0).
    EXPECT_TRUE(near(37, 120));  // the y tick at 0, pointing left
    EXPECT_TRUE(near(37, 20));   // the y tick at 1
    // The centre of the axes and a spot left of it between ticks must stay canvas.
    EXPECT_FALSE(near(100, 70));  // inside: no grid
    EXPECT_FALSE(near(20, 70));   // left of the axes, between ticks
}

// Each 2D kind, placed in the upper left quarter of the data, paints there and nowhere else.
TEST_F(RendererGpuTest, EachSeriesKindAppearsWhereItsDataSays) {
    struct Case {
        const char* name;
        // A plain function pointer works here because the lambdas capture nothing.
        void (*build)(Axes&);
    };
    const Case cases[] = {
        {"line",
         [](Axes& a) {
             const std::vector<float> x{0.1f, 0.4f}, y{0.6f, 0.9f};
             a.line(x, y);
         }},
        {"line of one sample",
         [](Axes& a) { a.line(std::vector<float>{0.25f}, std::vector<float>{0.75f}); }},
        {"line markers",
         [](Axes& a) {
             const std::vector<float> x{0.2f, 0.3f}, y{0.7f, 0.8f};
             LineSeries& s = a.line(x, y);
             s.style.line_style = LineStyle::None;
             s.style.marker_style = MarkerStyle::FilledSquare;
         }},
        {"scatter",
         [](Axes& a) {
             const std::vector<float> x{0.2f, 0.3f}, y{0.7f, 0.8f};
             a.scatter(x, y).point_size = 8.0f;
         }},
        {"bar",
         [](Axes& a) {
             const std::vector<float> p{0.25f}, h{0.9f};
             BarSeries& bar = a.bar(p, h);
             bar.bar_width = 0.2f;
             bar.baseline = 0.6f;
         }},
        {"histogram",
         [](Axes& a) {
             const std::vector<float> v{0.1f, 0.2f, 0.2f, 0.3f, 0.4f};
             a.histogram(v, 3);
             a.ylim(-2.0, 2.0);  // bars from count 0 to 2 fill the upper half
         }},
        {"box plot",
         [](Axes& a) {
             BoxPlotSeries& box = a.box_plot();
             box.box_width = 0.3f;
             box.add_box(0.25f, 0.75f, 0.7f, 0.8f, 0.6f, 0.9f, {});
         }},
        {"violin",
         [](Axes& a) {
             const std::vector<float> v{0.7f, 0.72f, 0.75f, 0.78f, 0.8f};
             ViolinSeries& violin = a.violin();
             violin.violin_width = 0.3f;
             violin.add_violin(0.25f, v);
         }},
        {"shape",
         [](Axes& a) { a.shapes().rect(0.1f, 0.6f, 0.3f, 0.3f); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh figure so earlier series leave no pixels behind.
        figure = std::make_unique<Figure>(FigureConfig{kWidth, kHeight});
        Axes& axes = bare_axes();
        c.build(axes);
        // Yellow stands apart from the dark canvas whatever the series' default colour is.
        axes.series().back()->color = {1, 1, 0, 1};
        const std::vector<Rgba> image = render();
        ASSERT_FALSE(image.empty());
        // The upper-left quarter must be painted while the right half and the band below y 0.45
        // stay empty; the 0.45..0.5 band is left unchecked as a margin.
        EXPECT_GT(painted(image, 0, 0.5, 0.5, 1), 10) << c.name;
        EXPECT_EQ(painted(image, 0.5, 1, 0, 1), 0) << c.name;
        EXPECT_EQ(painted(image, 0, 0.5, 0, 0.45), 0) << c.name;
    }
}

// 3D kinds at the centre of their axes paint near the centre of the image and change nothing
// at the corners beyond the grid planes.
TEST_F(RendererGpuTest, Series3DAppearAtTheCentreOfTheirAxes) {
    struct Case {
        const char* name;
        void (*build)(Axes3D&);
    };
    const Case cases[] = {
        {"3D line",
         [](Axes3D& a) {
             const std::vector<float> x{-0.5f, 0.5f}, y{0, 0}, z{0, 0};
             a.line3d(x, y, z).line_width = 4.0f;
         }},
        {"3D scatter",
         [](Axes3D& a) {
             const std::vector<float> x{0}, y{0}, z{0};
             a.scatter3d(x, y, z).point_size = 12.0f;
         }},
        {"surface",
         [](Axes3D& a) {
             const std::vector<float> g{-0.5f, 0.5f}, z{0, 0, 0, 0};
             a.surface(g, g, z);
         }},
        {"mesh",
         [](Axes3D& a) {
             const std::vector<float> v{-0.5f, -0.5f, 0, 0, 0, 1, 0.5f, -0.5f, 0, 0, 0, 1,
                                        0,     0.5f,  0, 0, 0, 1};
             const std::vector<unsigned> i{0, 1, 2};
             a.mesh(v, i);
         }},
        {"3D shapes", [](Axes3D& a) { a.shapes3d().sphere(0, 0, 0, 0.4f); }},
    };
    for (const Case& c : cases) {
        figure = std::make_unique<Figure>(FigureConfig{kWidth, kHeight});
        Axes3D& axes = figure->subplot3d(1, 1, 1);
        // The 3D axes covers the whole target, so its centre is the image centre (100, 75).
        axes.viewport = {0, 0, kWidth, kHeight};
        axes.xlim(-1, 1);
        axes.ylim(-1, 1);
        axes.zlim(-1, 1);
        axes.grid_visible = false;
        c.build(axes);
        axes.series().back()->color = {1, 1, 0, 1};
        const std::vector<Rgba> image = render();
        ASSERT_FALSE(image.empty());
        int centre = 0;
        // A 30 x 30 pixel window around the image centre.
        for (int y = kHeight / 2 - 15; y < static_cast<int>(kHeight / 2 + 15); ++y) {
            for (int x = kWidth / 2 - 15; x < static_cast<int>(kWidth / 2 + 15); ++x) {
                if (at(image, x, y) != canvas) ++centre;
            }
        }
        EXPECT_GT(centre, 5) << c.name;
        // Pixels 2 pixels in from each corner (200 - 3 = 197, 150 - 3 = 147).
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{197, 2}, std::pair{2, 147},
                                  std::pair{197, 147}}) {
            EXPECT_EQ(at(image, x, y), canvas) << c.name;
        }
    }
}

TEST_F(RendererGpuTest, PngDecodesToTheReadBackPixels) {
    Axes& axes = figure->subplot(1, 1, 1);
    // A full subplot with layout, unlike bare_axes, so the picture holds more than the data.
    figure->compute_layout();
    std::vector<float> x(50), y(50);
    for (int i = 0; i < 50; ++i) {
        x[i] = static_cast<float>(i);
        y[i] = std::sin(static_cast<float>(i) * 0.2f);
    }
    axes.line(x, y);
    axes.scatter(x, y);
    const std::vector<Rgba> image = render();
    ASSERT_FALSE(image.empty());

    const test::TempDir dir;  // of its own: other builds may run this test at the same time
    const std::string path = dir.file("frame.png");
    ASSERT_TRUE(ImageExporter::write_png(path, image[0].data(), kWidth, kHeight));
    int w = 0, h = 0, channels = 0;
    // Decoding is forced to 4 channels so the result lines up byte for byte with the read-back
    // RGBA8.
    stbi_uc* decoded = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, static_cast<int>(kWidth));
    EXPECT_EQ(h, static_cast<int>(kHeight));
    // Compares all 200 x 150 x 4 = 120,000 bytes; this relies on the pixels lying contiguously, 4
    // bytes each.
    const bool equal = std::equal(image[0].data(), image[0].data() + image.size() * 4, decoded);
    // The decoded buffer is freed before the check so that it is released whether or not the
    // comparison passed.
    stbi_image_free(decoded);
    EXPECT_TRUE(equal);
}

}  // namespace
}  // namespace quorvel
