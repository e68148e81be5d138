// The drawing hooks of the 3D series kinds. They upload through the renderer, so they are
// defined beside it: the plot model declares them but never includes the renderer.
#include "core/series_3d.hpp"
#include "core/surface_series.hpp"
#include "render/renderer.hpp"

namespace quorvel {

void LineSeries3D::record_commands(Renderer& renderer) {
    if (visible) {
        renderer.upload_series_data(*this);
    }
}

void ScatterSeries3D::record_commands(Renderer& renderer) {
    if (visible) {
        renderer.upload_series_data(*this);
    }
}

// Brings the mesh the `wireframe` flag selects up to date and uploads it.
// The upload regenerates the stale mesh it needs.
void SurfaceSeries::record_commands(Renderer& renderer) {
    if (visible) {
        renderer.upload_series_data(*this);
    }
}

void MeshSeries::record_commands(Renderer& renderer) {
    if (visible) {
        renderer.upload_series_data(*this);
    }
}

}  // namespace quorvel
