#include <algorithm>
#include <cstring>
#include <limits>

#include "core/bar_series.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"
#include "core/shape_series.hpp"
#include "core/shape_series_3d.hpp"
#include "core/stat_series.hpp"
#include "core/surface_series.hpp"
#include "render/renderer.hpp"

namespace quorvel {
namespace {

// The arrays one upload reads: double for the 2D line and scatter kinds, float for the
// outlines of the others and for 3D points. The point count is the common length of the
// arrays, so a y (or z) array shorter than its x array is never read past its end.
template <typename T>
struct PointSource {
    const std::vector<T>* x = nullptr;
    const std::vector<T>* y = nullptr;
    const std::vector<T>* z = nullptr;

    std::size_t count() const {
        std::size_t n = std::min(x->size(), y->size());
        if (z != nullptr) n = std::min(n, z->size());
        return n;
    }
};

// Position and normal of one mesh, surface or 3D shape vertex.
constexpr std::size_t mesh_vertex_floats = 6;

struct StatGeometry {
    PointSource<float> outline;
    const std::vector<float>* fill = nullptr;
};

// Brings the geometry of a statistical or shape kind up to date and names its arrays.
template <typename Kind>
StatGeometry rebuilt(Series& series) {
    auto& kind = static_cast<Kind&>(series);
    kind.rebuild_geometry();
    return {{&kind.outline_x, &kind.outline_y, nullptr}, &kind.fill_vertices};
}

// The sorted runs of a line's x, which pixel columns are read by; none when runs are so short
// on average that reading by runs would keep most samples anyway. False when the line is to be
// reduced walking it in its order instead: its runs are that short, or so many that the
// segments joining them (each drawn, however long) would cost more than the walk.
bool find_sorted_runs(const std::vector<double>& x, std::size_t n, std::vector<SortedRun>& runs) {
    constexpr std::size_t least_samples_a_run = 16;
    constexpr std::size_t most_runs_joined = 256;
    if (sorted_runs(x.data(), n, n / least_samples_a_run + 1, runs) &&
        runs.size() <= most_runs_joined)
        return true;
    runs.clear();
    runs.shrink_to_fit();
    return false;
}

template <typename T>
void write_points_2d(std::vector<float>& out, const PointSource<T>& src, std::size_t n, double ox,
                     double oy) {
    if (out.size() < 2 * n) out.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = static_cast<float>(static_cast<double>((*src.x)[i]) - ox);
        out[2 * i + 1] = static_cast<float>(static_cast<double>((*src.y)[i]) - oy);
    }
}

}  // namespace

void Renderer::upload_series_data(Series& series, double ox, double oy) {
    const SeriesKind kind = kind_of(series);
    SeriesGpuData& record = record_for(series);
    if (record.kind == SeriesKind::None) record.kind = kind;

    // Replaces `handle` when the stored count is below `needed`, as the upload rules say.
    const auto replace_if_short = [this](BufferHandle& handle, std::size_t stored,
                                         std::size_t needed, BufferUsage usage,
                                         std::size_t bytes) {
        if (handle && stored >= needed) return;
        if (handle) backend_.destroy_buffer(handle);
        handle = backend_.create_buffer(usage, bytes);
    };
    // Whole vertices only: stray floats after the last vertex are not uploaded, so a reused
    // buffer (sized by its vertex count) is never overrun.
    const auto upload_mesh = [&](const std::vector<float>& vertices, std::size_t vertex_count,
                                 const std::vector<std::uint32_t>& indices) {
        const std::size_t vertex_bytes = vertex_count * mesh_vertex_floats * sizeof(float);
        replace_if_short(record.data_buffer, record.data_count, vertex_count, BufferUsage::Vertex,
                         vertex_bytes);
        backend_.upload_buffer(record.data_buffer, vertices.data(), vertex_bytes, 0);
        record.data_count = vertex_count;
        const std::size_t index_bytes = indices.size() * sizeof(std::uint32_t);
        replace_if_short(record.index_buffer, record.index_count, indices.size(),
                         BufferUsage::Index, index_bytes);
        backend_.upload_buffer(record.index_buffer, indices.data(), index_bytes, 0);
        record.index_count = indices.size();
    };

    switch (kind) {
    case SeriesKind::Line:
    case SeriesKind::Scatter:
    case SeriesKind::BoxPlot:
    case SeriesKind::Violin:
    case SeriesKind::Histogram:
    case SeriesKind::Bar:
    case SeriesKind::Shape: {
        StatGeometry geometry;
        PointSource<double> points;
        if (kind == SeriesKind::Line) {
            auto& line = static_cast<LineSeries&>(series);
            points = {&line.x, &line.y, nullptr};
        } else if (kind == SeriesKind::Scatter) {
            auto& scatter = static_cast<ScatterSeries&>(series);
            points = {&scatter.x, &scatter.y, nullptr};
        } else if (kind == SeriesKind::BoxPlot) {
            geometry = rebuilt<BoxPlotSeries>(series);
        } else if (kind == SeriesKind::Violin) {
            geometry = rebuilt<ViolinSeries>(series);
        } else if (kind == SeriesKind::Histogram) {
            geometry = rebuilt<HistogramSeries>(series);
        } else if (kind == SeriesKind::Bar) {
            geometry = rebuilt<BarSeries>(series);
        } else {
            geometry = rebuilt<ShapeSeries>(series);
        }
        const bool own_points = points.x != nullptr;
        const std::size_t n = own_points ? points.count() : geometry.outline.count();
        if (n == 0) {
            // Nothing to upload, and nothing of the last upload may stay drawn: fills and
            // outliers are drawn by their stored counts.
            record.fill_count = 0;
            record.marker_count = 0;
            return;
        }
        replace_if_short(record.data_buffer, record.data_count, n, BufferUsage::Storage, 16 * n);
        if (own_points) {
            write_points_2d(upload_scratch_, points, n, ox, oy);
        } else {
            write_points_2d(upload_scratch_, geometry.outline, n, ox, oy);
        }
        backend_.upload_buffer(record.data_buffer, upload_scratch_.data(), 8 * n, 0);
        record.data_count = n;
        record.origin_x = ox;
        record.origin_y = oy;
        if (kind == SeriesKind::Line) {
            record.x_walked = !find_sorted_runs(*points.x, n, record.x_runs);
            // What was kept of a walked line's last frames goes with its walk.
            if (!record.x_walked) record.walk = record.line_parts = {};
        }

        if (geometry.fill != nullptr) {
            const std::vector<float>& fill = *geometry.fill;
            const std::size_t t = fill.size() / 3;
            if (t == 0) {
                record.fill_count = 0;
            } else {
                replace_if_short(record.fill_buffer, record.fill_count, t, BufferUsage::Vertex,
                                 24 * t);
                const float* source = fill.data();
                if (ox != 0.0 || oy != 0.0) {
                    if (upload_scratch_.size() < 3 * t) upload_scratch_.resize(3 * t);
                    for (std::size_t i = 0; i < t; ++i) {
                        upload_scratch_[3 * i] =
                            static_cast<float>(static_cast<double>(fill[3 * i]) - ox);
                        upload_scratch_[3 * i + 1] =
                            static_cast<float>(static_cast<double>(fill[3 * i + 1]) - oy);
                        upload_scratch_[3 * i + 2] = fill[3 * i + 2];
                    }
                    source = upload_scratch_.data();
                }
                backend_.upload_buffer(record.fill_buffer, source, 12 * t, 0);
                record.fill_count = t;
            }
        }

        if (kind == SeriesKind::BoxPlot) {
            auto& box = static_cast<BoxPlotSeries&>(series);
            const PointSource<float> outliers{&box.outlier_x, &box.outlier_y, nullptr};
            const std::size_t m = outliers.count();
            if (m == 0) {
                record.marker_count = 0;
            } else {
                replace_if_short(record.marker_buffer, record.marker_count, m,
                                 BufferUsage::Storage, 16 * m);
                write_points_2d(upload_scratch_, outliers, m, ox, oy);
                backend_.upload_buffer(record.marker_buffer, upload_scratch_.data(), 8 * m, 0);
                record.marker_count = m;
            }
        }
        break;
    }
    case SeriesKind::Line3D:
    case SeriesKind::Scatter3D: {
        PointSource<float> points;
        if (kind == SeriesKind::Line3D) {
            auto& line = static_cast<LineSeries3D&>(series);
            points = {&line.x, &line.y, &line.z};
        } else {
            auto& scatter = static_cast<ScatterSeries3D&>(series);
            points = {&scatter.x, &scatter.y, &scatter.z};
        }
        const std::size_t n = points.count();
        if (n == 0) return;
        replace_if_short(record.data_buffer, record.data_count, n, BufferUsage::Storage, 32 * n);
        if (upload_scratch_.size() < 4 * n) upload_scratch_.resize(4 * n);
        for (std::size_t i = 0; i < n; ++i) {
            upload_scratch_[4 * i] = (*points.x)[i];
            upload_scratch_[4 * i + 1] = (*points.y)[i];
            upload_scratch_[4 * i + 2] = (*points.z)[i];
            upload_scratch_[4 * i + 3] = 0.0f;
        }
        backend_.upload_buffer(record.data_buffer, upload_scratch_.data(), 16 * n, 0);
        record.data_count = n;
        break;
    }
    case SeriesKind::Surface: {
        auto& surface = static_cast<SurfaceSeries&>(series);
        if (surface.wireframe && !surface.wireframe_valid) surface.generate_wireframe_mesh();
        if (!surface.wireframe && !surface.mesh_valid) surface.generate_mesh();
        if (!(surface.wireframe ? surface.wireframe_valid : surface.mesh_valid)) return;
        const SurfaceMesh& mesh = surface.wireframe ? surface.wireframe_mesh : surface.mesh;
        if (mesh.vertices.empty() || mesh.indices.empty()) return;
        upload_mesh(mesh.vertices, mesh.vertex_count, mesh.indices);
        break;
    }
    case SeriesKind::Mesh: {
        auto& mesh = static_cast<MeshSeries&>(series);
        if (mesh.vertices.empty() || mesh.indices.empty()) return;
        upload_mesh(mesh.vertices, mesh.vertices.size() / mesh_vertex_floats, mesh.indices);
        break;
    }
    case SeriesKind::Shape3D: {
        auto& shapes = static_cast<ShapeSeries3D&>(series);
        shapes.rebuild_geometry();
        if (shapes.vertices.empty() || shapes.indices.empty()) return;
        upload_mesh(shapes.vertices, shapes.vertices.size() / mesh_vertex_floats,
                    shapes.indices);
        break;
    }
    case SeriesKind::None:
        return;
    }
    series.mark_uploaded();
}

}  // namespace quorvel
