#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/types.hpp"

namespace quorvel {

class Axes3D;

// CPU geometry of the decorations around a 3D axes: the bounding box of the data limits,
// the grid planes and the anchors of the tick marks, all in data units. The renderer turns
// them into GPU buffers; the tick anchors also place the tick labels.
class Axes3DRenderer {
public:
    // The 12 box edges as a line list (24 vertices).
    struct BoundingBoxData {
        std::vector<vec3> vertices;
        void generate(vec3 min, vec3 max);
    };

    // Grid lines of the three box planes as a line list; the generators append. `plane` is
    // the fixed third coordinate (z for xy, y for xz, x for yz). The first ticks run along
    // the plane's first named axis, the second along its second.
    struct GridPlaneData {
        std::vector<vec3> vertices;
        void generate_xy_plane(vec3 min, vec3 max, float plane, int divisions);
        void generate_xz_plane(vec3 min, vec3 max, float plane, int divisions);
        void generate_yz_plane(vec3 min, vec3 max, float plane, int divisions);
        void generate_xy_plane(vec3 min, vec3 max, float plane,
                               const std::vector<float>& first_ticks,
                               const std::vector<float>& second_ticks);
        void generate_xz_plane(vec3 min, vec3 max, float plane,
                               const std::vector<float>& first_ticks,
                               const std::vector<float>& second_ticks);
        void generate_yz_plane(vec3 min, vec3 max, float plane,
                               const std::vector<float>& first_ticks,
                               const std::vector<float>& second_ticks);
        // The planes of `axes.grid_planes` at the axes' ticks: XY at min.z, XZ at min.y, YZ
        // at min.x.
        void generate_planes(const Axes3D& axes, vec3 min, vec3 max);
    };

    // One anchor on a box edge per tick, with its label; each generator replaces both.
    // x ticks lie on (p, min.y, min.z), y ticks on (min.x, p, min.z), z on (min.x, min.y, p).
    struct TickMarkData {
        std::vector<vec3> positions;
        std::vector<std::string> labels;
        void generate_x_ticks(const Axes3D& axes, vec3 min, vec3 max);
        void generate_y_ticks(const Axes3D& axes, vec3 min, vec3 max);
        void generate_z_ticks(const Axes3D& axes, vec3 min, vec3 max);
    };

    // Rebuilds every record from the axes: the box when it is shown, the grid planes of
    // `grid_planes` when the grid is visible, and the three tick lists. Records whose
    // switch is off keep their previous content.
    void rebuild(const Axes3D& axes);

    BoundingBoxData bounding_box;
    GridPlaneData grid;
    TickMarkData x_ticks;
    TickMarkData y_ticks;
    TickMarkData z_ticks;
};

// The shaded arrows that show the positive axis directions, in the normalised box space.
namespace axis_arrow {

inline constexpr float length_factor = 0.18f;  // of the axis range, from the box edge
inline constexpr float shaft_radius = 0.054f;
inline constexpr float head_radius = 0.144f;
inline constexpr float head_fraction = 0.25f;  // of the arrow length
inline constexpr int segments = 16;
inline constexpr int vertices_per_arrow = 240;
inline constexpr int floats_per_vertex = 6;  // position, normal

// Base and tip of the x, y and z arrows of `axes` in data units: each starts at the end of a
// box edge and reaches 0.18 of its axis range beyond it (the tip rounded through float).
struct Span {
    vec3 base;
    vec3 tip;
};
std::array<Span, 3> spans(const Axes3D& axes);

// Appends one arrow from `base` to `tip` as a triangle list of (position, normal) floats:
// shaft, base cap, cone and the cone's base cap, 240 vertices. An arrow shorter than 1e-6
// adds nothing.
void append(std::vector<float>& out, vec3 base, vec3 tip, float shaft_radius,
            float head_radius);

}  // namespace axis_arrow

// The three limits of a 3D axes as the corners of its box, each rounded through float.
void axes3d_box(const Axes3D& axes, vec3& min, vec3& max);

}  // namespace quorvel
