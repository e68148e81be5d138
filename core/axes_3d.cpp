/*
 * Keeps three ranges for a 3D cell, each an optional stored pair read as [0, 1] while absent, and
 * derives ticks, a fit, zoom, pan and the data-to-cube matrix from them. `auto_fit` merges the
 * bounds of the series `FitSelection` takes into padded ranges and resets the camera. Zoom and pan
 * rewrite the stored ranges through `store_if_finite`, so a result that overflows leaves the range
 * as it was. The matrix then maps each range onto the cube edge.
 */
#include "core/axes_3d.hpp"

#include <algorithm>
#include <cmath>

#include "core/fit_selection.hpp"
#include "core/series_3d.hpp"
#include "core/shape_series_3d.hpp"
#include "core/surface_series.hpp"
#include "core/vec3_math.hpp"

namespace quorvel {
namespace {

constexpr int kMaxTicks3D = 30;
// Starting bounds of a fit: a lower bound starts high and an upper bound low, so if an axis has no
// finite value its low stays above its high, which `auto_fit` detects.
constexpr double kFitStart = static_cast<double>(1e30f);
constexpr float kInitialCameraDistance = 13.2f;

AxisLimits limits_or_unit(const std::optional<AxisLimits>& stored) {
    return stored ? *stored : AxisLimits{0.0, 1.0};
}

void store_if_finite(std::optional<AxisLimits>& slot, double min, double max) {
    if (std::isfinite(min) && std::isfinite(max)) {
        slot = AxisLimits{min, max};
    }
}

// The 2D label with every trailing zero of the fixed form removed ("2" where the 2D label
// keeps "2.0"); the exponent form stays as it is.
std::string format_tick_label_3d(double value, double step) {
    std::string text = format_tick_label(value, step);
    if (text.find('.') != std::string::npos && text.find('e') == std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

TickResult single_tick_3d(double at, double step) {
    TickResult result;
    result.positions.push_back(at);
    result.labels.push_back(format_tick_label_3d(at, step));
    return result;
}

// About five nice steps (1, 2, 5 or 10 times a power of ten) from the first multiple of the
// step at or above min up to max plus 1 % of a step; at most 30 ticks.
TickResult compute_ticks_3d(double min, double max) {
    // Also catches equal, reversed and NaN bounds: one tick at min, labelled as for a step of 1.
    if (!(max > min)) {
        return single_tick_3d(min, 1.0);
    }
    const double raw = (max - min) / 5.0;
    // Example: [0, 10] gives raw 2, magnitude 1, r 2, step 2, and ticks 0, 2, 4, 6, 8, 10.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / magnitude;
    const double step = magnitude * (r < 1.5 ? 1.0 : r < 3.0 ? 2.0 : r < 7.0 ? 5.0 : 10.0);
    // Reached when the span overflows or underflows, so that the power of ten is infinite or zero.
    if (!(std::isfinite(step) && step > 0.0)) {
        return single_tick_3d(min, max - min);
    }
    const double first = step * std::ceil(min / step);
    // The 1 % slack keeps a tick that lands on max despite rounding; fma rounds only once.
    const double top = std::fma(step, 0.01, max);
    TickResult result;
    // No ticks at all in this case, not a single one.
    if (first > top) {
        return result;
    }
    double v = first;
    for (int count = 0; count < kMaxTicks3D && v <= top; ++count) {
        // Snaps a value that should be zero but was left tiny by accumulated rounding, so its
        // label reads 0.
        const double value = std::fabs(v) < step * 1e-6 ? 0.0 : v;
        result.positions.push_back(value);
        result.labels.push_back(format_tick_label_3d(value, step));
        // The next tick grows from the snapped value, so the snap carries forward.
        v = step + value;
    }
    return result;
}

TickResult ticks_of(const std::optional<AxisLimits>& stored) {
    const AxisLimits l = limits_or_unit(stored);
    return compute_ticks_3d(l.min, l.max);
}

// Bounds of a 3D series that has data; nothing for other kinds and empty series. Shape
// series are tessellated first.
bool series_bounds(Series* s, vec3& min, vec3& max) {
    if (auto* line = dynamic_cast<LineSeries3D*>(s); line && !line->x.empty()) {
        line->get_bounds(min, max);
        return true;
    }
    if (auto* scatter = dynamic_cast<ScatterSeries3D*>(s); scatter && !scatter->x.empty()) {
        scatter->get_bounds(min, max);
        return true;
    }
    if (auto* surface = dynamic_cast<SurfaceSeries*>(s); surface && !surface->z.empty()) {
        surface->get_bounds(min, max);
        return true;
    }
    // A mesh counts only with at least six vertex entries; fewer read as no data.
    if (auto* mesh = dynamic_cast<MeshSeries*>(s); mesh && mesh->vertices.size() >= 6) {
        mesh->get_bounds(min, max);
        return true;
    }
    if (auto* shapes = dynamic_cast<ShapeSeries3D*>(s)) {
        shapes->rebuild_geometry();
        if (shapes->vertices.size() >= 6) {
            shapes->get_bounds(min, max);
            return true;
        }
    }
    return false;
}

// Merges one bound component; an infinite one does not count, so the limits stay finite.
void merge(double lo, double hi, double& run_lo, double& run_hi) {
    if (std::isfinite(lo)) {
        // Each component merges on its own, so one infinite coordinate does not drop the other
        // bounds.
        run_lo = std::fmin(run_lo, lo);
    }
    if (std::isfinite(hi)) {
        run_hi = std::fmax(run_hi, hi);
    }
}

// Zooms one range about its centre, never narrower than 16 units in the last place.
void zoom_range(std::optional<AxisLimits>& slot, float factor) {
    const AxisLimits l = limits_or_unit(slot);
    const double centre = (l.min + l.max) * 0.5;
    double half = (l.max - l.min) * 0.5 * static_cast<double>(factor);
    // The floor of 1e-300 covers ranges at or near zero, where the relative width would be zero.
    // Example: near 1e6 the half width cannot drop below about 3.6e-9.
    const double smallest =
        std::max(std::max(std::fabs(l.min), std::fabs(l.max)) * 0x1p-52 * 16.0, 1e-300);
    if (half < smallest) {
        half = smallest;
    }
    // A zoom whose bounds overflow is dropped and the range stays.
    store_if_finite(slot, centre - half, centre + half);
}

float cube_scale(const AxisLimits& l) {
    const double span = l.max - l.min;
    // Maps the span onto the cube edge of 6: [0, 3] gives a scale of 2. A span of 1e-30 or less
    // keeps scale 1 so nothing divides by zero.
    return span > 1e-30 ? static_cast<float>(6.0 / span) : 1.0f;
}

}  // namespace

Axes3D::Axes3D() : camera(std::make_unique<Camera>()) {
    camera->distance = kInitialCameraDistance;
    // The position is derived from the orbit, so it must be recomputed after the distance changes.
    camera->update_position_from_orbit();
}

Axes3D::~Axes3D() = default;

void Axes3D::xlim(double min, double max) { store_if_finite(stored_xlim, min, max); }
void Axes3D::ylim(double min, double max) { store_if_finite(stored_ylim, min, max); }
void Axes3D::zlim(double min, double max) { store_if_finite(stored_zlim, min, max); }
AxisLimits Axes3D::x_limits() const { return limits_or_unit(stored_xlim); }
AxisLimits Axes3D::y_limits() const { return limits_or_unit(stored_ylim); }
AxisLimits Axes3D::z_limits() const { return limits_or_unit(stored_zlim); }

TickResult Axes3D::compute_x_ticks() const { return ticks_of(stored_xlim); }
TickResult Axes3D::compute_y_ticks() const { return ticks_of(stored_ylim); }
TickResult Axes3D::compute_z_ticks() const { return ticks_of(stored_zlim); }

LineSeries3D& Axes3D::line3d(std::span<const float> x, std::span<const float> y,
                             std::span<const float> z) {
    return append_series<LineSeries3D>(x, y, z);
}
ScatterSeries3D& Axes3D::scatter3d(std::span<const float> x, std::span<const float> y,
                                   std::span<const float> z) {
    return append_series<ScatterSeries3D>(x, y, z);
}
SurfaceSeries& Axes3D::surface(std::span<const float> x_grid, std::span<const float> y_grid,
                               std::span<const float> z_values) {
    return append_series<SurfaceSeries>(x_grid, y_grid, z_values);
}
MeshSeries& Axes3D::mesh(std::span<const float> vertices, std::span<const unsigned int> indices) {
    return append_series<MeshSeries>(vertices, indices);
}
ShapeSeries3D& Axes3D::shapes3d() { return append_series<ShapeSeries3D>(); }

void Axes3D::auto_fit() {
    vec3 lo{kFitStart, kFitStart, kFitStart};
    vec3 hi{-kFitStart, -kFitStart, -kFitStart};
    bool found = false;
    // Decides which series count: the shown ones, or all while every one is hidden.
    const FitSelection fitted(*this);
    for (const auto& s : series()) {
        if (!fitted.takes(s.get())) {
            continue;
        }
        vec3 min;
        vec3 max;
        if (series_bounds(s.get(), min, max)) {
            merge(min.x, max.x, lo.x, hi.x);
            merge(min.y, max.y, lo.y, hi.y);
            merge(min.z, max.z, lo.z, hi.z);
            found = true;
        }
    }
    if (!found) {
        stored_xlim = AxisLimits{-1.0, 1.0};
        stored_ylim = AxisLimits{-1.0, 1.0};
        stored_zlim = AxisLimits{-1.0, 1.0};
        return;
    }
    const auto fit = [](std::optional<AxisLimits>& slot, double min, double max) {
        if (min > max) {  // no finite value on this axis
            slot = AxisLimits{-1.0, 1.0};
            return;
        }
        // Flat data have almost no spread, so they get a fixed pad of 0.5: all x equal to 4 gives
        // [3.5, 4.5]; x in [0, 10] gives [-0.5, 10.5].
        double pad = (max - min) * static_cast<double>(0.05f);
        if (pad < static_cast<double>(1e-6f)) {
            pad = 0.5;
        }
        slot = AxisLimits{min - pad, max + pad};
    };
    fit(stored_xlim, lo.x, hi.x);
    fit(stored_ylim, lo.y, hi.y);
    fit(stored_zlim, lo.z, hi.z);
    // Aims the camera back at the cube centre at its initial distance, matching the constructor.
    camera->target = {};
    camera->distance = kInitialCameraDistance;
    camera->update_position_from_orbit();
}

mat4 Axes3D::data_to_normalized_matrix() const {
    const AxisLimits x = x_limits();
    const AxisLimits y = y_limits();
    const AxisLimits z = z_limits();
    const float sx = cube_scale(x);
    const float sy = cube_scale(y);
    const float sz = cube_scale(z);
    mat4 m;
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
    // The translation column moves the range centre to the origin after scaling: x in [0, 6] gives
    // sx 1 and m[12] -3, so 0 maps to -3 and 6 to 3.
    m[12] = static_cast<float>(-(x.min + x.max) * 0.5) * sx;
    m[13] = static_cast<float>(-(y.min + y.max) * 0.5) * sy;
    m[14] = static_cast<float>(-(z.min + z.max) * 0.5) * sz;
    m[15] = 1.0f;
    return m;
}

void Axes3D::zoom_limits(float factor) {
    zoom_range(stored_xlim, factor);
    zoom_range(stored_ylim, factor);
    zoom_range(stored_zlim, factor);
}
void Axes3D::zoom_limits_x(float factor) { zoom_range(stored_xlim, factor); }
void Axes3D::zoom_limits_y(float factor) { zoom_range(stored_ylim, factor); }
void Axes3D::zoom_limits_z(float factor) { zoom_range(stored_zlim, factor); }

void Axes3D::pan_limits(float dx, float dy, float /*width*/, float /*height*/) {
    const vec3_math::ViewBasis basis =
        vec3_math::view_basis(camera->position, camera->target, camera->up);
    // The drag speed grows with the ortho size or the camera distance, so a pixel moves the view
    // further when it is zoomed out.
    const float speed = 0.002f * (camera->projection_mode == ProjectionMode::Orthographic
                                      ? camera->ortho_size
                                      : camera->distance);
    // The drag is built from the camera's right and up vectors, then split into per-axis
    // components in cube units.
    const double a = -(dx * speed);
    const double b = static_cast<float>(dy * speed);
    const vec3 drag = vec3_math::add(vec3_math::scale(basis.right, a), vec3_math::scale(basis.up, b));
    const auto shift = [](std::optional<AxisLimits>& slot, double w) {
        const AxisLimits l = limits_or_unit(slot);
        const double span = l.max - l.min;
        // Cube units turn into data units through the edge of 6: a span of 12 and w of 0.5 shift
        // the range by 1. A collapsed span does not move.
        const double by = span > 1e-30 ? w * span / 6.0 : 0.0;
        store_if_finite(slot, l.min + by, l.max + by);
    };
    shift(stored_xlim, drag.x);
    shift(stored_ylim, drag.y);
    shift(stored_zlim, drag.z);
}

}  // namespace quorvel
