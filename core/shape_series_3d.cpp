/*
 * Turns the list of ShapeDef3D records into one indexed triangle mesh. Adders and setters only
 * edit `shapes` and set `dirty`; rebuild_geometry clears `vertices` and `indices` and runs one
 * generator per shape, in order. Every generator appends through push_vertex, whose return value
 * is the absolute index of the new vertex, so triangles stay valid however much mesh earlier
 * shapes produced. Cylinders, cones and arrows share generate_tube. compute_centroid and
 * get_bounds read the mesh, so they only reflect the last rebuild.
 */
#include "core/shape_series_3d.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quorvel {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

struct V3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float length(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Step k of a full turn in `count` steps. A count of 0 makes no triangles; its lone
// vertices are placed at angle 0 rather than at a NaN angle.
float turn(int k, int count) {
    return count > 0 ? static_cast<float>(k) * kTwoPi / static_cast<float>(count) : 0.0f;
}

// A unit vector perpendicular to the unit vector `u`, taken from the x or y axis rule;
// nothing when it degenerates.
bool perpendicular(V3 u, V3& e1) {
    // Both choices are orthogonal to u, since their dot products with u cancel term by term; for a
    // unit u the first has length sqrt(1 - u.y^2), above 0.43 while |u.y| < 0.9, and the second is
    // at least 0.9 long.
    e1 = std::fabs(u.y) < 0.9f ? V3{u.z, 0.0f, -u.x} : V3{0.0f, -u.z, u.y};
    const float len = length(e1);
    if (len < 1e-8f) {
        return false;
    }
    e1 = e1 * (1.0f / len);
    return true;
}

}  // namespace

ShapeSeries3D& ShapeSeries3D::add(ShapeKind3D kind, std::array<float, 7> params) {
    ShapeDef3D shape;
    shape.kind = kind;
    shape.params = params;
    shapes.push_back(shape);
    dirty = true;
    return *this;
}

ShapeSeries3D& ShapeSeries3D::box(float cx, float cy, float cz, float hx, float hy, float hz) {
    return add(ShapeKind3D::Box, {cx, cy, cz, hx, hy, hz, 0.0f});
}
ShapeSeries3D& ShapeSeries3D::sphere(float cx, float cy, float cz, float radius) {
    return add(ShapeKind3D::Sphere, {cx, cy, cz, radius, 0.0f, 0.0f, 0.0f});
}
ShapeSeries3D& ShapeSeries3D::cylinder(float x1, float y1, float z1, float x2, float y2,
                                       float z2, float radius) {
    return add(ShapeKind3D::Cylinder, {x1, y1, z1, x2, y2, z2, radius});
}
ShapeSeries3D& ShapeSeries3D::cone(float bx, float by, float bz, float ax, float ay, float az,
                                   float radius) {
    return add(ShapeKind3D::Cone, {bx, by, bz, ax, ay, az, radius});
}
ShapeSeries3D& ShapeSeries3D::arrow3d(float x1, float y1, float z1, float x2, float y2,
                                      float z2, float shaft_radius) {
    return add(ShapeKind3D::Arrow3D, {x1, y1, z1, x2, y2, z2, shaft_radius});
}
ShapeSeries3D& ShapeSeries3D::plane(float cx, float cy, float cz, float nx, float ny, float nz,
                                    float half_size) {
    return add(ShapeKind3D::Plane, {cx, cy, cz, nx, ny, nz, half_size});
}

// A setter called before any adder is a no-op and leaves `dirty` untouched.
template <typename Change>
ShapeSeries3D& ShapeSeries3D::edit_last(Change&& change) {
    if (!shapes.empty()) {
        change(shapes.back());
        dirty = true;
    }
    return *this;
}

ShapeSeries3D& ShapeSeries3D::shape_color(const Color& c) {
    return edit_last([&](ShapeDef3D& s) { s.color = c; });
}
ShapeSeries3D& ShapeSeries3D::segments(int count) {
    return edit_last([&](ShapeDef3D& s) { s.segments = count; });
}
ShapeSeries3D& ShapeSeries3D::arrow_head(float length_fraction, float radius_factor) {
    return edit_last([&](ShapeDef3D& s) {
        s.arrow_head_length = length_fraction;
        s.arrow_head_radius = radius_factor;
    });
}

// Clears the mesh too, so bounds and centroid report an empty series even before the next rebuild.
ShapeSeries3D& ShapeSeries3D::clear_shapes() {
    shapes.clear();
    vertices.clear();
    indices.clear();
    dirty = true;
    return *this;
}

// The mesh is rebuilt from scratch, so edits made by setters since the last call are picked up; a
// kind outside the enumerators adds nothing.
void ShapeSeries3D::rebuild_geometry() {
    vertices.clear();
    indices.clear();
    for (const ShapeDef3D& s : shapes) {
        switch (s.kind) {
            case ShapeKind3D::Box: generate_box(s); break;
            case ShapeKind3D::Sphere: generate_sphere(s); break;
            case ShapeKind3D::Cylinder: generate_cylinder(s); break;
            case ShapeKind3D::Cone: generate_cone(s); break;
            case ShapeKind3D::Arrow3D: generate_arrow3d(s); break;
            case ShapeKind3D::Plane: generate_plane(s); break;
            default: break;
        }
    }
}

// Plain mean of the mesh vertices, not of the solids' volume: vertices are duplicated per face,
// seam and cap, so shapes with more segments weigh more. An empty mesh gives a default-constructed
// vec3.
vec3 ShapeSeries3D::compute_centroid() const {
    const std::size_t count = vertices.size() / 6;
    if (count == 0) {
        return {};
    }
    float sx = 0.0f;
    float sy = 0.0f;
    float sz = 0.0f;
    for (std::size_t v = 0; v < count; ++v) {
        sx += vertices[6 * v];
        sy += vertices[6 * v + 1];
        sz += vertices[6 * v + 2];
    }
    const float n = static_cast<float>(count);
    return {sx / n, sy / n, sz / n};
}

void ShapeSeries3D::get_bounds(vec3& min, vec3& max) const {
    const std::size_t count = vertices.size() / 6;
    if (count == 0) {
        min = {};
        max = {};
        return;
    }
    // Starting beyond any ordinary coordinate lets the first vertex replace both ends; std::fmin
    // and std::fmax return the non-NaN operand, so an axis that is NaN in every vertex stays at
    // plus or minus kFar.
    constexpr double kFar = static_cast<double>(1e30f);
    min = {kFar, kFar, kFar};
    max = {-kFar, -kFar, -kFar};
    for (std::size_t v = 0; v < count; ++v) {
        const float* p = &vertices[6 * v];
        min = {std::fmin(min.x, p[0]), std::fmin(min.y, p[1]), std::fmin(min.z, p[2])};
        max = {std::fmax(max.x, p[0]), std::fmax(max.y, p[1]), std::fmax(max.z, p[2])};
    }
}

std::uint32_t ShapeSeries3D::push_vertex(float px, float py, float pz, float nx, float ny,
                                         float nz) {
    // Vertices are 6 floats (position, then normal), so the new index is the float count divided
    // by 6 before the insert.
    const auto index = static_cast<std::uint32_t>(vertices.size() / 6);
    vertices.insert(vertices.end(), {px, py, pz, nx, ny, nz});
    return index;
}

void ShapeSeries3D::push_tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
}

void ShapeSeries3D::generate_box(const ShapeDef3D& s) {
    // Corner signs per face in F1..F4 order; the +-Y faces wind opposite to the others.
    struct Face {
        float normal[3];
        float corners[4][3];
    };
    // Each face gets its own four vertices so its normal stays flat: 24 vertices and 12 triangles
    // per box.
    static constexpr Face kFaces[6] = {
        {{1, 0, 0}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
        {{-1, 0, 0}, {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}}},
        {{0, 1, 0}, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}},
        {{0, -1, 0}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}},
        {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
        {{0, 0, -1}, {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}},
    };
    const auto& p = s.params;
    for (const Face& face : kFaces) {
        std::uint32_t idx[4];
        for (int c = 0; c < 4; ++c) {
            // Corner signs scale the half extents: centre (0,0,0) with half extents (1,2,3) puts
            // the +X face at x = 1, y in [-2, 2], z in [-3, 3].
            idx[c] = push_vertex(p[0] + face.corners[c][0] * p[3], p[1] + face.corners[c][1] * p[4],
                                 p[2] + face.corners[c][2] * p[5], face.normal[0], face.normal[1],
                                 face.normal[2]);
        }
        push_tri(idx[0], idx[1], idx[2]);
        push_tri(idx[0], idx[2], idx[3]);
    }
}

void ShapeSeries3D::generate_sphere(const ShapeDef3D& s) {
    // Rows run from phi = 0 (n.y = 1, the +y pole) to phi = pi over count / 2 stacks, and each row
    // has count + 1 vertices so the seam at a full turn has its own copy. With 32 segments: 16
    // stacks, 17 rows of 33 vertices, 1024 triangles. A negative count adds nothing.
    const int count = s.segments;
    if (count < 0) {
        return;
    }
    const V3 centre{s.params[0], s.params[1], s.params[2]};
    const float r = s.params[3];
    const int stacks = count / 2;
    const std::uint32_t first = static_cast<std::uint32_t>(vertices.size() / 6);
    for (int i = 0; i <= stacks; ++i) {
        const float phi = stacks > 0 ? static_cast<float>(i) * kPi / static_cast<float>(stacks) : 0.0f;
        for (int j = 0; j <= count; ++j) {
            const float theta = turn(j, count);
            const V3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            const V3 p = centre + n * r;
            push_vertex(p.x, p.y, p.z, n.x, n.y, n.z);
        }
    }
    // Counts 0 and 1 give zero stacks, so their pole vertices are pushed but never indexed.
    if (count < 2) {
        return;
    }
    const auto row = static_cast<std::uint32_t>(count + 1);
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < count; ++j) {
            // a is row i, column j; b is the same column one row further towards -y. Triangles
            // touching a pole row are degenerate, since all of that row's vertices coincide.
            const std::uint32_t a = first + static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(j);
            const std::uint32_t b = a + row;
            push_tri(a, b, a + 1);
            push_tri(a + 1, b, b + 1);
        }
    }
}

void ShapeSeries3D::generate_tube(float x0, float y0, float z0, float x1, float y1, float z1,
                                  float r0, float r1, int segment_count, bool cap_start,
                                  bool cap_end) {
    const V3 p0{x0, y0, z0};
    const V3 p1{x1, y1, z1};
    const V3 d = p1 - p0;
    const float len = length(d);
    // Negated so a NaN length is rejected too; a zero-length axis produces nothing, caps included.
    if (!(len >= 1e-8f)) {
        return;
    }
    const V3 u = d * (1.0f / len);
    V3 e1;
    if (!perpendicular(u, e1)) {
        return;
    }
    // u, e1 and e2 form an orthonormal frame, and radial(k) walks the circle around u in count
    // steps.
    const V3 e2 = cross(u, e1);
    const int count = segment_count;
    const auto radial = [&](int k) {
        const float theta = turn(k, count);
        return e1 * std::cos(theta) + e2 * std::sin(theta);
    };

    if (count >= 0) {
        const std::uint32_t first = static_cast<std::uint32_t>(vertices.size() / 6);
        for (int k = 0; k <= count; ++k) {
            const V3 r = radial(k);
            // Tilting the radial direction by (r0 - r1) / len along u gives the slanted side's
            // normal: r0 = 1, r1 = 0, len = 1 gives r + u, 45 degrees off the axis after
            // normalising. A cylinder keeps the pure radial direction.
            V3 n = r + u * ((r0 - r1) / len);
            const float n_len = length(n);
            if (n_len > 1e-8f) {
                n = n * (1.0f / n_len);
            }
            const V3 a = p0 + r * r0;
            const V3 b = p1 + r * r1;
            push_vertex(a.x, a.y, a.z, n.x, n.y, n.z);
            push_vertex(b.x, b.y, b.z, n.x, n.y, n.z);
        }
        // Side vertices come in pairs (start ring, end ring) for k = 0..count, so i, i + 1 belong
        // to ring k and i + 2, i + 3 to ring k + 1.
        std::uint32_t i = first;
        for (int k = 0; k < count; ++k) {
            push_tri(i, i + 1, i + 2);
            push_tri(i + 2, i + 1, i + 3);
            i += 2;
        }
    }

    // A cap is a fan of rim pairs around a centre vertex; the start cap faces -u, the end
    // cap +u, and their triangles wind accordingly.
    const auto cap = [&](V3 centre, float radius, float facing, bool start) {
        const V3 n = u * facing;
        const std::uint32_t middle = push_vertex(centre.x, centre.y, centre.z, n.x, n.y, n.z);
        // Rim vertices are pushed afresh for each triangle, so a cap uses 2 * count + 1 vertices;
        // a negative count adds only the centre vertex.
        for (int k = 0; k < count; ++k) {
            const V3 a = centre + radial(k) * radius;
            const V3 b = centre + radial(k + 1) * radius;
            const std::uint32_t ia = push_vertex(a.x, a.y, a.z, n.x, n.y, n.z);
            const std::uint32_t ib = push_vertex(b.x, b.y, b.z, n.x, n.y, n.z);
            if (start) {
                push_tri(middle, ib, ia);
            } else {
                push_tri(middle, ia, ib);
            }
        }
    };
    // A radius at most 1e-8, such as a cone's apex, gets no cap.
    if (cap_start && r0 > 1e-8f) {
        cap(p0, r0, -1.0f, true);
    }
    if (cap_end && r1 > 1e-8f) {
        cap(p1, r1, 1.0f, false);
    }
}

void ShapeSeries3D::generate_cylinder(const ShapeDef3D& s) {
    const auto& p = s.params;
    generate_tube(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[6], s.segments, true, true);
}

void ShapeSeries3D::generate_cone(const ShapeDef3D& s) {
    const auto& p = s.params;
    // The apex radius 0 collapses the end ring onto the apex, so only the base is capped.
    generate_tube(p[0], p[1], p[2], p[3], p[4], p[5], p[6], 0.0f, s.segments, true, false);
}

void ShapeSeries3D::generate_arrow3d(const ShapeDef3D& s) {
    const auto& p = s.params;
    const V3 tail{p[0], p[1], p[2]};
    const V3 tip{p[3], p[4], p[5]};
    const float r = p[6];
    const float len = length(tip - tail);
    if (!(len >= 1e-8f)) {
        return;
    }
    // The factor reduces to 1 - arrow_head_length: tail (0,0,0), tip (10,0,0) and the default 0.2
    // end the shaft at (8,0,0), and a cone of radius 2.5 r covers the last 2 units.
    const V3 split = tail + (tip - tail) * ((len - len * s.arrow_head_length) / len);
    generate_tube(tail.x, tail.y, tail.z, split.x, split.y, split.z, r, r, s.segments, true,
                  false);
    // Capping the head's base closes the part of its disk wider than the shaft; the shaft's own
    // end stays open.
    generate_tube(split.x, split.y, split.z, tip.x, tip.y, tip.z, r * s.arrow_head_radius, 0.0f,
                  s.segments, true, false);
}

void ShapeSeries3D::generate_plane(const ShapeDef3D& s) {
    const auto& p = s.params;
    // The normal may have any length; it is normalised before the in-plane axes t1 and t2 are
    // built from it.
    V3 n{p[3], p[4], p[5]};
    const float len = length(n);
    if (!(len >= 1e-8f)) {
        return;
    }
    n = n * (1.0f / len);
    V3 t1;
    if (!perpendicular(n, t1)) {
        return;
    }
    const V3 t2 = cross(n, t1);
    const V3 c{p[0], p[1], p[2]};
    const float h = p[6];
    // Corners of a square of side 2h, counter-clockwise about n: with h = 1 each corner lies
    // sqrt(2) from the centre.
    const V3 q[4] = {c - t1 * h - t2 * h, c + t1 * h - t2 * h, c + t1 * h + t2 * h,
                     c - t1 * h + t2 * h};
    std::uint32_t front[4];
    std::uint32_t back[4];
    for (int i = 0; i < 4; ++i) {
        front[i] = push_vertex(q[i].x, q[i].y, q[i].z, n.x, n.y, n.z);
    }
    push_tri(front[0], front[1], front[2]);
    push_tri(front[0], front[2], front[3]);
    // The same four positions again with the reversed normal and reversed winding, so the plane
    // has a lit face on both sides.
    for (int i = 0; i < 4; ++i) {
        back[i] = push_vertex(q[i].x, q[i].y, q[i].z, -n.x, -n.y, -n.z);
    }
    push_tri(back[0], back[2], back[1]);
    push_tri(back[0], back[3], back[2]);
}

void ShapeSeries3D::record_commands(Renderer&) {}

}  // namespace quorvel
