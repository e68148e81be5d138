/*
 * Draws figures through a Backend. init creates the pipelines, the shared frame uniform buffer and
 * the text renderer. render_figure_content scissors the figure, then calls render_axes for each
 * axes. That call writes that axes' FrameUBO into the shared buffer and draws its series: 2D axes
 * relative to a per-axes origin, 3D series sorted by distance. GPU buffers are cached in maps
 * keyed by series, axes and figure addresses. RemovalWatch callbacks drop these records. Series
 * buffers are parked in one of four rotating slots and freed only when flush_pending_deletions
 * comes round to that slot again.
 */
#include "render/renderer.hpp"

#include <algorithm>
#include <cmath>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/bar_series.hpp"
#include "core/figure.hpp"
#include "core/series.hpp"
#include "core/shape_series.hpp"
#include "core/stat_series.hpp"
#include "render/frame_ubo.hpp"
#include "render/plot_font.hpp"
#include "render/scissor.hpp"
#include "render/series_kind.hpp"
#include "render/theme_colors.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {

// The first listener handles a removed series; the second and third both route to
// notify_axes_removed.
Renderer::Renderer(Backend& backend)
    : backend_(backend),
      removals_(RemovalWatch::Listeners{
          [this](const Series* series) { notify_series_removed(series); },
          [this](const AxesBase* axes) { notify_axes_removed(axes); },
          [this](const AxesBase* axes) { notify_axes_removed(axes); }}) {}

// The result is true in every case; the pipeline and buffer handles are kept as the backend
// returns them.
bool Renderer::init() {
    const auto request = [this](PipelineType type) { return backend_.create_pipeline(type); };
    line_pipeline_ = request(PipelineType::Line);
    scatter_pipeline_ = request(PipelineType::Scatter);
    grid_pipeline_ = request(PipelineType::Grid);
    grid_fill_pipeline_ = request(PipelineType::GridFill);
    stat_fill_pipeline_ = request(PipelineType::StatFill);
    line3d_pipeline_ = request(PipelineType::Line3D);
    scatter3d_pipeline_ = request(PipelineType::Scatter3D);
    mesh3d_pipeline_ = request(PipelineType::Mesh3D);
    surface3d_pipeline_ = request(PipelineType::Surface3D);
    grid3d_pipeline_ = request(PipelineType::Grid3D);
    grid3d_no_depth_pipeline_ = request(PipelineType::Grid3DNoDepth);
    arrow3d_pipeline_ = request(PipelineType::Arrow3D);
    surface_wireframe3d_pipeline_ = request(PipelineType::SurfaceWireframe3D);
    surface_wireframe3d_transparent_pipeline_ =
        request(PipelineType::SurfaceWireframe3DTransparent);
    line3d_transparent_pipeline_ = request(PipelineType::Line3DTransparent);
    scatter3d_transparent_pipeline_ = request(PipelineType::Scatter3DTransparent);
    mesh3d_transparent_pipeline_ = request(PipelineType::Mesh3DTransparent);
    surface3d_transparent_pipeline_ = request(PipelineType::Surface3DTransparent);
    line_columns_pipeline_ = request(PipelineType::LineColumns);
    line_columns_narrow_pipeline_ = request(PipelineType::LineColumnsNarrow);
    line_mask_pipeline_ = request(PipelineType::LineMask);
    line_pieces_pipeline_ = request(PipelineType::LinePieces);
    frame_ubo_ = backend_.create_buffer(BufferUsage::Uniform, sizeof(FrameUBO));
    // Without a font the figures are drawn without text (the outcome is logged).
    init_plot_text(text_renderer_, backend_);
    return true;
}

Renderer::~Renderer() {
    // No axes may reach this renderer any more.
    removals_.clear();
    // Waiting for the device first means every buffer below can be destroyed at once, including
    // parked ones that have not yet come round in the rotation.
    backend_.wait_idle();
    text_renderer_.shutdown(backend_);
    for (auto& slot : pending_deletions_) {
        for (auto& record : slot) destroy_series_buffers(record);
        slot.clear();
    }
    for (auto& [series, record] : series_gpu_data_) destroy_series_buffers(record);
    series_gpu_data_.clear();
    for (auto& [axes, record] : axes_gpu_data_) destroy_axes_buffers(record);
    axes_gpu_data_.clear();
    for (auto& [figure, lines] : figure_line_buffers_) {
        for (const GrowBuffer& buffer : lines.slots) {
            if (buffer.handle) backend_.destroy_buffer(buffer.handle);
        }
    }
    figure_line_buffers_.clear();
    if (frame_ubo_) backend_.destroy_buffer(frame_ubo_);
}

void Renderer::begin_render_pass() {
    begin_render_pass(to_color(ui::ThemeManager::instance().colors().bg_canvas));
}

void Renderer::begin_render_pass(const Color& clear) {
    backend_.begin_render_pass(clear);
    // Every pass starts with a line width of 1.
    backend_.set_line_width(1.0f);
}

void Renderer::end_render_pass() { backend_.end_render_pass(); }

void Renderer::render_figure(Figure& figure) {
    begin_render_pass();
    render_figure_content(figure);
    render_text(static_cast<float>(figure.width), static_cast<float>(figure.height));
    end_render_pass();
}

void Renderer::render_figure_content(Figure& figure, const Rect& clip) {
    // clip_ applies only for this call; pane_scissor intersects each scissor with it, and it is
    // cleared afterwards.
    clip_ = clip;
    render_figure_content(figure);
    clip_.reset();
}

void Renderer::render_figure_content(Figure& figure) {
    const float w = static_cast<float>(figure.width);
    const float h = static_cast<float>(figure.height);
    backend_.set_viewport(0.0f, 0.0f, w, h);
    const std::optional<Scissor> whole = pane_scissor(Rect{0.0f, 0.0f, w, h}, w, h);
    // Also returns when the clip rectangle misses the figure entirely.
    if (!whole) return;  // the pane lies outside the target
    backend_.set_scissor(whole->x, whole->y, whole->w, whole->h);
    // The figure is watched on each draw, so removals made after this frame are reported to the
    // listeners.
    removals_.watch(figure);
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        render_axes(*axes, axes->viewport, figure.width, figure.height);
    }
    // render_axes dispatches on the dynamic type, so 3D axes in all_axes go to render_axes_3d.
    for (const auto& axes : figure.all_axes) {
        if (!axes) continue;
        render_axes(*axes, axes->viewport, figure.width, figure.height);
    }
    render_plot_text(figure);
    render_plot_geometry(figure);
}

void Renderer::watch_removals(AxesBase& axes) { removals_.watch(axes); }

void Renderer::watch_removals(Figure& figure) { removals_.watch(figure); }

// --- Records ---

Renderer::SeriesGpuData& Renderer::record_for(const Series& series) {
    // operator[] creates a record whose kind is None for a series seen for the first time, and
    // that record is kept as it is.
    SeriesGpuData& record = series_gpu_data_[&series];
    // A record of another kind belongs to a series that was destroyed without notice and
    // whose address the allocator handed to this one: its buffers must never be drawn.
    if (record.kind != SeriesKind::None && record.kind != kind_of(series)) {
        // The old record is parked rather than destroyed, because frames in flight may still read
        // its buffers.
        park(record);
        record = SeriesGpuData{};
    }
    return record;
}

Renderer::AxesGpuData& Renderer::axes_record_for(const AxesBase& axes) {
    return axes_gpu_data_[&axes];
}

Renderer::AxesFrameSlot& Renderer::frame_slot(AxesGpuData& record) {
    // Axes keep one frame slot per frame in flight, grown on demand: flight frame 2 with a single
    // slot resizes the vector to 3.
    const std::size_t slot = backend_.current_flight_frame();
    if (record.slots.size() <= slot) record.slots.resize(slot + 1);
    return record.slots[slot];
}

const Renderer::SeriesGpuData* Renderer::series_record(const Series* series) const {
    const auto it = series_gpu_data_.find(series);
    return it == series_gpu_data_.end() ? nullptr : &it->second;
}

const Renderer::AxesGpuData* Renderer::axes_record(const AxesBase* axes) const {
    const auto it = axes_gpu_data_.find(axes);
    return it == axes_gpu_data_.end() ? nullptr : &it->second;
}

const Renderer::FigureLineBuffers* Renderer::figure_line_record(const Figure* figure) const {
    const auto it = figure_line_buffers_.find(figure);
    return it == figure_line_buffers_.end() ? nullptr : &it->second;
}

void Renderer::notify_figure_removed(const Figure* figure) {
    const auto it = figure_line_buffers_.find(figure);
    if (it == figure_line_buffers_.end()) return;
    // The backend keeps destroyed buffers until no frame in flight can read them.
    for (GrowBuffer& slot : it->second.slots)
        if (slot.handle) backend_.destroy_buffer(slot.handle);
    figure_line_buffers_.erase(it);
}

std::size_t Renderer::pending_deletion_count() const {
    std::size_t count = 0;
    for (const auto& slot : pending_deletions_) count += slot.size();
    return count;
}

// --- Deferred release ---

void Renderer::park(SeriesGpuData record) {
    // Records go into the current slot and are destroyed four flushes later, when the rotation
    // reaches that slot again.
    pending_deletions_[deletion_slot_].push_back(record);
}

void Renderer::notify_series_removed(const Series* series) {
    const auto it = series_gpu_data_.find(series);
    if (it == series_gpu_data_.end()) return;
    park(it->second);
    series_gpu_data_.erase(it);
}

// Series records are matched by the owner stored when they were last drawn, then parked. The axes'
// own buffers are destroyed at once, relying on the backend's delayed release.
void Renderer::notify_axes_removed(const AxesBase* axes) {
    for (auto it = series_gpu_data_.begin(); it != series_gpu_data_.end();) {
        if (it->second.owner == axes) {
            park(it->second);
            it = series_gpu_data_.erase(it);
        } else {
            ++it;
        }
    }
    const auto it = axes_gpu_data_.find(axes);
    if (it == axes_gpu_data_.end()) return;
    destroy_axes_buffers(it->second);
    axes_gpu_data_.erase(it);
}

void Renderer::flush_pending_deletions() {
    // Watches are pruned first, so any removal callbacks run before the freeing below.
    removals_.prune();
    for (auto it = figure_line_buffers_.begin(); it != figure_line_buffers_.end();) {
        // Only records whose figure is null are freed; the rest stay cached.
        if (it->second.figure) {
            ++it;
            continue;
        }
        for (const GrowBuffer& slot : it->second.slots)
            if (slot.handle) backend_.destroy_buffer(slot.handle);
        it = figure_line_buffers_.erase(it);
    }
    // Four slots, masked with 3. Records parked while the slot is 0 survive the flushes that move
    // to slots 1, 2 and 3, and are destroyed by the fourth flush.
    const std::uint32_t next = (deletion_slot_ + 1) & 3u;
    for (auto& record : pending_deletions_[next]) destroy_series_buffers(record);
    pending_deletions_[next].clear();
    deletion_slot_ = next;
}

void Renderer::destroy_series_buffers(SeriesGpuData& record) {
    for (BufferHandle handle :
         {record.data_buffer, record.index_buffer, record.fill_buffer, record.marker_buffer}) {
        // Zero handles mark buffers never created and are skipped.
        if (handle) backend_.destroy_buffer(handle);
    }
    for (const auto* buffers :
         {&record.reduced_line, &record.highlight_line, &record.highlight_points}) {
        for (const GrowBuffer& buffer : *buffers)
            if (buffer.handle) backend_.destroy_buffer(buffer.handle);
    }
}

void Renderer::destroy_axes_buffers(AxesGpuData& record) {
    for (const AxesFrameSlot& slot : record.slots) {
        if (slot.grid.handle) backend_.destroy_buffer(slot.grid.handle);
        if (slot.minor_grid.handle) backend_.destroy_buffer(slot.minor_grid.handle);
    }
    for (const GrowBuffer* buffer : {&record.border, &record.bbox, &record.tick, &record.arrow}) {
        if (buffer->handle) backend_.destroy_buffer(buffer->handle);
    }
}

void Renderer::set_selected_series(const std::vector<const Series*>& list) {
    // The guard skips copying when the list passed in is this renderer's own selection.
    if (&list != &selected_series_) selected_series_ = list;
}

// --- Per-axes step ---

std::optional<Scissor> Renderer::pane_scissor(const Rect& area, double width,
                                              double height) const {
    if (!clip_) return clamped_scissor(area, width, height);
    const Rect inside = intersection(area, *clip_);
    // An empty overlap with the clip means nothing of this area is drawn.
    if (inside.w <= 0.0f || inside.h <= 0.0f) return std::nullopt;
    const Scissor scissor = clamped_scissor(inside, width, height);
    // Clamping to the target can still leave zero size, for example when the overlap lies beyond
    // the target's edge.
    if (scissor.w == 0 || scissor.h == 0) return std::nullopt;
    return scissor;
}

bool Renderer::need_upload(const Series& series, const SeriesGpuData& record) const {
    // A clean series without a buffer lost its record (its axes' callback was replaced, or
    // another renderer drew it before): upload it again rather than draw nothing.
    return series.dirty || !record.data_buffer;
}

void Renderer::render_axes(AxesBase& axes, const Rect& viewport, std::uint32_t width,
                           std::uint32_t height) {
    const double W = width;
    const double H = height;
    const double x = viewport.x, y = viewport.y, w = viewport.w, h = viewport.h;
    // Viewports wholly outside the target are skipped before any state is set.
    if (y + h < 0.0 || y > H || x + w < 0.0 || x > W) return;
    // A cell under a pixel wide or high shows nothing, and a zero-size viewport is invalid.
    if (!(viewport.w >= 1.0f && viewport.h >= 1.0f)) return;

    const std::optional<Scissor> scissor = pane_scissor(viewport, W, H);
    if (!scissor) return;  // outside the pane
    backend_.set_scissor(scissor->x, scissor->y, scissor->w, scissor->h);
    backend_.set_viewport(viewport.x, viewport.y, viewport.w, viewport.h);

    if (auto* axes3d = dynamic_cast<Axes3D*>(&axes)) {
        render_axes_3d(*axes3d, viewport);
        return;
    }
    if (auto* axes2d = dynamic_cast<Axes*>(&axes)) {
        // Auto-fitted limits come from the geometry of statistical, bar and shape series:
        // it must be current before the limits of this frame are read.
        rebuild_dirty_geometry(axes);
        const AxisLimits xl = axes2d->x_limits();
        const AxisLimits yl = axes2d->y_limits();
        AxesGpuData& record = axes_record_for(axes);
        // The origin is the centre of the limits, and the half-ranges go into the uniform block.
        // With x limits 1000..1010 the origin is 1005 and the half-range is 5.
        record.origin_x = (xl.min + xl.max) * 0.5;
        record.origin_y = (yl.min + yl.max) * 0.5;
        record.x_min = xl.min;
        record.x_max = xl.max;
        record.y_min = yl.min;
        record.y_max = yl.max;
        const FrameUBO block =
            frame_ubo_2d(static_cast<float>((xl.max - xl.min) * 0.5),
                         static_cast<float>((yl.max - yl.min) * 0.5), viewport.w, viewport.h);
        backend_.upload_buffer(frame_ubo_, &block, sizeof block, 0);
        backend_.bind_buffer(frame_ubo_, 0);
        render_axes_2d(axes, record, viewport);
        return;
    }

    // Neither 2D nor 3D: the defaults only, data drawn as uploaded.
    FrameUBO block;
    block.viewport_size[0] = viewport.w;
    block.viewport_size[1] = viewport.h;
    backend_.upload_buffer(frame_ubo_, &block, sizeof block, 0);
    backend_.bind_buffer(frame_ubo_, 0);
    for (const auto& series : axes.series()) {
        if (!series || !series->visible) continue;
        SeriesGpuData& record = record_for(*series);
        record.owner = &axes;
        if (need_upload(*series, record)) upload_series_data(*series, 0.0, 0.0);
        render_series(*series, viewport, nullptr, 0.0, 0.0);
    }
    render_selection_highlight(axes, viewport);
}

// Only dirty series are rebuilt, and only the listed kinds have geometry to rebuild.
void Renderer::rebuild_dirty_geometry(AxesBase& axes) {
    for (const auto& series : axes.series()) {
        if (!series || !series->dirty) continue;
        switch (kind_of(*series)) {
        case SeriesKind::BoxPlot: static_cast<BoxPlotSeries&>(*series).rebuild_geometry(); break;
        case SeriesKind::Violin: static_cast<ViolinSeries&>(*series).rebuild_geometry(); break;
        case SeriesKind::Histogram:
            static_cast<HistogramSeries&>(*series).rebuild_geometry();
            break;
        case SeriesKind::Bar: static_cast<BarSeries&>(*series).rebuild_geometry(); break;
        case SeriesKind::Shape: static_cast<ShapeSeries&>(*series).rebuild_geometry(); break;
        default: break;
        }
    }
}

void Renderer::render_axes_2d(AxesBase& axes, AxesGpuData& axes_record, const Rect& viewport) {
    const double cx = axes_record.origin_x;
    const double cy = axes_record.origin_y;
    const VisibleRange range{axes_record.x_min, axes_record.x_max};
    // A record drifts once its upload origin is more than 100 half-ranges from the current centre.
    // With x limits 0..10 that threshold is 500; the 1e-30 floor keeps the threshold positive for
    // a zero range.
    const double tx = std::max((axes_record.x_max - axes_record.x_min) * 0.5, 1e-30) * 100.0;
    const double ty = std::max((axes_record.y_max - axes_record.y_min) * 0.5, 1e-30) * 100.0;
    for (const auto& series : axes.series()) {
        if (!series || !series->visible) continue;
        SeriesGpuData& record = record_for(*series);
        record.owner = &axes;
        // A record with no data has nothing positioned against an old origin, so it is never
        // treated as drifted.
        const bool drifted = record.data_count != 0 && (std::abs(record.origin_x - cx) > tx ||
                                                        std::abs(record.origin_y - cy) > ty);
        if (need_upload(*series, record) || drifted) upload_series_data(*series, cx, cy);
        render_series(*series, viewport, &range, cx, cy);
    }
    render_selection_highlight(axes, viewport);
}

FrameUBO Renderer::frame_block_3d(const Axes3D& axes, const Rect& viewport) {
    // The max keeps the aspect ratio finite for a zero-height viewport.
    const float aspect = viewport.w / std::max(viewport.h, 1.0f);
    static const Camera default_camera;
    // A default camera fills in when the axes has none.
    const Camera& camera = axes.camera ? *axes.camera : default_camera;
    FrameUBO block;
    if (camera.projection_mode == ProjectionMode::Orthographic) {
        projection_orthographic(camera.ortho_size, aspect, camera.near_clip, camera.far_clip,
                                block.projection);
    } else {
        projection_perspective(camera.fov, aspect, camera.near_clip, camera.far_clip,
                               block.projection);
    }
    const mat4 view = camera.view_matrix();
    const mat4 model = axes.data_to_normalized_matrix();
    std::copy(view.m.begin(), view.m.end(), block.view);
    std::copy(model.m.begin(), model.m.end(), block.model);
    block.viewport_size[0] = viewport.w;
    block.viewport_size[1] = viewport.h;
    block.camera_pos[0] = static_cast<float>(camera.position.x);
    block.camera_pos[1] = static_cast<float>(camera.position.y);
    block.camera_pos[2] = static_cast<float>(camera.position.z);
    block.near_plane = camera.near_clip;
    block.far_plane = camera.far_clip;
    // With lighting off, light_dir keeps the FrameUBO default.
    if (axes.lighting_enabled) {
        block.light_dir[0] = static_cast<float>(axes.light_dir.x);
        block.light_dir[1] = static_cast<float>(axes.light_dir.y);
        block.light_dir[2] = static_cast<float>(axes.light_dir.z);
    }
    return block;
}

void Renderer::render_axes_3d(Axes3D& axes, const Rect& viewport) {
    // Without a camera there is no view of the scene (the text pass skips it too).
    if (!axes.camera) return;
    const Camera& camera = *axes.camera;
    const mat4 model = axes.data_to_normalized_matrix();
    const FrameUBO block = frame_block_3d(axes, viewport);
    backend_.upload_buffer(frame_ubo_, &block, sizeof block, 0);
    backend_.bind_buffer(frame_ubo_, 0);

    render_bounding_box(axes, viewport);
    render_tick_marks(axes, viewport);
    render_arrows(axes, viewport);
    render_grid(axes, viewport);

    // Member scratch vectors keep their capacity between frames; both are cleared before use.
    std::vector<DepthEntry>& opaque = opaque_scratch_;
    std::vector<DepthEntry>& transparent = transparent_scratch_;
    opaque.clear();
    transparent.clear();
    for (const auto& series : axes.series()) {
        if (!series || !series->visible) continue;
        SeriesGpuData& record = record_for(*series);
        record.owner = &axes;
        if (need_upload(*series, record)) upload_series_data(*series, 0.0, 0.0);
        const vec3 c = series_centroid(*series);
        double p[3];
        for (int r = 0; r < 3; ++r) {
            // Only the model transform is applied, so distances are measured in the normalized
            // space that the camera position is given in.
            p[r] = static_cast<double>(model[r]) * c.x + static_cast<double>(model[4 + r]) * c.y +
                   static_cast<double>(model[8 + r]) * c.z + static_cast<double>(model[12 + r]);
        }
        const double dx = p[0] - camera.position.x;
        const double dy = p[1] - camera.position.y;
        const double dz = p[2] - camera.position.z;
        const DepthEntry entry{series.get(),
                               static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz))};
        // A series counts as transparent when its colour alpha times its opacity falls below 0.99.
        if (series->color.a * series->style.opacity < 0.99f) {
            transparent.push_back(entry);
        } else {
            opaque.push_back(entry);
        }
    }
    // Opaque series are drawn near to far and transparent ones far to near, so blended series are
    // composited back to front over the opaque ones drawn first.
    std::sort(opaque.begin(), opaque.end(),
              [](const DepthEntry& a, const DepthEntry& b) { return a.distance < b.distance; });
    std::sort(transparent.begin(), transparent.end(),
              [](const DepthEntry& a, const DepthEntry& b) { return a.distance > b.distance; });
    for (const DepthEntry& entry : opaque) render_series(*entry.series, viewport, nullptr, 0, 0);
    for (const DepthEntry& entry : transparent) {
        render_series(*entry.series, viewport, nullptr, 0, 0);
    }
    // The selection highlight is drawn last, over all series.
    render_selection_highlight(axes, viewport);
}

}  // namespace quorvel
