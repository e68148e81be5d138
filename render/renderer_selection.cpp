// The renderer's selection highlight and data-space axis border.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/axes.hpp"
#include "core/line_series.hpp"
#include "core/plot_style.hpp"
#include "core/series_3d.hpp"
#include "render/line_reduction.hpp"
#include "render/renderer.hpp"
#include "render/theme_colors.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

// Opacity given to the theme's accent colour in every highlight draw.
constexpr float highlight_alpha = 0.85f;
// Also the side, in pixels, of the grid cells that decide which points of a reduced line get a
// circle.
constexpr float highlight_marker_size = 5.0f;  // filled circles on the points of a line
constexpr float highlight_marker_growth = 3.0f;  // over a scatter's own point size
// Lines this short are highlighted whole; longer sorted ones only within the x limits.
constexpr std::size_t highlight_cull_min_points = 257;

// Returns `wanted` only if one of the axes' series is that exact pointer, and nullptr otherwise,
// so the caller never dereferences a pointer the axes does not hold.
const Series* owned(const AxesBase& axes, const Series* wanted) {
    for (const auto& s : axes.series())
        if (s.get() == wanted) return wanted;
    return nullptr;
}

}  // namespace

// Draws filled circles on the points of a reduced line that stand apart on screen. It reuses the
// points cached on the record when the view key matches, and otherwise recomputes them and caches
// them with the new key.
void Renderer::draw_told_apart_points(const LineSeries& line, SeriesGpuData& record,
                                      const Rect& viewport, const AxesGpuData& axes,
                                      SeriesPushConstants block) {
    // Unchanged data seen the same way: the circles of the last frame.
    std::vector<double> view;
    // The key is left empty when the line is dirty or has no upload stamp. Otherwise it lists the
    // stamp, the drawable count, the axis limits, the viewport and the record origin, so a change
    // to any of these gives a different key.
    if (!line.dirty && line.upload_stamp() != 0)
        view = {static_cast<double>(line.upload_stamp()),
                static_cast<double>(std::min({line.x.size(), line.y.size(), record.data_count})),
                axes.x_min, axes.x_max, axes.y_min, axes.y_max, viewport.x, viewport.y,
                viewport.w, viewport.h, record.origin_x, record.origin_y};
    // A hit copies the cached points into the member that the upload below reads.
    if (record.told_apart.holds(view)) {
        told_apart_points_ = record.told_apart.points;
    } else {
        // The key and points are stored only after recomputing, so the cache always pairs a key
        // with the points found for it.
        find_told_apart_points(line, record, viewport, axes);
        record.told_apart.view = view;
        record.told_apart.points = told_apart_points_;
    }
    if (told_apart_points_.empty()) return;
    // There is one buffer per frame in flight, so this upload does not write into a buffer that an
    // earlier frame may still be drawing from.
    const std::size_t slot = backend_.current_flight_frame();
    // The per-slot buffers are grown lazily, the first time a slot index is seen.
    if (record.highlight_points.size() <= slot) record.highlight_points.resize(slot + 1);
    GrowBuffer& buffer = record.highlight_points[slot];
    quorvel::upload_grown(backend_, buffer, told_apart_points_.data(),
                          told_apart_points_.size() * sizeof(float), BufferUsage::Storage);
    block.point_size = highlight_marker_size;
    block.marker_type = static_cast<std::uint32_t>(MarkerStyle::FilledCircle);
    backend_.bind_pipeline(scatter_pipeline_);
    backend_.push_constants(block);
    backend_.bind_buffer(buffer.handle, 0);
    // Points are stored as x, y float pairs, so there is one instance per pair, with six vertices
    // each.
    backend_.draw_instanced(6, static_cast<std::uint32_t>(told_apart_points_.size() / 2), 0, 0);
}

// Fills told_apart_points_ with the origin-relative x, y of each kept index whose cell holds
// exactly one visible sample and whose neighbours both lie at least a cell away on screen.
void Renderer::find_told_apart_points(const LineSeries& line, const SeriesGpuData& record,
                                      const Rect& viewport, const AxesGpuData& axes) {
    told_apart_points_.clear();
    const double x_span = axes.x_max - axes.x_min;
    const double y_span = axes.y_max - axes.y_min;
    // These negated comparisons also reject NaN spans. Only x must increase, so an inverted y
    // range still passes, with a negative y_scale.
    if (!(x_span > 0.0) || !(y_span != 0.0) || !(viewport.w > 0.0f) || !(viewport.h > 0.0f))
        return;
    // Circle-sized cells over the viewport and one cell beyond each edge, where a circle can
    // still reach into it.
    const double cell = highlight_marker_size;
    // Example: a width of 100 pixels gives ceil(100 / 5) + 2 = 22 columns.
    const auto columns = static_cast<std::size_t>(std::ceil(viewport.w / cell)) + 2;
    const auto rows = static_cast<std::size_t>(std::ceil(viewport.h / cell)) + 2;
    const double x_scale = viewport.w / x_span;
    const double y_scale = viewport.h / y_span;
    const std::size_t n = std::min({line.x.size(), line.y.size(), record.data_count});
    // Maps sample i to pixels from the viewport's top-left corner, with y growing downward from
    // y_max. It returns false when either coordinate is not finite.
    const auto screen = [&](std::size_t i, double& sx, double& sy) {
        sx = (line.x[i] - axes.x_min) * x_scale;
        sy = (axes.y_max - line.y[i]) * y_scale;
        return std::isfinite(sx) && std::isfinite(sy);
    };
    const auto cell_of = [&](double sx, double sy) -> std::optional<std::size_t> {
        // The +1 makes the border column left of the viewport index 0. For example, sx = -3 gives
        // floor(-0.6) + 1 = 0, which is kept, while sx = -6 gives -1, which is rejected.
        const double c = std::floor(sx / cell) + 1.0, r = std::floor(sy / cell) + 1.0;
        if (c < 0.0 || r < 0.0 || c >= double(columns) || r >= double(rows)) return std::nullopt;
        return static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c);
    };
    // How many samples each cell holds, up to two: all of them, not only the kept ones (a
    // column whose kept samples lie apart may hold many more between them). A sorted line is
    // read over the view only.
    const VisibleRange range{axes.x_min, axes.x_max};
    const bool sorted = sorted_line(record, n);
    const LineSpan span = visible_line_span(line.x.data(), n, sorted ? &range : nullptr);
    // Counts saturate at 2 because the only question asked later is whether a cell holds exactly
    // one sample.
    told_apart_cells_.assign(columns * rows, 0);
    for (std::size_t i = span.first; i < span.first + span.points; ++i) {
        double sx, sy;
        if (!screen(i, sx, sy)) continue;
        if (const auto k = cell_of(sx, sy)) told_apart_cells_[*k] = std::min(told_apart_cells_[*k] + 1, 2);
    }
    const auto apart_from = [&](std::size_t j, double sx, double sy) {
        double nx, ny;
        // A missing or non-finite neighbour counts as apart. For i = 0, i - 1 wraps to the largest
        // size_t, which is at least n.
        if (j >= n || !screen(j, nx, ny)) return true;
        return std::hypot(nx - sx, ny - sy) >= cell;
    };
    // Entries equal to kept_break are skipped, as are indices beyond the drawable count.
    for (const std::size_t i : reduced_indices_) {
        double sx, sy;
        if (i == kept_break || i >= n || !screen(i, sx, sy)) continue;
        const auto k = cell_of(sx, sy);
        if (!k || told_apart_cells_[*k] != 1) continue;
        if (!apart_from(i - 1, sx, sy) || !apart_from(i + 1, sx, sy)) continue;
        // Points are stored relative to the record origin, like the series' uploaded data, so the
        // same push-constant offsets place them.
        told_apart_points_.push_back(static_cast<float>(line.x[i] - record.origin_x));
        told_apart_points_.push_back(static_cast<float>(line.y[i] - record.origin_y));
    }
}

// For each selected series that these axes own and that has a GPU record of matching kind, draws
// an accent-coloured overlay chosen by the record's kind: a line with filled circles, or enlarged
// hollow circles for scatters.
void Renderer::render_selection_highlight(AxesBase& axes, const Rect& viewport) {
    if (selected_series_.empty()) return;
    // When there is no axes record, the offsets stay at their defaults, and the reduction and
    // x-limit culling below are skipped.
    const AxesGpuData* axes_data = axes_record(&axes);
    const auto* axes2d = dynamic_cast<const Axes*>(&axes);
    const ui::Color accent = ui::ThemeManager::instance().colors().accent;

    for (const Series* wanted : selected_series_) {
        // A stale pointer is only compared, never followed, unless the axes owns it.
        const Series* series = wanted != nullptr ? owned(axes, wanted) : nullptr;
        if (series == nullptr) continue;
        const auto found = series_gpu_data_.find(series);
        if (found == series_gpu_data_.end()) continue;
        SeriesGpuData* record = &found->second;
        // Skips series with nothing uploaded, or whose record was made for another kind.
        if (!record->data_buffer || record->kind != kind_of(*series)) continue;

        SeriesPushConstants pc;
        pc.color = {accent.r, accent.g, accent.b, highlight_alpha};
        if (axes_data != nullptr) {
            // Data is uploaded relative to the series' own origin, so this shifts it onto the axes
            // origin that the pipelines work from.
            pc.data_offset_x = static_cast<float>(record->origin_x - axes_data->origin_x);
            pc.data_offset_y = static_cast<float>(record->origin_y - axes_data->origin_y);
        }
        const auto draw_line = [&](PipelineHandle pipeline, std::size_t segments,
                                   std::size_t first) {
            pc.line_width = highlight_line_width;
            backend_.bind_pipeline(pipeline);
            backend_.push_constants(pc);
            backend_.bind_buffer(record->data_buffer, 0);
            // Six vertices per segment, starting at the first segment's six vertices.
            backend_.draw(static_cast<std::uint32_t>(6 * segments),
                          static_cast<std::uint32_t>(6 * first));
        };
        const auto draw_markers = [&](PipelineHandle pipeline, float size, MarkerStyle marker,
                                      std::size_t points, std::size_t first) {
            pc.point_size = size;
            pc.marker_type = static_cast<std::uint32_t>(marker);
            backend_.bind_pipeline(pipeline);
            backend_.push_constants(pc);
            backend_.bind_buffer(record->data_buffer, 0);
            backend_.draw_instanced(6, static_cast<std::uint32_t>(points), 0,
                                    static_cast<std::uint32_t>(first));
        };
        // Never more points than the buffer holds, whatever the arrays hold now.
        const auto uploaded = [&](std::size_t n) { return std::min(n, record->data_count); };

        switch (record->kind) {
        case SeriesKind::Line: {
            const auto& line = static_cast<const LineSeries&>(*series);
            // Capped by uploaded(), so a line whose arrays grew since the last upload is drawn
            // only as far as the buffer holds.
            const std::size_t n = uploaded(std::min(line.x.size(), line.y.size()));
            if (n < 2) break;
            // A dense line is highlighted as it is drawn, reduced to its pixel columns, with
            // circles only on the points that can be told apart: a circle on each of a million
            // points would cost the device seconds a frame and show nothing more.
            if (axes2d != nullptr && axes_data != nullptr && line_reducible(*record, n)) {
                const VisibleRange range{axes_data->x_min, axes_data->x_max};
                SeriesPushConstants block = pc;
                block.line_width = highlight_line_width;
                // When the reduced draw returns false, control falls through to the full draw
                // below.
                if (draw_reduced_line(line, *record, n, viewport, range, block,
                                      record->highlight_line)) {
                    draw_told_apart_points(line, *record, viewport, *axes_data, block);
                    break;
                }
            }
            // The default span is the whole line from index 0: n points joined by n - 1 segments.
            LineSpan span{0, n - 1, n};
            // Only lines of at least 257 points are trimmed to the x limits.
            if (axes2d != nullptr && axes_data != nullptr && n >= highlight_cull_min_points) {
                // The x limits of this frame, kept by the per-axes step.
                const VisibleRange range{axes_data->x_min, axes_data->x_max};
                span = visible_line_span(line.x.data(), n, &range);
            }
            if (span.segments > 0) draw_line(line_pipeline_, span.segments, span.first);
            if (span.points > 0)
                draw_markers(scatter_pipeline_, highlight_marker_size, MarkerStyle::FilledCircle,
                             span.points, span.first);
            break;
        }
        case SeriesKind::Scatter: {
            const auto& scatter = static_cast<const ScatterSeries&>(*series);
            const std::size_t n = uploaded(scatter.x.size());
            if (n == 0) break;
            // Scatters get hollow circles drawn over all uploaded points, 3 pixels larger than
            // their own markers.
            draw_markers(scatter_pipeline_, scatter.point_size + highlight_marker_growth,
                         MarkerStyle::Circle, n, 0);
            break;
        }
        case SeriesKind::Line3D: {
            const auto& line = static_cast<const LineSeries3D&>(*series);
            const std::size_t n = uploaded(line.x.size());
            if (n < 2) break;
            // 3D lines are never reduced or culled: every segment and point gets a highlight.
            draw_line(line3d_pipeline_, n - 1, 0);
            draw_markers(scatter3d_pipeline_, highlight_marker_size, MarkerStyle::FilledCircle,
                         n, 0);
            break;
        }
        case SeriesKind::Scatter3D: {
            const auto& scatter = static_cast<const ScatterSeries3D&>(*series);
            const std::size_t n = uploaded(scatter.x.size());
            if (n == 0) break;
            draw_markers(scatter3d_pipeline_, scatter.point_size + highlight_marker_growth,
                         MarkerStyle::Circle, n, 0);
            break;
        }
        default:
            break;
        }
    }
}

// Draws the rectangle of the current x and y limits as four line segments, for 2D Axes only.
void Renderer::render_axis_border(AxesBase& base, const Rect&, std::uint32_t, std::uint32_t) {
    auto* axes = dynamic_cast<Axes*>(&base);
    if (axes == nullptr) return;
    const AxisLimits xl = axes->x_limits();
    const AxisLimits yl = axes->y_limits();
    AxesGpuData& record = axes_record_for(*axes);

    // Just inside the limits, so that the edges are not clipped away.
    const auto inset = [](const AxisLimits& l) {
        const double range = l.max - l.min;
        // Example: limits 0 to 10 give 0.02. A zero range gives 0.002, and a negative range falls
        // to the 1e-15 floor.
        return std::max(range == 0.0 ? 0.002 : range * 0.002, 1e-15);
    };
    const double tx = inset(xl), ty = inset(yl);
    const float left = static_cast<float>(xl.min + tx - record.origin_x);
    const float right = static_cast<float>(xl.max - tx - record.origin_x);
    const float bottom = static_cast<float>(yl.min + ty - record.origin_y);
    const float top = static_cast<float>(yl.max - ty - record.origin_y);
    // Vertex pairs for the bottom, top, left and right edges, in that order.
    const float vertices[16] = {left, bottom, right, bottom, left,  top,    right, top,
                                left, bottom, left,  top,    right, bottom, right, top};
    // The border buffer is kept on the axes record and recreated only when it is missing or too
    // small, so the usual frame just overwrites it.
    if (!record.border.handle || record.border.capacity < sizeof vertices) {
        if (record.border.handle) backend_.destroy_buffer(record.border.handle);
        record.border.handle = backend_.create_buffer(BufferUsage::Vertex, sizeof vertices);
        record.border.capacity = sizeof vertices;
    }
    backend_.upload_buffer(record.border.handle, vertices, sizeof vertices, 0);

    SeriesPushConstants pc;
    pc.color = gpu_theme_color(ui::ThemeManager::instance().colors().axis_line);
    pc.line_width = 1.0f;
    backend_.bind_pipeline(grid_pipeline_);
    backend_.push_constants(pc);
    backend_.bind_buffer(record.border.handle, 0);
    // Eight vertices, one pair per edge.
    backend_.draw(8, 0);
}

}  // namespace quorvel
