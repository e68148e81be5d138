#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/camera.hpp"
#include "core/lifetime.hpp"
#include "core/types.hpp"

namespace quorvel {

class Axes;
class Axes3D;
class Figure;
class Series;
enum class AutoscaleMode : std::uint32_t;

// What `Workspace::apply` sets on figures, as it is now: each figure's legend flag, each 2D
// axes' stored limits, following, autoscale mode and grid, each 3D axes' ranges and view,
// each series' visibility. Put back, it leaves them exactly as they were, which a load that
// fails part-way needs (a view snapshot would store limits the axes only derived).
class WorkspaceApplyBackup {
public:
    // Null entries are skipped.
    explicit WorkspaceApplyBackup(const std::vector<Figure*>& figures);

    // Figures, axes and series gone since are passed over.
    void put_back() const;

private:
    struct FigureFlags {
        Checked<Figure> figure;
        bool legend_visible = true;
    };
    struct Axes2DState {
        Checked<Axes> axes;
        std::optional<AxisLimits> x;
        std::optional<AxisLimits> y;
        bool follow = false;
        AutoscaleMode mode{};  // a live plot that follows again leaves Manual
        bool grid_visible = true;
    };
    struct Axes3DState {
        Checked<Axes3D> axes;
        std::optional<AxisLimits> x;
        std::optional<AxisLimits> y;
        std::optional<AxisLimits> z;
        bool grid_visible = true;
        std::string z_label;
        std::optional<Camera> camera;
        int grid_planes = 0;
        bool show_bounding_box = true;
        bool lighting_enabled = true;
        vec3 light_dir{};
    };
    struct SeriesFlag {
        Checked<Series> series;
        bool visible = true;
    };

    std::vector<FigureFlags> figures_;
    std::vector<Axes2DState> axes2d_;
    std::vector<Axes3DState> axes3d_;
    std::vector<SeriesFlag> series_;
};

}  // namespace quorvel
