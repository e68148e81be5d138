#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/axes_base.hpp"
#include "core/camera.hpp"
#include "core/ticks.hpp"
#include "core/types.hpp"

namespace quorvel {

class LineSeries3D;
class ScatterSeries3D;
class SurfaceSeries;
class MeshSeries;
class ShapeSeries3D;

// A 3D cell of a figure: 3D series, three ranges, three axis titles and a camera. Data are
// drawn in a cube of edge 6 centred on the origin: each range maps onto [-3, 3]. Zoom and pan
// change the ranges; orbit and dolly change the camera.
class Axes3D : public AxesBase {
public:
    Axes3D();
    ~Axes3D() override;

    // Ranges are stored as given (nothing orders them; a non-finite bound is ignored); an
    // absent range reads as [0, 1].
    void xlim(double min, double max);
    void ylim(double min, double max);
    void zlim(double min, double max);
    AxisLimits x_limits() const;
    AxisLimits y_limits() const;
    AxisLimits z_limits() const;

    const std::string& xlabel() const { return xlabel_; }
    void xlabel(const std::string& text) { xlabel_ = text; }
    const std::string& ylabel() const { return ylabel_; }
    void ylabel(const std::string& text) { ylabel_ = text; }
    const std::string& zlabel() const { return zlabel_; }
    void zlabel(const std::string& text) { zlabel_ = text; }

    TickResult compute_x_ticks() const;
    TickResult compute_y_ticks() const;
    TickResult compute_z_ticks() const;

    // Factories; 3D series keep their constructor colour (no palette).
    LineSeries3D& line3d(std::span<const float> x, std::span<const float> y,
                         std::span<const float> z);
    ScatterSeries3D& scatter3d(std::span<const float> x, std::span<const float> y,
                               std::span<const float> z);
    SurfaceSeries& surface(std::span<const float> x_grid, std::span<const float> y_grid,
                           std::span<const float> z_values);
    MeshSeries& mesh(std::span<const float> vertices, std::span<const unsigned int> indices);
    ShapeSeries3D& shapes3d();

    // Fits all three ranges to the 3D series a fit takes (`FitSelection`; 5 % padding) and
    // re-aims the camera at the cube; without data every range becomes [-1, 1] and the
    // camera stays.
    void auto_fit() override;
    // Column-major data-to-cube transform.
    mat4 data_to_normalized_matrix() const;
    // Scale ranges about their centres; a factor below 1 zooms in.
    void zoom_limits(float factor);
    void zoom_limits_x(float factor);
    void zoom_limits_y(float factor);
    void zoom_limits_z(float factor);
    // Shifts the ranges for a screen drag of (dx, dy) pixels as seen by the camera; width
    // and height are not used.
    void pan_limits(float dx, float dy, float width, float height);

    std::optional<AxisLimits> stored_xlim;
    std::optional<AxisLimits> stored_ylim;
    std::optional<AxisLimits> stored_zlim;
    std::unique_ptr<Camera> camera;
    int grid_planes = 7;  // 1 XY, 2 XZ, 4 YZ
    bool show_bounding_box = true;
    vec3 light_dir{1.0, 1.0, 1.0};
    bool lighting_enabled = true;

private:
    std::string xlabel_;
    std::string ylabel_;
    std::string zlabel_;
};

}  // namespace quorvel
