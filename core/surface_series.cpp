/*
 * Builds drawable geometry for height-field surfaces and for ready-made triangle meshes, and
 * samples the colour ramps applied to surfaces. `set_data` copies the grid, takes rows and columns
 * from the y and x sizes, and marks both derived meshes stale. `generate_mesh` and
 * `generate_wireframe_mesh` each check the grid, then share `push_grid_vertices` for the
 * position-and-normal array before adding their own index list. `MeshSeries` copies caller
 * geometry and, on every change of either array, compacts its index list so that no triangle names
 * a missing vertex. Both series report centroid and bounds from their stored positions.
 */
#include "core/surface_series.hpp"

#include <algorithm>
#include <cmath>

#include "core/logger.hpp"

namespace quorvel {
namespace {

// c0 + c1 t + c2 t^2 + c3 t^3 by fused steps, clamped to [0, 1].
float ramp(float t, float c0, float c1, float c2 = 0.0f, float c3 = 0.0f) {
    float v = std::fma(c1, t, c0);
    v = std::fma(c2, t * t, v);
    v = std::fma(c3, t * t * t, v);
    return std::clamp(v, 0.0f, 1.0f);
}

float jet(float t, float centre) {
    return std::clamp(std::fma(-4.0f, std::fabs(t - centre), 1.5f), 0.0f, 1.0f);
}

// Appends position then normal, matching the 6-float vertex stride read elsewhere.
void push_vertex(std::vector<float>& out, float px, float py, float pz, float nx, float ny,
                 float nz) {
    out.insert(out.end(), {px, py, pz, nx, ny, nz});
}

}  // namespace

SurfaceSeries::SurfaceSeries(std::span<const float> x_grid, std::span<const float> y_grid,
                             std::span<const float> z_values) {
    set_data(x_grid, y_grid, z_values);
}

void SurfaceSeries::set_data(std::span<const float> x_grid, std::span<const float> y_grid,
                             std::span<const float> z_values) {
    x.assign(x_grid.begin(), x_grid.end());
    y.assign(y_grid.begin(), y_grid.end());
    z.assign(z_values.begin(), z_values.end());
    // Rows follow y and columns follow x, so z must be laid out row by row with y.size() rows.
    rows = static_cast<std::int32_t>(y.size());
    cols = static_cast<std::int32_t>(x.size());
    mesh_valid = false;
    wireframe_valid = false;
    dirty = true;
}

// `rows` and `cols` are public, so the arrays are checked against them too.
bool SurfaceSeries::grid_is_consistent() const {
    if (cols < 2 || rows < 2) {
        return false;
    }
    const auto r = static_cast<std::uint64_t>(rows);
    const auto c = static_cast<std::uint64_t>(cols);
    // The product is taken in 64 bits so that two large public counts cannot wrap. Longer x or y
    // arrays are accepted; only their first `cols` and `rows` entries are read.
    return r * c == z.size() && x.size() >= c && y.size() >= r;
}

void SurfaceSeries::push_grid_vertices(SurfaceMesh& target, bool with_normals) const {
    const auto r = static_cast<std::size_t>(rows);
    const auto c = static_cast<std::size_t>(cols);
    target.vertices.clear();
    target.indices.clear();
    // Vertices are stored row-major, so vertex (i, j) has index i * c + j, which the index
    // builders rely on.
    target.vertex_count = r * c;
    target.vertices.reserve(6 * r * c);
    const auto at = [&](std::size_t i, std::size_t j) { return z[i * c + j]; };
    for (std::size_t i = 0; i < r; ++i) {
        for (std::size_t j = 0; j < c; ++j) {
            float nx = 0.0f;
            float ny = 0.0f;
            float nz = 1.0f;
            // Border vertices lack a neighbour on one side and keep the upward normal (0, 0, 1);
            // the wireframe pass keeps it everywhere.
            const bool border = i == 0 || j == 0 || i == r - 1 || j == c - 1;
            if (with_normals && !border) {
                // Central differences over the two neighbouring grid steps.
                const float dzdx =
                    (at(i, j + 1) - at(i, j - 1)) / ((x[j] - x[j - 1]) + (x[j + 1] - x[j]));
                const float dzdy =
                    (at(i + 1, j) - at(i - 1, j)) / ((y[i] - y[i - 1]) + (y[i + 1] - y[i]));
                // The unnormalised normal of z = f(x, y) is (-dz/dx, -dz/dy, 1).
                const double gx = -static_cast<double>(dzdx);
                const double gy = -static_cast<double>(dzdy);
                const double length = std::sqrt(gx * gx + gy * gy + 1.0);
                // For any non-NaN gradient the length is at least 1, so the zero normal is reached
                // only when a NaN height or a 0/0 step makes the length NaN.
                if (length > 1e-12) {
                    nx = static_cast<float>(gx / length);
                    ny = static_cast<float>(gy / length);
                    nz = static_cast<float>(1.0 / length);
                } else {
                    nx = ny = nz = 0.0f;
                }
            }
            push_vertex(target.vertices, x[j], y[i], at(i, j), nx, ny, nz);
        }
    }
}

void SurfaceSeries::generate_mesh() {
    if (!grid_is_consistent()) {
        mesh_valid = false;
        return;
    }
    push_grid_vertices(mesh, true);
    const auto r = static_cast<std::uint32_t>(rows);
    const auto c = static_cast<std::uint32_t>(cols);
    // Two triangles per cell: a 3 x 4 grid gives 2 * 2 * 3 = 12 triangles and 36 indices.
    mesh.triangle_count = static_cast<std::size_t>(2 * r - 2) * (c - 1);
    mesh.indices.reserve(3 * mesh.triangle_count);
    for (std::uint32_t i = 1; i < r; ++i) {
        for (std::uint32_t j = 0; j + 1 < c; ++j) {
            // `a` is the cell's corner in the previous row and `b` the one below it; both
            // triangles (a, b, a+1) and (a+1, b, b+1) keep the same winding.
            const std::uint32_t a = (i - 1) * c + j;
            const std::uint32_t b = i * c + j;
            mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    mesh_valid = true;
}

void SurfaceSeries::generate_wireframe_mesh() {
    if (!grid_is_consistent()) {
        wireframe_valid = false;
        return;
    }
    push_grid_vertices(wireframe_mesh, false);
    const auto r = static_cast<std::uint32_t>(rows);
    const auto c = static_cast<std::uint32_t>(cols);
    // Segments along each row, then along each column: a 3 x 4 grid gives 3 * 3 + 4 * 2 = 17
    // lines. The index list was cleared by `push_grid_vertices`.
    for (std::uint32_t i = 0; i < r; ++i) {
        for (std::uint32_t j = 0; j + 1 < c; ++j) {
            wireframe_mesh.indices.insert(wireframe_mesh.indices.end(), {i * c + j, i * c + j + 1});
        }
    }
    for (std::uint32_t j = 0; j < c; ++j) {
        for (std::uint32_t i = 0; i + 1 < r; ++i) {
            wireframe_mesh.indices.insert(wireframe_mesh.indices.end(), {i * c + j, (i + 1) * c + j});
        }
    }
    // A zero triangle count marks this mesh's indices as a line list.
    wireframe_mesh.triangle_count = 0;
    wireframe_valid = true;
}

SurfaceSeries& SurfaceSeries::colormap(const std::string& name) {
    static constexpr std::pair<const char*, ColormapType> kNames[] = {
        {"viridis", ColormapType::Viridis}, {"plasma", ColormapType::Plasma},
        {"inferno", ColormapType::Inferno}, {"magma", ColormapType::Magma},
        {"jet", ColormapType::Jet},         {"coolwarm", ColormapType::Coolwarm},
        {"grayscale", ColormapType::Grayscale}};
    colormap_type = ColormapType::None;
    // The names are distinct, so at most one entry matches; with no match the reset to None
    // stands.
    for (const auto& [text, type] : kNames) {
        if (name == text) {
            colormap_type = type;
        }
    }
    dirty = true;
    return *this;
}

Color SurfaceSeries::sample_colormap(ColormapType type, float t) {
    // A NaN parameter samples the top of the ramp; out-of-range values are pinned to the ends.
    t = std::isnan(t) ? 1.0f : std::clamp(t, 0.0f, 1.0f);
    switch (type) {
        case ColormapType::Viridis:
            return {ramp(t, -0.35f, 1.7f, -0.9f, 0.55f), ramp(t, -0.05f, 0.7f, 0.3f),
                    ramp(t, 0.33f, 0.7f, -1.6f, 0.6f), 1.0f};
        case ColormapType::Plasma:
            return {ramp(t, 0.05f, 2.2f, -1.3f), ramp(t, -0.2f, 1.2f),
                    ramp(t, 0.53f, 0.5f, -2.0f, 1.0f), 1.0f};
        case ColormapType::Inferno:
            return {ramp(t, -0.1f, 2.5f, -1.5f), ramp(t, -0.3f, 1.5f),
                    ramp(t, 0.1f, 2.0f, -3.5f, 1.5f), 1.0f};
        case ColormapType::Magma:
            return {ramp(t, -0.05f, 2.0f, -0.8f), ramp(t, -0.3f, 1.3f, 0.1f),
                    ramp(t, 0.15f, 1.5f, -2.5f, 1.5f), 1.0f};
        case ColormapType::Jet:
            // At t = 0.5 this gives (0.5, 1, 0.5): green saturates while red and blue sit halfway
            // down their slopes.
            return {jet(t, 0.75f), jet(t, 0.5f), jet(t, 0.25f), 1.0f};
        case ColormapType::Coolwarm:
            return {ramp(t, 0.23f, 1.5f, -0.7f), ramp(t, 0.3f, 1.2f, -1.5f),
                    ramp(t, 0.75f, -0.5f, -0.2f), 1.0f};
        case ColormapType::Grayscale:
            return {t, t, t, 1.0f};
        default:
            // None, and any value outside the listed ramps, draw as mid-grey.
            return {0.5f, 0.5f, 0.5f, 1.0f};
    }
}

vec3 SurfaceSeries::compute_centroid() const {
    if (x.empty() || y.empty() || z.empty()) {
        return {};
    }
    // Each axis array is averaged on its own, so x and y are means over columns and rows, not over
    // grid points, and z is the mean height.
    const auto mean = [](const std::vector<float>& v) {
        float sum = 0.0f;
        for (const float value : v) {
            sum += value;
        }
        return static_cast<double>(sum / static_cast<float>(v.size()));
    };
    return {mean(x), mean(y), mean(z)};
}

void SurfaceSeries::get_bounds(vec3& min, vec3& max) const {
    if (x.empty() || y.empty() || z.empty()) {
        min = {};
        max = {};
        return;
    }
    // fmin/fmax ignore NaN: a hole in the height field must not decide the range, which a
    // less-than search lets it do (a NaN first stays the minimum, a NaN later resets the
    // maximum to whatever follows it).
    const auto range = [](const std::vector<float>& v, double& lo, double& hi) {
        // A NaN front value is replaced on the first comparison, since fmin and fmax return the
        // other operand.
        lo = v.front();
        hi = v.front();
        for (const float value : v) {
            lo = std::fmin(lo, value);
            hi = std::fmax(hi, value);
        }
    };
    range(x, min.x, max.x);
    range(y, min.y, max.y);
    range(z, min.z, max.z);
}

MeshSeries::MeshSeries(std::span<const float> vertex_data,
                       std::span<const unsigned int> index_data)
    : vertices(vertex_data.begin(), vertex_data.end()),
      indices(index_data.begin(), index_data.end()) {
    // Filtering happens on construction too, so the index list is in range from the start.
    drop_out_of_range_triangles();
}

void MeshSeries::set_vertices(std::span<const float> vertex_data) {
    vertices.assign(vertex_data.begin(), vertex_data.end());
    // Shrinking the vertex array permanently removes the triangles that named the lost vertices; a
    // later larger vertex array does not bring them back.
    drop_out_of_range_triangles();
    dirty = true;
}

void MeshSeries::set_indices(std::span<const unsigned int> index_data) {
    indices.assign(index_data.begin(), index_data.end());
    drop_out_of_range_triangles();
    dirty = true;
}

// Keeps every triangle (and a trailing partial one) whose indices all name a vertex.
void MeshSeries::drop_out_of_range_triangles() {
    // Counts whole vertices only; leftover floats short of a full 6 are ignored.
    const std::size_t count = vertex_count();
    std::size_t kept = 0;
    // Compacts in place: `kept` never passes `start`, so no unread index is overwritten. For
    // example, with 4 vertices, {0,1,2, 0,5,3, 1,2} keeps 5 indices and warns about 3.
    for (std::size_t start = 0; start < indices.size(); start += 3) {
        const std::size_t end = std::min(start + 3, indices.size());
        const bool valid = std::all_of(indices.begin() + static_cast<std::ptrdiff_t>(start),
                                       indices.begin() + static_cast<std::ptrdiff_t>(end),
                                       [&](std::uint32_t index) { return index < count; });
        if (valid) {
            for (std::size_t k = start; k < end; ++k) {
                indices[kept++] = indices[k];
            }
        }
    }
    if (kept != indices.size()) {
        const std::size_t dropped = indices.size() - kept;
        indices.resize(kept);
        QUORVEL_LOG_WARN("series", "mesh: dropped {} indices that point past its {} vertices",
                         dropped, count);
    }
}

vec3 MeshSeries::compute_centroid() const {
    const std::size_t k = vertex_count();
    if (k == 0) {
        return {};
    }
    double sx = 0.0;
    double sy = 0.0;
    double sz = 0.0;
    // Sums are taken in double, stepping by 6 floats so that the normals are skipped.
    for (std::size_t v = 0; v < k; ++v) {
        sx += vertices[6 * v];
        sy += vertices[6 * v + 1];
        sz += vertices[6 * v + 2];
    }
    const double n = static_cast<double>(static_cast<float>(k));
    return {sx / n, sy / n, sz / n};
}

void MeshSeries::get_bounds(vec3& min, vec3& max) const {
    // Fewer than three floats hold no position, so the bounds collapse to the origin.
    if (vertices.size() < 3) {
        min = {};
        max = {};
        return;
    }
    // The first position seeds both corners; with 3 to 5 floats it is the only one read, since
    // `vertex_count` is then 0.
    min = {vertices[0], vertices[1], vertices[2]};
    max = min;
    for (std::size_t v = 1; v < vertex_count(); ++v) {
        const float* p = &vertices[6 * v];
        min = {std::fmin(min.x, p[0]), std::fmin(min.y, p[1]), std::fmin(min.z, p[2])};
        max = {std::fmax(max.x, p[0]), std::fmax(max.y, p[1]), std::fmax(max.z, p[2])};
    }
}

}  // namespace quorvel
