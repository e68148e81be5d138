/*
 * Saves figures to figure files and loads them back, checking that every stored value survives and
 * that each axes keeps its grid cell. It also checks that a file built by a Python script loads
 * and saves to the expected bytes. Damaged, hostile or too costly files must be refused with one
 * logged reason while the open figure keeps its own objects. The byte helpers walk the file as
 * written: an 8-byte head, then sections of a u16 tag, a u32 length and the payload, all
 * little-endian; tests find a section by tag and patch a field at an offset summed from the sizes
 * before it.
 */
#include "io/figure_serializer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/bar_series.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "core/series_3d.hpp"
#include "core/shape_series.hpp"
#include "core/stat_series.hpp"
#include "core/surface_series.hpp"
#include "figure_file_bytes.hpp"
#include "interrupted_writes.hpp"
#include "io_test_support.hpp"

namespace quorvel {
namespace {

using test::read_bytes;
using test::TempDir;
using test::with_section_tag;
using test::write_bytes;

// A figure holding every 2D kind the file stores (and a shape series, which it does not),
// with values away from their defaults.
void fill_2d(Figure& fig) {
    fig.background = {0.1f, 0.2f, 0.3f, 1.0f};
    fig.margin_top = 11;
    fig.min_row_height = 99;
    fig.legend_position = LegendPosition::BottomLeft;
    fig.legend_visible = false;
    fig.legend_padding = 3;
    Axes& a = fig.subplot(2, 1, 1);
    a.title("Attitude");
    a.xlabel("time [s]");
    a.ylabel("roll [rad]");
    a.grid(false);
    a.grid_color = {0.5f, 0.5f, 0.5f, 0.25f};
    a.tick_length = 7;
    a.xlim(0, 10);
    a.ylim(-1, 1);
    a.autoscale_mode(AutoscaleMode::Manual);
    const std::vector<float> x{0, 1, 2, 3}, y{0.5f, -0.25f, 1, 0};
    LineSeries& line = a.line(x, y);
    line.label("roll");
    line.line_width = 3;
    line.style.line_style = LineStyle::DashDot;
    line.style.marker_style = MarkerStyle::FilledDiamond;
    line.style.opacity = 0.5f;
    ScatterSeries& scatter = a.scatter(x, y);
    scatter.point_size = 9;
    scatter.visible = false;
    // A shape series, which save leaves out; the reloaded axes has none either, so the byte
    // comparison of the round trip still holds.
    a.shapes();
    BoxPlotSeries& box = a.box_plot();
    const std::vector<float> sample{1, 2, 3, 4, 50};
    // With samples 1 to 4 and 50, the 50 is what the round trip expects back as the box's only
    // outlier.
    box.add_box(1, sample);
    // An empty sample set, so the file must also carry a box and a violin with no values.
    box.add_box(2, std::vector<float>{});
    box.spare_flag = true;
    ViolinSeries& violin = a.violin();
    violin.resolution = 17;
    violin.show_box = false;
    violin.add_violin(1, sample);
    violin.add_violin(2, std::vector<float>{});

    Axes& b = fig.subplot(2, 1, 2);
    HistogramSeries& hist = b.histogram(sample, 7);
    hist.cumulative = true;
    hist.density = true;
    hist.rebuild_geometry();
    BarSeries& bar = b.bar(x, y);
    bar.orientation = BarOrientation::Horizontal;
    bar.baseline = -2;
    bar.gradient = false;
    bar.rebuild_geometry();
}

void fill_3d(Figure& fig) {
    Axes3D& a = fig.subplot3d(1, 1, 1);
    a.title("Trajectory");
    a.xlabel("east");
    a.zlabel("up");
    a.xlim(-5, 5);
    a.ylim(0, 2);
    a.zlim(1, 3);
    a.grid_planes = 5;
    a.show_bounding_box = false;
    a.light_dir = {0.5, -1, 2};
    a.camera->azimuth = 120;
    a.camera->elevation = -20;
    a.camera->projection_mode = ProjectionMode::Orthographic;
    a.camera->target = {1, 2, 3};
    const std::vector<float> x{0, 1, 2}, y{1, 2, 3}, z{2, 3, 4};
    LineSeries3D& line = a.line3d(x, y, z);
    line.spare_flag = true;
    line.line_width = 4;
    a.scatter3d(x, y, z).point_size = 2;
    const std::vector<float> gx{0, 1}, gy{0, 1}, gz{1, 2, 3, 4};
    SurfaceSeries& surface = a.surface(gx, gy, gz);
    surface.colormap_type = ColormapType::Coolwarm;
    surface.wireframe = true;
    surface.spare_int = 3;
    surface.spare_float2 = 0.25f;
    const std::vector<float> vertices{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    const std::vector<unsigned int> indices{0, 1, 2};
    MeshSeries& mesh = a.mesh(vertices, indices);
    mesh.ambient = 0.2f;
    mesh.spare_flag1 = true;
    a.shapes3d();
}

// Uses EXPECT, not ASSERT, so a failed save still returns the bytes on disk and the caller's byte
// comparison reports the difference.
std::string saved_bytes(const Figure& fig, const TempDir& dir, const std::string& name) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(FigureSerializer::save(path, fig));
    return read_bytes(path);
}

TEST(FigureFile, EveryStoredKindRoundTrips) {
    TempDir dir;
    for (const bool three_d : {false, true}) {
        SCOPED_TRACE(three_d ? "3D" : "2D");
        Figure original(FigureConfig{1024, 768});
        three_d ? fill_3d(original) : fill_2d(original);
        const std::string bytes = saved_bytes(original, dir, "a.quorvel");

        // The target starts with another size and a series of its own, so a load that merged into
        // it instead of replacing it would change the second save's bytes.
        Figure loaded(FigureConfig{10, 10});
        loaded.subplot(1, 1, 1).line(std::vector<float>{1}, std::vector<float>{1});
        ASSERT_TRUE(FigureSerializer::load(dir.file("a.quorvel"), loaded));
        // Saving what was loaded gives the same bytes: every stored value came back.
        EXPECT_EQ(saved_bytes(loaded, dir, "b.quorvel"), bytes);
        EXPECT_EQ(loaded.width, 1024u);
        if (three_d) {
            ASSERT_EQ(loaded.all_axes.size(), 1u);
            EXPECT_TRUE(loaded.axes.empty());
            auto& a = static_cast<Axes3D&>(*loaded.all_axes[0]);
            EXPECT_EQ(a.series().size(), 4u);  // the 3D shapes are not stored
            EXPECT_EQ(a.camera->projection_mode, ProjectionMode::Orthographic);
            EXPECT_EQ(a.camera->target, (vec3{1, 2, 3}));
            EXPECT_EQ(a.z_limits(), (AxisLimits{1, 3}));
            auto* surface = dynamic_cast<SurfaceSeries*>(a.series()[2].get());
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(surface->colormap_type, ColormapType::Coolwarm);
            EXPECT_TRUE(surface->wireframe);
            EXPECT_TRUE(surface->dirty);
        } else {
            ASSERT_EQ(loaded.axes.size(), 2u);
            EXPECT_EQ(loaded.grid_rows, 2);
            EXPECT_EQ(loaded.legend_position, LegendPosition::BottomLeft);
            Axes& a = *loaded.axes[0];
            EXPECT_EQ(a.series().size(), 4u);  // line, scatter, box plot, violin; no shapes
            EXPECT_EQ(a.autoscale_mode(), AutoscaleMode::Manual);
            EXPECT_EQ(a.x_limits(), (AxisLimits{0, 10}));
            auto* line = dynamic_cast<LineSeries*>(a.series()[0].get());
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->label_text, "roll");
            EXPECT_EQ(line->style.marker_style, MarkerStyle::FilledDiamond);
            // The float literals 0.5, -0.25, 1 and 0 are exact in binary, so comparing them as
            // doubles after widening from float is exact.
            EXPECT_EQ(line->y, (std::vector<double>{0.5f, -0.25f, 1, 0}));
            auto* box = dynamic_cast<BoxPlotSeries*>(a.series()[2].get());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->boxes[0].outliers, (std::vector<float>{50}));
            EXPECT_FALSE(box->fill_vertices.empty());
            auto* violin = dynamic_cast<ViolinSeries*>(a.series()[3].get());
            ASSERT_NE(violin, nullptr);
            EXPECT_EQ(violin->resolution, 17);
            EXPECT_FALSE(violin->fill_vertices.empty());
        }
    }
}

// 2D list [P, A], 3D list [B]: the first cell holds both a 2D and a 3D axes.
void fill_mixed(Figure& fig) {
    Axes& p = fig.subplot(1, 2, 1);
    p.title("P");
    p.line(std::vector<float>{0, 1}, std::vector<float>{2, 3}).label("p");
    Axes& a = fig.subplot(1, 2, 2);
    a.title("A");
    a.line(std::vector<float>{0, 100}, std::vector<float>{0, 1});
    // Manual autoscale is what keeps 40..60 through the load; the sparse figure below zooms the
    // same way without it and comes back fitted.
    a.xlim(40, 60);
    a.autoscale_mode(AutoscaleMode::Manual);
    Axes3D& b = fig.subplot3d(1, 2, 1);
    b.title("B");
    b.scatter3d(std::vector<float>{1}, std::vector<float>{2}, std::vector<float>{3});
}

TEST(FigureFile, EveryAxesKeepsItsCellThroughSaveLoadSave) {
    TempDir dir;
    Figure fig(FigureConfig{800, 600});
    fill_mixed(fig);
    const std::string first = saved_bytes(fig, dir, "first.quorvel");

    Figure loaded(FigureConfig{1, 1});
    ASSERT_TRUE(FigureSerializer::load(dir.file("first.quorvel"), loaded));
    ASSERT_EQ(loaded.axes.size(), 2u);
    ASSERT_TRUE(loaded.axes[0] && loaded.axes[1]);
    EXPECT_EQ(loaded.axes[0]->title(), "P");
    ASSERT_EQ(loaded.axes[0]->series().size(), 1u);
    EXPECT_EQ(loaded.axes[0]->series()[0]->label_text, "p");
    EXPECT_EQ(loaded.axes[1]->title(), "A");
    EXPECT_EQ(loaded.axes[1]->x_limits(), (AxisLimits{40, 60}));
    ASSERT_EQ(loaded.all_axes.size(), 1u);
    EXPECT_EQ(loaded.all_axes[0]->title(), "B");
    EXPECT_EQ(loaded.all_axes[0]->series().size(), 1u);
    // Getting the same bytes again shows each axes was written back into the cell it was read
    // from.
    EXPECT_EQ(saved_bytes(loaded, dir, "second.quorvel"), first);

    // Empty cells stay empty: 2D list [empty, A] and 3D list [B].
    Figure sparse(FigureConfig{800, 600});
    Axes& zoomed = sparse.subplot(1, 2, 2);
    zoomed.title("A");
    zoomed.line(std::vector<float>{0, 100}, std::vector<float>{0, 1});
    zoomed.xlim(40, 60);  // zoomed, but Padded: comes back fitted
    sparse.subplot3d(1, 2, 1).title("B");
    saved_bytes(sparse, dir, "sparse.quorvel");
    Figure back(FigureConfig{1, 1});
    ASSERT_TRUE(FigureSerializer::load(dir.file("sparse.quorvel"), back));
    ASSERT_EQ(back.axes.size(), 2u);
    // The empty first cell loads as an empty entry, so A keeps index 1 instead of moving to 0.
    EXPECT_FALSE(back.axes[0]);
    ASSERT_TRUE(back.axes[1]);
    EXPECT_EQ(back.axes[1]->title(), "A");
    EXPECT_LT(back.axes[1]->x_limits().min, 0.0);  // fitted with padding, not 40..60
    ASSERT_EQ(back.all_axes.size(), 1u);
    EXPECT_EQ(back.all_axes[0]->title(), "B");
}

TEST(FigureFile, SeriesLeaveThroughTheirAxesWhenReplaced) {
    TempDir dir;
    Figure source(FigureConfig{100, 100});
    source.subplot(1, 1, 1);
    ASSERT_TRUE(FigureSerializer::save(dir.file("empty.quorvel"), source));

    Figure target(FigureConfig{100, 100});
    Axes& old = target.subplot(1, 1, 1);
    old.line(std::vector<float>{1}, std::vector<float>{1});
    int removed = 0;
    // Counts removals through the old axes' hook: the load must take the line out through its
    // axes, exactly once.
    old.on_series_removed = [&](const Series*) { ++removed; };
    ASSERT_TRUE(FigureSerializer::load(dir.file("empty.quorvel"), target));
    EXPECT_EQ(removed, 1);
    ASSERT_EQ(target.axes.size(), 1u);
    EXPECT_TRUE(target.axes[0]->series().empty());
}

// A file written independently of the writer, with Python's struct module: one 2D axes,
// one line series, a section of an unknown tag and a series naming a far axes ordinal.
// Loading it and saving again must give the same file without the two extra sections.
TEST(FigureFile, FileWrittenByPythonLoadsAndSavesToTheSameBytes) {
    TempDir dir;
    const std::string script = R"PY(
import struct, sys
def section(tag, payload):
    return struct.pack('<HI', tag, len(payload)) + payload
def text(s):
    b = s.encode('utf-8')
    return struct.pack('<I', len(b)) + b
# Version 1 holds 2D points and axes limits as floats, version 2 as doubles.
def values(v, version):
    kind = 'f' if version == 1 else 'd'
    return struct.pack('<I', len(v)) + struct.pack('<%d%s' % (len(v), kind), *v)
style = struct.pack('<16f', 0,0,0,1, 0,0,0,1, 0,0,0,0, 5,14,16,1)
def axes_fields(version):
    limits = struct.pack('<4f' if version == 1 else '<4d', 0, 10, -1, 1)
    return (struct.pack('<I', 0) + text('Altitude') + text('t [s]') + text('h [m]')
            + struct.pack('<BBB', 1, 0, 3) + limits + style)
def line(ordinal, label, version):
    return section(32, struct.pack('<I', ordinal) + text(label)
                   + struct.pack('<4fBBBfff', 1, 0, 0, 1, 1, 2, 6, 6, 1, 2)
                   + struct.pack('<f', 3) + values([0, 1, 2], version)
                   + values([0, 0.5, 1], version))
def head(axes, version):
    return (struct.pack('<4sI', b'FCVQ', version)
            + section(1, struct.pack('<II', 640, 480))
            + section(2, struct.pack('<4f7f', 1, 1, 1, 1, 40, 60, 70, 20, 40, 50, 150))
            + section(3, struct.pack('<BBf4f4ff', 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 8))
            + section(4, struct.pack('<III', 1, 1, 1))
            + section(16, axes))
end = struct.pack('<HI', 0xFFFF, 0)
extra = section(77, b'\x01\x02\x03\x04\x05') + line(7, 'far away', 1)
# The input, of version 1, has no cell after the axes fields; the program writes version 2,
# with cell 0 there.
open(sys.argv[1], 'wb').write(head(axes_fields(1), 1) + extra + line(0, 'alt', 1) + end)
open(sys.argv[2], 'wb').write(head(axes_fields(2) + struct.pack('<I', 0), 2) + line(0, 'alt', 2)
                              + end)
)PY";
    // An empty result means python3 could not be run; the test is then skipped rather than failed.
    const auto status =
        test::run_python(script, {dir.file("python.quorvel"), dir.file("expected.quorvel")});
    if (!status) GTEST_SKIP() << "python3 is not available";
    ASSERT_EQ(*status, 0);

    Figure fig(FigureConfig{1, 1});
    // The unknown section and the series naming axes 7 are skipped, leaving one axes with one
    // line.
    ASSERT_TRUE(FigureSerializer::load(dir.file("python.quorvel"), fig));
    ASSERT_EQ(fig.axes.size(), 1u);
    Axes& a = *fig.axes[0];
    EXPECT_EQ(a.title(), "Altitude");
    EXPECT_FALSE(a.border_visible);
    ASSERT_EQ(a.series().size(), 1u);
    auto* line = dynamic_cast<LineSeries*>(a.series()[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->label_text, "alt");
    EXPECT_EQ(line->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(line->style.line_style, LineStyle::Dashed);
    EXPECT_EQ(line->line_width, 3.0f);
    EXPECT_EQ(line->x, (std::vector<double>{0, 1, 2}));

    ASSERT_TRUE(FigureSerializer::save(dir.file("again.quorvel"), fig));
    // Whole files are compared, so every field this program writes for version 2 must match what
    // the script packed for it.
    EXPECT_EQ(read_bytes(dir.file("again.quorvel")), read_bytes(dir.file("expected.quorvel")));
}

// ---- Hostile files: the open figure must survive every one of them. ----

void put_u32(std::string& bytes, std::size_t at, std::uint32_t v) {
    // Little-endian: 0x01020304 becomes the bytes 04 03 02 01 starting at `at`.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // Reads from the highest byte down, shifting each in, so the bytes 04 03 02 01 give back
    // 0x01020304.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Offset of the payload of the first section with `tag`.
std::size_t payload_of(const std::string& bytes, std::uint16_t tag) {
    // Starts after the 8-byte head; each step skips the 6-byte section header plus the payload
    // length read from it.
    std::size_t at = 8;
    while (at + 6 <= bytes.size()) {
        const auto t = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                  (static_cast<unsigned char>(bytes[at + 1]) << 8));
        if (t == tag) return at + 6;
        at += 6 + get_u32(bytes, at + 2);
    }
    // Returns 0 after recording the failure, so the test goes on and fails rather than stopping
    // here.
    ADD_FAILURE() << "no section " << tag;
    return 0;
}

// Offset of the payload of the `nth` (0-based) section with `tag`, and its length.
std::pair<std::size_t, std::uint32_t> section_of(const std::string& bytes, std::uint16_t tag,
                                                 int nth) {
    std::size_t at = 8;
    while (at + 6 <= bytes.size()) {
        const auto t = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                  (static_cast<unsigned char>(bytes[at + 1]) << 8));
        const std::uint32_t length = get_u32(bytes, at + 2);
        // `nth--` compares before it decrements, so an `nth` of 1 passes the first match and
        // returns the second.
        if (t == tag && nth-- == 0) return {at + 6, length};
        at += 6 + length;
    }
    ADD_FAILURE() << "no such section " << tag;
    return {0, 0};
}

// The file as written before axes sections ended with their cell.
std::string without_cells(std::string bytes) {
    // Only the low byte is read as the tag, and the high byte is checked to be 0 below, so this
    // matches tags 16 and 17.
    std::size_t at = 8;
    while (at + 6 <= bytes.size()) {
        const auto tag = static_cast<unsigned char>(bytes[at]);
        std::uint32_t length = get_u32(bytes, at + 2);
        if (bytes[at + 1] == 0 && (tag == 16 || tag == 17)) {
            // The cell is the last 4 bytes of the payload: a payload of 100 bytes loses bytes 96
            // to 99, and its length field is rewritten as 96.
            bytes.erase(at + 6 + length - 4, 4);
            length -= 4;
            put_u32(bytes, at + 2, length);
        }
        // Steps by the new length, which matches the shortened payload, so the walk stays on
        // section boundaries.
        at += 6 + length;
    }
    return bytes;
}

class LogCapture {
public:
    LogCapture() {
        // Collects every logged message in the order it is logged.
        Logger::instance().add_sink([this](const Logger::LogEntry& e) { lines.push_back(e.message); });
    }
    // Clears every sink, not just this one, so captures must not overlap; each loop below builds
    // one per case and drops it before the next.
    ~LogCapture() { Logger::instance().clear_sinks(); }
    std::vector<std::string> lines;
};

TEST(FigureFile, HostileFilesAreRefusedAndTheOpenFigureSurvives) {
    TempDir dir;
    Figure good(FigureConfig{320, 200});
    fill_2d(good);
    const std::string bytes = saved_bytes(good, dir, "good.quorvel");

    // fill_3d gives its one axes five series, the 3D shapes included, which is the count `refused`
    // checks.
    Figure victim(FigureConfig{111, 222});
    fill_3d(victim);
    const std::string before = saved_bytes(victim, dir, "victim-before.quorvel");
    const std::string path = dir.file("hostile.quorvel");
    // The figure's own objects stay in place: a refused file never reaches it.
    AxesBase* const victim_axes = victim.all_axes[0].get();
    // Writes `file` and loads it into the victim; holds only if the load failed and the victim
    // still has its own axes object, its five series and its width of 111.
    const auto refused = [&](const std::string& file) {
        write_bytes(path, file);
        const bool loaded = FigureSerializer::load(path, victim);
        return !loaded && victim.all_axes.size() == 1 && victim.all_axes[0].get() == victim_axes &&
               victim_axes->series().size() == 5 && victim.width == 111;
    };

    // Every truncation, the end marker included.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // Each prefix, from empty up to all but the last byte, must be refused.
        ASSERT_TRUE(refused(bytes.substr(0, n))) << "cut at " << n << " of " << bytes.size();
    }

    // Payload offsets of the first line series and of the grid, the bases for the patched fields
    // below.
    const std::size_t line = payload_of(bytes, 32);
    const std::size_t grid = payload_of(bytes, 4);
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        const char* reason;
    };
    // Each case writes one u32 into a good file. `line - 4` is the line section's length field,
    // and the array count's offset sums the line fields before the x values as this writer lays
    // them out. The grid of fill_2d is 2 x 1, so writing 1 into the first count leaves a 1 x 1
    // grid for two axes. In the second axes section, the trailing cell set to 0 claims the first
    // axes' cell.
    const Case cases[] = {
        {"version 3", 4, 3, "version 3"},
        {"bad magic", 0, 0x46464952, "not a figure file"},
        {"section longer than the file", line - 4, 0xFFFFFFF0u, "past the end"},
        {"label count beyond the section", line + 4, 0x7FFFFFFFu, "shorter than its fields"},
        {"array count beyond the section", line + 4 + 4 + 4 + 16 + 6 + 12 + 4, 0xFFFFFFFFu,
         "longer than the section"},
        {"more axes than the grid", grid, 1, "lies outside the 1 x 1 grid"},
        {"two axes in one cell", section_of(bytes, 16, 1).first + section_of(bytes, 16, 1).second - 4,
         0, "two 2D axes claim cell 1"},
        {"empty grid", grid + 4, 0, "out of range"},
        {"huge grid", grid, 100000, "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = bytes;
        put_u32(file, c.at, c.value);
        LogCapture log;
        EXPECT_TRUE(refused(file));
        // Exactly one log line per refused file, holding the case's reason.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
    }

    // Byte-sized fields: an unknown line style, a huge histogram bin count, and a box count
    // that promises more boxes than the section holds.
    {
        std::string file = bytes;
        file[line + 4 + 4 + 4 + 16 + 1] = 9;  // after ordinal, label count, "roll", colour, visible
        EXPECT_TRUE(refused(file));
    }
    {
        std::string file = bytes;
        // The histogram's bin count, at an offset summed from the same leading fields as the other
        // series.
        put_u32(file, payload_of(bytes, 40) + 4 + 4 + 16 + 1 + 2 + 12, 0xFFFFFFFFu);
        EXPECT_TRUE(refused(file));
    }
    {
        std::string file = bytes;
        // The box count in the box plot section, set to 50,000,000 boxes that its bytes cannot
        // hold.
        put_u32(file, payload_of(bytes, 38) + 4 + 4 + 16 + 1 + 2 + 12 + 4 + 3, 50000000);
        EXPECT_TRUE(refused(file));
    }
    // A file that does not exist is refused the same way.
    EXPECT_FALSE(FigureSerializer::load(dir.file("missing.quorvel"), victim));
    // And nothing of it changed.
    EXPECT_EQ(saved_bytes(victim, dir, "victim-after.quorvel"), before);
}

TEST(FigureFile, UnknownSectionsAndFarOrdinalsAreSkipped) {
    TempDir dir;
    Figure fig(FigureConfig{50, 50});
    fill_2d(fig);
    std::string bytes = saved_bytes(fig, dir, "f.quorvel");
    // Point the first line series at axes 7 of 2, and turn the bar series into tag 99.
    put_u32(bytes, payload_of(bytes, 32), 7);
    // The bar series' payload; the byte 6 before it is the low byte of its tag, so the tag becomes
    // 99 while the high byte stays 0.
    const std::size_t bar = payload_of(bytes, 41);
    bytes[bar - 6] = 99;
    write_bytes(dir.file("g.quorvel"), bytes);
    Figure loaded(FigureConfig{1, 1});
    ASSERT_TRUE(FigureSerializer::load(dir.file("g.quorvel"), loaded));
    ASSERT_EQ(loaded.axes.size(), 2u);
    // The first axes had five series: the shapes are not stored and the line now names a missing
    // axes, so three remain; the second axes loses the bar.
    EXPECT_EQ(loaded.axes[0]->series().size(), 3u);  // scatter, box plot, violin
    EXPECT_EQ(loaded.axes[1]->series().size(), 1u);  // the histogram
}

// A file that cannot have been read whole is refused with the reason, and the open figure
// stays as it was: bytes after the end marker (the first section's tag turned into the end
// marker, two files joined), an unknown version, and sections that yield no axes.
TEST(FigureFile, AFileReadInPartIsRefusedWithTheReason) {
    TempDir dir;
    Figure flat(FigureConfig{320, 200});
    fill_2d(flat);
    const std::string flat_bytes = saved_bytes(flat, dir, "flat.quorvel");
    Figure deep(FigureConfig{320, 200});
    fill_3d(deep);
    const std::string deep_bytes = saved_bytes(deep, dir, "deep.quorvel");

    const auto with_u32 = [](std::string bytes, std::size_t at, std::uint32_t value) {
        put_u32(bytes, at, value);
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"first tag turned into the end marker", with_u32(flat_bytes, 8, 0x7FFFFFFFu),
         std::to_string(flat_bytes.size() - 14) + " bytes follow the end marker"},
        {"two files joined", flat_bytes + deep_bytes,
         std::to_string(deep_bytes.size()) + " bytes follow the end marker"},
        {"one byte after the end", flat_bytes + '\0', "1 byte follows the end marker"},
        {"version 0", with_u32(flat_bytes, 4, 0),
         "format version 0 is unknown (this program reads 1 to 2)"},
        {"the only axes of an unknown kind", with_section_tag(deep_bytes, 17, 0xDA11),
         "no axes could be read from it: 1 section of an unknown kind (tag 0xda11) and 4 series "
         "sections without their axes skipped"},
        {"every axes of an unknown kind", with_section_tag(flat_bytes, 16, 0x0110),
         "no axes could be read from it: 2 sections of an unknown kind (the first with tag 0x0110) "
         "and 6 series sections without their axes skipped"},
    };

    // The figure that every damaged file is loaded into; its axes object and saved bytes must not
    // change.
    Figure open(FigureConfig{111, 222});
    fill_3d(open);
    const std::string before = saved_bytes(open, dir, "open-before.quorvel");
    AxesBase* const open_axes = open.all_axes[0].get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir.file("damaged.quorvel"), c.bytes);
        LogCapture log;
        std::string why;
        int accepted = 0;
        // The accept callback must not run, and `why` must carry the exact reason for the refusal.
        EXPECT_FALSE(FigureSerializer::load(dir.file("damaged.quorvel"), open,
                                            [&](Figure&) { ++accepted; }, &why));
        EXPECT_EQ(why, c.reason);
        EXPECT_EQ(accepted, 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
        ASSERT_EQ(open.all_axes.size(), 1u);
        EXPECT_EQ(open.all_axes[0].get(), open_axes);
    }
    // Repeated refused loads leave the open figure saving the same bytes as before.
    EXPECT_EQ(saved_bytes(open, dir, "open-after.quorvel"), before);
}

// Sections of an unknown kind are skipped and said in the log, as long as the rest gives
// axes; an axes section that was skipped moves none of its series into another axes.
TEST(FigureFile, ASkippedAxesSectionMovesNoSeriesElsewhere) {
    TempDir dir;
    Figure fig(FigureConfig{50, 50});
    fill_2d(fig);
    std::string bytes = saved_bytes(fig, dir, "f.quorvel");
    const std::size_t first_axes = payload_of(bytes, 16);
    // The low byte of the first 2D axes' tag: 16 becomes 18.
    bytes[first_axes - 6] = 18;  // a kind of axes this reader does not know
    write_bytes(dir.file("g.quorvel"), bytes);

    Figure loaded(FigureConfig{1, 1});
    LogCapture log;
    ASSERT_TRUE(FigureSerializer::load(dir.file("g.quorvel"), loaded));
    ASSERT_EQ(loaded.axes.size(), 2u);
    // The skipped axes leaves its cell empty, and its four stored series are dropped rather than
    // given to the next axes.
    EXPECT_EQ(loaded.axes[0], nullptr);
    ASSERT_NE(loaded.axes[1], nullptr);
    const auto& series = loaded.axes[1]->series();
    ASSERT_EQ(series.size(), 2u);
    EXPECT_NE(dynamic_cast<HistogramSeries*>(series[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<BarSeries*>(series[1].get()), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("1 section of an unknown kind (tag 0x0012) and 4 series sections "
                                "without their axes skipped"),
              std::string::npos)
        << log.lines[0];
}

TEST(FigureFile, FilesWithoutCellsPlaceAxesInSectionOrder) {
    TempDir dir;
    Figure fig(FigureConfig{800, 600});
    fig.subplot(1, 2, 2).title("A");  // 2D list [empty, A]
    fig.subplot3d(1, 2, 1).title("B");
    // Saves in the current format, strips the cells, and writes the result as the file to load.
    write_bytes(dir.file("old.quorvel"), without_cells(saved_bytes(fig, dir, "new.quorvel")));
    Figure loaded(FigureConfig{1, 1});
    ASSERT_TRUE(FigureSerializer::load(dir.file("old.quorvel"), loaded));
    // Without cells the empty first cell is not kept: the one 2D axes section fills index 0.
    ASSERT_EQ(loaded.axes.size(), 1u);
    EXPECT_EQ(loaded.axes[0]->title(), "A");
    ASSERT_EQ(loaded.all_axes.size(), 1u);
    EXPECT_EQ(loaded.all_axes[0]->title(), "B");
}

// A kind no section holds: saving it would lose it.
struct OddSeries : Series {
    // Draws nothing; it only needs to be a series the file has no section for.
    void record_commands(Renderer&) override {}
};

TEST(FigureFile, SaveRefusesWhatItCannotStoreAndKeepsThePreviousFile) {
    TempDir dir;
    const std::string path = dir.file("kept.quorvel");
    Figure good(FigureConfig{100, 100});
    fill_2d(good);
    const std::string previous = saved_bytes(good, dir, "kept.quorvel");
    const struct {
        const char* name;
        // Each case spoils a fresh 100 x 100 figure, and saving it over the good file must fail.
        void (*spoil)(Figure&);
        const char* reason;
    } cases[] = {
        {"a series of an unknown kind",
         [](Figure& f) { f.subplot(1, 1, 1).series().push_back(std::make_unique<OddSeries>()); },
         "a 2D axes holds a series of a kind"},
        {"a 2D series in a 3D axes",
         [](Figure& f) {
             // A 2D line series put straight into a 3D axes, which no 3D section can hold.
             f.subplot3d(1, 1, 1).series().push_back(
                 std::make_unique<LineSeries>(std::vector<float>{1}, std::vector<float>{1}));
         },
         "a 3D axes holds a series of a kind"},
        {"an axes outside the grid",
         [](Figure& f) {
             f.subplot(1, 1, 1);
             // A second 2D axes appended beside the one that a 1 x 1 grid has room for.
             f.axes.push_back(std::make_unique<Axes>());
         },
         "lies outside the 1 x 1 grid"},
        {"a violin asking for more work than its file may",
         [](Figure& f) {
             ViolinSeries& v = f.subplot(1, 1, 1).violin();
             // 2^20 points per density over 1,024 samples, the same load the next test puts into a
             // file.
             v.resolution = 1 << 20;
             // Set directly: add_violin would compute the density right here.
             v.violins.push_back(ViolinData{0, std::vector<float>(1024, 1.0f)});
         },
         "density evaluations"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Figure fig(FigureConfig{100, 100});
        c.spoil(fig);
        LogCapture log;
        EXPECT_FALSE(FigureSerializer::save(path, fig));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
        // The refused save left the earlier file byte for byte, and no other entry in the folder.
        EXPECT_EQ(read_bytes(path), previous);
        EXPECT_EQ(test::folder_entries(dir.path()), std::vector<std::string>{"kept.quorvel"});
    }
}

TEST(FigureFile, AViolinAskingForWorkOutOfProportionToItsFileIsRefused) {
    TempDir dir;
    // 1,024 samples and a resolution of 2^20 in a file of about 4 KB: a billion density
    // evaluations. The file is made with a small resolution, then given the large one.
    Figure fig(FigureConfig{100, 100});
    ViolinSeries& v = fig.subplot(1, 1, 1).violin();
    std::vector<float> samples(1024);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 37);
    v.add_violin(0, samples);
    std::string bytes = saved_bytes(fig, dir, "small.quorvel");
    // Offset of the violin's resolution, summed from the fields before it.
    const std::size_t resolution = payload_of(bytes, 39) + 4 + 4 + 16 + 1 + 2 + 12 + 4;
    // Confirms the offset: a violin added without setting a resolution saves 50.
    ASSERT_EQ(get_u32(bytes, resolution), 50u);
    // Keeps the file small, so the work it asks for is out of proportion to its size.
    ASSERT_LT(bytes.size(), 5000u);
    put_u32(bytes, resolution, 1u << 20);
    write_bytes(dir.file("heavy.quorvel"), bytes);

    Figure target(FigureConfig{100, 100});
    LogCapture log;
    EXPECT_FALSE(FigureSerializer::load(dir.file("heavy.quorvel"), target));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("density evaluations"), std::string::npos) << log.lines[0];
    // The refused load added nothing to the empty target.
    EXPECT_TRUE(target.axes.empty());
    // The file as saved, at resolution 50, loads.
    EXPECT_TRUE(FigureSerializer::load(dir.file("small.quorvel"), target));
}

TEST(FigureFile, AFullDiskOrAKillDuringASaveLeavesThePreviousFile) {
    TempDir dir;
    const std::string path = dir.file("figure.quorvel");
    Figure small(FigureConfig{100, 100});
    fill_2d(small);
    const std::string previous = saved_bytes(small, dir, "figure.quorvel");

    Figure big(FigureConfig{100, 100});
    std::vector<float> x(1 << 21, 1.0f);
    big.subplot(1, 1, 1).line(x, x);  // 16 MB of data
    // The disk reports full after 1 MiB of the roughly 16 MB save, so the save must fail.
    EXPECT_FALSE(test::write_with_disk_full_at(1 << 20, [&] {
        return FigureSerializer::save(path, big);
    }));
    EXPECT_EQ(read_bytes(path), previous);
    // No temporary file is left beside the kept one.
    EXPECT_EQ(test::folder_entries(dir.path()), std::vector<std::string>{"figure.quorvel"});

    // The writer is killed after 4 MiB, and the file must still be the previous one.
    EXPECT_TRUE(test::kill_while_writing(4 << 20, [&] { return FigureSerializer::save(path, big); }));
    EXPECT_EQ(read_bytes(path), previous);
    EXPECT_EQ(test::folder_entries(dir.path()), std::vector<std::string>{"figure.quorvel"});
}

TEST(FigureFile, TheFigureIsHandedOverOnlyOnceTheFileIsAccepted) {
    TempDir dir;
    Figure source(FigureConfig{100, 100});
    fill_2d(source);
    saved_bytes(source, dir, "good.quorvel");
    write_bytes(dir.file("junk.quorvel"), "not a figure");

    Figure target(FigureConfig{100, 100});
    Axes* const old = &target.subplot(1, 1, 1);
    int calls = 0;
    bool old_axes_present = false;
    // Runs with the target while it still holds its old axes, which shows the callback comes
    // before the loaded content replaces it.
    const FigureAccepted accepted = [&](Figure& f) {
        ++calls;
        old_axes_present = f.axes.size() == 1 && f.axes[0].get() == old;
    };
    // A file that is not a figure file never reaches the callback.
    EXPECT_FALSE(FigureSerializer::load(dir.file("junk.quorvel"), target, accepted));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(FigureSerializer::load(dir.file("good.quorvel"), target, accepted));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(old_axes_present);
    // After the callback, the target holds the two axes of the saved figure.
    EXPECT_EQ(target.axes.size(), 2u);
}

TEST(FigureFile, ShortLayoutSectionKeepsTheMinimumRowHeight) {
    TempDir dir;
    Figure fig(FigureConfig{50, 50});
    std::string bytes = saved_bytes(fig, dir, "f.quorvel");
    // Sets the layout section's length to 40 and cuts the 4 bytes after its first 40, so the
    // section ends before its last field.
    const std::size_t layout = payload_of(bytes, 2);
    put_u32(bytes, layout - 4, 40);
    bytes.erase(layout + 40, 4);
    write_bytes(dir.file("short.quorvel"), bytes);
    Figure loaded(FigureConfig{1, 1});
    loaded.min_row_height = 321;
    ASSERT_TRUE(FigureSerializer::load(dir.file("short.quorvel"), loaded));
    // The missing field leaves the target's own minimum row height of 321 in place, while the
    // width still loads as saved.
    EXPECT_EQ(loaded.min_row_height, 321.0f);
    EXPECT_EQ(loaded.width, 50u);
}

}  // namespace
}  // namespace quorvel
