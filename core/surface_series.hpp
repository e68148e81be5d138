#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/series.hpp"
#include "core/types.hpp"

namespace quorvel {

// The numbers are what the surface shader receives as its colormap selector.
enum class ColormapType : std::uint32_t {
    None = 0,
    Viridis = 1,
    Plasma = 2,
    Inferno = 3,
    Magma = 4,
    Jet = 5,
    Coolwarm = 6,
    Grayscale = 7,
};

// Generated surface geometry: 6 floats per vertex (position, normal) and a triangle list
// (filled surface) or a line list (wireframe).
struct SurfaceMesh {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    std::size_t vertex_count = 0;
    std::size_t triangle_count = 0;
};

// A height field z over the grid x (columns) by y (rows): z[i * cols + j] is the height at
// (x[j], y[i]). The meshes are derived state, regenerated when stale and needed.
class SurfaceSeries : public Series {
public:
    SurfaceSeries(std::span<const float> x_grid, std::span<const float> y_grid,
                  std::span<const float> z_values);

    void set_data(std::span<const float> x_grid, std::span<const float> y_grid,
                  std::span<const float> z_values);
    // A grid whose sizes disagree (fewer than two rows or columns, or z not rows x cols)
    // gives no mesh: the validity flag stays false and nothing is drawn.
    void generate_mesh();
    void generate_wireframe_mesh();
    // Selects the ramp by its exact lower-case name; any other text selects None.
    SurfaceSeries& colormap(const std::string& name);
    static Color sample_colormap(ColormapType type, float t);

    vec3 compute_centroid() const;
    // Smallest and largest x, y and z, NaN skipped; (0, 0, 0) twice when an array is empty.
    void get_bounds(vec3& min, vec3& max) const;

    void record_commands(Renderer& renderer) override;

    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> z;
    std::int32_t rows = 0;
    std::int32_t cols = 0;
    SurfaceMesh mesh;
    SurfaceMesh wireframe_mesh;
    bool mesh_valid = false;
    bool wireframe_valid = false;
    ColormapType colormap_type = ColormapType::None;
    // The spare_ values are stored by figure files and copied by duplication; nothing
    // else reads them.
    float spare_float0 = 0.0f;
    float spare_float1 = 1.0f;
    float ambient = 0.0f;
    float specular = 0.0f;
    float shininess = 0.0f;  // used by the renderer only when positive
    std::int32_t spare_int = 0;
    bool spare_flag0 = true;
    bool wireframe = false;
    bool spare_flag1 = false;
    float spare_float2 = 0.1f;
    float spare_float3 = 1.0f;

private:
    bool grid_is_consistent() const;
    void push_grid_vertices(SurfaceMesh& target, bool with_normals) const;
};

// Ready-made lit geometry: 6 floats per vertex (position, normal) and a triangle list.
// Triangles that refer past the vertex list are dropped when either array is set, so the
// index list is always safe to draw.
class MeshSeries : public Series {
public:
    MeshSeries(std::span<const float> vertex_data, std::span<const unsigned int> index_data);

    void set_vertices(std::span<const float> vertex_data);
    void set_indices(std::span<const unsigned int> index_data);

    std::size_t vertex_count() const { return vertices.size() / 6; }
    vec3 compute_centroid() const;
    void get_bounds(vec3& min, vec3& max) const;

    void record_commands(Renderer& renderer) override;

    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    float ambient = 0.0f;
    float specular = 0.0f;
    float shininess = 0.0f;
    // Stored by figure files and copied by duplication; nothing else reads them.
    std::int32_t spare_int = 0;
    bool spare_flag0 = true;
    bool spare_flag1 = false;

private:
    void drop_out_of_range_triangles();
};

}  // namespace quorvel
