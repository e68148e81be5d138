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
    float x_min = 0.0f, x_max = 0.0f, y_min = 0.0f, y_max = 0.0f;
    float y_mean = 0.0f;
    float y_std = 0.0f;  // sample standard deviation
};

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
    float x = 0.0f;
    float y = 0.0f;
};

// The ROI tool: a rectangle dragged over a 2D plot, kept in data coordinates (so it follows
// pans and zooms), the line and scatter points inside it, and a small statistics panel.
class RegionSelect {
public:
    void set_fonts(ImFont* font, ImFont* heading) {
        font_ = font;
        heading_font_ = heading;
    }
    static void data_to_screen(float x, float y, const Rect& viewport, float xmin, float xmax,
                               float ymin, float ymax, float& sx, float& sy);
    static void screen_to_data(double sx, double sy, const Rect& viewport, float xmin,
                               float xmax, float ymin, float ymax, float& x, float& y);

    void begin(double sx, double sy, const Rect& viewport, float xmin, float xmax, float ymin,
               float ymax);
    void update_drag(double sx, double sy, const Rect& viewport, float xmin, float xmax,
                     float ymin, float ymax);
    void finish(const Axes* axes);
    void dismiss();
    // Collects the points and names the series they belong to.
    void collect_points(const Axes* axes);
    // Both `stats` and `series_stats` from the collected points.
    void compute_statistics();
    // Drops the collected points of a series that goes and recounts the statistics.
    void forget_series(const Series* series);

    // Need a current ImGui frame. The region goes on `list`; its statistics panel is a
    // window of its own.
    void draw(ImDrawList* list, const Rect& viewport, float xmin, float xmax, float ymin,
              float ymax, float display_width, float display_height);
    void draw_mini_toolbar(float left, float top, float right, float bottom,
                           float display_width, float display_height);
    // Where a statistics panel of this size goes for a region with these screen bounds.
    static Rect panel_rect(float panel_width, float left, float top, float right, float bottom,
                           float display_width, float display_height, float panel_height);

    bool dragging = false;
    bool has_selection = false;
    float start_x = 0.0f, start_y = 0.0f;
    float end_x = 0.0f, end_y = 0.0f;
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
