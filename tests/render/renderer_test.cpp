// The renderer against a backend that records calls: culling, upload sizes, first vertices,
// push constants, scissors and deferred release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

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
#include "render/renderer.hpp"
#include "renderer_test_support.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

using test::RecordingBackend;
using Kind = Renderer::SeriesKind;
using DrawKind = RecordingBackend::DrawKind;

using test::iota_floats;
using test::RendererTest;

// --- Culling of long 2D lines ---

TEST(RendererLineSpan, CullsSortedDataToTheVisibleRangeWithOneNeighbourEachSide) {
    // The sample values equal their indices, 0 to 999, so a visible range maps straight onto
    // indices in the cases below.
    const std::vector<float> steps = iota_floats(1000);
    const std::vector<double> x(steps.begin(), steps.end());
    std::vector<double> unsorted = x;
    // Putting -1 at index 250 breaks the ascending order, and the second case expects culling to
    // be skipped: all 1000 points and 999 segments are kept.
    unsorted[250] = -1.0f;
    const Renderer::VisibleRange range{100.5, 200.5};
    const Renderer::VisibleRange beyond{5000.0, 6000.0};
    struct Case {
        const char* name;
        const std::vector<double>* data;
        std::size_t n;
        const Renderer::VisibleRange* range;
        std::size_t first, segments, points;
    };
    // Zoomed: the samples inside 100.5 to 200.5 are 101 through 200. One neighbour each side gives
    // points 100 to 201, which is 102 points and 101 segments starting at 100. A range right of
    // all the data keeps only the last point, 999, with no segment.
    const Case cases[] = {
        {"sorted, zoomed", &x, 1000, &range, 100, 101, 102},
        {"one sample out of order", &unsorted, 1000, &range, 0, 999, 1000},
        {"no range", &x, 1000, nullptr, 0, 999, 1000},
        {"two points are never culled", &x, 2, &beyond, 0, 1, 2},
        {"one point: a marker, no segment", &x, 1, &range, 0, 0, 1},
        {"range right of the data", &x, 1000, &beyond, 999, 0, 1},
        {"no points", &x, 0, &range, 0, 0, 0},
    };
    // Each case passes a pointer and a count, so one vector serves counts of 1000, 2, 1 and 0. A
    // null range means no culling.
    for (const Case& c : cases) {
        const Renderer::LineSpan span = Renderer::visible_line_span(c.data->data(), c.n, c.range);
        EXPECT_EQ(span.first, c.first) << c.name;
        EXPECT_EQ(span.segments, c.segments) << c.name;
        EXPECT_EQ(span.points, c.points) << c.name;
    }
}

// Runs the same culling through a full frame and checks that it reaches the draw calls as a first
// vertex and a first instance.
TEST_F(RendererTest, ZoomedLineDrawsOnlyItsVisibleVerticesAndMarkers) {
    Axes& axes = single_axes();
    const std::vector<float> x = iota_floats(1000);
    LineSeries& line = axes.line(x, x);
    line.style.marker_style = MarkerStyle::Square;
    axes.xlim(100.5, 200.5);
    axes.ylim(0, 1000);
    frame();
    const auto lines = backend.draws_with(PipelineType::Line);
    ASSERT_EQ(lines.size(), 1u);
    // Each segment takes six vertices: 101 visible segments give 606 vertices, and the draw starts
    // at segment 100, which is vertex 600.
    EXPECT_EQ(lines[0].count, 6u * 101);
    EXPECT_EQ(lines[0].first, 600u);
    const auto markers = backend.draws_with(PipelineType::Scatter);
    ASSERT_EQ(markers.size(), 1u);
    // Markers are drawn instanced, six vertices per marker. The 102 instances start at point 100,
    // the same span the culling test gives.
    EXPECT_EQ(markers[0].kind, DrawKind::Instanced);
    EXPECT_EQ(markers[0].count, 6u);
    EXPECT_EQ(markers[0].instances, 102u);
    EXPECT_EQ(markers[0].first_instance, 100u);
    EXPECT_EQ(markers[0].pc.point_size, 6.0f);  // the style's marker size
}

// --- Upload sizes ---

TEST_F(RendererTest, UploadSizesFollowTheCountOfThePreviousUpload) {
    // Each line point takes two floats, 8 bytes, so 100 points upload 800 bytes into a 1600-byte
    // buffer, twice the need. Shrinking to 50 keeps the buffer. Growing back to 100 gets a new
    // 1600-byte buffer even though the old one had room, so reuse follows the previous upload's
    // count, not the capacity.
    struct Step {
        std::size_t points;
        std::size_t buffer_bytes;
        bool new_buffer;
    };
    const Step steps[] = {{100, 1600, true}, {50, 1600, false}, {100, 1600, true}, {20, 1600, false}};
    Axes& axes = single_axes();
    LineSeries& line = axes.line();
    std::uint64_t previous = 0;
    for (const Step& s : steps) {
        const std::vector<float> x = iota_floats(s.points);
        line.set_x(x).set_y(x);
        // Uploading directly, without a frame, lets each step read the buffer log after exactly
        // one upload.
        renderer.upload_series_data(line);
        const auto& r = record(line);
        EXPECT_FALSE(line.dirty);
        EXPECT_EQ(r.data_count, s.points);
        EXPECT_EQ(r.kind, Kind::Line);
        const auto& buffer = backend.buffers.at(r.data_buffer.id);
        EXPECT_EQ(buffer.usage, BufferUsage::Storage);
        EXPECT_EQ(buffer.size, s.buffer_bytes) << s.points;
        EXPECT_EQ(buffer.uploaded, 8 * s.points);
        // Each id is compared with the previous step's. The first step compares with 0, so the
        // first buffer's id must be nonzero.
        EXPECT_EQ(r.data_buffer.id != previous, s.new_buffer) << s.points;
        previous = r.data_buffer.id;
    }
}

TEST_F(RendererTest, UploadFormatsByKind) {
    Axes& axes = single_axes();
    Axes3D& axes3d = figure->subplot3d(1, 2, 2);

    // 2D points relative to the origin, subtracted in double.
    const std::vector<float> px{1000.5f}, py{2000.25f};
    LineSeries& line = axes.line(px, py);
    // The origin is stored on the record. 1000.5 - 1000 and 2000.25 - 2000 give the uploaded 0.5
    // and 0.25.
    renderer.upload_series_data(line, 1000.0, 2000.0);
    EXPECT_EQ(backend.floats(record(line).data_buffer.id), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(record(line).origin_x, 1000.0);

    // 3D points: 4 floats each, every fourth 0, buffers twice the need.
    const std::vector<float> x = iota_floats(10, 1.0f);
    ScatterSeries3D& scatter = axes3d.scatter3d(x, x, x);
    renderer.upload_series_data(scatter);
    const auto& r3 = record(scatter);
    // Ten points of four 4-byte floats are 160 bytes, and the buffer is 320. backend.floats
    // returns only the uploaded 40 floats, not the whole buffer.
    EXPECT_EQ(backend.buffers.at(r3.data_buffer.id).size, 320u);
    const std::vector<float> floats = backend.floats(r3.data_buffer.id);
    ASSERT_EQ(floats.size(), 40u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(floats[4 * i], x[i]);
        EXPECT_EQ(floats[4 * i + 3], 0.0f);
    }

    // Meshes: exact vertex and index buffers.
    const std::vector<float> vertices{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    const std::vector<unsigned> indices{0, 1, 2};
    MeshSeries& mesh = axes3d.mesh(vertices, indices);
    renderer.upload_series_data(mesh);
    const auto& rm = record(mesh);
    EXPECT_EQ(backend.buffers.at(rm.data_buffer.id).size, 72u);
    EXPECT_EQ(backend.buffers.at(rm.data_buffer.id).usage, BufferUsage::Vertex);
    EXPECT_EQ(backend.buffers.at(rm.index_buffer.id).size, 12u);
    EXPECT_EQ(backend.buffers.at(rm.index_buffer.id).usage, BufferUsage::Index);
    EXPECT_EQ(rm.data_count, 3u);
    EXPECT_EQ(rm.index_count, 3u);
}

TEST_F(RendererTest, MeshWithAPartialTrailingVertexUploadsWholeVerticesOnly) {
    Axes3D& axes3d = figure->subplot3d(1, 1, 1);
    const std::vector<unsigned> indices{0, 1, 2};
    std::vector<float> vertices{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    MeshSeries& mesh = axes3d.mesh(vertices, indices);
    renderer.upload_series_data(mesh);
    const std::uint64_t first_buffer = record(mesh).data_buffer.id;

    // The same three vertices moved, and two stray floats that make no vertex: the buffer
    // of three vertices is kept and must receive the new vertices, not be overrun.
    for (float& v : vertices) v += 2.0f;
    std::vector<float> ragged = vertices;
    // Twenty floats hold three whole six-float vertices plus two left over. The upload must drop
    // the leftovers so that the 72-byte buffer suffices.
    ragged.insert(ragged.end(), {7.0f, 7.0f});
    mesh.set_vertices(ragged);
    renderer.upload_series_data(mesh);
    // The recording backend counts uploads that run past their buffer's size. TearDown checks the
    // same count for every fixture test.
    EXPECT_EQ(backend.oversized_uploads, 0);
    EXPECT_EQ(record(mesh).data_buffer.id, first_buffer);
    EXPECT_EQ(record(mesh).data_count, 3u);
    EXPECT_EQ(backend.floats(first_buffer), vertices);
    EXPECT_FALSE(mesh.dirty);
}

TEST_F(RendererTest, EmptyDataUploadsNothingAndStaysDirty) {
    Axes& axes = single_axes();
    LineSeries& line = axes.line();
    // With no points nothing is uploaded, and the series stays dirty so that a later frame tries
    // again.
    renderer.upload_series_data(line);
    EXPECT_TRUE(line.dirty);
    EXPECT_FALSE(record(line).data_buffer);
    EXPECT_EQ(record(line).kind, Kind::Line);  // fixed by the first attempt
    // The fixture's renderer may have created one buffer during init, and nothing else may exist.
    EXPECT_TRUE(backend.created.empty() || backend.created.size() == 1);  // the frame block only
}

// x has 10 values and y has 4. Only the 4 common points are uploaded, giving 3 segments and 18
// vertices.
TEST_F(RendererTest, ShortYArrayUploadsTheCommonLength) {
    Axes& axes = single_axes();
    const std::vector<float> x = iota_floats(10), y = iota_floats(4);
    LineSeries& line = axes.line(x, y);
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    frame();
    EXPECT_EQ(record(line).data_count, 4u);
    const auto lines = backend.draws_with(PipelineType::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].count, 6u * 3);  // never past the uploaded points
}

TEST_F(RendererTest, BoxPlotOutliersAndFills) {
    Axes& axes = single_axes();
    BoxPlotSeries& plain = axes.box_plot();
    plain.add_box(1.0f, 2.0f, 1.0f, 3.0f, 0.0f, 4.0f, {});
    BoxPlotSeries& with_outliers = axes.box_plot();
    const std::vector<float> outliers{9.0f, 10.0f, 11.0f};
    with_outliers.add_box(2.0f, 2.0f, 1.0f, 3.0f, 0.0f, 4.0f, outliers);
    renderer.upload_series_data(plain);
    renderer.upload_series_data(with_outliers);
    // A box without outliers gets no marker buffer at all, not an empty one.
    EXPECT_EQ(record(plain).marker_count, 0u);
    EXPECT_FALSE(record(plain).marker_buffer);
    const auto& r = record(with_outliers);
    EXPECT_EQ(r.marker_count, 3u);
    // Three outliers at 8 bytes each upload 24 bytes into a 48-byte buffer.
    EXPECT_EQ(backend.buffers.at(r.marker_buffer.id).size, 48u);
    EXPECT_EQ(backend.buffers.at(r.marker_buffer.id).uploaded, 24u);
    // Fill vertices take three floats, 12 bytes, each. So t of them upload 12t bytes into a buffer
    // of 24t.
    const std::size_t t = with_outliers.fill_vertices.size() / 3;
    EXPECT_EQ(r.fill_count, t);
    EXPECT_EQ(backend.buffers.at(r.fill_buffer.id).size, 24 * t);
    EXPECT_EQ(backend.buffers.at(r.fill_buffer.id).uploaded, 12 * t);
}

TEST_F(RendererTest, EmptiedFilledSeriesLeaveNothingOnScreen) {
    Axes& axes = single_axes();
    axes.xlim(-10, 10);
    axes.ylim(-10, 10);
    ShapeSeries& shapes = axes.shapes();
    shapes.rect(0.0f, 0.0f, 2.0f, 1.0f);
    const std::vector<float> positions{1.0f, 2.0f}, heights{3.0f, 4.0f};
    BarSeries& bars = axes.bar(positions, heights);
    frame();
    // One fill comes from the rectangle and one from the bars.
    ASSERT_EQ(backend.draws_with(PipelineType::StatFill).size(), 2u);

    // After both series are emptied, the next frame must draw neither their fills nor the bar
    // outline on the Line pipeline, rather than reusing the first frame's buffers.
    shapes.clear_shapes();
    bars.set_data({}, {});
    frame();
    EXPECT_TRUE(backend.draws_with(PipelineType::StatFill).empty());
    EXPECT_TRUE(backend.draws_with(PipelineType::Line).empty());
}

TEST_F(RendererTest, Cleared3DShapesAreNoLongerDrawn) {
    Axes3D& axes = figure->subplot3d(1, 1, 1);
    // compute_layout gives the 3D axes its viewport before the first frame. The other 3D tests
    // make the same call first.
    figure->compute_layout();
    ShapeSeries3D& shapes = axes.shapes3d();
    shapes.box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    frame();
    ASSERT_EQ(backend.draws_with(PipelineType::Mesh3D).size(), 1u);

    shapes.clear_shapes();
    frame();
    EXPECT_TRUE(backend.draws_with(PipelineType::Mesh3D).empty());
}

TEST_F(RendererTest, ChangedSeriesAreDrawnAgainstTheLimitsOfTheirNewGeometry) {
    // Settings changed in place take effect when the renderer rebuilds the geometry; the
    // frame's limits (and so the ticks and the exported picture) must already see it.
    const std::vector<float> values = iota_floats(100);
    const std::vector<float> positions{1.0f, 2.0f}, heights{3.0f, 4.0f};
    struct Case {
        const char* name;
        std::function<void(Axes&)> add;
        std::function<void(Axes&)> change;
        double y_max;  // auto-fitted top after the change: at least this
    };
    // A histogram of 0 to 99 in ten bins, made cumulative, has a top bin of all 100 values. The
    // raised bars reach 40 and the widened whisker 50. Each figure is a lower bound on the
    // auto-fitted top.
    const Case cases[] = {
        {"histogram made cumulative",
         [&](Axes& a) { a.histogram(values, 10); },
         [](Axes& a) {
             auto& h = static_cast<HistogramSeries&>(*a.series()[0]);
             h.cumulative = true;
             // Setting dirty by hand marks the in-place change, so the renderer rebuilds the
             // geometry at the next frame.
             h.dirty = true;
         },
         100.0},
        {"bar heights raised",
         [&](Axes& a) { a.bar(positions, heights); },
         [](Axes& a) {
             auto& b = static_cast<BarSeries&>(*a.series()[0]);
             b.heights = {30.0f, 40.0f};
             b.dirty = true;
         },
         40.0},
        {"box plot whiskers widened",
         [](Axes& a) { a.box_plot().add_box(1.0f, 2.0f, 1.0f, 3.0f, 0.0f, 4.0f, {}); },
         [](Axes& a) {
             auto& b = static_cast<BoxPlotSeries&>(*a.series()[0]);
             b.boxes[0].whisker_high = 50.0f;
             b.dirty = true;
         },
         50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new figure per case keeps the changed series the only one, at index 0.
        figure = std::make_unique<Figure>(FigureConfig{800, 600});
        Axes& axes = single_axes();
        c.add(axes);
        frame();
        c.change(axes);
        frame();
        // The limits recorded for the drawn axes must match the axes' own limits after the second
        // frame, so both reflect the rebuilt geometry.
        const Renderer::AxesGpuData* drawn = renderer.axes_record(&axes);
        ASSERT_NE(drawn, nullptr);
        EXPECT_GE(drawn->y_max, c.y_max);
        EXPECT_EQ(drawn->y_max, axes.y_limits().max);
        EXPECT_EQ(drawn->x_max, axes.x_limits().max);
    }
}

TEST_F(RendererTest, Axes3DWithoutACameraIsNotDrawn) {
    Axes3D& axes = figure->subplot3d(1, 1, 1);
    figure->compute_layout();
    const std::vector<float> x{0.0f, 1.0f}, y{0.0f, 1.0f}, z{0.0f, 1.0f};
    axes.line3d(x, y, z);
    axes.shapes3d().box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    frame();
    // The first frame, with a camera, must draw something, so that the empty checks below mean
    // something.
    ASSERT_FALSE(backend.draws.empty());
    // Resetting the camera leaves the axes without one. The next frame must skip its line, mesh
    // and arrow passes.
    axes.camera.reset();
    frame();  // and no crash in any pass
    EXPECT_TRUE(backend.draws_with(PipelineType::Line3D).empty());
    EXPECT_TRUE(backend.draws_with(PipelineType::Mesh3D).empty());
    EXPECT_TRUE(backend.draws_with(PipelineType::Arrow3D).empty());
}

// --- Push constants and pipelines per draw ---

TEST_F(RendererTest, PushConstantsPerSeriesKind) {
    Axes& axes = single_axes();
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    const std::vector<float> x{1, 2, 3, 4}, y{1, 2, 3, 4};

    LineSeries& dashed = axes.line(x, y);
    dashed.color = {1, 0, 0, 0.5f};
    dashed.style.opacity = 0.5f;
    dashed.style.line_style = LineStyle::Dashed;
    dashed.line_width = 3.0f;
    ScatterSeries& scatter = axes.scatter(x, y);
    scatter.point_size = 7.0f;
    const std::vector<float> positions{1, 2}, heights{3, 4};
    BarSeries& bar = axes.bar(positions, heights);
    bar.color = {0, 1, 0, 1};
    frame();

    const auto lines = backend.draws_with(PipelineType::Line);
    ASSERT_EQ(lines.size(), 2u);  // the dashed line and the bar outline
    const SeriesPushConstants& pc = lines[0].pc;
    // Color alpha 0.5 times style opacity 0.5 gives 0.25 in the push constants, and the opacity
    // itself is passed on as well.
    EXPECT_FLOAT_EQ(pc.color.a, 0.25f);
    EXPECT_FLOAT_EQ(pc.opacity, 0.5f);
    EXPECT_EQ(pc.line_width, 3.0f);
    // Dashed maps to line style 2. At width 3 its base pattern of 8 and 4 becomes 24 and 12, with
    // a total of 36, as in the RendererDash test.
    EXPECT_EQ(pc.line_style, 2u);
    EXPECT_EQ(pc.dash_count, 2);
    EXPECT_EQ(pc.dash_pattern[0], 24.0f);
    EXPECT_EQ(pc.dash_pattern[1], 12.0f);
    EXPECT_EQ(pc.dash_total, 36.0f);
    // The second Line draw is the bar outline, at width 1.5.
    EXPECT_EQ(lines[1].pc.line_width, 1.5f);

    const auto markers = backend.draws_with(PipelineType::Scatter);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].pc.point_size, 7.0f);
    EXPECT_EQ(markers[0].pc.marker_type, 2u);  // a circle on the dark canvas
    EXPECT_EQ(markers[0].instances, 4u);

    const auto fills = backend.draws_with(PipelineType::StatFill);
    ASSERT_EQ(fills.size(), 1u);
    // The bar's fill has alpha 0.75 though its color alpha is 1, and it draws all of its recorded
    // fill vertices.
    EXPECT_FLOAT_EQ(fills[0].pc.color.a, 0.75f);
    EXPECT_EQ(fills[0].count, record(bar).fill_count);

    // The light canvas takes filled circles.
    ui::ThemeManager::instance().set_theme("light");
    frame();
    EXPECT_EQ(backend.draws_with(PipelineType::Scatter)[0].pc.marker_type, 14u);
}

TEST(RendererDash, PatternsAreMultiplesOfTheLineWidth) {
    struct Case {
        LineStyle style;
        std::vector<float> pattern;
        float total;
    };
    const Case cases[] = {
        {LineStyle::Solid, {}, 0.0f},
        {LineStyle::Dashed, {8, 4}, 12},
        {LineStyle::Dotted, {2, 4}, 6},
        {LineStyle::DashDot, {8, 3.5f, 2, 3.5f}, 17},
        {LineStyle::DashDotDot, {8, 3, 2, 3, 2, 3}, 21},
    };
    for (const Case& c : cases) {
        // Each expected entry is the base pattern scaled by the line width, here 2. Solid has no
        // entries and a total of 0.
        const Renderer::DashPattern d = Renderer::dash_pattern_for_style(c.style, 2.0f);
        ASSERT_EQ(d.count, static_cast<int>(c.pattern.size()));
        for (std::size_t i = 0; i < c.pattern.size(); ++i) EXPECT_EQ(d.pattern[i], 2 * c.pattern[i]);
        EXPECT_EQ(d.total, 2 * c.total);
    }
}

TEST_F(RendererTest, Series3DAreSortedOpaqueNearFirstThenTranslucentFarFirst) {
    Axes3D& axes = figure->subplot3d(1, 1, 1);
    figure->compute_layout();
    axes.xlim(-10, 10);
    axes.ylim(-10, 10);
    axes.zlim(-10, 10);
    // With the camera at z = 20, a series at z = 5 is nearer than one at z = 0 or z = -5.
    axes.camera->position = {0, 0, 20};
    const auto at_z = [&](float z, float alpha, float opacity) -> ScatterSeries3D& {
        const std::vector<float> zero{0.0f}, zs{z};
        ScatterSeries3D& s = axes.scatter3d(zero, zero, zs);
        s.color.a = alpha;
        s.style.opacity = opacity;
        return s;
    };
    // Color alpha times opacity per series: far_opaque 1, near_translucent 0.989, near_opaque
    // 0.99, far_translucent 0.5, borderline 0.994.
    ScatterSeries3D& far_opaque = at_z(-5, 1, 1);
    ScatterSeries3D& near_translucent = at_z(5, 1, 0.989f);
    ScatterSeries3D& near_opaque = at_z(5, 1, 0.99f);  // opaque group: 0.99 >= 0.99
    ScatterSeries3D& far_translucent = at_z(-5, 0.5f, 1);
    ScatterSeries3D& borderline = at_z(0, 1, 0.994f);  // opaque group, transparent pipeline
    frame();
    std::vector<std::uint64_t> order;
    std::vector<PipelineType> pipelines;
    for (const auto& d : backend.draws) {
        // The box, tick marks, arrows and grid planes come first.
        if (d.pipeline == PipelineType::Grid3DNoDepth || d.pipeline == PipelineType::Grid3D ||
            d.pipeline == PipelineType::Arrow3D)
            continue;
        // Draws are identified by the buffer they read, which is matched below against each
        // series' data buffer.
        order.push_back(d.buffer);
        pipelines.push_back(d.pipeline);
    }
    // Opaque, near to far: near_opaque (z 5), borderline (z 0), far_opaque (z -5). Then
    // translucent, far to near: far_translucent (z -5), near_translucent (z 5).
    const std::vector<std::uint64_t> expected{
        record(near_opaque).data_buffer.id, record(borderline).data_buffer.id,
        record(far_opaque).data_buffer.id, record(far_translucent).data_buffer.id,
        record(near_translucent).data_buffer.id};
    EXPECT_EQ(order, expected);
    // The pipeline variant squares the opacity: 0.99 and 0.994 sort as opaque but are drawn
    // translucent.
    EXPECT_EQ(pipelines, (std::vector<PipelineType>{
                             PipelineType::Scatter3DTransparent, PipelineType::Scatter3DTransparent,
                             PipelineType::Scatter3D, PipelineType::Scatter3DTransparent,
                             PipelineType::Scatter3DTransparent}));
}

// --- Axes culling, scissors and drift ---

TEST_F(RendererTest, AxesOutsideTheTargetDrawNothingAndPartialOnesGetAClampedScissor) {
    struct Case {
        Rect viewport;
        bool drawn;
        std::vector<std::int32_t> scissor;
    };
    // A viewport wholly left, right, above or below the 800 x 600 target is culled. The one at x
    // -100 ends exactly at 0 and is still drawn, with a scissor of width 0. At (-50, -20) the
    // scissor keeps x 0 to 50 and y 0 to 80. At (750, 550) it keeps the 50 x 50 inside.
    const Case cases[] = {
        {{-200, 10, 100, 100}, false, {}},
        {{900, 10, 100, 100}, false, {}},
        {{10, -300, 100, 100}, false, {}},
        {{10, 700, 100, 100}, false, {}},
        {{-100, 10, 100, 100}, true, {0, 10, 0, 100}},  // touches the left edge
        {{-50, -20, 100, 100}, true, {0, 0, 50, 80}},
        {{750, 550, 100, 100}, true, {750, 550, 50, 50}},
        // Under a pixel wide or high (a crowded grid): culled, never a zero-size viewport.
        {{10, 10, 0.0f, 100}, false, {}},
        {{10, 10, 100, 0.0f}, false, {}},
        {{10, 10, 0.5f, 100}, false, {}},
        {{10, 10, 100, -4.0f}, false, {}},
        {{10, 10, 1.0f, 1.0f}, true, {10, 10, 1, 1}},
    };
    // A default axes is drawn through render_axes with no figure, so each case isolates the
    // culling and the scissor.
    Axes axes;
    for (const Case& c : cases) {
        backend.clear_log();
        renderer.render_axes(axes, c.viewport, 800, 600);
        // One uniform upload marks an axes as drawn, and a culled one uploads none.
        EXPECT_EQ(backend.uniform_uploads, c.drawn ? 1 : 0);
        if (!c.drawn) continue;
        ASSERT_EQ(backend.scissors.size(), 1u);
        EXPECT_EQ(backend.scissors[0], c.scissor);
        ASSERT_EQ(backend.viewports.size(), 1u);
        EXPECT_EQ(backend.viewports[0].x, c.viewport.x);  // the viewport is not clamped
        EXPECT_EQ(backend.viewports[0].w, c.viewport.w);
    }
}

TEST_F(RendererTest, GridScissorsStayInsideTheTargetForScrolledPanes) {
    Axes& axes = single_axes();
    // The viewport starts 30 left of and 40 above the target. Clamped, the grid scissor keeps 500
    // - 30 = 470 by 400 - 40 = 360.
    axes.viewport = {-30, -40, 500, 400};
    frame();
    const auto grids = backend.draws_with(PipelineType::Grid);
    ASSERT_GE(grids.size(), 2u);
    for (const auto& d : grids) {
        EXPECT_GE(d.scissor[0], 0);
        EXPECT_GE(d.scissor[1], 0);
        EXPECT_LE(d.scissor[0] + d.scissor[2], 800);
        EXPECT_LE(d.scissor[1] + d.scissor[3], 600);
    }
    EXPECT_EQ(grids[0].scissor[2], 470);
    EXPECT_EQ(grids[0].scissor[3], 360);
}

TEST_F(RendererTest, SeriesIsUploadedAgainOnlyAfterPanningFarFromItsOrigin) {
    struct Case {
        double pan_half_ranges;
        bool uploaded;
    };
    // With limits -1 to 1 the half range is 1. A pan of 50 keeps the upload at origin 0 and draws
    // with offset -50. A pan of 150 re-uploads about origin 150, and the offset drops to 0.
    for (const Case c : {Case{50, false}, Case{150, true}}) {
        figure = std::make_unique<Figure>(FigureConfig{800, 600});
        Axes& axes = single_axes();
        const std::vector<float> x{-1, 1};
        LineSeries& line = axes.line(x, x);
        axes.xlim(-1, 1);
        axes.ylim(-1, 1);
        frame();
        // The upload count of the series' buffer is taken before the pan and compared after it.
        const int uploads = backend.buffers.at(record(line).data_buffer.id).uploads;
        axes.xlim(-1 + c.pan_half_ranges, 1 + c.pan_half_ranges);
        frame();
        const auto& r = record(line);
        EXPECT_EQ(backend.buffers.at(r.data_buffer.id).uploads > uploads, c.uploaded)
            << c.pan_half_ranges;
        EXPECT_EQ(r.origin_x, c.uploaded ? c.pan_half_ranges : 0.0);
        const auto lines = backend.draws_with(PipelineType::Line);
        ASSERT_EQ(lines.size(), 1u);
        // The push constant carries the record's origin minus the view shift, so the shader sees
        // data relative to the panned view.
        EXPECT_FLOAT_EQ(lines[0].pc.data_offset_x,
                        static_cast<float>(r.origin_x - c.pan_half_ranges));
    }
}

// --- Grids, borders and tick marks ---

TEST(RendererMinorGrid, PositionsBetweenAndBeyondTheMajorTicks) {
    struct Case {
        std::vector<double> ticks;
        double lo, hi;
        std::vector<double> expected;
    };
    // Ticks 0, 1 and 2 are spaced 1 apart, giving four minor lines at fifths between each pair.
    // Then -0.2 and -0.4 fall below, down to -0.5, and 2.2 and 2.4 above, up to 2.5, listed in
    // that order. A single tick has no spacing, and a zero spacing yields nothing.
    const Case cases[] = {
        {{0, 1, 2},
         -0.5,
         2.5,
         {0.2, 0.4, 0.6, 0.8, 1.2, 1.4, 1.6, 1.8, -0.2, -0.4, 2.2, 2.4}},
        {{1}, 0, 2, {}},
        {{1, 1}, 0, 2, {}},                              // coinciding ticks end the loops
        {{0, 1, 1}, -0.3, 1.5, {0.2, 0.4, 0.6, 0.8, -0.2}},  // the zero spacing is at the top
    };
    for (const Case& c : cases) {
        std::vector<double> out;
        Renderer::minor_grid_positions(c.ticks, c.lo, c.hi, out);
        ASSERT_EQ(out.size(), c.expected.size());
        // Tolerance 1e-12, since fifths are not exact in binary.
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-12);
    }
}

TEST_F(RendererTest, HiddenGridDrawsOnlyBorderAndTicks) {
    Axes& axes = single_axes();
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    frame();
    EXPECT_EQ(backend.draws_with(PipelineType::Grid).size(), 3u);  // major, minor, borders
    axes.grid(false);
    frame();
    const auto grids = backend.draws_with(PipelineType::Grid);
    ASSERT_EQ(grids.size(), 1u);
    const std::size_t ticks = axes.compute_x_ticks().positions.size() +
                              axes.compute_y_ticks().positions.size();
    // The border takes 8 vertices, two per side, and each tick mark takes 2.
    EXPECT_EQ(grids[0].count, 8 + 2 * ticks);
    axes.tick_length = 0.0f;  // no tick marks, the border stays
    frame();
    EXPECT_EQ(backend.draws_with(PipelineType::Grid)[0].count, 8u);
}

TEST_F(RendererTest, PerFrameGeometryHasOneBufferPerFrameSlot) {
    Axes& axes = single_axes();
    axes.xlim(0, 10);
    axes.ylim(0, 10);
    std::vector<std::uint64_t> grid_buffers;
    // Slots 0, 1 and 2 must get three distinct grid buffers. Returning to slot 0 must reuse its
    // first buffer.
    for (std::uint32_t slot : {0u, 1u, 2u, 0u}) {
        // flight_frame on the backend selects the frame slot the renderer writes into.
        backend.flight_frame = slot;
        frame();
        grid_buffers.push_back(backend.draws_with(PipelineType::Grid)[0].buffer);
    }
    EXPECT_NE(grid_buffers[0], grid_buffers[1]);
    EXPECT_NE(grid_buffers[1], grid_buffers[2]);
    EXPECT_NE(grid_buffers[0], grid_buffers[2]);
    EXPECT_EQ(grid_buffers[0], grid_buffers[3]);
}

// --- Deferred release and record lifetimes ---

TEST_F(RendererTest, RemovedSeriesBuffersGoAtTheFourthFlush) {
    Axes& axes = single_axes();
    const std::vector<float> x{0, 1, 2};
    axes.line(x, x);
    frame();
    const std::uint64_t buffer = record(*axes.series()[0]).data_buffer.id;
    ASSERT_TRUE(axes.remove_series(0));  // through the callback the frame installed
    // A second removal on the now empty axes must add nothing pending.
    axes.remove_series(0);
    EXPECT_EQ(renderer.pending_deletion_count(), 1u);
    // Flushes are called directly here: the buffer survives flushes 1 to 3 and is destroyed at the
    // fourth.
    for (int flush = 1; flush <= 4; ++flush) {
        backend.destroyed.clear();
        renderer.flush_pending_deletions();
        EXPECT_EQ(backend.destroyed, flush == 4 ? std::vector<std::uint64_t>{buffer}
                                                : std::vector<std::uint64_t>{})
            << flush;
    }
    EXPECT_EQ(renderer.pending_deletion_count(), 0u);
}

TEST_F(RendererTest, NotifyingUnknownOrAlreadyRemovedSeriesDoesNothing) {
    Axes& axes = single_axes();
    const std::vector<float> x{0, 1};
    LineSeries& line = axes.line(x, x);
    // Before any upload the line has no record, so the notice queues nothing.
    renderer.notify_series_removed(&line);
    EXPECT_EQ(renderer.pending_deletion_count(), 0u);
    renderer.upload_series_data(line);
    renderer.notify_series_removed(&line);
    // The repeated notice must not queue the same buffers twice, so the count stays at 1.
    renderer.notify_series_removed(&line);
    EXPECT_EQ(renderer.pending_deletion_count(), 1u);
}

TEST_F(RendererTest, DestroyedAxesParkTheRecordsOfTheirSeries) {
    Axes& axes = single_axes();
    const std::vector<float> x{0, 1};
    const LineSeries& line = axes.line(x, x);
    frame();
    const Series* address = &line;
    ASSERT_NE(renderer.series_record(address), nullptr);
    // Destroying the figure destroys its series without a removal notice. Their records must still
    // leave the lookup and their buffers must be queued.
    figure.reset();  // the series go without a removal notice
    EXPECT_EQ(renderer.series_record(address), nullptr);
    EXPECT_EQ(renderer.pending_deletion_count(), 1u);
}

TEST_F(RendererTest, NewSeriesAtTheAddressOfADestroyedOneNeverUsesItsRecord) {
    // Storage for either kind, so the second series lands on the first one's address.
    alignas(std::max_align_t) unsigned char storage[std::max(sizeof(LineSeries),
                                                             sizeof(ScatterSeries))];
    const std::vector<float> x{0, 1, 2};
    // Placement new in the shared storage, so the scatter built below occupies the same address.
    auto* line = new (storage) LineSeries(x, x);
    renderer.upload_series_data(*line);
    const std::uint64_t old_buffer = renderer.series_record(line)->data_buffer.id;
    line->~LineSeries();  // gone without a removal notice

    auto* scatter = new (storage) ScatterSeries(std::vector<float>{}, std::vector<float>{});
    ASSERT_EQ(static_cast<void*>(scatter), static_cast<void*>(line));
    backend.clear_log();
    // The record at this address still belongs to the line. Rendering the scatter must not draw
    // from it.
    renderer.render_series(*scatter, {}, nullptr, 0, 0);
    EXPECT_TRUE(backend.draws.empty());  // nothing drawn from the line's buffer

    renderer.upload_series_data(*scatter);  // empty: nothing uploaded, but a fresh record
    const Renderer::SeriesGpuData* r = renderer.series_record(scatter);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, Kind::Scatter);
    EXPECT_FALSE(r->data_buffer);
    EXPECT_EQ(renderer.pending_deletion_count(), 1u);  // the line's buffers are released
    // Four flushes release the line's buffer, the same count a removed series waits.
    for (int i = 0; i < 4; ++i) renderer.flush_pending_deletions();
    EXPECT_EQ(backend.destroyed, std::vector<std::uint64_t>{old_buffer});
    scatter->~ScatterSeries();
}

TEST_F(RendererTest, RemovalCallbackOutlivingTheRendererDoesNothing) {
    auto other = std::make_unique<Renderer>(backend);
    other->init();
    Axes& axes = single_axes();
    const std::vector<float> x{0, 1};
    axes.line(x, x);
    // Rendering with the second renderer lets it hook the axes' series removal.
    other->render_figure_content(*figure);
    other.reset();
    // With that renderer destroyed, removal must still succeed without calling into it.
    EXPECT_TRUE(axes.remove_series(0));  // the callback must not reach the dead renderer
    figure.reset();
}

TEST_F(RendererTest, RemovedFigureReleasesItsLineBuffers) {
    Axes& axes = single_axes();
    const std::vector<float> x{0, 1, 2};
    axes.line(x, x);
    renderer.render_figure_content(*figure);
    const Renderer::FigureLineBuffers* lines = renderer.figure_line_record(figure.get());
    ASSERT_NE(lines, nullptr);
    std::vector<std::uint64_t> handles;
    for (const GrowBuffer& slot : lines->slots)
        if (slot.handle) handles.push_back(slot.handle.id);
    ASSERT_FALSE(handles.empty());

    // Removing the figure destroys its slot buffers at once rather than after flushes, as the
    // destroyed list shows right away.
    renderer.notify_figure_removed(figure.get());
    EXPECT_EQ(renderer.figure_line_record(figure.get()), nullptr);
    EXPECT_EQ(backend.destroyed, handles);
    renderer.notify_figure_removed(figure.get());  // twice, or for an unknown figure: nothing
    renderer.notify_figure_removed(nullptr);
    EXPECT_EQ(backend.destroyed, handles);
}

// An axes whose single removal hook was set before its first frame (by its owner, by a
// timeline binding) still releases its records: the renderer is one listener among others.
TEST_F(RendererTest, AxesWithAHookOfTheirOwnStillReleaseTheirRecords) {
    Axes& axes = single_axes();
    const std::vector<float> x{0, 1, 2};
    axes.line(x, x);
    axes.line(x, x);
    std::vector<const Series*> told;
    // The hook is set before the first frame. The frame then adds the renderer as a listener
    // without replacing the hook.
    axes.on_series_removed = [&](const Series* s) { told.push_back(s); };
    frame();
    const Series* first = axes.series()[0].get();
    ASSERT_NE(renderer.series_record(first), nullptr);

    ASSERT_TRUE(axes.remove_series(0));
    EXPECT_EQ(told, std::vector<const Series*>{first});
    EXPECT_EQ(renderer.series_record(first), nullptr);
    EXPECT_EQ(renderer.pending_deletion_count(), 1u);

    // Axes taken out of the figure release theirs before they are freed.
    figure->clear_axes();
    // Clearing releases the record of the second series, which brings the pending count to 2.
    EXPECT_EQ(renderer.pending_deletion_count(), 2u);
    EXPECT_EQ(renderer.axes_record(&axes), nullptr);
}

// A figure freed without being announced leaves no line buffers keyed by its address: the
// next flush releases them, and a figure drawn at the same address gets fresh ones.
TEST_F(RendererTest, UnannouncedFigureLineBuffersGoAtTheNextFlush) {
    Axes& axes = single_axes();
    const std::vector<float> x{0, 1, 2};
    axes.line(x, x);
    renderer.render_figure_content(*figure);
    const Figure* address = figure.get();
    const Renderer::FigureLineBuffers* lines = renderer.figure_line_record(address);
    ASSERT_NE(lines, nullptr);
    std::vector<std::uint64_t> handles;
    for (const GrowBuffer& slot : lines->slots)
        if (slot.handle) handles.push_back(slot.handle.id);
    ASSERT_FALSE(handles.empty());
    figure.reset();
    backend.destroyed.clear();
    // One flush suffices here, unlike the four a removed series waits.
    renderer.flush_pending_deletions();
    EXPECT_EQ(renderer.figure_line_record(address), nullptr);
    for (const std::uint64_t handle : handles)
        EXPECT_NE(std::find(backend.destroyed.begin(), backend.destroyed.end(), handle),
                  backend.destroyed.end());
    // A new figure restores the fixture's member after the reset above.
    figure = std::make_unique<Figure>(FigureConfig{800, 600});
}

TEST_F(RendererTest, DestructorReleasesEveryBuffer) {
    {
        // A second renderer on the same backend, so every buffer it created is visible in
        // backend.buffers.
        Renderer local(backend);
        local.init();
        Axes& axes = single_axes();
        const std::vector<float> x{0, 1, 2};
        axes.line(x, x);
        Axes3D& axes3d = figure->subplot3d(1, 2, 2);
        axes3d.scatter3d(x, x, x);
        figure->compute_layout();
        local.render_figure_content(*figure);
        // The removal leaves the line's buffers pending in the local renderer when it is
        // destroyed, so its destructor must release those as well.
        axes.remove_series(0);
    }
    // Only the renderer under test's frame block remains.
    EXPECT_EQ(backend.buffers.size(), 1u);
}

}  // namespace
}  // namespace quorvel
