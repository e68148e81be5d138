// Reading of the figure file: FigureSerializer::load. The file is outside input: every count
// is checked against the bytes that remain before anything is allocated, the whole file is
// read into a separate figure first, and only a complete, valid file replaces the target.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/bar_series.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "core/series_3d.hpp"
#include "core/stat_series.hpp"
#include "core/surface_series.hpp"
#include "files/put_back.hpp"
#include "io/figure_file_format.hpp"
#include "io/figure_serializer.hpp"

namespace quorvel {
namespace {

using namespace figure_file;

// Why a file is refused; caught in `load`, never leaves it.
struct BadFile {
    // The reason load reports and logs when it refuses the file.
    std::string why;
};

// Every failed check while reading ends here. The throw unwinds out of the builder and the section
// loop straight to load's catch, before the target figure is touched.
[[noreturn]] void refuse(std::string why) { throw BadFile{std::move(why)}; }

// Bounds-checked little-endian reads from one section's payload.
class Cursor {
public:
    // section names the section in error messages. The cursor owns nothing and reads only inside
    // [data, data + size).
    Cursor(const unsigned char* data, std::size_t size, const char* section)
        : p_(data), left_(size), section_(section) {}

    std::size_t remaining() const { return left_; }

    // Multi-byte values are built from single bytes, so the file is read as little-endian whatever
    // the host's byte order.
    std::uint8_t u8() { return take(1)[0]; }
    std::uint16_t u16() {
        const unsigned char* b = take(2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t u32() {
        const unsigned char* b = take(4);
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    // The stored bit pattern is reinterpreted, so NaNs and infinities come through exactly as
    // written.
    float f32() { return std::bit_cast<float>(u32()); }
    // The low word comes first, matching little-endian order for all eight bytes.
    double f64() {
        const std::uint64_t low = u32();
        return std::bit_cast<double>(low | std::uint64_t{u32()} << 32);
    }
    // Any nonzero byte reads as true.
    bool boolean() { return u8() != 0; }
    Color colour() {
        Color c;
        c.r = f32();
        c.g = f32();
        c.b = f32();
        c.a = f32();
        return c;
    }
    // take refuses a length that runs past the section, so a string can never be larger than its
    // section.
    std::string str() {
        const std::uint32_t n = u32();
        const unsigned char* b = take(n);
        return std::string(reinterpret_cast<const char*>(b), n);
    }
    template <typename T>
    std::vector<T> arr() {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8);
        constexpr std::size_t size = sizeof(T);
        const std::uint32_t n = u32();
        // Refuses before allocating. After the count is taken, a count of 1,000,000 floats in a
        // 400-byte section fails, since 1,000,000 > 400 / 4. Dividing rather than multiplying n by
        // size keeps the test from overflowing.
        if (n > left_ / size) {
            refuse(std::string("an array of ") + std::to_string(n) + " values in the " + section_ +
                   " section is longer than the section");
        }
        std::vector<T> values(n);
        const unsigned char* b = take(std::size_t{n} * size);
        // Little-endian hosts copy the bytes as they are. Other hosts rebuild each value byte by
        // byte, starting from its highest address.
        if constexpr (std::endian::native == std::endian::little) {
            if (n > 0) std::memcpy(values.data(), b, std::size_t{n} * size);
        } else if constexpr (size == 8) {
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint64_t bits = 0;
                for (int k = 7; k >= 0; --k) bits = (bits << 8) | b[8 * i + k];
                values[i] = std::bit_cast<T>(bits);
            }
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint32_t bits = 0;
                for (int k = 3; k >= 0; --k) bits = (bits << 8) | b[4 * i + k];
                values[i] = std::bit_cast<T>(bits);
            }
        }
        return values;
    }
    // A record count, refused when that many records of at least `min_record` bytes cannot
    // fit in what is left.
    std::uint32_t count(std::size_t min_record) {
        const std::uint32_t n = u32();
        if (n > left_ / min_record) {
            refuse(std::string("a count of ") + std::to_string(n) + " in the " + section_ +
                   " section is larger than the section");
        }
        return n;
    }

private:
    // The single gate behind every read: a read past the section refuses the file instead of
    // touching bytes beyond it.
    const unsigned char* take(std::size_t n) {
        if (n > left_) refuse(std::string("the ") + section_ + " section is shorter than its fields");
        const unsigned char* at = p_;
        p_ += n;
        left_ -= n;
        return at;
    }

    const unsigned char* p_;
    std::size_t left_;
    const char* section_;
};

// Unknown tags still get a name, so framing errors in their sections can be reported.
const char* section_name(std::uint16_t tag) {
    switch (tag) {
        case tag_figure_size: return "figure size";
        case tag_layout: return "layout";
        case tag_legend: return "legend";
        case tag_grid: return "grid";
        case tag_axes_2d: return "2D axes";
        case tag_axes_3d: return "3D axes";
        case tag_line: return "line series";
        case tag_scatter: return "scatter series";
        case tag_line_3d: return "3D line series";
        case tag_scatter_3d: return "3D scatter series";
        case tag_surface: return "surface series";
        case tag_mesh: return "mesh series";
        case tag_box_plot: return "box plot series";
        case tag_violin: return "violin series";
        case tag_histogram: return "histogram series";
        case tag_bar: return "bar series";
        default: return "unknown";
    }
}

// Series tags are the run 32 to 41, and 3D series tags are 34 to 37. A tag outside these ranges is
// never read as a series.
bool is_series_tag(std::uint16_t tag) { return tag >= tag_line && tag <= tag_bar; }
bool is_3d_series_tag(std::uint16_t tag) { return tag >= tag_line_3d && tag <= tag_mesh; }

// last is the highest value the reader accepts, so a value from a newer writer refuses the file
// instead of becoming an out-of-range enum.
template <typename Enum>
Enum checked_enum(std::uint8_t value, std::uint8_t last, const char* what) {
    if (value > last) refuse(std::string("unknown ") + what + " " + std::to_string(value));
    return static_cast<Enum>(value);
}

// Builds the staged figure section by section.
class FigureBuilder {
public:
    // The density budget is fixed from the whole file's size before any section is read.
    FigureBuilder(Figure& staged, std::uint64_t file_bytes, std::uint32_t file_version)
        : fig_(staged),
          density_budget_(density_work_budget(file_bytes)),
          file_version_(file_version) {}

    // The cursor covers only this section's payload, so fields a section leaves unread are skipped
    // along with it. length is consulted only by the layout section, to tell older files apart.
    void section(std::uint16_t tag, Cursor& in, std::uint32_t length) {
        switch (tag) {
            case tag_figure_size:
                fig_.width = in.u32();
                fig_.height = in.u32();
                break;
            case tag_layout:
                fig_.background = in.colour();
                fig_.margin_top = in.f32();
                fig_.margin_bottom = in.f32();
                fig_.margin_left = in.f32();
                fig_.margin_right = in.f32();
                fig_.h_gap = in.f32();
                fig_.v_gap = in.f32();
                // Files from before the minimum row height end here.
                if (length >= layout_full_length) fig_.min_row_height = in.f32();
                break;
            case tag_legend:
                // Legend positions 0 to 4 are accepted.
                fig_.legend_position = checked_enum<LegendPosition>(in.u8(), 4, "legend position");
                fig_.legend_visible = in.boolean();
                fig_.legend_font_size = in.f32();
                fig_.legend_background = in.colour();
                fig_.legend_border = in.colour();
                fig_.legend_padding = in.f32();
                break;
            case tag_grid: grid(in); break;
            case tag_axes_2d: axes_2d(in); break;
            case tag_axes_3d: axes_3d(in); break;
            default:
                if (is_series_tag(tag)) {
                    series(tag, in);
                } else {
                    // A section of a kind this reader does not know (a newer writer's): skipped.
                    if (unknown_sections_ == 0) first_unknown_tag_ = tag;
                    ++unknown_sections_;
                }
                break;
        }
    }

    // What the file left out of the figure, for the log; empty when nothing was skipped.
    std::string skipped() const {
        std::string text;
        if (unknown_sections_ > 0) {
            // Room for "0x", four hex digits and the terminator.
            char tag[8];
            std::snprintf(tag, sizeof tag, "0x%04x", first_unknown_tag_);
            text = std::to_string(unknown_sections_) + " section" +
                   (unknown_sections_ == 1 ? "" : "s") + " of an unknown kind (" +
                   (unknown_sections_ == 1 ? "tag " : "the first with tag ") + tag + ")";
        }
        if (orphan_series_ > 0) {
            if (!text.empty()) text += " and ";
            text += std::to_string(orphan_series_) +
                    (orphan_series_ == 1 ? " series section without its axes"
                                         : " series sections without their axes");
        }
        return text;
    }

    // Called at the end marker. Sections beyond the figure's own settings that gave no axes
    // mean the file was not read: a figure left empty would pass for what it held.
    void finish() const {
        if (created_.empty() && (unknown_sections_ > 0 || orphan_series_ > 0)) {
            refuse("no axes could be read from it: " + skipped() + " skipped");
        }
    }

private:
    // Links an axes the builder made to its number in the file. The pointer refers to an axes
    // owned by the staged figure.
    struct Created {
        AxesBase* axes;
        bool is_3d;
    };

    // Whether 2D points and limits are stored in 64 bits (files of version 1 hold floats).
    bool doubles() const { return file_version_ >= first_double_version; }

    // The arrays move in: no second copy of large data.
    void read_points(Cursor& in, std::vector<double>& x, std::vector<double>& y) const {
        if (doubles()) {
            x = in.arr<double>();
            y = in.arr<double>();
            return;
        }
        const auto x32 = in.arr<float>();
        const auto y32 = in.arr<float>();
        x.assign(x32.begin(), x32.end());
        y.assign(y32.begin(), y32.end());
    }

    // Rows and columns must each be 1 to 65,536, with a product of at most 65,536: 256 x 256
    // passes and 257 x 256 refuses. The product is taken in 64 bits, so two large factors cannot
    // wrap.
    void grid(Cursor& in) {
        const std::uint32_t rows = in.u32();
        const std::uint32_t cols = in.u32();
        in.u32();  // slot count: informative only
        if (rows == 0 || cols == 0 || rows > max_grid_cells || cols > max_grid_cells ||
            std::int64_t{rows} * cols > max_grid_cells) {
            refuse("a grid of " + std::to_string(rows) + " x " + std::to_string(cols) +
                   " cells is out of range");
        }
        // place reads these bounds, so a grid section must come before the axes it bounds. Until
        // then rows_ and cols_ stay 1, and only cell 0 fits.
        rows_ = static_cast<int>(rows);
        cols_ = static_cast<int>(cols);
        fig_.grid_rows = rows_;
        fig_.grid_cols = cols_;
    }

    // The axes' own cell when the section ends with it, else the next free one of its list
    // (files from before cells were stored).
    static std::size_t cell_or(Cursor& in, std::size_t next) {
        // The cell is read when 4 bytes remain after the axes' other fields. Older files end there
        // and fall back to the list's current size, which follows the order of the sections.
        return in.remaining() >= cell_field_bytes ? in.u32() : next;
    }

    // Puts a finished axes into its cell of `list`; a cell outside the grid or already taken
    // refuses the file.
    template <typename List, typename AxesPtr>
    void place(List& list, std::size_t cell, AxesPtr axes, const char* kind) {
        // The grid size is computed in size_t, so cells 0 to rows x cols - 1 pass. The messages
        // count cells from 1.
        if (cell >= static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_)) {
            refuse(std::string("the ") + kind + " axes of cell " + std::to_string(cell + 1) +
                   " lies outside the " + std::to_string(rows_) + " x " + std::to_string(cols_) +
                   " grid");
        }
        // Growing the list leaves null entries for cells that no section has filled yet, and a
        // later section may still take them.
        if (list.size() <= cell) list.resize(cell + 1);
        if (list[cell]) {
            refuse(std::string("two ") + kind + " axes claim cell " + std::to_string(cell + 1));
        }
        list[cell] = std::move(axes);
    }

    // Shared by 2D and 3D axes, read in this order after each kind's own fields.
    static void read_style_block(Cursor& in, AxesBase& axes) {
        axes.axis_line_color = in.colour();
        axes.axis_text_color = in.colour();
        axes.grid_color = in.colour();
        axes.tick_length = in.f32();
        axes.label_text_size = in.f32();
        axes.title_text_size = in.f32();
        axes.grid_width = in.f32();
    }

    // Field order: number, title, three labels, grid and border flags, autoscale mode, four
    // limits, style block, then an optional cell. The axes stays in a unique_ptr until place, so a
    // refusal part-way frees it.
    void axes_2d(Cursor& in) {
        const std::uint32_t ordinal = in.u32();
        auto owned = std::make_unique<Axes>();
        Axes& axes = *owned;
        axes.title(in.str());
        axes.xlabel(in.str());
        axes.ylabel(in.str());
        axes.grid(in.boolean());
        axes.show_border(in.boolean());
        // Autoscale modes 0 to 3.
        const auto mode = checked_enum<AutoscaleMode>(in.u8(), 3, "autoscale mode");
        double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
        // Version 1 stored the limits as 32-bit floats, which are widened here.
        if (doubles()) {
            x0 = in.f64(), x1 = in.f64(), y0 = in.f64(), y1 = in.f64();
        } else {
            x0 = in.f32(), x1 = in.f32(), y0 = in.f32(), y1 = in.f32();
        }
        // Store the view, then take the file's mode: any mode but Manual fits the data again.
        axes.autoscale_mode(AutoscaleMode::Manual);
        axes.xlim(x0, x1);
        axes.ylim(y0, y1);
        axes.autoscale_mode(mode);
        read_style_block(in, axes);
        // place runs before remember_axes, so series can find only axes that were placed.
        place(fig_.axes, cell_or(in, fig_.axes.size()), std::move(owned), "2D");
        remember_axes(ordinal, {&axes, false});
    }

    // 3D limits and camera fields are 32-bit floats in every version.
    void axes_3d(Cursor& in) {
        const std::uint32_t ordinal = in.u32();
        auto owned = std::make_unique<Axes3D>();
        Axes3D& axes = *owned;
        axes.title(in.str());
        axes.xlabel(in.str());
        axes.ylabel(in.str());
        axes.zlabel(in.str());
        axes.grid_visible = in.boolean();
        axes.border_visible = in.boolean();
        const float x0 = in.f32(), x1 = in.f32();
        const float y0 = in.f32(), y1 = in.f32();
        const float z0 = in.f32(), z1 = in.f32();
        axes.xlim(x0, x1);
        axes.ylim(y0, y1);
        axes.zlim(z0, z1);
        axes.grid_planes = static_cast<int>(in.u32());
        axes.show_bounding_box = in.boolean();
        axes.light_dir.x = in.f32();
        axes.light_dir.y = in.f32();
        axes.light_dir.z = in.f32();
        axes.lighting_enabled = in.boolean();
        read_style_block(in, axes);
        // A camera is made when the new axes has none, so the file's camera fields have somewhere
        // to go.
        if (!axes.camera) axes.camera = std::make_unique<Camera>();
        Camera& cam = *axes.camera;
        cam.azimuth = in.f32();
        cam.elevation = in.f32();
        cam.distance = in.f32();
        cam.fov = in.f32();
        cam.near_clip = in.f32();
        cam.far_clip = in.f32();
        cam.ortho_size = in.f32();
        // Any nonzero byte selects orthographic projection.
        cam.projection_mode =
            in.u8() != 0 ? ProjectionMode::Orthographic : ProjectionMode::Perspective;
        cam.target.x = in.f32();
        cam.target.y = in.f32();
        cam.target.z = in.f32();
        cam.up.x = in.f32();
        cam.up.y = in.f32();
        cam.up.z = in.f32();
        // Called only after every camera field has been read, so it works from the file's values.
        cam.update_position_from_orbit();
        place(fig_.all_axes, cell_or(in, fig_.all_axes.size()), std::move(owned), "3D");
        remember_axes(ordinal, {&axes, true});
    }

    // Series name their axes by the number the axes section carries (the writer counts the
    // axes sections from 0), so an axes section that was skipped moves no series elsewhere.
    void remember_axes(std::uint32_t ordinal, Created axes) {
        // emplace leaves the map unchanged when the number is already taken, and that refuses the
        // file: series naming the number could not tell which axes they meant.
        if (!created_.emplace(ordinal, axes).second) {
            refuse("two axes sections carry the number " + std::to_string(ordinal));
        }
    }

    // The fields every series section starts with, read before the series itself is made.
    struct Prefix {
        std::string label;
        Color colour;
        bool visible = true;
        PlotStyle style;
    };

    static Prefix read_prefix(Cursor& in) {
        Prefix p;
        p.label = in.str();
        p.colour = in.colour();
        p.visible = in.boolean();
        // Line styles 0 to 5 are accepted, and marker styles up to kMarkerStyleCount - 1.
        p.style.line_style = checked_enum<LineStyle>(in.u8(), 5, "line style");
        p.style.marker_style =
            checked_enum<MarkerStyle>(in.u8(), kMarkerStyleCount - 1, "marker style");
        p.style.marker_size = in.f32();
        p.style.opacity = in.f32();
        p.style.line_width = in.f32();
        return p;
    }

    static void apply_prefix(Series& s, const Prefix& p) {
        s.label(p.label);
        s.color = p.colour;
        s.visible = p.visible;
        s.plot_style(p.style);  // the style carries no colour, so the series colour stays
        s.dirty = true;
    }

    // One total covers the whole file. A histogram of 600,000 bins plus a violin of resolution
    // 500,000 exceeds 1,048,576 and refuses.
    void spend(std::uint64_t points) {
        derived_ += points;
        if (derived_ > max_derived_points) {
            refuse("the bin counts and violin resolutions ask for more than " +
                   std::to_string(max_derived_points) + " points");
        }
    }

    // The density of a violin is evaluated at each sample point for each value.
    void spend_density(std::uint64_t evaluations) {
        density_ += evaluations;
        if (density_ > density_budget_) {
            refuse("the violins ask for " + std::to_string(density_) +
                   " density evaluations, more than a file of this size may");
        }
    }

    // The axes number comes first, so an orphan is skipped without reading further, and the rest
    // of its payload goes with its cursor. A 2D series naming 3D axes, or the reverse, also counts
    // as an orphan.
    void series(std::uint16_t tag, Cursor& in) {
        const std::uint32_t ordinal = in.u32();
        // A series naming no axes of its family is skipped, as the format allows.
        const auto found = created_.find(ordinal);
        if (found == created_.end() || found->second.is_3d != is_3d_series_tag(tag)) {
            ++orphan_series_;
            return;
        }
        AxesBase* owner = found->second.axes;
        const Prefix prefix = read_prefix(in);
        if (found->second.is_3d) {
            // The cast follows the is_3d flag recorded with the axes, which has just been checked
            // against the tag.
            series_3d(tag, in, static_cast<Axes3D&>(*owner), prefix);
        } else {
            series_2d(tag, in, static_cast<Axes&>(*owner), prefix);
        }
    }

    void series_2d(std::uint16_t tag, Cursor& in, Axes& axes, const Prefix& prefix) {
        switch (tag) {
            case tag_line: {
                // The width comes before the points in the section. A refusal after the series is
                // added leaves it only in the staged figure, which is then discarded.
                const float width = in.f32();
                LineSeries& s = axes.line();
                read_points(in, s.x, s.y);
                apply_prefix(s, prefix);
                s.line_width = width;
                break;
            }
            case tag_scatter: {
                const float size = in.f32();
                ScatterSeries& s = axes.scatter();
                read_points(in, s.x, s.y);
                apply_prefix(s, prefix);
                s.point_size = size;
                break;
            }
            case tag_box_plot: {
                const float width = in.f32();
                const bool outliers = in.boolean();
                const bool spare = in.boolean();
                const bool gradient = in.boolean();
                // Each box takes at least 28 bytes: its position, five statistics and the outlier
                // count, 4 bytes each. Ten boxes therefore need 280 bytes left.
                const std::uint32_t n = in.count(28);
                std::vector<float> positions;
                std::vector<BoxStats> boxes;
                // Both reservations are bounded by the check in count, so a forged count cannot
                // force a large allocation.
                positions.reserve(n);
                boxes.reserve(n);
                for (std::uint32_t i = 0; i < n; ++i) {
                    positions.push_back(in.f32());
                    BoxStats b;
                    b.median = in.f32();
                    b.q1 = in.f32();
                    b.q3 = in.f32();
                    b.whisker_low = in.f32();
                    b.whisker_high = in.f32();
                    // Each outlier array is checked against what remains of the section, like
                    // every other array.
                    b.outliers = in.arr<float>();
                    boxes.push_back(std::move(b));
                }
                BoxPlotSeries& s = axes.box_plot();
                apply_prefix(s, prefix);
                s.box_width = width;
                s.show_outliers = outliers;
                s.spare_flag = spare;
                s.gradient = gradient;
                // Boxes go in whole; one geometry build instead of one per box.
                s.positions = std::move(positions);
                s.boxes = std::move(boxes);
                s.rebuild_geometry();
                break;
            }
            case tag_violin: {
                const float width = in.f32();
                const std::uint32_t resolution = in.u32();
                const bool show_box = in.boolean();
                const bool gradient = in.boolean();
                // At least 8 bytes per violin: the x position and the values count.
                const std::uint32_t n = in.count(8);
                std::vector<ViolinData> violins;
                violins.reserve(n);
                for (std::uint32_t i = 0; i < n; ++i) {
                    ViolinData v;
                    v.x = in.f32();
                    v.values = in.arr<float>();
                    // As add_violin does: non-finite samples carry no density.
                    std::erase_if(v.values, [](float value) { return !std::isfinite(value); });
                    // Only violins with finite values cost anything: resolution points, and
                    // resolution times the number of values in density evaluations.
                    if (!v.values.empty()) {
                        spend(resolution);
                        spend_density(std::uint64_t{resolution} * v.values.size());
                    }
                    violins.push_back(std::move(v));
                }
                // A resolution too large for int is charged once more. It exceeds 2^20 on its own,
                // so spend refuses before the cast below, even when no violin had values.
                if (resolution > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
                    spend(resolution);
                }
                ViolinSeries& s = axes.violin();
                apply_prefix(s, prefix);
                s.violin_width = width;
                s.resolution = static_cast<int>(resolution);
                s.show_box = show_box;
                s.gradient = gradient;
                s.violins = std::move(violins);
                s.rebuild_geometry();
                break;
            }
            case tag_histogram: {
                const std::uint32_t bins = in.u32();
                const bool cumulative = in.boolean();
                const bool density = in.boolean();
                const bool gradient = in.boolean();
                const auto values = in.arr<float>();
                // Bins are charged before the series is built.
                spend(bins);
                HistogramSeries& s = axes.histogram(values, 0);
                apply_prefix(s, prefix);
                // spend has held bins to at most 2^20, so the cast to int keeps the value.
                s.bins = static_cast<int>(bins);
                s.cumulative = cumulative;
                s.density = density;
                s.gradient = gradient;
                s.rebuild_geometry();
                break;
            }
            case tag_bar: {
                const float width = in.f32();
                const float baseline = in.f32();
                // Any nonzero byte means horizontal.
                const bool horizontal = in.u8() != 0;
                const bool gradient = in.boolean();
                const auto positions = in.arr<float>();
                const auto heights = in.arr<float>();
                BarSeries& s = axes.bar(positions, heights);
                apply_prefix(s, prefix);
                s.bar_width = width;
                s.baseline = baseline;
                s.orientation = horizontal ? BarOrientation::Horizontal : BarOrientation::Vertical;
                s.gradient = gradient;
                s.rebuild_geometry();
                break;
            }
            default: break;
        }
    }

    void series_3d(std::uint16_t tag, Cursor& in, Axes3D& axes, const Prefix& prefix) {
        switch (tag) {
            case tag_line_3d: {
                const float width = in.f32();
                const bool flag = in.u8() != 0;
                // All three arrays are read before the series is added, then moved into it.
                auto x = in.arr<float>();
                auto y = in.arr<float>();
                auto z = in.arr<float>();
                LineSeries3D& s = axes.line3d({}, {}, {});
                s.x = std::move(x);
                s.y = std::move(y);
                s.z = std::move(z);
                apply_prefix(s, prefix);
                s.line_width = width;
                s.spare_flag = flag;
                break;
            }
            case tag_scatter_3d: {
                const float size = in.f32();
                const bool flag = in.u8() != 0;
                auto x = in.arr<float>();
                auto y = in.arr<float>();
                auto z = in.arr<float>();
                ScatterSeries3D& s = axes.scatter3d({}, {}, {});
                s.x = std::move(x);
                s.y = std::move(y);
                s.z = std::move(z);
                apply_prefix(s, prefix);
                s.point_size = size;
                s.spare_flag = flag;
                break;
            }
            case tag_surface: {
                // Colormaps 0 to 7 are accepted.
                const auto colormap = checked_enum<ColormapType>(in.u8(), 7, "colormap");
                const float f0 = in.f32(), f1 = in.f32();
                const float ambient = in.f32(), specular = in.f32(), shininess = in.f32();
                const std::uint8_t spare_int = in.u8();
                const bool flag0 = in.boolean();
                const bool wireframe = in.boolean();
                const bool flag1 = in.boolean();
                const float f2 = in.f32(), f3 = in.f32();
                const auto x = in.arr<float>();
                const auto y = in.arr<float>();
                const auto z = in.arr<float>();
                SurfaceSeries& s = axes.surface(x, y, z);
                apply_prefix(s, prefix);
                s.colormap_type = colormap;
                s.spare_float0 = f0;
                s.spare_float1 = f1;
                s.ambient = ambient;
                s.specular = specular;
                s.shininess = shininess;
                s.spare_int = spare_int;
                s.spare_flag0 = flag0;
                s.wireframe = wireframe;
                s.spare_flag1 = flag1;
                s.spare_float2 = f2;
                s.spare_float3 = f3;
                break;
            }
            case tag_mesh: {
                const float ambient = in.f32(), specular = in.f32(), shininess = in.f32();
                const std::uint8_t spare_int = in.u8();
                const bool flag0 = in.boolean();
                const bool flag1 = in.boolean();
                const auto vertices = in.arr<float>();
                // Indices are 32-bit unsigned values, read with the same byte order as the floats.
                const auto indices = in.arr<std::uint32_t>();
                MeshSeries& s = axes.mesh(vertices, indices);
                apply_prefix(s, prefix);
                s.ambient = ambient;
                s.specular = specular;
                s.shininess = shininess;
                s.spare_int = spare_int;
                s.spare_flag0 = flag0;
                s.spare_flag1 = flag1;
                break;
            }
            default: break;
        }
    }

    Figure& fig_;
    int rows_ = 1;
    int cols_ = 1;
    // Maps each axes section's number to its axes; series sections look up their axes here.
    std::unordered_map<std::uint32_t, Created> created_;
    // The counts of unknown sections and orphan series feed both skipped and finish.
    std::size_t unknown_sections_ = 0;
    std::uint16_t first_unknown_tag_ = 0;
    std::size_t orphan_series_ = 0;
    // Running totals that spend and spend_density check across every section of the file.
    std::uint64_t derived_ = 0;
    std::uint64_t density_ = 0;
    std::uint64_t density_budget_;
    std::uint32_t file_version_;
};

// Reads and checks the whole file into `staged`; returns what it skipped (empty when nothing).
std::string read_file(const std::string& path, Figure& staged) {
    // A save of this file cut short in the middle of an in-place write left it part-written.
    restore_interrupted_write(path);
    // Binary mode, so the bytes arrive unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) refuse("the file cannot be opened");
    // The size is found by seeking to the end. It bounds every later section length and sets the
    // density budget.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in) refuse("the file size cannot be determined");
    std::uint64_t left = static_cast<std::uint64_t>(size);

    // Reads exactly n bytes and keeps left as what remains of the file, so a section length can be
    // checked against it before the buffer grows.
    auto read_exact = [&](unsigned char* into, std::size_t n) {
        if (n > left) return false;
        in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(n));
        if (in.gcount() != static_cast<std::streamsize>(n)) return false;
        left -= n;
        return true;
    };

    // Eight bytes: the magic value, then the version.
    unsigned char header[8];
    if (!read_exact(header, sizeof header)) refuse("the file is too short for its header");
    // The header gets a cursor of its own, so reading it cannot run past its eight bytes.
    Cursor head(header, sizeof header, "header");
    if (head.u32() != magic) refuse("the file is not a figure file");
    const std::uint32_t file_version = head.u32();
    // Versions 1 to 2 are read. A newer version refuses rather than misreading fields it may have
    // changed.
    if (file_version > version) {
        refuse("format version " + std::to_string(file_version) +
               " is newer than this program reads");
    }
    if (file_version < first_version) {
        refuse("format version " + std::to_string(file_version) +
               " is unknown (this program reads " + std::to_string(first_version) + " to " +
               std::to_string(version) + ")");
    }

    FigureBuilder builder(staged, static_cast<std::uint64_t>(size), file_version);
    std::vector<unsigned char> payload;
    for (;;) {
        // Each section is framed by a 2-byte tag and a 4-byte length.
        unsigned char frame[6];
        if (!read_exact(frame, sizeof frame)) refuse("the file ends before its end marker");
        Cursor framing(frame, sizeof frame, "framing");
        const std::uint16_t tag = framing.u16();
        const std::uint32_t length = framing.u32();
        if (tag == tag_end) {
            // The writer ends the file there: anything after it is damage or another file.
            if (left > 0) {
                refuse(std::to_string(left) + (left == 1 ? " byte follows" : " bytes follow") +
                       " the end marker");
            }
            // finish refuses a file that skipped sections yet gave no axes.
            builder.finish();
            return builder.skipped();
        }
        // Checked before resize, so a huge length in a short file allocates nothing.
        if (length > left) {
            refuse(std::string("the ") + section_name(tag) + " section runs past the end of the file");
        }
        // One buffer is reused for every section.
        payload.resize(length);
        if (!read_exact(payload.data(), length)) refuse("the file cannot be read");
        Cursor section(payload.data(), payload.size(), section_name(tag));
        builder.section(tag, section, length);
    }
}

// Size, layout and legend: what the first three sections hold.
void copy_page_style(const Figure& from, Figure& to) {
    // Covers what the figure size, layout and legend sections set. The grid and the axes go
    // through replace_contents instead.
    to.width = from.width;
    to.height = from.height;
    to.background = from.background;
    to.margin_top = from.margin_top;
    to.margin_bottom = from.margin_bottom;
    to.margin_left = from.margin_left;
    to.margin_right = from.margin_right;
    to.h_gap = from.h_gap;
    to.v_gap = from.v_gap;
    to.min_row_height = from.min_row_height;
    to.legend_position = from.legend_position;
    to.legend_visible = from.legend_visible;
    to.legend_font_size = from.legend_font_size;
    to.legend_background = from.legend_background;
    to.legend_border = from.legend_border;
    to.legend_padding = from.legend_padding;
}

// Moves the staged contents into `target`, removing its old axes and series through the
// figure so that whoever watches them is told.
void replace_contents(Figure& target, Figure& staged) {
    // The staged lists move in whole, leaving staged empty before it goes out of scope in load.
    target.replace_axes(std::move(staged.axes), std::move(staged.all_axes));
    target.grid_rows = staged.grid_rows;
    target.grid_cols = staged.grid_cols;
    copy_page_style(staged, target);
}

}  // namespace

// The order is: stage, read and check the whole file, log what was skipped, call accepted on the
// still-unchanged figure, then replace. A refusal or exception before replace_contents leaves the
// figure as it was.
bool FigureSerializer::load(const std::string& path, Figure& figure,
                            const FigureAccepted& accepted, std::string* why_not) {
    std::string why;
    try {
        // Size, layout and legend keep the figure's values unless the file sets them.
        Figure staged(FigureConfig{});
        // Copied first, so settings the file lacks keep the figure's own values and settings the
        // file holds override them.
        copy_page_style(figure, staged);
        const std::string skipped = read_file(path, staged);
        if (!skipped.empty()) {
            QUORVEL_LOG_WARN("figure_file", "figure file {}: {} skipped", path, skipped);
        }
        if (accepted) accepted(figure);
        replace_contents(figure, staged);
        return true;
    } catch (const BadFile& bad) {
        why = bad.why;
    } catch (const std::exception& error) {
        // Other exceptions, a failed allocation among them, are reported the same way as a refused
        // file.
        why = error.what();
    } catch (...) {
        why = "unexpected error";
    }
    QUORVEL_LOG_WARN("figure_file", "cannot load figure file {}: {}", path, why);
    // why_not is optional; the log receives the reason either way.
    if (why_not != nullptr) *why_not = why;
    return false;
}

}  // namespace quorvel
