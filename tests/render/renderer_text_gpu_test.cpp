// Plot text, 3D decorations and the selection highlight drawn by the renderer on the CPU
// Vulkan device and read back; the validation layer is on and any message fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/surface_series.hpp"
#include "render/plot_text.hpp"
#include "render/renderer.hpp"
#include "renderer_gpu_support.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

using test::Rgba;

struct Box {
    int x0, y0, x1, y1;  // inclusive pixel bounds
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

class PlotTextGpuTest : public test::RendererGpuFixture<320, 240> {
protected:
    static constexpr int W = 320, H = 240;

    PlotTextGpuTest() : RendererGpuFixture("light") {}
    void SetUp() override {
        RendererGpuFixture::SetUp();
        ASSERT_TRUE(renderer->text_renderer().initialized());
    }

    // Pixels of `box` for which `test` holds.
    int count(const std::vector<Rgba>& image, Box box,
              const std::function<bool(Rgba)>& test) const {
        int n = 0;
        for (int y = std::max(box.y0, 0); y <= std::min(box.y1, H - 1); ++y)
            for (int x = std::max(box.x0, 0); x <= std::min(box.x1, W - 1); ++x)
                n += test(at(image, x, y));
        return n;
    }
    int painted(const std::vector<Rgba>& image, Box box) const {
        return count(image, box, [&](Rgba p) { return p != canvas; });
    }
    // The painted pixel of `box` farthest from the canvas colour: where text is solid.
    Rgba strongest(const std::vector<Rgba>& image, Box box) const {
        Rgba best = canvas;
        int best_distance = -1;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                const Rgba p = at(image, x, y);
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(p[c] - canvas[c]);
                if (d > best_distance) best_distance = d, best = p;
            }
        return best;
    }
    static bool near(Rgba p, const ui::Color& c, int tolerance) {
        const Rgba want = to_rgba8(c);
        for (int i = 0; i < 3; ++i)
            if (std::abs(p[i] - want[i]) > tolerance) return false;
        return true;
    }
};

TEST_F(PlotTextGpuTest, TwoDimensionalTextLandsAroundThePlot) {
    Axes& axes = figure->subplot(1, 1, 1);
    const Rect vp{70, 40, 220, 140};
    axes.viewport = vp;
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    axes.grid(false);
    axes.show_border(false);
    axes.tick_length = 0.0f;  // nothing but text outside the (empty) plot
    axes.title("Title");
    axes.xlabel("Time");
    axes.ylabel("Value");
    const std::vector<Rgba> image = render();
    ASSERT_FALSE(image.empty());

    const int left = static_cast<int>(vp.x), top = static_cast<int>(vp.y);
    const int right = static_cast<int>(vp.x + vp.w), bottom = static_cast<int>(vp.y + vp.h);
    const Box title{left + 70, top - 30, right - 70, top - 5};
    const Box x_ticks{left - 12, bottom + 4, right + 12, bottom + 19};
    const Box x_label{left + 80, bottom + 25, right - 80, bottom + 42};
    const Box y_ticks{left - 22, top - 8, left - 4, bottom + 8};
    const Box y_label{left - 42, top + 40, left - 23, bottom - 40};
    const ui::ThemeColors& theme = ui::ThemeManager::instance().colors();
    struct Region {
        const char* name;
        Box box;
        const ui::Color& color;
    };
    const Region regions[] = {
        {"title", title, theme.text_primary},      {"x tick labels", x_ticks, theme.tick_label},
        {"x label", x_label, theme.text_secondary}, {"y tick labels", y_ticks, theme.tick_label},
        {"y label", y_label, theme.text_secondary},
    };
    for (const Region& r : regions) {
        EXPECT_GT(painted(image, r.box), 20) << r.name;
        EXPECT_TRUE(near(strongest(image, r.box), r.color, 48)) << r.name;
    }
    // Nothing anywhere else: not inside the plot, not in the corners.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool expected = false;
            for (const Region& r : regions) expected = expected || r.box.contains(x, y);
            if (!expected) {
                ASSERT_EQ(at(image, x, y), canvas) << x << "," << y;
            }
        }
    // The rotated label is a tall narrow column; the x label a wide short row.
    int label_columns = 0;
    for (int x = y_label.x0; x <= y_label.x1; ++x)
        label_columns += painted(image, {x, y_label.y0, x, y_label.y1}) > 0;
    EXPECT_LE(label_columns, 16);
}

// A surface in a 3D axes seen from the side: every decoration is where it projects.
class Decorations3DGpuTest : public PlotTextGpuTest {
protected:
    void SetUp() override {
        PlotTextGpuTest::SetUp();
        axes = &figure->subplot3d(1, 1, 1);
        axes->viewport = {0, 0, W, H};
        axes->xlim(-1, 1);
        axes->ylim(-1, 1);
        axes->zlim(-1, 1);
        axes->camera->position = {9, 6, 12};
        axes->camera->target = {0, 0, 0};
        const std::vector<float> g{-0.6f, -0.2f, 0.2f, 0.6f};
        std::vector<float> z;
        for (float y : g)
            for (float x : g) z.push_back(0.3f * x * y);
        axes->surface(g, g, z).color = {0.9f, 0.6f, 0.1f, 1.0f};
    }
    mat4 clip() const {
        return multiply(multiply(axes->camera->projection_matrix(float(W) / H),
                                 axes->camera->view_matrix()),
                        axes->data_to_normalized_matrix());
    }
    ScreenPoint project(vec3 p) const {
        ScreenPoint s;
        EXPECT_TRUE(project_to_screen(clip(), axes->viewport, p.x, p.y, p.z, s));
        return s;
    }
    static Box around(ScreenPoint s, int r) {
        const int x = static_cast<int>(std::lround(s.x)), y = static_cast<int>(std::lround(s.y));
        return {x - r, y - r, x + r, y + r};
    }
    // Pixels that differ between two pictures, inside `box`.
    int changed(const std::vector<Rgba>& a, const std::vector<Rgba>& b, Box box) const {
        int n = 0;
        for (int y = std::max(box.y0, 0); y <= std::min(box.y1, H - 1); ++y)
            for (int x = std::max(box.x0, 0); x <= std::min(box.x1, W - 1); ++x)
                n += at(a, x, y) != at(b, x, y);
        return n;
    }
    int changed(const std::vector<Rgba>& a, const std::vector<Rgba>& b) const {
        return changed(a, b, {0, 0, W - 1, H - 1});
    }

    Axes3D* axes = nullptr;
};

TEST_F(Decorations3DGpuTest, BoxGridPlanesTickMarksArrowsAndLabelsShow) {
    const std::vector<Rgba> full = render();
    ASSERT_FALSE(full.empty());

    // Bounding box: switching it off changes pixels, on the projected box edges only.
    axes->show_bounding_box = false;
    const std::vector<Rgba> no_box = render();
    axes->show_bounding_box = true;
    EXPECT_GT(changed(full, no_box), 50);
    const ScreenPoint top_edge = project({0, 1, 1});  // the middle of the edge (c6, c7)
    EXPECT_GT(changed(full, no_box, around(top_edge, 2)), 0);
    EXPECT_EQ(changed(full, no_box, {0, 0, 8, 8}), 0);

    // Grid planes: the floor plane (z min) loses its lines without the grid.
    axes->grid_visible = false;
    const std::vector<Rgba> no_grid = render();
    axes->grid_visible = true;
    EXPECT_GT(changed(full, no_grid), 50);

    // Tick marks: short strokes out of the box edges, beyond which the labels begin.
    const TickResult x_ticks = axes->compute_x_ticks();
    ASSERT_GE(x_ticks.positions.size(), 3u);
    const double p = x_ticks.positions[1];
    EXPECT_GT(painted(full, around(project({p, -1 - 0.01 * 2, -1}), 1)), 0) << "x tick mark";

    // Arrows along +x, +y, +z in red, green and blue.
    const auto dominant = [&](Box box, int channel) {
        return count(full, box, [&](Rgba px) {
            return px[channel] > 90 && px[channel] > px[(channel + 1) % 3] + 40 &&
                   px[channel] > px[(channel + 2) % 3] + 40;
        });
    };
    EXPECT_GT(dominant(around(project({1 + 0.09 * 2, -1, -1}), 3), 0), 0) << "x arrow";
    EXPECT_GT(dominant(around(project({-1, 1 + 0.09 * 2, -1}), 3), 1), 0) << "y arrow";
    EXPECT_GT(dominant(around(project({-1, -1, 1 + 0.09 * 2}), 3), 2), 0) << "z arrow";

    // Labels: the arrow letters beyond the tips, tick labels outside the box.
    axes->xlabel("XXXX");
    const std::vector<Rgba> named = render();
    axes->xlabel("");
    const ScreenPoint x_tip = project({1 + 0.18 * 2, -1, -1});
    const Box beyond_tip{static_cast<int>(x_tip.x) - 4, static_cast<int>(x_tip.y) - 14,
                         static_cast<int>(x_tip.x) + 60, static_cast<int>(x_tip.y) + 14};
    EXPECT_GT(changed(full, named, beyond_tip), 20) << "x arrow label";
    EXPECT_EQ(changed(full, named, {0, 0, W - 1, static_cast<int>(x_tip.y) - 20}), 0);
    const ScreenPoint label = project({p, -1 - 0.04 * 2, -1});
    const Box under{static_cast<int>(label.x) - 12, static_cast<int>(label.y),
                    static_cast<int>(label.x) + 12, static_cast<int>(label.y) + 12};
    EXPECT_GT(count(full, under,
                    [&](Rgba px) {
                        return near(px, ui::ThemeManager::instance().colors().tick_label, 60);
                    }),
              0)
        << "x tick label";
}

class SelectionGpuTest : public PlotTextGpuTest {};

TEST_F(SelectionGpuTest, HighlightChangesOnlyTheSelectedSeriesPixels) {
    Axes& axes = bare_axes();
    const std::vector<float> x{0.1f, 0.5f, 0.9f};
    LineSeries& low = axes.line(x, std::vector<float>{0.25f, 0.25f, 0.25f});
    LineSeries& high = axes.line(x, std::vector<float>{0.75f, 0.75f, 0.75f});
    low.color = {1, 0, 0, 1};
    high.color = {0, 0.6f, 0, 1};
    const std::vector<Rgba> plain = render();
    renderer->set_selected_series({&low});
    const std::vector<Rgba> selected = render();
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(selected.empty());

    const int low_row = static_cast<int>(0.75 * H), high_row = static_cast<int>(0.25 * H);
    int changed_near_low = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (at(plain, x, y) == at(selected, x, y)) continue;
            ASSERT_LE(std::abs(y - low_row), 8) << x << "," << y;  // the selected line only
            ++changed_near_low;
        }
    EXPECT_GT(changed_near_low, 100);
    // The accent colour shows on the selected line; the other line is untouched.
    const Rgba mid = at(selected, W / 2, low_row);
    EXPECT_GT(mid[2], mid[0]) << "accent blue over the red line";
    EXPECT_NE(mid, at(plain, W / 2, low_row));
    EXPECT_EQ(at(selected, W / 2, high_row), at(plain, W / 2, high_row));
}

}  // namespace
}  // namespace quorvel
