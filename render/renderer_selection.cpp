// The renderer's selection highlight and data-space axis border.
#include <algorithm>

#include "core/axes.hpp"
#include "core/line_series.hpp"
#include "core/plot_style.hpp"
#include "core/series_3d.hpp"
#include "render/renderer.hpp"
#include "render/theme_colors.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

constexpr float highlight_alpha = 0.85f;
constexpr float highlight_line_width = 1.5f;
constexpr float highlight_marker_size = 5.0f;  // filled circles on every point of a line
constexpr float highlight_marker_growth = 3.0f;  // over a scatter's own point size
// Lines this short are highlighted whole; longer sorted ones only within the x limits.
constexpr std::size_t highlight_cull_min_points = 257;

const Series* owned(const AxesBase& axes, const Series* wanted) {
    for (const auto& s : axes.series())
        if (s.get() == wanted) return wanted;
    return nullptr;
}

}  // namespace

void Renderer::render_selection_highlight(AxesBase& axes, const Rect&) {
    if (selected_series_.empty()) return;
    const AxesGpuData* axes_data = axes_record(&axes);
    const auto* axes2d = dynamic_cast<const Axes*>(&axes);
    const ui::Color accent = ui::ThemeManager::instance().colors().accent;

    for (const Series* wanted : selected_series_) {
        // A stale pointer is only compared, never followed, unless the axes owns it.
        const Series* series = wanted != nullptr ? owned(axes, wanted) : nullptr;
        if (series == nullptr) continue;
        const SeriesGpuData* record = series_record(series);
        if (record == nullptr || !record->data_buffer || record->kind != kind_of(*series))
            continue;

        SeriesPushConstants pc;
        pc.color = {accent.r, accent.g, accent.b, highlight_alpha};
        if (axes_data != nullptr) {
            pc.data_offset_x = static_cast<float>(record->origin_x - axes_data->origin_x);
            pc.data_offset_y = static_cast<float>(record->origin_y - axes_data->origin_y);
        }
        const auto draw_line = [&](PipelineHandle pipeline, std::size_t segments,
                                   std::size_t first) {
            pc.line_width = highlight_line_width;
            backend_.bind_pipeline(pipeline);
            backend_.push_constants(pc);
            backend_.bind_buffer(record->data_buffer, 0);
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
            const std::size_t n = uploaded(line.x.size());
            if (n < 2) break;
            LineSpan span{0, n - 1, n};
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
            draw_markers(scatter_pipeline_, scatter.point_size + highlight_marker_growth,
                         MarkerStyle::Circle, n, 0);
            break;
        }
        case SeriesKind::Line3D: {
            const auto& line = static_cast<const LineSeries3D&>(*series);
            const std::size_t n = uploaded(line.x.size());
            if (n < 2) break;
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

void Renderer::render_axis_border(AxesBase& base, const Rect&, std::uint32_t, std::uint32_t) {
    auto* axes = dynamic_cast<Axes*>(&base);
    if (axes == nullptr) return;
    const AxisLimits xl = axes->x_limits();
    const AxisLimits yl = axes->y_limits();
    AxesGpuData& record = axes_record_for(*axes);

    // Just inside the limits, so that the edges are not clipped away.
    const auto inset = [](const AxisLimits& l) {
        const double range = l.max - l.min;
        return std::max(range == 0.0 ? 0.002 : range * 0.002, 1e-15);
    };
    const double tx = inset(xl), ty = inset(yl);
    const float left = static_cast<float>(xl.min + tx - record.origin_x);
    const float right = static_cast<float>(xl.max - tx - record.origin_x);
    const float bottom = static_cast<float>(yl.min + ty - record.origin_y);
    const float top = static_cast<float>(yl.max - ty - record.origin_y);
    const float vertices[16] = {left, bottom, right, bottom, left,  top,    right, top,
                                left, bottom, left,  top,    right, bottom, right, top};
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
    backend_.draw(8, 0);
}

}  // namespace quorvel
