#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/kept_points.hpp"
#include "core/lifetime.hpp"
#include "core/types.hpp"
#include "data/point_trail.hpp"
#include "render/svg_marker.hpp"

struct ImDrawList;

namespace quorvel {

class Axes;
class AxesBase;
class Figure;
class Series;

// Where a marker's sample was found last, kept while its series' points stay as they were.
struct MarkerLookup {
    enum class State : std::uint8_t {
        Shown,  // on point `point`
        Fixed,  // it names no sample, and no point has its x: it stays where it was pinned
        Gone,   // an edit took its sample away, or its source no longer has it
        Gap,    // its sample is a gap (not a number) now
        Left,   // its source no longer has it
    };
    State state = State::Fixed;
    std::size_t point = 0;
    std::uint64_t stamp = 0;  // the series' upload stamp it was found at
    bool valid = false;

    // The point the series' history gives the sample, kept while the history and its source
    // stay as they were: a series no pane shows is never uploaded, so its stamp tells nothing,
    // and following a sample through a history applies the history again.
    // Points are told by their holder, held weakly: a source freed and another made in its
    // place is not taken for it.
    struct Trail {
        std::weak_ptr<const KeptPoints> source;
        std::size_t sample = 0;
        std::size_t points = 0;
        std::vector<std::uint64_t> edits;
        std::vector<std::weak_ptr<const KeptPoints>> readings;
    };
    Trail trail;
    std::optional<std::size_t> trail_point;
    bool trail_valid = false;
};

// One data tip pinned to a sample of a series. Colour and label are copies taken when it was
// made.
struct DataMarker {
    double data_x = 0.0;  // where it was pinned, as the series held it
    double data_y = 0.0;
    Checked<const Series> series;  // not owned; may be null
    std::size_t point_index = 0;   // the point it was pinned on
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string label;
    Checked<const Axes> axes;  // not owned; may be null
    double slope = 0.0;
    bool has_slope = false;
    // The sample it names, followed through the series' edits and a live window's slide; none
    // for a point no one sample gives (a derivative's, a spectrum's) or without a series: it is
    // then on the point of its x while there is one, else where it was pinned.
    std::optional<SourceSample> sample;
    // In what `on_point_now` gives: it shows point `point_index` of its series now. Else it
    // shows where it was pinned.
    bool on_point = true;
    // That its sample is gone or a gap was told (see `DataMarkerManager::follow`).
    bool told = false;
    mutable MarkerLookup looked;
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
    // A marker on the sample point `index` shows (see `DataMarker::sample`).
    void add(double x, double y, const Series* series, std::size_t index, const Axes* axes,
             double slope, bool has_slope);
    // A marker at (x, y) on no sample: it stays there (one whose sample had gone when a file
    // kept it). Not doubled: false, and nothing added, when one is there already.
    bool add_fixed(double x, double y, const Series* series, std::size_t index, const Axes* axes);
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
    // The marker as its sample stands now: an edit that changes its value or moves it moves
    // the marker with it (value, point and slope read again). One whose sample is gone or a
    // gap stays where it was pinned, `on_point` false.
    static DataMarker on_point_now(const DataMarker& marker);
    // Once a frame: a marker on a live line whose sample left the window goes with it, and a
    // marker whose sample went or became a gap is told once (again after it came back).
    // Returns what to tell, one text for each.
    std::vector<std::string> follow();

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
