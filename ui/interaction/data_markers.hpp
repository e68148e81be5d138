#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/lifetime.hpp"
#include "core/types.hpp"
#include "render/svg_marker.hpp"

struct ImDrawList;

namespace quorvel {

class Axes;
class AxesBase;
class Figure;
class Series;

// One data tip pinned to a point. Colour and label are copies taken when it was made.
struct DataMarker {
    double data_x = 0.0;  // as the series holds it
    double data_y = 0.0;
    Checked<const Series> series;  // not owned; may be null
    std::size_t point_index = 0;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string label;
    Checked<const Axes> axes;  // not owned; may be null
    double slope = 0.0;
    bool has_slope = false;
};

// Where a marker's callout sits, in window pixels.
struct MarkerCallout {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool above = true;  // the callout is above the point
    float name_height = 0.0f, coord_height = 0.0f, slope_height = 0.0f;
};

// The data tips of one window, in creation order (positions are the indices of remove and
// hit_test). Markers point at their series and axes without owning them: remove_for_series
// must run when a series goes and clear when a figure closes.
class DataMarkerManager {
public:
    void add(double x, double y, const Series* series, std::size_t index, const Axes* axes,
             double slope, bool has_slope);
    // Removes the first marker of that series point (false), or adds one (true).
    bool toggle_or_add(double x, double y, const Series* series, std::size_t index,
                       const Axes* axes, double slope, bool has_slope);
    std::int32_t find_duplicate(const Series* series, std::size_t index) const;
    void remove(std::size_t position);
    void remove_for_series(const Series* series);
    void remove_for_axes(const AxesBase* axes);
    // Takes out, in order, the markers on the figure's 2D axes or series, and drops those
    // whose series and axes are both gone (nothing shows them any more).
    std::vector<DataMarker> take_figure(const Figure& figure);
    // Takes out, in order, the markers on one of `plots` or on one of their series, for a
    // caller that moves those plots or series and gives the markers back with `adopt`.
    std::vector<DataMarker> take_plots(const std::vector<const Axes*>& plots);
    // Appends markers taken from another window's manager (a figure moved between windows).
    void adopt(std::vector<DataMarker> markers);
    void clear() { markers_.clear(); }
    // The marker as its point stands now: a transform or a typed value moves the point and the
    // marker with it (value, and slope read again); one whose point is gone stays where it
    // was pinned.
    static DataMarker on_point_now(const DataMarker& marker);

    static void data_to_screen(double x, double y, const Rect& viewport, double xmin,
                               double xmax, double ymin, double ymax, float& sx, float& sy);
    // Needs a current ImGui frame (texts are measured with the current font); draws on `list`.
    void draw(ImDrawList* list, const Rect& viewport, double xmin, double xmax, double ymin,
              double ymax, float opacity, const Axes* axes) const;
    std::int32_t hit_test(float x, float y, const Rect& viewport, double xmin, double xmax,
                          double ymin, double ymax, float radius, const Axes* axes) const;
    // The callout of a marker whose point is at (sx, sy) in a plot showing x by y; needs an
    // ImGui context.
    static MarkerCallout callout(const DataMarker& marker, float sx, float sy,
                                 const Rect& viewport, const AxisLimits& x = {0.0, 1.0},
                                 const AxisLimits& y = {0.0, 1.0});
    // The coordinate line of a marker's callout, with the places that tell its point from
    // its neighbours (or what a pixel spans where they are alike).
    static std::string coordinate_text(const DataMarker& marker, const Rect& viewport,
                                       const AxisLimits& x, const AxisLimits& y);

    // The markers the screen draws in the figure's plots, in order, with their callouts'
    // texts as the plots show them now (read before an export lays the figure out anew).
    std::vector<SvgMarker> exported(const Figure& figure) const;

    const std::vector<DataMarker>& markers() const { return markers_; }
    std::size_t size() const { return markers_.size(); }

private:
    std::vector<DataMarker> markers_;
};

}  // namespace quorvel
