/*
 * Tells the series kinds apart at run time by trying dynamic_cast against each concrete type in
 * turn. kind_of and series_centroid both take the first cast that succeeds. kind_of returns None
 * and series_centroid a default vec3 when no listed type matches.
 */
#include "render/series_kind.hpp"

#include "core/bar_series.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"
#include "core/shape_series.hpp"
#include "core/shape_series_3d.hpp"
#include "core/stat_series.hpp"
#include "core/surface_series.hpp"

namespace quorvel {

// The casts run in the order written, and the first that succeeds decides the result. A series of
// a type not listed here gets SeriesKind::None.
Renderer::SeriesKind Renderer::kind_of(const Series& series) {
    const Series* s = &series;
    if (dynamic_cast<const LineSeries*>(s)) return SeriesKind::Line;
    if (dynamic_cast<const ScatterSeries*>(s)) return SeriesKind::Scatter;
    if (dynamic_cast<const LineSeries3D*>(s)) return SeriesKind::Line3D;
    if (dynamic_cast<const ScatterSeries3D*>(s)) return SeriesKind::Scatter3D;
    if (dynamic_cast<const SurfaceSeries*>(s)) return SeriesKind::Surface;
    if (dynamic_cast<const MeshSeries*>(s)) return SeriesKind::Mesh;
    if (dynamic_cast<const BoxPlotSeries*>(s)) return SeriesKind::BoxPlot;
    if (dynamic_cast<const ViolinSeries*>(s)) return SeriesKind::Violin;
    if (dynamic_cast<const HistogramSeries*>(s)) return SeriesKind::Histogram;
    if (dynamic_cast<const BarSeries*>(s)) return SeriesKind::Bar;
    if (dynamic_cast<const ShapeSeries*>(s)) return SeriesKind::Shape;
    if (dynamic_cast<const ShapeSeries3D*>(s)) return SeriesKind::Shape3D;
    return SeriesKind::None;
}

// Only five kinds are tried here: LineSeries3D, ScatterSeries3D, SurfaceSeries, MeshSeries and
// ShapeSeries3D. Each one computes its own centroid, and any other series falls through to a
// value-initialised vec3.
vec3 series_centroid(const Series& series) {
    const Series* s = &series;
    if (auto* line = dynamic_cast<const LineSeries3D*>(s)) return line->compute_centroid();
    if (auto* scatter = dynamic_cast<const ScatterSeries3D*>(s)) return scatter->compute_centroid();
    if (auto* surface = dynamic_cast<const SurfaceSeries*>(s)) return surface->compute_centroid();
    if (auto* mesh = dynamic_cast<const MeshSeries*>(s)) return mesh->compute_centroid();
    if (auto* shapes = dynamic_cast<const ShapeSeries3D*>(s)) return shapes->compute_centroid();
    return {};
}

}  // namespace quorvel
