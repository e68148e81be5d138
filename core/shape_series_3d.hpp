#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/series.hpp"
#include "core/types.hpp"

namespace quorvel {

enum class ShapeKind3D : std::uint32_t {
    Box = 0,
    Sphere = 1,
    Cylinder = 2,
    Cone = 3,
    Arrow3D = 4,
    Plane = 5,
};

// One solid primitive in data coordinates. `params` by kind: Box centre xyz, half extents
// xyz; Sphere centre xyz, radius; Cylinder first end xyz, second end xyz, radius; Cone base
// xyz, apex xyz, base radius; Arrow3D tail xyz, tip xyz, shaft radius; Plane centre xyz,
// normal xyz (any length), half side. `color` is stored only: the mesh is drawn in the series
// colour.
struct ShapeDef3D {
    ShapeKind3D kind = ShapeKind3D::Box;
    Color color{0, 0, 0, 0};
    std::array<float, 7> params{};
    int segments = 32;
    float arrow_head_length = 0.2f;  // fraction of the arrow's length
    float arrow_head_radius = 2.5f;  // multiple of the shaft radius
};

// 3D annotation solids tessellated into one indexed triangle mesh with per-vertex normals
// (6 floats per vertex). Adders append with defaults; setters act on the newest shape. The
// mesh is stale until `rebuild_geometry`, which auto-fit and the upload run.
class ShapeSeries3D : public Series {
public:
    ShapeSeries3D() = default;

    ShapeSeries3D& box(float cx, float cy, float cz, float hx, float hy, float hz);
    ShapeSeries3D& sphere(float cx, float cy, float cz, float radius);
    ShapeSeries3D& cylinder(float x1, float y1, float z1, float x2, float y2, float z2,
                            float radius);
    ShapeSeries3D& cone(float bx, float by, float bz, float ax, float ay, float az,
                        float radius);
    ShapeSeries3D& arrow3d(float x1, float y1, float z1, float x2, float y2, float z2,
                           float shaft_radius);
    ShapeSeries3D& plane(float cx, float cy, float cz, float nx, float ny, float nz,
                         float half_size);

    ShapeSeries3D& shape_color(const Color& c);
    ShapeSeries3D& segments(int count);
    ShapeSeries3D& arrow_head(float length_fraction, float radius_factor);

    ShapeSeries3D& clear_shapes();
    void rebuild_geometry();
    vec3 compute_centroid() const;
    void get_bounds(vec3& min, vec3& max) const;

    std::uint32_t push_vertex(float px, float py, float pz, float nx, float ny, float nz);
    void push_tri(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    void generate_box(const ShapeDef3D& s);
    void generate_sphere(const ShapeDef3D& s);
    void generate_cylinder(const ShapeDef3D& s);
    void generate_cone(const ShapeDef3D& s);
    void generate_arrow3d(const ShapeDef3D& s);
    void generate_plane(const ShapeDef3D& s);
    // A frustum from (x0, y0, z0) radius r0 to (x1, y1, z1) radius r1, with optional caps.
    void generate_tube(float x0, float y0, float z0, float x1, float y1, float z1, float r0,
                       float r1, int segment_count, bool cap_start, bool cap_end);

    void record_commands(Renderer& renderer) override;

    std::vector<ShapeDef3D> shapes;
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    float ambient = 0.0f;
    float specular = 0.0f;
    float shininess = 0.0f;

private:
    ShapeSeries3D& add(ShapeKind3D kind, std::array<float, 7> params);
    template <typename Change>
    ShapeSeries3D& edit_last(Change&& change);
};

}  // namespace quorvel
