// Writing of the figure file: FigureSerializer::save.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/bar_series.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "core/series_3d.hpp"
#include "core/shape_series.hpp"
#include "core/shape_series_3d.hpp"
#include "core/stat_series.hpp"
#include "core/surface_series.hpp"
#include "files/atomic_file.hpp"
#include "io/figure_file_format.hpp"
#include "io/figure_serializer.hpp"

namespace quorvel {
namespace {

using namespace figure_file;

// Little-endian fields into the file being replaced. The first problem (a write that
// failed, or something the format cannot hold) is kept and stops the save.
class FileWriter {
public:
    // The writer keeps only a reference to the file, so the AtomicFile must outlive it; in save
    // both are locals and the file is declared first.
    explicit FileWriter(AtomicFile& out) : out_(out) {}

    void u8(std::uint8_t v) { bytes(&v, 1); }
    // The low byte goes first whatever the host's byte order: 0x1234 is written as 0x34 then 0x12.
    void u16(std::uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF),
                                    static_cast<unsigned char>(v >> 8)};
        bytes(b, 2);
    }
    void u32(std::uint32_t v) {
        unsigned char b[4];
        le32(v, b);
        bytes(b, 4);
    }
    // The float's IEEE bit pattern is written through u32, so the bytes come out little-endian on
    // any host.
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    // A double given here is narrowed to float before writing, so any precision beyond float's is
    // dropped from the file.
    void f32(double v) { f32(static_cast<float>(v)); }
    // The low 32 bits go first, then the high 32, which makes all eight bytes little-endian: the
    // bits 0x0123456789ABCDEF become EF CD AB 89 67 45 23 01.
    void f64(double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        u32(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
        u32(static_cast<std::uint32_t>(bits >> 32));
    }
    void boolean(bool v) { u8(v ? 1 : 0); }
    // Sixteen bytes per colour, always in r, g, b, a order.
    void colour(const Color& c) {
        f32(c.r);
        f32(c.g);
        f32(c.b);
        f32(c.a);
    }
    // Counts beyond 32 bits cannot be framed: the file would lie, so the save is refused.
    void count(std::size_t n) {
        if (n > std::numeric_limits<std::uint32_t>::max())
            refuse("a list of " + std::to_string(n) + " entries is too long for the format");
        // After a refusal this call still runs, but bytes() writes nothing once a problem is
        // recorded, so the truncated value never reaches the file.
        u32(static_cast<std::uint32_t>(n));
    }
    void str(const std::string& text) {
        // The prefix is the byte length of the text, not a character count, and no terminator
        // follows; an empty string writes only the zero count.
        count(text.size());
        bytes(text.data(), text.size());
    }
    template <typename T>
    void arr(std::span<const T> values) {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8);
        count(values.size());
        // On a little-endian host the elements already sit in memory in file order, so the whole
        // block is copied in one write; other hosts write each element through f64 or u32 to
        // reorder its bytes.
        if constexpr (std::endian::native == std::endian::little) {
            bytes(values.data(), values.size() * sizeof(T));
        } else if constexpr (sizeof(T) == 8) {
            for (const T v : values) f64(v);
        } else {
            for (const T v : values) u32(std::bit_cast<std::uint32_t>(v));
        }
    }
    // Template argument deduction does not convert a vector to a span, so these overloads pick the
    // element type for callers passing vectors.
    void arr(const std::vector<float>& v) { arr(std::span<const float>(v)); }
    void arr(const std::vector<double>& v) { arr(std::span<const double>(v)); }
    void arr(const std::vector<std::uint32_t>& v) { arr(std::span<const std::uint32_t>(v)); }

    // Writes the tag and a placeholder length, then the payload, then patches the length.
    template <typename Payload>
    void section(std::uint16_t tag, Payload&& payload) {
        u16(tag);
        // The offset is taken after the tag, so start is where the length field begins; the frame
        // is a 2-byte tag, a 4-byte length, then the payload.
        const std::uint64_t start = out_.size();
        u32(0);
        payload();
        // On failure the placeholder zero stays in place; that is harmless because save never
        // commits a file with a recorded problem.
        if (!good()) return;
        // The length counts only the payload. For example, a payload of two u32 values with start
        // at S ends at S + 4 + 8, giving 8.
        const std::uint64_t length = out_.size() - start - 4;
        if (length > std::numeric_limits<std::uint32_t>::max()) {
            refuse("a section of " + std::to_string(length) + " bytes is too long for the format");
            return;
        }
        unsigned char b[4];
        le32(static_cast<std::uint32_t>(length), b);
        // The length is patched in place at the offset saved before the payload, which relies on
        // out_.size() counting every byte written so far.
        if (!out_.write_at(start, b, 4)) refuse(out_.error());
    }

    void refuse(std::string why) {
        // Only the first reason is kept, so the message reported by save names the earliest cause
        // and not a later consequence of it.
        if (problem_.empty()) problem_ = std::move(why);
    }
    bool good() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

private:
    static void le32(std::uint32_t v, unsigned char* b) {
        b[0] = static_cast<unsigned char>(v & 0xFF);
        b[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
        b[2] = static_cast<unsigned char>((v >> 16) & 0xFF);
        b[3] = static_cast<unsigned char>((v >> 24) & 0xFF);
    }
    // Every write passes through here. After the first problem nothing more reaches the file, and
    // zero-size writes, such as an empty array, are skipped.
    void bytes(const void* data, std::size_t size) {
        if (good() && size > 0 && !out_.write(data, size)) refuse(out_.error());
    }

    AtomicFile& out_;
    // An empty string means no problem has been seen yet.
    std::string problem_;
};

// Geometry the file asks its reader to compute, held to the reader's limits so that every
// file written can be read back.
struct DerivedWork {
    // The sum of histogram bin counts, plus the violin resolution once for each violin that has at
    // least one finite sample.
    std::uint64_t points = 0;
    // The sum, over those violins, of resolution times their number of finite samples; save
    // compares it against a budget based on the finished file's size.
    std::uint64_t density = 0;
};

// Both axes kinds share this block, always 3 colours then 4 floats, which is 64 bytes.
void write_style_block(FileWriter& w, const AxesBase& axes) {
    w.colour(axes.axis_line_color);
    w.colour(axes.axis_text_color);
    w.colour(axes.grid_color);
    w.f32(axes.tick_length);
    w.f32(axes.label_text_size);
    w.f32(axes.title_text_size);
    w.f32(axes.grid_width);
}

// Every series section begins with this prefix. The ordinal is that of the owning axes, which is
// how the reader attaches the series to an axes written as a separate section. Each style enum is
// cut to one byte.
void write_series_prefix(FileWriter& w, std::uint32_t ordinal, const Series& s) {
    w.u32(ordinal);
    w.str(s.label_text);
    w.colour(s.color);
    w.boolean(s.visible);
    w.u8(static_cast<std::uint8_t>(s.style.line_style));
    w.u8(static_cast<std::uint8_t>(s.style.marker_style));
    w.f32(s.style.marker_size);
    w.f32(s.style.opacity);
    w.f32(s.style.line_width);
}

// The series' dynamic type is tested kind by kind, and each kind gets its own tagged section. A
// ShapeSeries is skipped without a problem; any kind that matches none of the tests refuses the
// save.
void write_2d_series(FileWriter& w, DerivedWork& work, std::uint32_t ordinal, const Series& s) {
    if (const auto* line = dynamic_cast<const LineSeries*>(&s)) {
        w.section(tag_line, [&] {
            write_series_prefix(w, ordinal, s);
            w.f32(line->line_width);
            w.arr(line->x);
            w.arr(line->y);
        });
    } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(&s)) {
        w.section(tag_scatter, [&] {
            write_series_prefix(w, ordinal, s);
            w.f32(scatter->point_size);
            w.arr(scatter->x);
            w.arr(scatter->y);
        });
    } else if (const auto* box = dynamic_cast<const BoxPlotSeries*>(&s)) {
        w.section(tag_box_plot, [&] {
            write_series_prefix(w, ordinal, s);
            w.f32(box->box_width);
            w.boolean(box->show_outliers);
            w.boolean(box->spare_flag);
            w.boolean(box->gradient);
            // Positions and statistics pair up by index; only complete pairs exist.
            const std::size_t n = std::min(box->positions.size(), box->boxes.size());
            // Each entry is a position, five statistics and its outlier array, and there are
            // exactly n of them.
            w.count(n);
            for (std::size_t i = 0; i < n; ++i) {
                const BoxStats& stats = box->boxes[i];
                w.f32(box->positions[i]);
                w.f32(stats.median);
                w.f32(stats.q1);
                w.f32(stats.q3);
                w.f32(stats.whisker_low);
                w.f32(stats.whisker_high);
                w.arr(stats.outliers);
            }
        });
    } else if (const auto* violin = dynamic_cast<const ViolinSeries*>(&s)) {
        w.section(tag_violin, [&] {
            write_series_prefix(w, ordinal, s);
            w.f32(violin->violin_width);
            w.u32(static_cast<std::uint32_t>(violin->resolution));
            w.boolean(violin->show_box);
            w.boolean(violin->gradient);
            w.count(violin->violins.size());
            // The resolution is written once per series but counted for each violin. Example:
            // resolution 100 and a violin of 50 values, 48 of them finite, adds 100 points and
            // 4800 density evaluations; a violin with no finite values adds nothing.
            const auto resolution = static_cast<std::uint32_t>(violin->resolution);
            for (const ViolinData& v : violin->violins) {
                w.f32(v.x);
                w.arr(v.values);
                // The reader drops samples that are not finite, as add_violin does.
                const auto finite = static_cast<std::uint64_t>(std::count_if(
                    v.values.begin(), v.values.end(), [](float x) { return std::isfinite(x); }));
                if (finite > 0) {
                    work.points += resolution;
                    work.density += std::uint64_t{resolution} * finite;
                }
            }
        });
    } else if (const auto* hist = dynamic_cast<const HistogramSeries*>(&s)) {
        w.section(tag_histogram, [&] {
            write_series_prefix(w, ordinal, s);
            w.u32(static_cast<std::uint32_t>(hist->bins));
            // The bins count toward points whatever the values are, using the same 32-bit cast
            // that is written.
            work.points += static_cast<std::uint32_t>(hist->bins);
            w.boolean(hist->cumulative);
            w.boolean(hist->density);
            w.boolean(hist->gradient);
            w.arr(hist->values);
        });
    } else if (const auto* bar = dynamic_cast<const BarSeries*>(&s)) {
        w.section(tag_bar, [&] {
            write_series_prefix(w, ordinal, s);
            w.f32(bar->bar_width);
            w.f32(bar->baseline);
            w.u8(static_cast<std::uint8_t>(bar->orientation));
            w.boolean(bar->gradient);
            w.arr(bar->positions);
            w.arr(bar->heights);
        });
    } else if (dynamic_cast<const ShapeSeries*>(&s) == nullptr) {
        // Annotation shapes are not part of the file; anything else would be lost.
        w.refuse("a 2D axes holds a series of a kind the figure file cannot store");
    }
}

// No DerivedWork is passed in, since none of the 3D kinds adds to the points or density totals.
void write_3d_series(FileWriter& w, std::uint32_t ordinal, const Series& s) {
    if (const auto* line = dynamic_cast<const LineSeries3D*>(&s)) {
        w.section(tag_line_3d, [&] {
            write_series_prefix(w, ordinal, s);
            w.f32(line->line_width);
            w.u8(line->spare_flag ? 1 : 0);
            w.arr(line->x);
            w.arr(line->y);
            w.arr(line->z);
        });
    } else if (const auto* scatter = dynamic_cast<const ScatterSeries3D*>(&s)) {
        w.section(tag_scatter_3d, [&] {
            write_series_prefix(w, ordinal, s);
            w.f32(scatter->point_size);
            w.u8(scatter->spare_flag ? 1 : 0);
            w.arr(scatter->x);
            w.arr(scatter->y);
            w.arr(scatter->z);
        });
    } else if (const auto* surface = dynamic_cast<const SurfaceSeries*>(&s)) {
        w.section(tag_surface, [&] {
            write_series_prefix(w, ordinal, s);
            w.u8(static_cast<std::uint8_t>(surface->colormap_type));
            w.f32(surface->spare_float0);
            w.f32(surface->spare_float1);
            w.f32(surface->ambient);
            w.f32(surface->specular);
            w.f32(surface->shininess);
            w.u8(static_cast<std::uint8_t>(surface->spare_int));
            w.boolean(surface->spare_flag0);
            w.boolean(surface->wireframe);
            w.boolean(surface->spare_flag1);
            w.f32(surface->spare_float2);
            w.f32(surface->spare_float3);
            w.arr(surface->x);
            w.arr(surface->y);
            w.arr(surface->z);
        });
    } else if (const auto* mesh = dynamic_cast<const MeshSeries*>(&s)) {
        w.section(tag_mesh, [&] {
            write_series_prefix(w, ordinal, s);
            w.f32(mesh->ambient);
            w.f32(mesh->specular);
            w.f32(mesh->shininess);
            w.u8(static_cast<std::uint8_t>(mesh->spare_int));
            w.boolean(mesh->spare_flag0);
            w.boolean(mesh->spare_flag1);
            w.arr(mesh->vertices);
            w.arr(mesh->indices);
        });
    } else if (dynamic_cast<const ShapeSeries3D*>(&s) == nullptr) {
        w.refuse("a 3D axes holds a series of a kind the figure file cannot store");
    }
}

// The axes header is a section of its own. Its series follow as sibling sections rather than
// nested ones and are tied back to the header by the ordinal. Null series pointers are skipped.
void write_axes_2d(FileWriter& w, DerivedWork& work, std::uint32_t ordinal, std::size_t cell,
                   const Axes& axes) {
    w.section(tag_axes_2d, [&] {
        w.u32(ordinal);
        w.str(axes.title());
        w.str(axes.xlabel());
        w.str(axes.ylabel());
        w.boolean(axes.grid_visible);
        w.boolean(axes.border_visible);
        w.u8(static_cast<std::uint8_t>(axes.autoscale_mode()));
        const AxisLimits x = axes.x_limits();
        const AxisLimits y = axes.y_limits();
        // The 2D limits are stored as full doubles.
        w.f64(x.min);
        w.f64(x.max);
        w.f64(y.min);
        w.f64(y.max);
        write_style_block(w, axes);
        // The cell index comes last, written through count, so a cell index above 32 bits refuses
        // the save.
        w.count(cell);
    });
    for (const auto& s : axes.series()) {
        if (s) write_2d_series(w, work, ordinal, *s);
    }
}

// Unlike the 2D writer, this one stores the axis limits narrowed to float.
void write_axes_3d(FileWriter& w, std::uint32_t ordinal, std::size_t cell, const Axes3D& axes) {
    w.section(tag_axes_3d, [&] {
        w.u32(ordinal);
        w.str(axes.title());
        w.str(axes.xlabel());
        w.str(axes.ylabel());
        w.str(axes.zlabel());
        w.boolean(axes.grid_visible);
        w.boolean(axes.border_visible);
        for (const AxisLimits& l : {axes.x_limits(), axes.y_limits(), axes.z_limits()}) {
            w.f32(l.min);
            w.f32(l.max);
        }
        w.u32(static_cast<std::uint32_t>(axes.grid_planes));
        w.boolean(axes.show_bounding_box);
        w.f32(axes.light_dir.x);
        w.f32(axes.light_dir.y);
        w.f32(axes.light_dir.z);
        w.boolean(axes.lighting_enabled);
        write_style_block(w, axes);
        const Camera fallback;
        // With no camera attached, a default-constructed Camera's values are written, so a 3D axes
        // section always carries a full camera block.
        const Camera& cam = axes.camera ? *axes.camera : fallback;
        w.f32(cam.azimuth);
        w.f32(cam.elevation);
        w.f32(cam.distance);
        w.f32(cam.fov);
        w.f32(cam.near_clip);
        w.f32(cam.far_clip);
        w.f32(cam.ortho_size);
        w.u8(static_cast<std::uint8_t>(cam.projection_mode));
        w.f32(cam.target.x);
        w.f32(cam.target.y);
        w.f32(cam.target.z);
        w.f32(cam.up.x);
        w.f32(cam.up.y);
        w.f32(cam.up.z);
        w.count(cell);
    });
    for (const auto& s : axes.series()) {
        if (s) write_3d_series(w, ordinal, *s);
    }
}

// Writes the whole file; the first problem is left in the writer.
void write_figure(FileWriter& w, DerivedWork& work, const Figure& figure) {
    w.u32(magic);
    w.u32(version);

    w.section(tag_figure_size, [&] {
        w.u32(figure.width);
        w.u32(figure.height);
    });
    w.section(tag_layout, [&] {
        w.colour(figure.background);
        w.f32(figure.margin_top);
        w.f32(figure.margin_bottom);
        w.f32(figure.margin_left);
        w.f32(figure.margin_right);
        w.f32(figure.h_gap);
        w.f32(figure.v_gap);
        w.f32(figure.min_row_height);
    });
    w.section(tag_legend, [&] {
        w.u8(static_cast<std::uint8_t>(figure.legend_position));
        w.boolean(figure.legend_visible);
        w.f32(figure.legend_font_size);
        w.colour(figure.legend_background);
        w.colour(figure.legend_border);
        w.f32(figure.legend_padding);
    });
    // Widening to 64 bits keeps rows * cols from overflowing before it is compared with
    // max_grid_cells.
    const std::int64_t rows = figure.grid_rows;
    const std::int64_t cols = figure.grid_cols;
    if (rows < 1 || cols < 1 || rows * cols > max_grid_cells) {
        w.refuse("a grid of " + std::to_string(rows) + " x " + std::to_string(cols) +
                 " cells is out of range");
        return;
    }
    // Both lists are indexed by cell, and a cell may have an entry in each, so the loop covers the
    // longer of the two.
    const std::size_t slots = std::max(figure.axes.size(), figure.all_axes.size());
    w.section(tag_grid, [&] {
        w.u32(static_cast<std::uint32_t>(rows));
        w.u32(static_cast<std::uint32_t>(cols));
        w.count(slots);
    });

    // Every axes is stored with its own cell, so a cell holding both a 3D and a 2D axes
    // keeps both.
    std::uint32_t ordinal = 0;
    // The loop stops at the first problem, because nothing more would be written anyway.
    for (std::size_t i = 0; i < slots && w.good(); ++i) {
        const AxesBase* base = i < figure.all_axes.size() ? figure.all_axes[i].get() : nullptr;
        const Axes* axes = i < figure.axes.size() ? figure.axes[i].get() : nullptr;
        // Empty slots past the grid are allowed; an axes in one is refused. In a 2 x 2 grid, an
        // axes at index 4 is reported as cell 5.
        if ((base != nullptr || axes != nullptr) && static_cast<std::int64_t>(i) >= rows * cols) {
            w.refuse("an axes in cell " + std::to_string(i + 1) + " lies outside the " +
                     std::to_string(rows) + " x " + std::to_string(cols) + " grid");
            return;
        }
        // Within a cell the 3D axes is written before the 2D one, so it takes ordinal n and the 2D
        // axes n + 1. Empty cells use up no ordinal.
        if (base != nullptr) {
            const auto* axes3d = dynamic_cast<const Axes3D*>(base);
            if (axes3d == nullptr) {
                w.refuse("the 3D axes list holds an axes of another kind");
                return;
            }
            write_axes_3d(w, ordinal++, i, *axes3d);
        }
        if (axes != nullptr) write_axes_2d(w, work, ordinal++, i, *axes);
    }

    // The end marker is framed like a section with an empty payload: the tag followed by a zero
    // length.
    w.u16(tag_end);
    w.u32(0);
}

}  // namespace

// Every write and check runs before commit, which is only attempted when no problem has been
// recorded.
bool FigureSerializer::save(const std::string& path, const Figure& figure, std::string* why) {
    AtomicFile out(path);
    FileWriter w(out);
    DerivedWork work;
    write_figure(w, work, figure);
    // A file its reader would refuse is not written.
    if (w.good() && work.points > max_derived_points) {
        w.refuse("the bin counts and violin resolutions ask for more than " +
                 std::to_string(max_derived_points) + " points");
    }
    // The budget depends on out.size(), the size of the complete file, so this check can only
    // happen after all writing is done.
    if (w.good() && work.density > density_work_budget(out.size())) {
        w.refuse("the violins ask for " + std::to_string(work.density) +
                 " density evaluations, more than a file of their size may");
    }
    if (w.good() && !out.commit()) w.refuse(out.error());
    if (w.good()) return true;
    QUORVEL_LOG_WARN("figure_file", "cannot save figure file {}: {}", path, w.problem());
    // why is optional. It receives the first problem only on failure and is left untouched on
    // success.
    if (why != nullptr) *why = w.problem();
    return false;
}

}  // namespace quorvel
