#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/types.hpp"

struct ImDrawList;
struct ImFont;

namespace quorvel {

class Axes;
class Series;

struct RegionStatistics {
    std::size_t count = 0;
    double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0;
    double y_mean = 0.0;
    double y_std = 0.0;  // sample standard deviation
    // The smallest non-zero distance between neighbouring selected samples of one series
    // (0: none), which the texts resolve.
    double x_step = 0.0, y_step = 0.0;
};

// The lines of the statistics panel.
struct RegionStatisticsText {
    std::string count, mean, deviation, bounds;
};
RegionStatisticsText region_statistics_text(const RegionStatistics& stats);

// The statistics of one series' points in the region: a measured value and its set-point
// boxed together are two blocks, never one pooled mean.
struct SeriesRegionStatistics {
    const Series* series = nullptr;  // not owned
    std::string name;                // its legend text, else "Series N" after its place
    Color color;
    RegionStatistics stats;
};

struct SelectedPoint {
    const Series* series = nullptr;  // not owned
    std::size_t point_index = 0;
    double x = 0.0;
    double y = 0.0;
};

// The ROI tool: a rectangle dragged over a 2D plot, kept in data coordinates (so it follows
// pans and zooms), the line and scatter points inside it, and a small statistics panel.
class RegionSelect {
public:
    void set_fonts(ImFont* font, ImFont* heading) {
        font_ = font;
        heading_font_ = heading;
    }
    static void data_to_screen(double x, double y, const Rect& viewport, double xmin,
                               double xmax, double ymin, double ymax, float& sx, float& sy);
    static void screen_to_data(double sx, double sy, const Rect& viewport, double xmin,
                               double xmax, double ymin, double ymax, double& x, double& y);

    void begin(double sx, double sy, const Rect& viewport, double xmin, double xmax,
               double ymin, double ymax);
    void update_drag(double sx, double sy, const Rect& viewport, double xmin, double xmax,
                     double ymin, double ymax);
    void finish(const Axes* axes);
    void dismiss();
    // Collects the points and names the series they belong to.
    void collect_points(const Axes* axes);
    // Both `stats` and `series_stats` from the collected points.
    void compute_statistics();
    // Drops the collected points of a series that goes and recounts the statistics.
    void forget_series(const Series* series);

    // Need a current ImGui frame. The region goes on `list`; its statistics panel is a
    // window of its own, kept inside `area`: the pane that shows the plot.
    void draw(ImDrawList* list, const Rect& viewport, double xmin, double xmax, double ymin,
              double ymax, const Rect& area);
    void draw_mini_toolbar(float left, float top, float right, float bottom, const Rect& area);
    // Where a statistics panel of this size goes for a region with these screen bounds,
    // inside `area`.
    static Rect panel_rect(float panel_width, float left, float top, float right, float bottom,
                           const Rect& area, float panel_height);

    bool dragging = false;
    bool has_selection = false;
    double start_x = 0.0, start_y = 0.0;  // data coordinates
    double end_x = 0.0, end_y = 0.0;
    double press_x = 0.0, press_y = 0.0;
    double current_x = 0.0, current_y = 0.0;
    // Every point of the region taken together; the panel shows `series_stats`.
    RegionStatistics stats;
    // One entry per series with points in the region, in series order.
    std::vector<SeriesRegionStatistics> series_stats;
    std::vector<SelectedPoint> points;
    float opacity = 0.0f;
    float fill_alpha = 0.15f;

private:
    ImFont* font_ = nullptr;
    ImFont* heading_font_ = nullptr;
};

}  // namespace quorvel
