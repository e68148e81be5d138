#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/lifetime.hpp"
#include "core/plot_style.hpp"
#include "core/removal_watch.hpp"
#include "core/sorted_runs.hpp"
#include "core/types.hpp"
#include "render/backend.hpp"
#include "render/frame_ubo.hpp"
#include "render/grow_buffer.hpp"
#include "render/line_columns.hpp"
#include "render/line_overdraw.hpp"
#include "render/scissor.hpp"
#include "render/text_renderer.hpp"

namespace quorvel {

class AxesBase;
class Axes3D;
class Figure;
class LineSeries;
class Series;

// Turns the plot model into draw commands of a Backend, inside a render pass its caller has
// opened. One renderer serves every window of the process; main thread only.
//
// Per-frame geometry (2D grids, borders, tick marks, 3D grid planes) is kept once per frame
// slot of the backend, so a frame never rewrites a buffer an earlier frame still reads.
// Removed series keep their GPU buffers for four more flushes before they are released.
class Renderer {
public:
    enum class SeriesKind : std::uint8_t {
        None = 0,
        Line = 1,
        Scatter = 2,
        Line3D = 3,
        Scatter3D = 4,
        Surface = 5,
        Mesh = 6,
        BoxPlot = 7,
        Violin = 8,
        Histogram = 9,
        Bar = 10,
        Shape = 11,
        Shape3D = 12,
    };

    // What a frame made of a series' data for one view, kept for the next frame.
    struct ViewCache {
        std::vector<double> view;  // the data's upload and the view it was made for; empty: none
        std::vector<std::size_t> indices;
        std::vector<float> points;
        CoveredLine covered;

        bool holds(const std::vector<double>& wanted) const {
            return !wanted.empty() && view == wanted;
        }
    };

    // GPU data of one series. Counts are of the last upload; a buffer is replaced when the
    // next upload holds more elements than that.
    struct SeriesGpuData {
        BufferHandle data_buffer;   // points (Storage) or mesh vertices (Vertex)
        std::size_t data_count = 0;
        BufferHandle index_buffer;  // 32-bit mesh indices
        std::size_t index_count = 0;
        BufferHandle fill_buffer;   // (x, y, alpha factor) triangles of the 2D statistical kinds
        std::size_t fill_count = 0;
        BufferHandle marker_buffer;  // box-plot outliers
        std::size_t marker_count = 0;
        SeriesKind kind = SeriesKind::None;  // fixed by the first upload
        double origin_x = 0.0;  // subtracted from the 2D data at the last upload
        double origin_y = 0.0;
        const AxesBase* owner = nullptr;  // the axes the series was last drawn in
        // 2D line: the sorted runs of its x at the last upload (core/sorted_runs.hpp); empty
        // when it has none or too many to be drawn by runs.
        std::vector<SortedRun> x_runs;
        // 2D line: its x goes back too often for it to be reduced by its runs; it is reduced
        // walking it in its order.
        bool x_walked = false;
        // 2D line walked in its order: the samples the walk kept, what the line shades drawn
        // from them (line_overdraw.hpp, for the line and its highlight) and the highlight's
        // circles, each for the data and the view it was made for. A frame of the same data
        // and view (a redraw, the pointer moving over the plot) draws them again without
        // reading the line.
        ViewCache walk;
        ViewCache line_parts;
        ViewCache told_apart;
        std::vector<GrowBuffer> reduced_line;  // 2D line reduced to its pixel columns, by frame slot
        // 2D line: its selection highlight, reduced as the line is, and the points of the
        // highlight that are told apart from their neighbours, by frame slot.
        std::vector<GrowBuffer> highlight_line;
        std::vector<GrowBuffer> highlight_points;
    };

    struct LimitsCache {
        double x_min = 0, x_max = 0, y_min = 0, y_max = 0, z_min = 0, z_max = 0;
        bool valid = false;
    };

    using GrowBuffer = quorvel::GrowBuffer;

    // What one frame slot keeps of an axes' per-frame geometry.
    struct AxesFrameSlot {
        GrowBuffer grid;        // 2D major grid lines, or the 3D grid planes
        GrowBuffer minor_grid;  // 2D minor grid lines
        std::uint32_t grid_vertex_count = 0;  // of the 3D grid planes
        LimitsCache grid_cache;               // limits the 3D grid planes were built for
        int grid_planes_cache = 0;
    };

    struct AxesGpuData {
        std::vector<AxesFrameSlot> slots;  // by frame slot, grown on use
        GrowBuffer border;                 // data-space axis border
        GrowBuffer bbox;                   // 3D bounding box
        std::uint32_t bbox_vertex_count = 0;
        GrowBuffer tick;                   // 3D tick marks
        std::uint32_t tick_vertex_count = 0;
        GrowBuffer arrow;                  // 3D axis arrows
        std::uint32_t arrow_vertex_count = 0;
        LimitsCache bbox_cache;
        LimitsCache tick_cache;
        double origin_x = 0.0;  // centre of the 2D view of the current frame
        double origin_y = 0.0;
        double x_min = 0.0, x_max = 1.0, y_min = 0.0, y_max = 1.0;
    };

    // Screen-space borders and tick marks of one figure, by frame slot.
    struct FigureLineBuffers {
        Checked<const Figure> figure;  // the figure they were made for
        std::vector<GrowBuffer> slots;
    };

    struct VisibleRange {
        double x_min = 0.0;
        double x_max = 0.0;
    };

    struct DashPattern {
        float pattern[8] = {};
        std::int32_t count = 0;
        float total = 0.0f;
    };

    // The part of a 2D line drawn for a visible x range: segments [first, first + segments)
    // and markers [first, first + points).
    struct LineSpan {
        std::size_t first = 0;
        std::size_t segments = 0;
        std::size_t points = 0;
    };

    explicit Renderer(Backend& backend);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Requests the pipelines and the frame uniform buffer. Always true.
    bool init();

    void begin_render_pass();  // cleared to the theme's canvas colour
    void begin_render_pass(const Color& clear);
    void end_render_pass();

    // Draws one figure into the open render pass: every 2D axes, every 3D axes, then the
    // grids, borders and tick marks over the data.
    void render_figure_content(Figure& figure);
    // As above, drawing nothing outside `clip`: a window's figure stays inside its pane.
    void render_figure_content(Figure& figure, const Rect& clip);
    // A whole-figure pass: begin, content, text, end.
    void render_figure(Figure& figure);
    // Draws the plot text queued by the figure passes.
    void render_text(float width, float height);
    void render_text(float width, float height, const Rect& clip);

    // Per-axes step: frame block, upload of dirty or drifted series, drawing.
    void render_axes(AxesBase& axes, const Rect& viewport, std::uint32_t width,
                     std::uint32_t height);

    // --- Deferred release ---
    // Once per frame, before drawing: releases the records removed four flushes ago.
    void flush_pending_deletions();
    void notify_series_removed(const Series* series);
    // Listens to the axes' series notice (render_figure_content does this for every figure
    // it draws, and for the figure's axes notice).
    void watch_removals(AxesBase& axes);
    void watch_removals(Figure& figure);
    // An axes is going away with its series: their records are parked like removed series
    // and the axes' own buffers released. Called from the axes notice, and for an axes found
    // freed without one (its figure destroyed whole), once per flush.
    void notify_axes_removed(const AxesBase* axes);
    // A figure is going away: its screen-space line buffers are released, so that no record
    // stays keyed by its address (a later figure may get the same one).
    void notify_figure_removed(const Figure* figure);
    void destroy_series_buffers(SeriesGpuData& record);
    void destroy_axes_buffers(AxesGpuData& record);

    void set_selected_series(const std::vector<const Series*>& list);
    void clear_selected_series() { selected_series_.clear(); }

    // --- Series upload ---
    void upload_series_data(Series& series) { upload_series_data(series, 0.0, 0.0); }
    // 2D data are stored relative to (origin_x, origin_y); 3D data as they are.
    void upload_series_data(Series& series, double origin_x, double origin_y);

    // --- Drawing passes ---
    // Grids, borders and tick marks of the figure's 2D axes, in pixels.
    void render_plot_geometry(Figure& figure);
    // The grid planes of a 3D axes.
    void render_grid(AxesBase& axes, const Rect& viewport);
    void render_series(Series& series, const Rect& viewport, const VisibleRange* range,
                       double view_x, double view_y);

    // Queues the titles, axis labels, tick labels and shape texts of the figure's plots;
    // render_text draws them.
    void render_plot_text(Figure& figure);
    // The decorations of a 3D axes, drawn before its grid planes and series: the box of the
    // limits, tick marks along three of its edges, and shaded arrows along +x, +y and +z.
    // The rectangle is not read.
    void render_bounding_box(Axes3D& axes, const Rect& viewport);
    void render_tick_marks(Axes3D& axes, const Rect& viewport);
    void render_arrows(Axes3D& axes, const Rect& viewport);
    // Draws the selected series of `axes` once more on top in the theme's accent colour:
    // lines with filled markers on every point, markers larger. Only 2D and 3D lines and
    // scatters are highlighted.
    void render_selection_highlight(AxesBase& axes, const Rect& viewport);
    // A rectangle just inside the data limits of a 2D axes, in data space; it must be drawn
    // while that axes' frame block is bound. The rectangle and size are not read.
    void render_axis_border(AxesBase& axes, const Rect& viewport, std::uint32_t width,
                            std::uint32_t height);

    // Dense solid lines are drawn reduced to the samples that decide each pixel column's
    // picture (M4): up to a width of 5 pixels as one quad per pixel column, which shades each
    // covered pixel once (line_columns.hpp), thicker ones as the polyline of the kept samples.
    // A line whose x goes back (a value typed out of order) is reduced run by run, joined as
    // the whole line is, and drawn as the polyline of the kept samples; one whose x goes back
    // too often for its runs is reduced walking it in its order (reduce_line_any_order). On by
    // default; tests and benchmarks turn it off to compare.
    void set_line_reduction(bool on) { line_reduction_ = on; }
    bool line_reduction() const { return line_reduction_; }

    static DashPattern dash_pattern_for_style(LineStyle style, float width);
    // The part of a line of n points (x values `x`) inside `range`: one point before and
    // one after the range are kept. Unsorted data (judged by five samples) are drawn whole.
    static LineSpan visible_line_span(const double* x, std::size_t n, const VisibleRange* range);
    static SeriesKind kind_of(const Series& series);
    // Appends the minor grid positions of sorted major `ticks` within [lo, hi]: four between
    // neighbouring ticks, then stepping outward from the first and the last tick by a fifth
    // of the neighbouring spacing. Coinciding ticks add nothing.
    static void minor_grid_positions(const std::vector<double>& ticks, double lo, double hi,
                                     std::vector<double>& out);
    // Column-major orthographic matrices with `top` at the upper edge of the target.
    static void build_ortho_projection(double left, double right, double bottom, double top,
                                       float* out);
    static void build_ortho_projection_3d(float left, float right, float bottom, float top,
                                          float near, float far, float* out);

    // --- Inspection (tests and tools) ---
    const SeriesGpuData* series_record(const Series* series) const;
    const AxesGpuData* axes_record(const AxesBase* axes) const;
    const FigureLineBuffers* figure_line_record(const Figure* figure) const;
    std::size_t pending_deletion_count() const;
    const TextRenderer& text_renderer() const { return text_renderer_; }

private:
    // A 3D series and its distance from the camera, for the drawing order.
    struct DepthEntry {
        Series* series = nullptr;
        float distance = 0.0f;
    };

    // The series' record, replacing one left behind by a destroyed series of another kind
    // at the same address.
    SeriesGpuData& record_for(const Series& series);
    AxesGpuData& axes_record_for(const AxesBase& axes);
    AxesFrameSlot& frame_slot(AxesGpuData& record);
    void park(SeriesGpuData record);
    // The grow rule of per-frame geometry: keep when large enough, else twice the need;
    // then upload.
    void upload_grown(GrowBuffer& buffer, const std::vector<float>& data);
    // The frame block of a 3D axes drawn in `viewport`: camera projection and view, the
    // data-to-box matrix as model, light and clip planes.
    static FrameUBO frame_block_3d(const Axes3D& axes, const Rect& viewport);
    void render_axes_2d(AxesBase& axes, AxesGpuData& record, const Rect& viewport);
    // Rebuilds the outline and fill of the axes' dirty statistical, bar and shape series.
    static void rebuild_dirty_geometry(AxesBase& axes);
    void render_axes_3d(Axes3D& axes, const Rect& viewport);
    void render_stat_series(const SeriesGpuData& record, SeriesPushConstants pc,
                            std::size_t n, float fill_factor, float outline_width);
    bool need_upload(const Series& series, const SeriesGpuData& record) const;
    // The scissor of `area` within the width x height target and the pane being drawn;
    // none when the pane leaves nothing of it.
    std::optional<Scissor> pane_scissor(const Rect& area, double width, double height) const;
    // Draws the first n points of a solid 2D line over `range`, reduced to its pixel columns,
    // from `buffers` (one per frame slot); false when the line is not dense enough to gain
    // from it. reduced_indices_ then holds the kept samples.
    bool draw_reduced_line(const LineSeries& line, SeriesGpuData& record, std::size_t n,
                           const Rect& viewport, const VisibleRange& range,
                           const SeriesPushConstants& block, std::vector<GrowBuffer>& buffers);
    // What the walked line through reduced_indices_ shades in the view at its width, the
    // pixels it shades fully and the pieces that shade the others (line_overdraw.hpp): those
    // of the record's line_parts when they were made for `view` (the data's upload, empty when
    // the data changed since) and this view, else made again there.
    const CoveredLine& walked_line_parts(const LineSeries& line, SeriesGpuData& record,
                                         const Rect& viewport, const VisibleRange& range,
                                         std::vector<double> view);
    // Draws what cover_line made: the pieces as a polyline, the pixels shaded fully filled.
    void draw_covered_line(const CoveredLine& covered, const Rect& viewport,
                           SeriesPushConstants block, GrowBuffer& buffer);
    // The device pixels of a viewport (line_overdraw.hpp).
    static PixelRaster viewport_raster(const Rect& viewport);
    // Whether a 2D line of n points can be drawn reduced (solid or not: the caller decides).
    bool line_reducible(const SeriesGpuData& record, std::size_t n) const;
    // The line's x was sorted at its last upload, and it still has those n points.
    static bool sorted_line(const SeriesGpuData& record, std::size_t n) {
        return record.x_runs.size() == 1 && record.x_runs.front().count == n;
    }
    // Draws filled circles on the kept samples of reduced_indices_ that can be told apart:
    // those farther than a circle from their neighbours in the line and alone among the
    // line's samples in their circle-sized cell of the viewport.
    void draw_told_apart_points(const LineSeries& line, SeriesGpuData& record,
                                const Rect& viewport, const AxesGpuData& axes,
                                SeriesPushConstants block);
    // Puts those points in told_apart_points_.
    void find_told_apart_points(const LineSeries& line, const SeriesGpuData& record,
                                const Rect& viewport, const AxesGpuData& axes);
    // The width a selected line's highlight is drawn with.
    static constexpr float highlight_line_width = 1.5f;
    // Device pixel columns read on each side of a pixel by the column drawing of dense lines.
    static constexpr int line_column_margin = 3;
    // The most strips on each side the narrow column program reads (lines up to 2 px).
    static constexpr int line_column_narrow_reach = 3;
    // Half-pixel strips a pixel reads on each side for a line of this width; 0 for lines too
    // thick to be drawn in columns.
    static int line_column_reach(float line_width);
    // Draws the line through reduced_indices_ as one quad per pixel column of the viewport;
    // false for lines too thick for it or an axes without a y range.
    bool draw_line_columns(const LineSeries& line, SeriesGpuData& record, const Rect& viewport,
                           const VisibleRange& range, SeriesPushConstants block,
                           std::vector<GrowBuffer>& buffers);
    double polyline_rows(const LineSeries& line, double y_scale, float line_width) const;
    double column_rows(std::size_t pixels, int reach, float line_width) const;

    Backend& backend_;
    TextRenderer text_renderer_;
    PipelineHandle line_pipeline_;
    PipelineHandle scatter_pipeline_;
    PipelineHandle grid_pipeline_;
    PipelineHandle grid_fill_pipeline_;
    PipelineHandle stat_fill_pipeline_;
    PipelineHandle arrow3d_pipeline_;
    PipelineHandle line3d_pipeline_;
    PipelineHandle scatter3d_pipeline_;
    PipelineHandle mesh3d_pipeline_;
    PipelineHandle surface3d_pipeline_;
    PipelineHandle grid3d_pipeline_;
    PipelineHandle grid3d_no_depth_pipeline_;
    PipelineHandle surface_wireframe3d_pipeline_;
    PipelineHandle surface_wireframe3d_transparent_pipeline_;
    PipelineHandle line3d_transparent_pipeline_;
    PipelineHandle scatter3d_transparent_pipeline_;
    PipelineHandle mesh3d_transparent_pipeline_;
    PipelineHandle surface3d_transparent_pipeline_;
    PipelineHandle line_columns_pipeline_;
    PipelineHandle line_columns_narrow_pipeline_;
    PipelineHandle line_mask_pipeline_;
    PipelineHandle line_pieces_pipeline_;
    BufferHandle frame_ubo_;
    std::unordered_map<const AxesBase*, AxesGpuData> axes_gpu_data_;
    std::unordered_map<const Series*, SeriesGpuData> series_gpu_data_;
    std::vector<const Series*> selected_series_;
    std::vector<float> upload_scratch_;
    std::vector<std::size_t> reduced_indices_;
    std::vector<float> reduced_points_;
    std::vector<LineColumn> line_columns_;
    std::vector<float> told_apart_points_;
    std::vector<std::uint64_t> shaded_pixels_;
    std::vector<std::uint8_t> told_apart_cells_;
    bool line_reduction_ = true;
    // The pane of the figure being drawn by render_figure_content; none: the whole target.
    std::optional<Rect> clip_;
    std::vector<float> grid_scratch_;
    std::vector<float> minor_grid_scratch_;
    std::vector<float> bbox_scratch_;
    std::vector<float> tick_scratch_;
    std::vector<float> arrow_scratch_;
    std::vector<double> minor_positions_scratch_;
    std::vector<DepthEntry> opaque_scratch_;
    std::vector<DepthEntry> transparent_scratch_;
    std::unordered_map<const Figure*, FigureLineBuffers> figure_line_buffers_;
    std::vector<float> axis_line_scratch_;
    std::array<std::vector<SeriesGpuData>, 4> pending_deletions_;
    std::uint32_t deletion_slot_ = 0;
    RemovalWatch removals_;
};

}  // namespace quorvel
