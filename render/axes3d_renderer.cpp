/*
 * Builds the CPU geometry of a 3D axes' decorations (box edges, grid lines and tick anchors) and
 * the shaded meshes of its axis arrows. rebuild takes the box corners from the axes limits rounded
 * through float, then refills each record; it clears the grid itself because the plane generators
 * only append. Grid lines come either from the axes' tick positions or from even divisions of the
 * box. Arrows are built in float around an orthonormal frame of their direction and written as
 * interleaved position and normal floats.
 */
#include "render/axes3d_renderer.hpp"

#include <cmath>
#include <numbers>

#include "core/axes_3d.hpp"

namespace quorvel {
namespace {

// Rounds a double to the nearest float and back, so data-unit geometry equals what float vertex
// buffers will hold.
double through_float(double v) { return static_cast<double>(static_cast<float>(v)); }

std::vector<float> as_floats(const std::vector<double>& values) {
    return {values.begin(), values.end()};
}

// Lines at min + i (max - min) / n for i = 0..n; none for n <= 0.
std::vector<float> divisions(double min, double max, int n) {
    std::vector<float> out;
    if (n <= 0) return out;
    // The step is rounded to float before use; for min 0, max 1, n 4 the lines are 0, 0.25, 0.5,
    // 0.75 and 1.
    const float step = static_cast<float>((max - min) / n);
    for (int i = 0; i <= n; ++i) out.push_back(static_cast<float>(min + i * double{step}));
    return out;
}

// Any axis other than 0 or 1 selects z.
double& component(vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The lines of one plane spanned by axes `a` and `b` (0 x, 1 y, 2 z), the third axis fixed at
// `plane`: at each first tick a line across the whole b range, then at each second tick a
// line across the whole a range.
void append_plane(std::vector<vec3>& out, vec3 min, vec3 max, int a, int b, float plane,
                  const std::vector<float>& first, const std::vector<float>& second) {
    // The axis indices 0, 1 and 2 sum to 3, so the remaining one is 3 - a - b; the xz plane (0, 2)
    // fixes y (1).
    const int fixed = 3 - a - b;
    auto line = [&](int along, int across, float t) {
        for (const double end : {component(min, along), component(max, along)}) {
            vec3 p;
            component(p, fixed) = plane;
            component(p, across) = t;
            component(p, along) = end;
            out.push_back(p);
        }
    };
    // Each first-axis tick t gives a line with a = t running from min to max along b; on the xy
    // plane, x tick 2 gives (2, min.y, plane) to (2, max.y, plane).
    for (const float t : first) line(b, a, t);
    for (const float t : second) line(a, b, t);
}

void fill_ticks(Axes3DRenderer::TickMarkData& data, const TickResult& ticks, auto&& anchor) {
    data.positions.clear();
    data.labels.clear();
    for (std::size_t i = 0; i < ticks.positions.size(); ++i) {
        data.positions.push_back(anchor(through_float(ticks.positions[i])));
        // Missing labels become empty strings, so positions and labels always have the same
        // length.
        data.labels.push_back(i < ticks.labels.size() ? ticks.labels[i] : std::string());
    }
}

struct float3 {
    float x = 0, y = 0, z = 0;
};
float3 operator+(float3 a, float3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float3 operator-(float3 a, float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float3 operator*(float3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float3 operator/(float3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
float length(float3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
float3 cross(float3 a, float3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float3 to_float3(vec3 v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace

void axes3d_box(const Axes3D& axes, vec3& min, vec3& max) {
    const AxisLimits x = axes.x_limits(), y = axes.y_limits(), z = axes.z_limits();
    min = {through_float(x.min), through_float(y.min), through_float(z.min)};
    max = {through_float(x.max), through_float(y.max), through_float(z.max)};
}

void Axes3DRenderer::BoundingBoxData::generate(vec3 min, vec3 max) {
    // Corners 0 to 3 go round the z = min face and 4 to 7 round the z = max face in the same
    // order.
    const vec3 c[8] = {
        {min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, max.y, min.z},
        {min.x, max.y, min.z}, {min.x, min.y, max.z}, {max.x, min.y, max.z},
        {max.x, max.y, max.z}, {min.x, max.y, max.z},
    };
    // Four edges round the bottom face, four round the top and four uprights joining corners i and
    // i + 4.
    static constexpr int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    vertices.clear();
    for (const auto& e : edges) {
        vertices.push_back(c[e[0]]);
        vertices.push_back(c[e[1]]);
    }
}

void Axes3DRenderer::GridPlaneData::generate_xy_plane(vec3 min, vec3 max, float plane,
                                                      const std::vector<float>& first_ticks,
                                                      const std::vector<float>& second_ticks) {
    append_plane(vertices, min, max, 0, 1, plane, first_ticks, second_ticks);
}

void Axes3DRenderer::GridPlaneData::generate_xz_plane(vec3 min, vec3 max, float plane,
                                                      const std::vector<float>& first_ticks,
                                                      const std::vector<float>& second_ticks) {
    append_plane(vertices, min, max, 0, 2, plane, first_ticks, second_ticks);
}

void Axes3DRenderer::GridPlaneData::generate_yz_plane(vec3 min, vec3 max, float plane,
                                                      const std::vector<float>& first_ticks,
                                                      const std::vector<float>& second_ticks) {
    append_plane(vertices, min, max, 1, 2, plane, first_ticks, second_ticks);
}

// Bit 1 selects xy, bit 2 xz and bit 4 yz; each plane lies at the box minimum of the axis it
// leaves out.
void Axes3DRenderer::GridPlaneData::generate_planes(const Axes3D& axes, vec3 min, vec3 max) {
    const std::vector<float> xs = as_floats(axes.compute_x_ticks().positions);
    const std::vector<float> ys = as_floats(axes.compute_y_ticks().positions);
    const std::vector<float> zs = as_floats(axes.compute_z_ticks().positions);
    if (axes.grid_planes & 1) generate_xy_plane(min, max, static_cast<float>(min.z), xs, ys);
    if (axes.grid_planes & 2) generate_xz_plane(min, max, static_cast<float>(min.y), xs, zs);
    if (axes.grid_planes & 4) generate_yz_plane(min, max, static_cast<float>(min.x), ys, zs);
}

void Axes3DRenderer::GridPlaneData::generate_xy_plane(vec3 min, vec3 max, float plane, int n) {
    generate_xy_plane(min, max, plane, divisions(min.x, max.x, n), divisions(min.y, max.y, n));
}

void Axes3DRenderer::GridPlaneData::generate_xz_plane(vec3 min, vec3 max, float plane, int n) {
    generate_xz_plane(min, max, plane, divisions(min.x, max.x, n), divisions(min.z, max.z, n));
}

void Axes3DRenderer::GridPlaneData::generate_yz_plane(vec3 min, vec3 max, float plane, int n) {
    generate_yz_plane(min, max, plane, divisions(min.y, max.y, n), divisions(min.z, max.z, n));
}

void Axes3DRenderer::TickMarkData::generate_x_ticks(const Axes3D& axes, vec3 min, vec3) {
    fill_ticks(*this, axes.compute_x_ticks(), [&](double p) { return vec3{p, min.y, min.z}; });
}

void Axes3DRenderer::TickMarkData::generate_y_ticks(const Axes3D& axes, vec3 min, vec3) {
    fill_ticks(*this, axes.compute_y_ticks(), [&](double p) { return vec3{min.x, p, min.z}; });
}

void Axes3DRenderer::TickMarkData::generate_z_ticks(const Axes3D& axes, vec3 min, vec3) {
    fill_ticks(*this, axes.compute_z_ticks(), [&](double p) { return vec3{min.x, min.y, p}; });
}

void Axes3DRenderer::rebuild(const Axes3D& axes) {
    vec3 min, max;
    axes3d_box(axes, min, max);
    // With the box or grid switched off the old vertices stay, so a consumer must check the same
    // switches before drawing them.
    if (axes.show_bounding_box) bounding_box.generate(min, max);
    if (axes.grid_visible) {
        // Cleared here because generate_planes appends to whatever is already there.
        grid.vertices.clear();
        grid.generate_planes(axes, min, max);
    }
    x_ticks.generate_x_ticks(axes, min, max);
    y_ticks.generate_y_ticks(axes, min, max);
    z_ticks.generate_z_ticks(axes, min, max);
}

// Each arrow starts at the maximum of its own axis and the minima of the others; for x limits 0 to
// 10 the tip lies at 10 + 0.18 × 10 = 11.8.
std::array<axis_arrow::Span, 3> axis_arrow::spans(const Axes3D& axes) {
    const AxisLimits x = axes.x_limits(), y = axes.y_limits(), z = axes.z_limits();
    auto beyond = [](const AxisLimits& l) {
        return static_cast<double>(static_cast<float>(l.max + length_factor * (l.max - l.min)));
    };
    return {{
        {{x.max, y.min, z.min}, {beyond(x), y.min, z.min}},
        {{x.min, y.max, z.min}, {x.min, beyond(y), z.min}},
        {{x.min, y.min, z.max}, {x.min, y.min, beyond(z)}},
    }};
}

void axis_arrow::append(std::vector<float>& out, vec3 base_in, vec3 tip_in, float rs,
                        float rh) {
    const float3 b = to_float3(base_in);
    const float3 t = to_float3(tip_in);
    const float l = length(t - b);
    if (!(l >= 1e-6f)) return;  // also refuses NaN
    float3 d = (t - b) / l;
    // Normalised a second time to remove the rounding left by the division.
    d = d / length(d);

    // The helper axis must not be near-parallel to d, or the cross product would be tiny; y is
    // used unless |d.y| is 0.9 or more.
    const float3 reference = std::fabs(d.y) < 0.9f ? float3{0, 1, 0} : float3{1, 0, 0};
    float3 r = cross(d, reference);
    const float r_length = length(r);
    r = r_length < 1e-8f ? float3{} : r / r_length;
    // d × r completes a right-handed frame, so r and u are unit vectors at right angles to the
    // shaft and each n[k] is a unit radial direction.
    const float3 u = cross(d, r);
    float3 n[segments];
    for (int k = 0; k < segments; ++k) {
        const float angle = static_cast<float>(k) * (2.0f * std::numbers::pi_v<float> / segments);
        n[k] = r * std::cos(angle) + u * std::sin(angle);
    }

    // The head takes a quarter of the length: for l = 2, h = 0.5 and the cone starts at e, 1.5
    // from the base.
    const float h = head_fraction * l;
    const float3 e = b + d * (l - h);
    auto vertex = [&](float3 p, float3 normal) {
        out.insert(out.end(), {p.x, p.y, p.z, normal.x, normal.y, normal.z});
    };
    const float3 back = d * -1.0f;
    // Two triangles per segment; with the three fans of one triangle each, 16 × (6 + 3 + 3 + 3) =
    // 240 vertices, matching vertices_per_arrow.
    for (int k = 0; k < segments; ++k) {  // shaft
        const float3 n0 = n[k], n1 = n[(k + 1) % segments];
        vertex(b + n0 * rs, n0);
        vertex(e + n0 * rs, n0);
        vertex(b + n1 * rs, n1);
        vertex(b + n1 * rs, n1);
        vertex(e + n0 * rs, n0);
        vertex(e + n1 * rs, n1);
    }
    for (int k = 0; k < segments; ++k) {  // base cap
        vertex(b, back);
        // The k + 1 corner comes before k, reversing the winding so the cap faces back along -d.
        vertex(b + n[(k + 1) % segments] * rs, back);
        vertex(b + n[k] * rs, back);
    }
    const float s = std::sqrt(rh * rh + h * h);
    // s is the cone's slant length; weighting the radial part by h/s and the axial part by rh/s
    // gives a unit normal perpendicular to the slant.
    auto cone_normal = [&](int k) { return n[k % segments] * (h / s) + d * (rh / s); };
    for (int k = 0; k < segments; ++k) {  // cone
        const float3 m0 = cone_normal(k), m1 = cone_normal(k + 1);
        // The apex has no single normal, so it takes the average of its two edge normals.
        vertex(t, (m0 + m1) * 0.5f);
        vertex(e + n[k] * rh, m0);
        vertex(e + n[(k + 1) % segments] * rh, m1);
    }
    for (int k = 0; k < segments; ++k) {  // the head's base cap
        vertex(e, back);
        vertex(e + n[(k + 1) % segments] * rh, back);
        vertex(e + n[k] * rh, back);
    }
}

}  // namespace quorvel
