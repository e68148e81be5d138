// The renderer's 3D decorations, selection highlight and data-space border against a backend
// that records every draw with the state bound at the time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"
#include "core/stat_series.hpp"
#include "core/surface_series.hpp"
#include "render/frame_ubo.hpp"
#include "render/renderer.hpp"
#include "render/theme_colors.hpp"
#include "renderer_test_support.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

using test::RecordingBackend;
using Draw = RecordingBackend::Draw;

using test::iota_floats;

// Adds helpers on top of the shared renderer fixture: a 3D axes with fixed limits, the current
// theme colours, the draws made in the highlight colour and the contents of the last uniform
// buffer.
class RendererExtras : public test::RendererTest {
protected:
    // Each axis gets a different span (x 10, y 2, z 100), so a vertex component or tick length can
    // be traced back to its axis. The viewport is set by hand because there is no layout pass.
    Axes3D& cube_axes() {
        Axes3D& axes = figure->subplot3d(1, 1, 1);
        axes.viewport = {0, 0, 800, 600};
        axes.xlim(0, 10);
        axes.ylim(-1, 1);
        axes.zlim(100, 200);
        return axes;
    }
    const ui::ThemeColors& theme() const { return ui::ThemeManager::instance().colors(); }
    // highlight_draws matches draws by exact equality with this value, so it must equal the
    // highlight colour bit for bit, alpha 0.85 included.
    Color accent() const {
        const ui::Color a = theme().accent;
        return {a.r, a.g, a.b, 0.85f};
    }
    // Draws in the accent colour: the highlight.
    std::vector<Draw> highlight_draws() const {
        std::vector<Draw> out;
        for (const Draw& d : backend.draws)
            if (d.pc.color == accent()) out.push_back(d);
        return out;
    }
    // Keeps the bytes of the last uniform buffer in the map's iteration order, read as one whole
    // FrameUBO from the start of that buffer.
    FrameUBO last_frame_block() const {
        FrameUBO block;
        for (const auto& [id, buffer] : backend.buffers) {
            if (buffer.usage != BufferUsage::Uniform) continue;
            std::memcpy(&block, buffer.bytes.data(), sizeof block);
        }
        return block;
    }
};

// --- 3D decorations ---

TEST_F(RendererExtras, BoxTickMarksAndArrowsComeBeforeTheGridPlanes) {
    Axes3D& axes = cube_axes();
    frame();
    // Only the pipeline of each draw is kept, so the whole draw order is checked in one
    // comparison.
    std::vector<PipelineType> order;
    for (const Draw& d : backend.draws) order.push_back(d.pipeline);
    // The grid is visible by default, so the expected order is box, tick marks, the three arrows,
    // then one grid draw on the no-depth pipeline.
    ASSERT_EQ(order, (std::vector<PipelineType>{PipelineType::Grid3D, PipelineType::Grid3D,
                                                PipelineType::Arrow3D, PipelineType::Arrow3D,
                                                PipelineType::Arrow3D,
                                                PipelineType::Grid3DNoDepth}));

    // The box: 24 vertices over the limits in the axis-line colour, width 1.5.
    const Draw& box = backend.draws[0];
    // A box has 12 edges at two vertices each, which gives 24.
    EXPECT_EQ(box.count, 24u);
    EXPECT_EQ(box.pc.color, gpu_theme_color(theme().axis_line));
    EXPECT_EQ(box.pc.line_width, 1.5f);
    EXPECT_EQ(box.pc.point_size, 4.0f);
    const std::vector<float> box_vertices = backend.floats(box.buffer);
    // 24 vertices x 3 floats (x, y, z) = 72.
    ASSERT_EQ(box_vertices.size(), 72u);
    // The first edge runs along x at y min and z min, from (0, -1, 100) to (10, -1, 100).
    EXPECT_EQ(std::vector<float>(box_vertices.begin(), box_vertices.begin() + 6),
              (std::vector<float>{0, -1, 100, 10, -1, 100}));

    // Tick marks: two vertices per tick, x marks pointing along -y, the others along -x.
    const Draw& ticks = backend.draws[1];
    // Tick counts come from the axes' own tick computation rather than being hard-coded, so a
    // change in tick spacing does not break the count.
    const std::size_t nx = axes.compute_x_ticks().positions.size();
    const std::size_t n = nx + axes.compute_y_ticks().positions.size() +
                          axes.compute_z_ticks().positions.size();
    // Each tick is one segment of two vertices.
    EXPECT_EQ(ticks.count, 2 * n);
    const std::vector<float> tick_vertices = backend.floats(ticks.buffer);
    const float x0 = static_cast<float>(axes.compute_x_ticks().positions[0]);
    // The first x tick drops from y = -1 to -1.04: 0.02 of the y span of 2.
    EXPECT_EQ(std::vector<float>(tick_vertices.begin(), tick_vertices.begin() + 6),
              (std::vector<float>{x0, -1, 100, x0, -1 - 0.04f, 100}));
    // The y ticks follow all nx x ticks at 6 floats per tick, so first_y[3] is the x of the second
    // vertex of the first y tick, 0 - 0.02 x 10.
    const float* first_y = tick_vertices.data() + 6 * nx;
    EXPECT_EQ(first_y[3], -0.2f);  // 0.02 x the x range to the left
    // 2 x 4 bytes per float x 6 floats per tick x n ticks.
    EXPECT_EQ(backend.buffers.at(ticks.buffer).size, 2 * 4 * 6 * n);  // twice what it needs
    ui::Color major = theme().grid_major;
    // Tick colour is the major grid colour with r, g and b scaled to 80 %, alpha unchanged.
    major.r *= 0.8f, major.g *= 0.8f, major.b *= 0.8f;
    EXPECT_EQ(ticks.pc.color, gpu_theme_color(major));
    EXPECT_EQ(ticks.pc.line_width, 1.5f);

    // Arrows: one draw of 240 vertices each, in their fixed colours.
    const Color colors[3] = {{0.902f, 0.275f, 0.275f, 1}, {0.275f, 0.784f, 0.275f, 1},
                             {0.314f, 0.51f, 1.0f, 1}};
    // The three arrows share one buffer and sit at vertex offsets 0, 240 and 480, in x, y, z
    // order.
    for (int i = 0; i < 3; ++i) {
        const Draw& arrow = backend.draws[2 + i];
        EXPECT_EQ(arrow.count, 240u);
        EXPECT_EQ(arrow.first, 240u * i);
        EXPECT_EQ(arrow.pc.color, colors[i]);
        EXPECT_EQ(arrow.pc.line_width, 2.0f);
    }
    // 3 arrows x 240 vertices x 6 floats: an arrow vertex carries six floats, where a box vertex
    // carries three.
    EXPECT_EQ(backend.floats(backend.draws[2].buffer).size(), 3u * 240u * 6u);

    // The arrows get a block of their own; the series drawn after them see the data-space
    // block again.
    backend.clear_log();
    // Called directly after clear_log, so only this call's uploads are counted.
    renderer.render_arrows(axes, axes.viewport);
    // Because the restored data-space block is the second upload, last_frame_block sees it. Its
    // model is the axes' data-to-normalised matrix and its view is the camera's.
    EXPECT_EQ(backend.uniform_uploads, 2);
    const mat4 model = axes.data_to_normalized_matrix();
    const FrameUBO block = last_frame_block();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block.model[i], model[i]) << i;
    const mat4 view = axes.camera->view_matrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block.view[i], view[i]) << i;
    // 800 is the viewport width set in cube_axes.
    EXPECT_EQ(block.viewport_size[0], 800.0f);
}

// With the box and grid off, only the tick marks and the three arrows remain: four draws.
TEST_F(RendererExtras, HiddenBoxLeavesTickMarksAndArrows) {
    Axes3D& axes = cube_axes();
    axes.show_bounding_box = false;
    axes.grid_visible = false;
    frame();
    ASSERT_EQ(backend.draws.size(), 4u);
    // The first draw is no longer the 24-vertex box. It is the tick marks, still on the Grid3D
    // pipeline.
    EXPECT_NE(backend.draws[0].count, 24u);
    EXPECT_EQ(backend.draws[0].pipeline, PipelineType::Grid3D);
    EXPECT_EQ(backend.draws_with(PipelineType::Arrow3D).size(), 3u);
}

TEST_F(RendererExtras, BoxAndTickMarksAreRebuiltOnlyWhenTheLimitsChange) {
    Axes3D& axes = cube_axes();
    frame();
    // The buffer ids are kept so that later frames can be checked against the same buffers.
    const std::uint64_t box = backend.draws[0].buffer;
    const std::uint64_t ticks = backend.draws[1].buffer;
    // A second frame with unchanged limits re-uploads neither buffer and creates no new one.
    frame();
    EXPECT_EQ(backend.buffers.at(box).uploads, 1);
    EXPECT_EQ(backend.buffers.at(ticks).uploads, 1);
    EXPECT_TRUE(backend.created.empty());

    // Changing a single limit is enough to rebuild both the box and the ticks.
    axes.zlim(100, 300);  // only z max
    frame();
    EXPECT_EQ(backend.buffers.at(box).uploads, 2);
    EXPECT_EQ(backend.buffers.at(ticks).uploads, 2);
    // Float 2 is z of the first vertex, which is still z min 100.
    EXPECT_EQ(backend.floats(box)[2], 100.0f);
    // 8 vertices x 3 floats + 2 = 26: z of the ninth vertex, now z max 300.
    EXPECT_EQ(backend.floats(box)[26], 300.0f);  // the far face starts with the ninth vertex
}

// x limits of 5..5 give a zero span. That axis's arrow is dropped, and the two remaining arrows
// take the first two colours and the first two slots (the second at offset 240), not the y and z
// colours.
TEST_F(RendererExtras, FlatAxisSkipsItsArrowAndShiftsTheColours) {
    Axes3D& axes = cube_axes();
    axes.xlim(5, 5);
    axes.grid_visible = false;
    frame();
    const auto arrows = backend.draws_with(PipelineType::Arrow3D);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0].pc.color, (Color{0.902f, 0.275f, 0.275f, 1}));
    EXPECT_EQ(arrows[1].pc.color, (Color{0.275f, 0.784f, 0.275f, 1}));
    EXPECT_EQ(arrows[1].first, 240u);
}

// --- Selection highlight ---

TEST_F(RendererExtras, SelectedLineGetsAnAccentLineAndFilledMarkers) {
    Axes& axes = figure->subplot(1, 1, 1);
    // compute_layout gives the 2D axes its viewport before anything is drawn.
    figure->compute_layout();
    LineSeries& line = axes.line(iota_floats(10), iota_floats(10));
    // The series itself draws no markers, so the scatter draw found in accent can only be the
    // highlight's own.
    line.style.marker_style = MarkerStyle::None;
    renderer.set_selected_series({&line});
    frame();
    const auto drawn = highlight_draws();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].pipeline, PipelineType::Line);
    EXPECT_EQ(drawn[0].pc.line_width, 1.5f);
    // 10 points make 9 segments at 6 vertices each: 54.
    EXPECT_EQ(drawn[0].count, 6u * 9u);
    EXPECT_EQ(drawn[0].first, 0u);
    EXPECT_EQ(drawn[0].pc.line_style, 1u);
    EXPECT_EQ(drawn[1].pipeline, PipelineType::Scatter);
    EXPECT_EQ(drawn[1].kind, RecordingBackend::DrawKind::Instanced);
    // One filled circle instance per point: 10.
    EXPECT_EQ(drawn[1].instances, 10u);
    EXPECT_EQ(drawn[1].pc.point_size, 5.0f);
    EXPECT_EQ(drawn[1].pc.marker_type, static_cast<std::uint32_t>(MarkerStyle::FilledCircle));
    EXPECT_EQ(drawn[1].pc.marker_size, 6.0f);
    EXPECT_EQ(drawn[1].pc.opacity, 1.0f);
    // The highlight markers read the series' own data buffer; no separate copy is uploaded.
    EXPECT_EQ(drawn[1].buffer, renderer.series_record(&line)->data_buffer.id);
    // Drawn after the series itself, on top.
    std::size_t own = backend.draws.size(), first_accent = 0;
    for (std::size_t i = backend.draws.size(); i-- > 0;) {
        if (backend.draws[i].pc.color == accent()) first_accent = i;
        if (backend.draws[i].buffer == drawn[0].buffer && !(backend.draws[i].pc.color == accent()))
            own = i;
    }
    // The series' own draw must come before any accent draw.
    EXPECT_LT(own, first_accent);
}

TEST_F(RendererExtras, SelectedScatterGetsLargerCircles) {
    Axes& axes = figure->subplot(1, 1, 1);
    figure->compute_layout();
    ScatterSeries& scatter = axes.scatter(iota_floats(5), iota_floats(5));
    scatter.point_size = 4.0f;
    // A null entry in the selection list is accepted and adds no draw.
    renderer.set_selected_series({nullptr, &scatter});
    frame();
    const auto drawn = highlight_draws();
    ASSERT_EQ(drawn.size(), 1u);
    // Point size 4 grows to 7 in the highlight, drawn as outline circles rather than the filled
    // ones used for lines.
    EXPECT_EQ(drawn[0].pc.point_size, 7.0f);
    EXPECT_EQ(drawn[0].pc.marker_type, static_cast<std::uint32_t>(MarkerStyle::Circle));
    EXPECT_EQ(drawn[0].instances, 5u);
}

TEST_F(RendererExtras, LongSortedLinesAreHighlightedWithinTheXLimitsOnly) {
    Axes& axes = figure->subplot(1, 1, 1);
    figure->compute_layout();
    LineSeries& short_line = axes.line(iota_floats(200), iota_floats(200));
    LineSeries& long_line = axes.line(iota_floats(300), iota_floats(300));
    // Only the 300-point line is trimmed; the 200-point one is highlighted whole.
    axes.xlim(100.5, 150.5);
    renderer.set_selected_series({&short_line, &long_line});
    frame();
    const auto drawn = highlight_draws();
    // Each line gives one accent line draw followed by one marker draw, in selection order.
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].count, 6u * 199u);  // 200 points: whole
    EXPECT_EQ(drawn[1].instances, 200u);
    // 300 points: one neighbour beyond each limit, markers from the first visible point on.
    EXPECT_EQ(drawn[2].first, 6u * 100u);
    EXPECT_EQ(drawn[2].count, 6u * 51u);
    EXPECT_EQ(drawn[3].first_instance, 100u);
    EXPECT_EQ(drawn[3].instances, 52u);
}

// A long selected line is highlighted as it is drawn, reduced to its pixel columns, with
// circles only on the points that stand apart (here the twenty samples of its sparse tail, each
// a few pixels from the next): not a circle on each of its samples.
TEST_F(RendererExtras, ALongSelectedLineIsHighlightedReducedWithCirclesWherePointsStandApart) {
    constexpr std::size_t dense = 100'000, tail = 20;
    struct Case {
        const char* name;
        bool goes_back;  // every second sample of the dense part a step back
    };
    // The same checks run on a sorted line and on one whose x steps back, so each line-drawing
    // path is covered.
    for (const Case c : {Case{"sorted", false}, Case{"x back at every 2nd sample", true}}) {
        // Each case gets a fresh figure so no series from the previous case remains.
        figure = std::make_unique<Figure>(FigureConfig{800, 600});
        Axes& axes = figure->subplot(1, 1, 1);
        figure->compute_layout();
        std::vector<double> x, y;
        for (std::size_t i = 0; i < dense; ++i) {
            // The dense part spans x 0..50. In the goes_back case, odd samples move 1.5 steps
            // left, giving 0, -0.5, 2, 1.5, 4, ... in steps of 50/dense: back half a step after
            // each even sample.
            x.push_back(50.0 * (double(i) - (c.goes_back && i % 2 == 1 ? 1.5 : 0.0)) / dense);
            // y stays within about 4..6.06: a slow sine plus a ripple that repeats every 7
            // samples.
            y.push_back(5.0 + std::sin(double(i) * 1e-4) + 0.01 * double(i % 7));
        }
        for (std::size_t k = 1; k <= tail; ++k) {
            // The tail sits at x 52.5, 55, ..., 100, each 2.5 data units apart, with y alternating
            // 7 and 3.
            x.push_back(50.0 + 2.5 * double(k));
            y.push_back(k % 2 == 0 ? 3.0 : 7.0);
        }
        LineSeries& line = axes.line(x, y);
        line.style.marker_style = MarkerStyle::None;
        // The limits take in all the data, so nothing is trimmed by x.
        axes.xlim(-1.0, 101.0);
        axes.ylim(0.0, 10.0);
        renderer.set_selected_series({&line});
        frame();
        // The pixels a line whose x goes back fills are filled once, and the pieces of it
        // around them drawn (line_overdraw.hpp).
        std::vector<Draw> drawn = highlight_draws();
        // Mask draws also carry the accent colour, so they are removed before the remaining draws
        // are counted.
        std::erase_if(drawn, [](const Draw& d) { return d.pipeline == PipelineType::LineMask; });
        // The data buffer id shows that both accent draws come from buffers of their own.
        const std::uint32_t data = renderer.series_record(&line)->data_buffer.id;
        ASSERT_EQ(drawn.size(), 2u) << c.name;
        // The accent line from the kept samples, not from the data: a few per pixel column.
        EXPECT_TRUE(drawn[0].pipeline == PipelineType::Line ||
                    drawn[0].pipeline == PipelineType::LineColumnsNarrow ||
                    drawn[0].pipeline == PipelineType::LinePieces)
            << c.name;
        EXPECT_NE(drawn[0].buffer, data) << c.name;
        EXPECT_EQ(drawn[0].pc.line_width, 1.5f) << c.name;
        // 6 vertices per segment x 8 segments x 800 columns (the figure's width in pixels) is far
        // below the 100,019 segments of the raw data.
        EXPECT_LE(drawn[0].count, 6u * 8u * 800u) << c.name;
        // Circles on the tail's twenty samples, each where its sample is.
        EXPECT_EQ(drawn[1].pipeline, PipelineType::Scatter) << c.name;
        EXPECT_EQ(drawn[1].pc.marker_type, static_cast<std::uint32_t>(MarkerStyle::FilledCircle));
        EXPECT_EQ(drawn[1].pc.point_size, 5.0f);
        EXPECT_NE(drawn[1].buffer, data) << c.name;
        // Exactly the tail's 20 samples get circles; the dense part gets none.
        ASSERT_EQ(drawn[1].instances, tail) << c.name;
        // Marker positions are stored relative to the record's origin, so each one is checked as
        // its sample minus origin_x or origin_y.
        const Renderer::SeriesGpuData& r = *renderer.series_record(&line);
        const std::vector<float> points = backend.floats(drawn[1].buffer);
        ASSERT_GE(points.size(), 2 * tail);
        for (std::size_t k = 0; k < tail; ++k) {
            EXPECT_FLOAT_EQ(points[2 * k], static_cast<float>(x[dense + k] - r.origin_x)) << k;
            EXPECT_FLOAT_EQ(points[2 * k + 1], static_cast<float>(y[dense + k] - r.origin_y)) << k;
        }
    }
}

TEST_F(RendererExtras, OnlyTheOwningAxesDrawsAHighlight) {
    Axes& left = figure->subplot(1, 2, 1);
    Axes& right = figure->subplot(1, 2, 2);
    figure->compute_layout();
    left.line(iota_floats(4), iota_floats(4));
    LineSeries& chosen = right.line(iota_floats(4), iota_floats(4));
    BoxPlotSeries& box = left.box_plot();
    box.add_box(1.0f, std::vector<float>{1, 2, 3, 4, 5});
    // The selection holds the box plot of the left axes and the line of the right axes.
    renderer.set_selected_series({&box, &chosen});
    frame();
    const auto drawn = highlight_draws();
    ASSERT_EQ(drawn.size(), 2u);
    // scissor[0] is the left edge, so both accent draws are clipped to the right axes; the left
    // axes adds none.
    for (const Draw& d : drawn) EXPECT_EQ(d.scissor[0], static_cast<int>(right.viewport.x));

    // A series the axes does not own (here one never added) is only compared, never drawn.
    LineSeries stray(iota_floats(4), iota_floats(4));
    // stray belongs to no axes, so selecting it leaves no accent draw.
    renderer.set_selected_series({&stray});
    frame();
    EXPECT_TRUE(highlight_draws().empty());
}

TEST_F(RendererExtras, Selected3DSeriesUseTheOpaquePipelines) {
    Axes3D& axes = cube_axes();
    // Three points along x at y 0 and z 150, the middle of the z limits.
    const std::vector<float> v{0, 5, 10}, zero{0, 0, 0}, z{150, 150, 150};
    LineSeries3D& line = axes.line3d(v, zero, z);
    ScatterSeries3D& points = axes.scatter3d(v, zero, z);
    points.point_size = 6.0f;
    line.color.a = 0.5f;  // translucent, yet highlighted with the opaque variant
    const std::vector<float> grid{0, 1}, heights{0, 0, 0, 0};
    // A flat 2 x 2 surface. It is selected but adds no accent draw, so the three draws are the
    // line, its markers and the scatter.
    SurfaceSeries& surface = axes.surface(grid, grid, heights);
    renderer.set_selected_series({&line, &points, &surface});
    frame();
    const auto drawn = highlight_draws();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].pipeline, PipelineType::Line3D);
    // 3 points make 2 segments at 6 vertices each: 12.
    EXPECT_EQ(drawn[0].count, 12u);
    EXPECT_EQ(drawn[1].pipeline, PipelineType::Scatter3D);
    EXPECT_EQ(drawn[1].instances, 3u);
    // Line markers use point size 5, as in 2D.
    EXPECT_EQ(drawn[1].pc.point_size, 5.0f);
    EXPECT_EQ(drawn[2].pipeline, PipelineType::Scatter3D);
    // Point size 6 grows by 3 to 9, the same increase as the 2D scatter.
    EXPECT_EQ(drawn[2].pc.point_size, 9.0f);
    EXPECT_EQ(drawn[2].pc.marker_type, static_cast<std::uint32_t>(MarkerStyle::Circle));
}

TEST_F(RendererExtras, HighlightFollowsTheSeriesUploadOrigin) {
    Axes& axes = figure->subplot(1, 1, 1);
    figure->compute_layout();
    LineSeries& line = axes.line(iota_floats(4), iota_floats(4));
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    renderer.set_selected_series({&line});
    // The first frame uploads the series around the view centre (5, 5).
    frame();
    axes.xlim(20, 30);  // panned, not far enough for a new upload
    axes.ylim(-5, 5);
    frame();
    const auto drawn = highlight_draws();
    ASSERT_FALSE(drawn.empty());
    // The offset is the upload origin minus the current view centre: x 5 - 25 = -20 and y 5 - 0 =
    // 5, so the highlight moves with the series' data.
    EXPECT_EQ(drawn[0].pc.data_offset_x, 5.0f - 25.0f);
    EXPECT_EQ(drawn[0].pc.data_offset_y, 5.0f - 0.0f);
}

// --- Data-space axis border ---

TEST_F(RendererExtras, AxisBorderSitsJustInsideTheLimits) {
    Axes& axes = figure->subplot(1, 1, 1);
    figure->compute_layout();
    axes.xlim(0, 10);
    axes.ylim(-1, 1);
    frame();  // the view centre of this frame: (5, 0)
    backend.clear_log();
    // Called directly after clear_log, so only the border's draw is recorded.
    renderer.render_axis_border(axes, axes.viewport, 800, 600);
    ASSERT_EQ(backend.draws.size(), 1u);
    const Draw& border = backend.draws[0];
    EXPECT_EQ(border.pipeline, PipelineType::Grid);
    // Four edges given as vertex pairs: 8 vertices.
    EXPECT_EQ(border.count, 8u);
    EXPECT_EQ(border.pc.color, gpu_theme_color(theme().axis_line));
    EXPECT_EQ(border.pc.line_width, 1.0f);
    // 8 vertices x 2 floats x 4 bytes = 64.
    EXPECT_EQ(backend.buffers.at(border.buffer).size, 64u);
    // The vertices are relative to the view centre (5, 0) and pulled in to 0.996 of each half
    // span: 5 x 0.996 = 4.98 and 1 x 0.996 = 0.996.
    const float l = -4.98f, r = 4.98f, b = -0.996f, t = 0.996f;
    EXPECT_EQ(backend.floats(border.buffer),
              (std::vector<float>{l, b, r, b, l, t, r, t, l, b, l, t, r, b, r, t}));

    renderer.render_axis_border(axes, axes.viewport, 800, 600);  // the buffer is reused
    // The second call uploads into the same buffer, so only one buffer was created since the log
    // was cleared.
    EXPECT_EQ(backend.created.size(), 1u);

    Axes3D& cube = cube_axes();
    backend.clear_log();
    renderer.render_axis_border(cube, cube.viewport, 800, 600);
    // A 3D axes gets no data-space border.
    EXPECT_TRUE(backend.draws.empty());
}

}  // namespace
}  // namespace quorvel
