#include <algorithm>
#include <cmath>
#include <limits>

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
#include "core/ticks.hpp"
#include "render/axes3d_renderer.hpp"
#include "render/frame_ubo.hpp"
#include "render/line_overdraw.hpp"
#include "render/line_reduction.hpp"
#include "render/renderer.hpp"
#include "render/scissor.hpp"
#include "render/theme_colors.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

void push_vertex(std::vector<float>& out, double x, double y) {
    out.push_back(static_cast<float>(x));
    out.push_back(static_cast<float>(y));
}

void push_vertex(std::vector<float>& out, float x, float y, float z) {
    out.push_back(x);
    out.push_back(y);
    out.push_back(z);
}

// How the fill and outline of a statistical or shape kind are drawn.
struct StatLook {
    float fill_factor;  // multiplies the fill's alpha
    float outline_width;
};

StatLook stat_look(Renderer::SeriesKind kind) {
    using Kind = Renderer::SeriesKind;
    switch (kind) {
    case Kind::BoxPlot: return {0.45f, 1.5f};
    case Kind::Violin: return {0.4f, 1.5f};
    case Kind::Histogram: return {0.65f, 1.0f};
    case Kind::Bar: return {0.75f, 1.5f};
    default: return {0.5f, 1.5f};
    }
}

// Points of the outline of a statistical or shape kind.
std::size_t outline_point_count(const Series& series, Renderer::SeriesKind kind) {
    using Kind = Renderer::SeriesKind;
    switch (kind) {
    case Kind::BoxPlot: return static_cast<const BoxPlotSeries&>(series).outline_x.size();
    case Kind::Violin: return static_cast<const ViolinSeries&>(series).outline_x.size();
    case Kind::Histogram: return static_cast<const HistogramSeries&>(series).outline_x.size();
    case Kind::Bar: return static_cast<const BarSeries&>(series).outline_x.size();
    case Kind::Shape: return static_cast<const ShapeSeries&>(series).outline_x.size();
    default: return 0;
    }
}

float luminance(const ui::Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Whether the finite x of the kept samples, held within [lo, hi], never decrease from one to
// the next, breaks aside: beyond those bounds the line may go back, as no strip sees it there.
bool kept_in_order(const double* x, const std::vector<std::size_t>& kept, double lo, double hi) {
    double previous = lo;
    for (const std::size_t i : kept) {
        if (i == kept_break || !std::isfinite(x[i])) continue;
        const double at = std::clamp(x[i], lo, hi);
        if (at < previous) return false;
        previous = at;
    }
    return true;
}

}  // namespace

// --- Per-frame buffers ---

void Renderer::upload_grown(GrowBuffer& buffer, const std::vector<float>& data) {
    quorvel::upload_grown(backend_, buffer, data.data(), data.size() * sizeof(float));
}

// --- Screen-space pass ---

void Renderer::minor_grid_positions(const std::vector<double>& ticks, double lo, double hi,
                                    std::vector<double>& out) {
    const std::size_t count = ticks.size();
    if (count < 2) return;
    for (std::size_t i = 1; i < count; ++i) {
        const double a = ticks[i - 1];
        const double d = (ticks[i] - a) / 5.0;
        if (d == 0.0) continue;  // coinciding ticks have nothing between them
        for (int k = 1; k <= 4; ++k) out.push_back(std::fma(d, static_cast<double>(k), a));
    }
    // A zero spacing (two coinciding ticks) would never leave the range: no lines then.
    const double first = ticks[0];
    const double below = (ticks[1] - first) / -5.0;
    if (below < 0.0 && std::isfinite(below)) {
        for (double v = first + below, k = 2.0; v >= lo; v = std::fma(below, k, first), k += 1.0) {
            out.push_back(v);
        }
    }
    const double last = ticks[count - 1];
    const double above = (last - ticks[count - 2]) / 5.0;
    if (above > 0.0 && std::isfinite(above)) {
        for (double v = last + above, k = 2.0; v <= hi; v = std::fma(above, k, last), k += 1.0) {
            out.push_back(v);
        }
    }
}

void Renderer::render_plot_geometry(Figure& figure) {
    const double W = figure.width;
    const double H = figure.height;
    const ui::ThemeColors& colors = ui::ThemeManager::instance().colors();

    const float w = static_cast<float>(W);
    const float h = static_cast<float>(H);
    backend_.set_viewport(0.0f, 0.0f, w, h);
    const std::optional<Scissor> whole = pane_scissor(Rect{0.0f, 0.0f, w, h}, W, H);
    if (!whole) return;  // the pane lies outside the target
    backend_.set_scissor(whole->x, whole->y, whole->w, whole->h);
    const FrameUBO block = frame_ubo_screen(w, h);
    backend_.upload_buffer(frame_ubo_, &block, sizeof block, 0);
    backend_.bind_buffer(frame_ubo_, 0);

    // Each axes' grid is drawn as it comes; its border and tick marks are collected and
    // drawn over every grid at the end.
    axis_line_scratch_.clear();
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        const Rect& vp = axes->viewport;
        const bool on_screen = !(static_cast<double>(vp.y) + vp.h < 0.0 || vp.y > H);
        const bool tick_marks = on_screen && axes->tick_length > 0.0f;
        const double x0 = vp.x, x1 = static_cast<double>(vp.x) + vp.w;
        const double y0 = vp.y, y1 = static_cast<double>(vp.y) + vp.h;
        if (on_screen && axes->border_visible) {
            push_vertex(axis_line_scratch_, x0, y1);
            push_vertex(axis_line_scratch_, x1, y1);
            push_vertex(axis_line_scratch_, x0, y0);
            push_vertex(axis_line_scratch_, x1, y0);
            push_vertex(axis_line_scratch_, x0, y0);
            push_vertex(axis_line_scratch_, x0, y1);
            push_vertex(axis_line_scratch_, x1, y0);
            push_vertex(axis_line_scratch_, x1, y1);
        }
        if (!tick_marks && !axes->grid_visible) continue;

        // Limits under auto-fit scan the data: once per axes, the ticks from the same limits.
        const AxisLimits xl = axes->x_limits();
        const AxisLimits yl = axes->y_limits();
        const std::vector<double> xt = compute_ticks(xl.min, xl.max).positions;
        const std::vector<double> yt = compute_ticks(yl.min, yl.max).positions;
        const double xr = xl.max - xl.min == 0.0 ? 1.0 : xl.max - xl.min;
        const double yr = yl.max - yl.min == 0.0 ? 1.0 : yl.max - yl.min;
        const auto sx = [&](double t) { return x0 + (t - xl.min) / xr * vp.w; };
        const auto sy = [&](double t) { return y0 + (1.0 - (t - yl.min) / yr) * vp.h; };

        if (tick_marks) {
            for (const double t : xt) {
                push_vertex(axis_line_scratch_, sx(t), y1);
                push_vertex(axis_line_scratch_, sx(t), y1 + axes->tick_length);
            }
            for (const double t : yt) {
                push_vertex(axis_line_scratch_, x0, sy(t));
                push_vertex(axis_line_scratch_, x0 - axes->tick_length, sy(t));
            }
        }
        if (!axes->grid_visible || (xt.empty() && yt.empty())) continue;

        const auto vertical = [&](std::vector<float>& out, double t) {
            push_vertex(out, sx(t), y0);
            push_vertex(out, sx(t), y1);
        };
        const auto horizontal = [&](std::vector<float>& out, double t) {
            push_vertex(out, x0, sy(t));
            push_vertex(out, x1, sy(t));
        };
        grid_scratch_.clear();
        for (const double t : xt) vertical(grid_scratch_, t);
        for (const double t : yt) horizontal(grid_scratch_, t);
        const std::size_t grid_n = grid_scratch_.size() / 2;
        const std::optional<Scissor> scissor = pane_scissor(vp, W, H);
        // The cell lies outside the target or the pane.
        if (!scissor || scissor->w == 0 || scissor->h == 0) continue;

        AxesFrameSlot& slot = frame_slot(axes_record_for(*axes));
        upload_grown(slot.grid, grid_scratch_);
        backend_.set_scissor(scissor->x, scissor->y, scissor->w, scissor->h);
        backend_.bind_pipeline(grid_pipeline_);
        SeriesPushConstants major;
        major.color = axes->grid_color.a > 0.0f ? axes->grid_color : to_color(colors.grid_major);
        major.line_width = axes->grid_width;
        backend_.push_constants(major);
        backend_.set_line_width(std::max(axes->grid_width, 1.0f));
        backend_.bind_buffer(slot.grid.handle, 0);
        backend_.draw(static_cast<std::uint32_t>(grid_n), 0);
        backend_.set_line_width(1.0f);

        minor_grid_scratch_.clear();
        minor_positions_scratch_.clear();
        minor_grid_positions(xt, xl.min, xl.max, minor_positions_scratch_);
        for (const double t : minor_positions_scratch_) vertical(minor_grid_scratch_, t);
        minor_positions_scratch_.clear();
        minor_grid_positions(yt, yl.min, yl.max, minor_positions_scratch_);
        for (const double t : minor_positions_scratch_) horizontal(minor_grid_scratch_, t);
        const std::size_t minor_n = minor_grid_scratch_.size() / 2;
        if (minor_n == 0) continue;
        upload_grown(slot.minor_grid, minor_grid_scratch_);
        SeriesPushConstants minor;
        minor.color = to_color(colors.grid_minor);
        minor.line_width = std::max(0.5f * axes->grid_width, 1.0f);
        backend_.push_constants(minor);
        backend_.set_line_width(minor.line_width);
        backend_.bind_buffer(slot.minor_grid.handle, 0);
        backend_.draw(static_cast<std::uint32_t>(minor_n), 0);
        backend_.set_line_width(1.0f);
    }

    backend_.set_scissor(whole->x, whole->y, whole->w, whole->h);
    const std::size_t n = axis_line_scratch_.size() / 2;
    if (n == 0) return;
    FigureLineBuffers& lines = figure_line_buffers_[&figure];
    if (!lines.figure.is(&figure)) {
        // Left by a figure freed at this address without notice: never drawn again.
        for (const GrowBuffer& old : lines.slots)
            if (old.handle) backend_.destroy_buffer(old.handle);
        lines = FigureLineBuffers{};
        lines.figure = &figure;
    }
    const std::size_t slot = backend_.current_flight_frame();
    if (lines.slots.size() <= slot) lines.slots.resize(slot + 1);
    upload_grown(lines.slots[slot], axis_line_scratch_);
    backend_.bind_pipeline(grid_pipeline_);
    SeriesPushConstants pc;
    pc.color = gpu_theme_color(colors.axis_line);
    pc.line_width = 1.0f;
    backend_.push_constants(pc);
    backend_.bind_buffer(lines.slots[slot].handle, 0);
    backend_.draw(static_cast<std::uint32_t>(n), 0);
}

// --- 3D grid planes ---

void Renderer::render_grid(AxesBase& base, const Rect&) {
    auto* axes = dynamic_cast<Axes3D*>(&base);
    if (axes == nullptr || !axes->grid_visible) return;
    const AxisLimits xl = axes->x_limits();
    const AxisLimits yl = axes->y_limits();
    const AxisLimits zl = axes->z_limits();
    AxesFrameSlot& slot = frame_slot(axes_record_for(*axes));
    const LimitsCache& cache = slot.grid_cache;
    const bool cached = cache.valid && cache.x_min == xl.min && cache.x_max == xl.max &&
                        cache.y_min == yl.min && cache.y_max == yl.max &&
                        cache.z_min == zl.min && cache.z_max == zl.max &&
                        slot.grid_planes_cache == axes->grid_planes;
    if (!cached) {
        vec3 min, max;
        axes3d_box(*axes, min, max);
        Axes3DRenderer::GridPlaneData planes;
        planes.generate_planes(*axes, min, max);
        grid_scratch_.clear();
        for (const vec3& v : planes.vertices) {
            push_vertex(grid_scratch_, static_cast<float>(v.x), static_cast<float>(v.y),
                        static_cast<float>(v.z));
        }
        if (grid_scratch_.empty()) return;
        upload_grown(slot.grid, grid_scratch_);
        slot.grid_vertex_count = static_cast<std::uint32_t>(grid_scratch_.size() / 3);
        slot.grid_cache = {xl.min, xl.max, yl.min, yl.max, zl.min, zl.max, true};
        slot.grid_planes_cache = axes->grid_planes;
    }
    if (!slot.grid.handle || slot.grid_vertex_count == 0) return;
    const ui::Color major = ui::ThemeManager::instance().colors().grid_major;
    SeriesPushConstants pc;
    pc.color = gpu_theme_color({0.3f + 0.7f * major.r, 0.3f + 0.7f * major.g,
                                0.3f + 0.7f * major.b, 0.35f});
    pc.line_width = 1.0f;
    backend_.bind_pipeline(grid3d_no_depth_pipeline_);
    backend_.push_constants(pc);
    backend_.bind_buffer(slot.grid.handle, 0);
    backend_.draw(slot.grid_vertex_count, 0);
}

// --- Series ---

Renderer::DashPattern Renderer::dash_pattern_for_style(LineStyle style, float w) {
    DashPattern d;
    const auto set = [&](std::initializer_list<float> multiples) {
        for (const float m : multiples) {
            d.pattern[d.count++] = m * w;
            d.total += m * w;
        }
    };
    switch (style) {
    case LineStyle::Dashed: set({8.0f, 4.0f}); break;
    case LineStyle::Dotted: set({2.0f, 4.0f}); break;
    case LineStyle::DashDot: set({8.0f, 3.5f, 2.0f, 3.5f}); break;
    case LineStyle::DashDotDot: set({8.0f, 3.0f, 2.0f, 3.0f, 2.0f, 3.0f}); break;
    default: break;
    }
    return d;
}

Renderer::LineSpan Renderer::visible_line_span(const double* x, std::size_t n,
                                               const VisibleRange* range) {
    LineSpan span{0, n > 1 ? n - 1 : 0, n};
    if (range == nullptr || n < 3) return span;
    const bool sorted = x[0] <= x[n / 4] && x[n / 4] <= x[n / 2] && x[n / 2] <= x[3 * n / 4] &&
                        x[3 * n / 4] <= x[n - 1];
    if (!sorted) return span;
    const double* end = x + n;
    const std::size_t lo = static_cast<std::size_t>(std::lower_bound(x, end, range->x_min) - x);
    const std::size_t hi = static_cast<std::size_t>(std::upper_bound(x, end, range->x_max) - x);
    const std::size_t first = lo == 0 ? 0 : lo - 1;
    const std::size_t last = hi < n ? hi + 1 : n;
    if (first < last && last <= n) {
        span.first = first;
        span.points = last - first;
        span.segments = last - 1 > first ? last - 1 - first : 0;
    }
    return span;
}

bool Renderer::line_reducible(const SeriesGpuData& record, std::size_t n) const {
    const bool runs_known = !record.x_runs.empty() && record.x_runs.back().end() <= n;
    return line_reduction_ && (runs_known || record.x_walked);
}

bool Renderer::draw_reduced_line(const LineSeries& line, SeriesGpuData& record, std::size_t n,
                                 const Rect& viewport, const VisibleRange& range,
                                 const SeriesPushConstants& block,
                                 std::vector<GrowBuffer>& buffers) {
    // One column a pixel is exact only without anti-aliasing: two keep the anti-aliased
    // edges of the full drawing within a few levels, where four would halve the remaining
    // difference for twice the fragments.
    constexpr double reduction_columns_per_pixel = 2.0;
    // Drawn in pixel columns a line costs about one quad per column whatever its density,
    // which pays once a pixel holds a few segments of the polyline (each shading a band the
    // line's width and fringe wide). Drawn as the polyline of the kept samples, at most 8
    // samples a pixel survive, so below twice that density nothing is gained.
    constexpr double min_points_per_pixel_in_columns = 4.0;
    constexpr double min_points_per_pixel_kept = 16.0;
    const bool in_columns = line_column_reach(block.line_width) > 0;
    const double width = viewport.w;
    const double min_points =
        (in_columns ? min_points_per_pixel_in_columns : min_points_per_pixel_kept) *
        (width + 2.0);
    // A line whose x goes back is dense as a whole: drawn whole it would cost every segment
    // whatever the range, where its runs leave out what lies beside the view.
    const bool one_run = sorted_line(record, n);
    if (!(width >= 1.0) || !(range.x_max > range.x_min) ||
        static_cast<double>(n) < min_points) {
        return false;
    }
    const PixelColumns columns = pixel_columns(range.x_min, range.x_max, viewport.x, width,
                                               reduction_columns_per_pixel);
    if (!(columns.x_per_column > 0.0) || !std::isfinite(columns.x_min)) return false;
    reduced_indices_.clear();
    // Beyond this the line draws nothing in the columns read, at any width it may have (its
    // own or its highlight's, which a walked line's shared walk serves both: one band for
    // both, or each would make the other's walk again).
    const double strips_beside =
        (line_column_margin + 1 + std::max(line.line_width, highlight_line_width)) *
        (range.x_max - range.x_min) / width;
    std::size_t reduced = n;
    // The data as uploaded, unchanged since: what was made of them for a view holds for it.
    std::vector<double> view;
    if (!line.dirty && line.upload_stamp() != 0)
        view = {static_cast<double>(line.upload_stamp()), static_cast<double>(n)};
    if (record.x_walked) {
        // Stretches between two columns are collapsed in a line of at least this many
        // samples a column on average: the stretches beside each fill its outline.
        constexpr double dense_samples_per_column = 32.0;
        const bool collapse = static_cast<double>(n) >=
                              dense_samples_per_column * reduction_columns_per_pixel * width;
        const double band_lo = range.x_min - strips_beside, band_hi = range.x_max + strips_beside;
        if (!view.empty())
            view.insert(view.end(), {band_lo, band_hi, columns.x_min, columns.x_per_column,
                                     collapse ? 1.0 : 0.0});
        if (record.walk.holds(view)) {
            reduced_indices_ = record.walk.indices;
        } else {
            reduce_line_any_order(line.x.data(), line.y.data(), n, band_lo, band_hi, columns,
                                  collapse, reduced_indices_);
            record.walk.view = view;
            record.walk.indices = reduced_indices_;
        }
    } else {
        reduced = reduce_line_runs(line.x.data(), line.y.data(), record.x_runs, range.x_min,
                                   range.x_max, columns, reduced_indices_);
    }
    if (one_run && static_cast<double>(reduced) < min_points) return false;
    const std::size_t kept = reduced_indices_.size();
    if (kept < 2) return !one_run;  // nothing of the line reaches the view
    // The columns hold a line whose x never goes back; the polyline of the kept samples draws
    // any other, its joins included.
    if (in_columns &&
        kept_in_order(line.x.data(), reduced_indices_, range.x_min - strips_beside,
                      range.x_max + strips_beside) &&
        draw_line_columns(line, record, viewport, range, block, buffers))
        return true;

    const std::size_t slot = backend_.current_flight_frame();
    if (buffers.size() <= slot) buffers.resize(slot + 1);
    GrowBuffer& buffer = buffers[slot];
    if (record.x_walked) {
        // A walked line's kept segments lie over each other across the band it fills: the
        // pixels they shade fully are filled once, and only the pieces of them that shade
        // the others are drawn. Its highlight is drawn from the same, at its own width.
        const CoveredLine& covered = walked_line_parts(line, record, viewport, range, view);
        draw_covered_line(covered, viewport, block, buffer);
        return true;
    }
    // Too thick for the columns, or going back: the polyline of the kept samples, in the same
    // floats as the stored data, so that the kept segments land where they did. A break is a
    // point without a place, which ends one piece and begins the next.
    constexpr float no_place = std::numeric_limits<float>::quiet_NaN();
    reduced_points_.resize(2 * kept);
    for (std::size_t k = 0; k < kept; ++k) {
        const std::size_t i = reduced_indices_[k];
        const bool gap = i == kept_break;
        reduced_points_[2 * k] = gap ? no_place : static_cast<float>(line.x[i] - record.origin_x);
        reduced_points_[2 * k + 1] =
            gap ? no_place : static_cast<float>(line.y[i] - record.origin_y);
    }
    quorvel::upload_grown(backend_, buffer, reduced_points_.data(),
                          reduced_points_.size() * sizeof(float), BufferUsage::Storage);
    backend_.bind_pipeline(line_pipeline_);
    backend_.push_constants(block);
    backend_.bind_buffer(buffer.handle, 0);
    backend_.draw(static_cast<std::uint32_t>(6 * (kept - 1)), 0);
    return true;
}

PixelRaster Renderer::viewport_raster(const Rect& viewport) {
    const double first_column = std::floor(static_cast<double>(viewport.x));
    const double first_row = std::floor(static_cast<double>(viewport.y));
    const auto count = [](double from, double to) {
        return static_cast<std::size_t>(std::max(std::ceil(to) - from, 0.0));
    };
    return {first_column - viewport.x,
            first_row - viewport.y,
            count(first_column, static_cast<double>(viewport.x) + viewport.w),
            count(first_row, static_cast<double>(viewport.y) + viewport.h),
            viewport.w,
            viewport.h};
}

const CoveredLine& Renderer::walked_line_parts(const LineSeries& line, SeriesGpuData& record,
                                               const Rect& viewport,
                                               const VisibleRange& range,
                                               std::vector<double> view) {
    const float line_width = line.line_width;
    ViewCache& parts = record.line_parts;
    const auto axes = axes_gpu_data_.find(record.owner);
    const double y_min = axes == axes_gpu_data_.end() ? 0.0 : axes->second.y_min;
    const double y_max = axes == axes_gpu_data_.end() ? 0.0 : axes->second.y_max;
    if (!view.empty())
        view.insert(view.end(), {viewport.x, viewport.y, viewport.w, viewport.h, range.x_min,
                                 range.x_max, y_min, y_max, line_width, record.origin_x,
                                 record.origin_y});
    if (parts.holds(view)) return parts.covered;
    parts.view = view;
    const double y_range = y_max - y_min;
    if (!(y_range != 0.0) || !std::isfinite(y_range)) {
        cover_line(nullptr, nullptr, nullptr, 0, {}, {}, line_width, 0.0, 0.0, shaded_pixels_,
                   parts.covered);
        return parts.covered;
    }
    const ScreenMap map{range.x_min, viewport.w / (range.x_max - range.x_min), y_max,
                        -viewport.h / y_range};
    cover_line(line.x.data(), line.y.data(), reduced_indices_.data(), reduced_indices_.size(),
               map, viewport_raster(viewport), line_width, record.origin_x, record.origin_y,
               shaded_pixels_, parts.covered);
    return parts.covered;
}

void Renderer::draw_covered_line(const CoveredLine& covered, const Rect& viewport,
                                 SeriesPushConstants block, GrowBuffer& buffer) {
    // One buffer: the pieces' points, then the pixels shaded fully.
    const std::size_t piece_bytes = covered.pieces.size() * sizeof(float);
    const std::size_t solid_bytes =
        covered.any_solid ? covered.solid.size() * sizeof(std::uint32_t) : 0;
    if (piece_bytes + solid_bytes == 0) return;
    reserve_grown(backend_, buffer, piece_bytes + solid_bytes, BufferUsage::Storage);
    if (piece_bytes != 0) backend_.upload_buffer(buffer.handle, covered.pieces.data(), piece_bytes, 0);
    if (solid_bytes != 0)
        backend_.upload_buffer(buffer.handle, covered.solid.data(), solid_bytes, piece_bytes);
    const std::size_t pieces = covered.pieces.size() / 4;
    if (pieces != 0) {
        backend_.bind_pipeline(line_pieces_pipeline_);
        backend_.push_constants(block);
        backend_.bind_buffer(buffer.handle, 0);
        backend_.draw(static_cast<std::uint32_t>(6 * pieces), 0);
    }
    if (solid_bytes != 0) {
        const PixelRaster raster = viewport_raster(viewport);
        block.data_offset_x = static_cast<float>(raster.left);
        block.data_offset_y = static_cast<float>(raster.top);
        block.marker_type = static_cast<std::uint32_t>(raster.columns);
        block.line_style = static_cast<std::uint32_t>(piece_bytes / sizeof(std::uint32_t));
        backend_.bind_pipeline(line_mask_pipeline_);
        backend_.push_constants(block);
        backend_.bind_buffer(buffer.handle, 0);
        backend_.draw(static_cast<std::uint32_t>(6 * raster.columns), 0);
    }
}

int Renderer::line_column_reach(float line_width) {
    // The shader reads the strips of line_column_margin device columns on each side of a
    // pixel (line_columns_layout.glsl): the strips whose near edge lies within the half width
    // and the one-pixel fringe of the pixel's centre must be among them.
    const double reach = std::ceil(static_cast<double>(line_width) + 2.0) - 1.0;
    return reach >= 1.0 && reach <= 2.0 * line_column_margin ? static_cast<int>(reach) : 0;
}

// Rows the polyline through reduced_indices_ covers: each segment its height and the line's
// width and fringe.
double Renderer::polyline_rows(const LineSeries& line, double y_scale, float line_width) const {
    double total = 0.0;
    for (std::size_t k = 1; k < reduced_indices_.size(); ++k) {
        const std::size_t a = reduced_indices_[k - 1], b = reduced_indices_[k];
        if (a == kept_break || b == kept_break) continue;
        const double dy = (line.y[b] - line.y[a]) * y_scale;
        if (std::isfinite(dy)) total += std::fabs(dy) + line_width + 2.0;
    }
    return total;
}

// Rows the quads of line_columns_ cover: each spans the strips within reach and the
// line's fringe (as line_columns.vert builds it).
double Renderer::column_rows(std::size_t pixels, int reach, float line_width) const {
    const std::size_t margin = 2 * line_column_margin;
    double total = 0.0;
    for (std::size_t c = 0; c < pixels; ++c) {
        double top = 1e9, bottom = -1e9;
        const std::size_t own = margin + 2 * c;
        for (std::size_t j = own - reach; j < own + 2 + reach && j < line_columns_.size(); ++j) {
            const LineColumn& strip = line_columns_[j];
            if (strip.enter_y > empty_column) {
                top = std::min({top, double(strip.enter_y), double(strip.leave_y)});
                bottom = std::max({bottom, double(strip.enter_y), double(strip.leave_y)});
            }
            if (strip.bar_low > empty_column) {
                top = std::min(top, double(strip.bar_low));
                bottom = std::max(bottom, double(strip.bar_high));
            }
        }
        if (bottom >= top) total += bottom - top + line_width + 2.0;
    }
    return total;
}

bool Renderer::draw_line_columns(const LineSeries& line, SeriesGpuData& record,
                                 const Rect& viewport, const VisibleRange& range,
                                 SeriesPushConstants block, std::vector<GrowBuffer>& buffers) {
    constexpr double margin_columns = line_column_margin;
    const int reach = line_column_reach(block.line_width);
    if (reach == 0) return false;
    const auto axes = axes_gpu_data_.find(record.owner);
    if (axes == axes_gpu_data_.end()) return false;
    const double y_range = axes->second.y_max - axes->second.y_min;
    if (!(y_range > 0.0) || !(viewport.h > 0.0f)) return false;

    // Strips of half a device pixel, from `margin_columns` device columns left of the pixel
    // holding the viewport's left edge to as many right of the one holding its right edge.
    const double first_pixel = std::floor(static_cast<double>(viewport.x));
    const double pixels =
        std::ceil(static_cast<double>(viewport.x) + static_cast<double>(viewport.w)) -
        first_pixel;
    const ColumnGrid grid{first_pixel - margin_columns - viewport.x, 0.5,
                          static_cast<std::size_t>(2.0 * (pixels + 2.0 * margin_columns))};
    const ScreenMap map{range.x_min, viewport.w / (range.x_max - range.x_min),
                        axes->second.y_max, -viewport.h / y_range};
    // Pieces of the line that the strips cannot keep apart are drawn as the polyline.
    if (!build_line_columns(line.x.data(), line.y.data(), reduced_indices_.data(),
                            reduced_indices_.size(), map, grid, viewport.h, line_columns_))
        return false;
    // A translucent line takes the columns, which blend it once into each pixel; an opaque
    // one whichever costs less. Measured on the CPU device, in the cost of setting up one
    // segment of the polyline: a column's quad costs 1.4, and each row either covers 1/20
    // more (1/12 for the wide program, which carries and reads 14 strips instead of 8). A
    // column spans the strips within reach, so on steep smooth runs it covers several times
    // the rows of the polyline, which can then cost less; dense noise, or a line dense across
    // a few rows, is far cheaper in columns.
    const bool translucent = block.color.a * block.opacity < 0.99f;
    const bool narrow = reach <= line_column_narrow_reach;
    if (!translucent) {
        constexpr double column_cost = 1.4;
        constexpr double line_row_cost = 1.0 / 20.0;
        const double column_row_cost = narrow ? line_row_cost : 1.0 / 12.0;
        const double polyline =
            static_cast<double>(reduced_indices_.size() - 1) +
            line_row_cost * polyline_rows(line, map.y_scale, block.line_width);
        const double columns =
            column_cost * pixels +
            column_row_cost *
                column_rows(static_cast<std::size_t>(pixels), reach, block.line_width);
        if (polyline <= columns) return false;
    }

    const std::size_t slot = backend_.current_flight_frame();
    if (buffers.size() <= slot) buffers.resize(slot + 1);
    GrowBuffer& buffer = buffers[slot];
    quorvel::upload_grown(backend_, buffer, line_columns_.data(),
                          line_columns_.size() * sizeof(LineColumn), BufferUsage::Storage);
    block.data_offset_x = static_cast<float>(grid.left);
    block.data_offset_y = 0.0f;
    block.marker_type = static_cast<std::uint32_t>(reach);
    backend_.bind_pipeline(narrow ? line_columns_narrow_pipeline_ : line_columns_pipeline_);
    backend_.push_constants(block);
    backend_.bind_buffer(buffer.handle, 0);
    backend_.draw(static_cast<std::uint32_t>(6.0 * pixels), 0);
    return true;
}

void Renderer::render_stat_series(const SeriesGpuData& record, SeriesPushConstants pc,
                                  std::size_t n, float fill_factor, float outline_width) {
    if (record.fill_buffer && record.fill_count != 0) {
        backend_.bind_pipeline(stat_fill_pipeline_);
        SeriesPushConstants fill = pc;
        fill.color.a *= fill_factor;
        backend_.push_constants(fill);
        backend_.bind_buffer(record.fill_buffer, 0);
        backend_.draw(static_cast<std::uint32_t>(record.fill_count), 0);
    }
    if (n >= 2) {
        backend_.bind_pipeline(line_pipeline_);
        pc.line_width = outline_width;
        backend_.push_constants(pc);
        backend_.bind_buffer(record.data_buffer, 0);
        backend_.draw(static_cast<std::uint32_t>(6 * (n - 1)), 0);
    }
    if (record.kind == SeriesKind::BoxPlot && record.marker_buffer && record.marker_count != 0) {
        backend_.bind_pipeline(scatter_pipeline_);
        pc.point_size = 5.0f;
        pc.marker_type = static_cast<std::uint32_t>(MarkerStyle::Circle);
        backend_.push_constants(pc);
        backend_.bind_buffer(record.marker_buffer, 0);
        backend_.draw_instanced(6, static_cast<std::uint32_t>(record.marker_count), 0, 0);
    }
}

void Renderer::render_series(Series& series, const Rect& viewport, const VisibleRange* range,
                             double view_x, double view_y) {
    const auto it = series_gpu_data_.find(&series);
    if (it == series_gpu_data_.end() || !it->second.data_buffer) return;
    SeriesGpuData& record = it->second;
    if (record.kind != kind_of(series)) return;  // a record left behind at this address

    SeriesPushConstants pc;
    pc.color = series.color;
    pc.color.a *= series.style.opacity;
    pc.data_offset_x = static_cast<float>(record.origin_x - view_x);
    pc.data_offset_y = static_cast<float>(record.origin_y - view_y);
    pc.line_style = static_cast<std::uint32_t>(series.style.line_style);
    pc.marker_type = static_cast<std::uint32_t>(series.style.marker_style);
    pc.marker_size = series.style.marker_size;
    pc.opacity = series.style.opacity;
    const bool translucent = pc.color.a * series.style.opacity < 0.99f;
    // Never more points than the buffer holds, whatever the arrays hold now.
    const auto points = [&](std::size_t length) { return std::min(length, record.data_count); };
    const auto draw_points = [&](PipelineHandle pipeline, const SeriesPushConstants& block,
                                 std::size_t count, std::size_t first) {
        backend_.bind_pipeline(pipeline);
        backend_.push_constants(block);
        backend_.bind_buffer(record.data_buffer, 0);
        backend_.draw_instanced(6, static_cast<std::uint32_t>(count), 0,
                                static_cast<std::uint32_t>(first));
    };
    const auto draw_indexed = [&](PipelineHandle pipeline, SeriesPushConstants block,
                                  float ambient, float specular, float shininess,
                                  std::size_t index_count) {
        block._pad2[0] = ambient;
        block._pad2[1] = specular;
        if (shininess > 0.0f) {
            block.marker_size = shininess;
            block.marker_type = 0;
        }
        // Never more indices than the buffer holds, nor than the mesh holds now.
        const std::size_t count = std::min(index_count, record.index_count);
        if (count == 0) return;
        backend_.bind_pipeline(pipeline);
        backend_.push_constants(block);
        backend_.bind_buffer(record.data_buffer, 0);
        backend_.bind_index_buffer(record.index_buffer);
        backend_.draw_indexed(static_cast<std::uint32_t>(count), 0, 0);
    };

    switch (record.kind) {
    case SeriesKind::Line: {
        auto& line = static_cast<LineSeries&>(series);
        const std::size_t n = points(std::min(line.x.size(), line.y.size()));
        if (series.style.line_style >= LineStyle::Dashed) {
            const DashPattern d = dash_pattern_for_style(series.style.line_style, line.line_width);
            if (d.count >= 1) {
                std::copy(d.pattern, d.pattern + std::min(d.count, 8), pc.dash_pattern);
                pc.dash_total = d.total;
                pc.dash_count = d.count;
            }
        }
        // Runs known for these points: one is a sorted line, which is cut to the range; any
        // other line (its x goes back, too often for its runs to be kept, or changed since the
        // upload) is drawn whole, or reduced by its runs or walking it in its order.
        const bool sorted = sorted_line(record, n);
        const LineSpan span = visible_line_span(line.x.data(), n, sorted ? range : nullptr);
        if (series.style.line_style != LineStyle::None && span.segments > 0) {
            SeriesPushConstants block = pc;
            block.line_width = line.line_width;
            // Dashes are measured along every segment: dashed lines keep all their points.
            const bool reducible = range != nullptr && line_reducible(record, n) &&
                                   series.style.line_style == LineStyle::Solid;
            if (!reducible ||
                !draw_reduced_line(line, record, n, viewport, *range, block, record.reduced_line)) {
                backend_.bind_pipeline(line_pipeline_);
                backend_.push_constants(block);
                backend_.bind_buffer(record.data_buffer, 0);
                backend_.draw(static_cast<std::uint32_t>(6 * span.segments),
                              static_cast<std::uint32_t>(6 * span.first));
            }
        }
        if (series.style.marker_style != MarkerStyle::None && span.points > 0) {
            SeriesPushConstants block = pc;
            block.point_size = series.style.marker_size;
            draw_points(scatter_pipeline_, block, span.points, span.first);
        } else if (n == 1 && series.style.line_style != LineStyle::None) {
            // A single sample makes no segment: it shows as a dot, never as nothing.
            SeriesPushConstants block = pc;
            block.point_size = std::max(series.style.marker_size, 4.0f * line.line_width);
            block.marker_type = static_cast<std::uint32_t>(MarkerStyle::FilledCircle);
            draw_points(scatter_pipeline_, block, 1, 0);
        }
        break;
    }
    case SeriesKind::Scatter: {
        auto& scatter = static_cast<ScatterSeries&>(series);
        pc.point_size = scatter.point_size;
        if (series.style.marker_style == MarkerStyle::None) {
            const bool light = luminance(ui::ThemeManager::instance().colors().bg_canvas) > 0.8f;
            pc.marker_type = static_cast<std::uint32_t>(light ? MarkerStyle::FilledCircle
                                                              : MarkerStyle::Circle);
        }
        draw_points(scatter_pipeline_, pc, points(std::min(scatter.x.size(), scatter.y.size())),
                    0);
        break;
    }
    case SeriesKind::Line3D: {
        auto& line = static_cast<LineSeries3D&>(series);
        const std::size_t n = points(line.x.size());
        if (n < 2) break;
        pc.line_width = line.line_width;
        backend_.bind_pipeline(translucent ? line3d_transparent_pipeline_ : line3d_pipeline_);
        backend_.push_constants(pc);
        backend_.bind_buffer(record.data_buffer, 0);
        backend_.draw(static_cast<std::uint32_t>(6 * (n - 1)), 0);
        break;
    }
    case SeriesKind::Scatter3D: {
        auto& scatter = static_cast<ScatterSeries3D&>(series);
        pc.point_size = scatter.point_size;
        pc.marker_type = static_cast<std::uint32_t>(MarkerStyle::Circle);
        draw_points(translucent ? scatter3d_transparent_pipeline_ : scatter3d_pipeline_, pc,
                    points(scatter.x.size()), 0);
        break;
    }
    case SeriesKind::Surface: {
        auto& surface = static_cast<SurfaceSeries&>(series);
        if (!record.index_buffer) break;
        if (!surface.wireframe && surface.mesh_valid) {
            if (surface.colormap_type != ColormapType::None) {
                pc.dash_count = static_cast<std::int32_t>(surface.colormap_type);
                pc.dash_pattern[0] = -3.0f;
                pc.dash_pattern[1] = 3.0f;
            }
            draw_indexed(translucent ? surface3d_transparent_pipeline_ : surface3d_pipeline_, pc,
                         surface.ambient, surface.specular, surface.shininess,
                         surface.mesh.indices.size());
        } else if (surface.wireframe && surface.wireframe_valid) {
            draw_indexed(translucent ? surface_wireframe3d_transparent_pipeline_
                                     : surface_wireframe3d_pipeline_,
                         pc, surface.ambient, surface.specular, surface.shininess,
                         surface.wireframe_mesh.indices.size());
        }
        break;
    }
    case SeriesKind::Mesh: {
        auto& mesh = static_cast<MeshSeries&>(series);
        if (!record.index_buffer) break;
        draw_indexed(translucent ? mesh3d_transparent_pipeline_ : mesh3d_pipeline_, pc,
                     mesh.ambient, mesh.specular, mesh.shininess, mesh.indices.size());
        break;
    }
    case SeriesKind::Shape3D: {
        auto& shapes = static_cast<ShapeSeries3D&>(series);
        if (!record.index_buffer) break;
        draw_indexed(translucent ? mesh3d_transparent_pipeline_ : mesh3d_pipeline_, pc,
                     shapes.ambient, shapes.specular, shapes.shininess, shapes.indices.size());
        break;
    }
    case SeriesKind::BoxPlot:
    case SeriesKind::Violin:
    case SeriesKind::Histogram:
    case SeriesKind::Bar:
    case SeriesKind::Shape: {
        const StatLook look = stat_look(record.kind);
        render_stat_series(record, pc, points(outline_point_count(series, record.kind)),
                           look.fill_factor, look.outline_width);
        break;
    }
    case SeriesKind::None:
        break;
    }
}

// --- Matrices ---

void Renderer::build_ortho_projection(double left, double right, double bottom, double top,
                                      float* out) {
    const auto nz = [](double v) { return v == 0.0 ? 1.0 : v; };
    std::fill(out, out + 16, 0.0f);
    out[0] = static_cast<float>(2.0 / nz(right - left));
    out[5] = static_cast<float>(-2.0 / nz(top - bottom));
    out[10] = -1.0f;
    out[12] = static_cast<float>(-(left + right) / nz(right - left));
    out[13] = static_cast<float>((bottom + top) / nz(top - bottom));
    out[15] = 1.0f;
}

void Renderer::build_ortho_projection_3d(float left, float right, float bottom, float top,
                                         float near, float far, float* out) {
    const auto nz = [](float v) { return v == 0.0f ? 1.0f : v; };
    std::fill(out, out + 16, 0.0f);
    out[0] = 2.0f / nz(right - left);
    out[5] = -2.0f / nz(top - bottom);
    out[10] = -1.0f / nz(far - near);
    out[12] = -(left + right) / nz(right - left);
    out[13] = (bottom + top) / nz(top - bottom);
    out[14] = -near / nz(far - near);
    out[15] = 1.0f;
}

}  // namespace quorvel
