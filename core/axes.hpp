#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/axes_base.hpp"
#include "core/ticks.hpp"
#include "core/types.hpp"

namespace quorvel {

class LineSeries;
class ScatterSeries;
class BoxPlotSeries;
class ViolinSeries;
class HistogramSeries;
class BarSeries;
class ShapeSeries;
struct PlotStyle;

// Fit and Padded pad the data range by 5 %, Tight does not, Manual keeps the limits.
enum class AutoscaleMode : std::uint32_t {
    Fit = 0,
    Tight = 1,
    Padded = 2,
    Manual = 3,
};

// The 2D axes. Its limits are derived on every query, in this order of precedence: the
// streaming window while following, stored limits, [0, 1] in Manual mode, the data bounds.
// Data bounds and the streaming window read the series a fit takes (`FitSelection`: the
// shown ones, or all while every one is hidden). Non-finite samples never count, so the
// limits are always finite. The window counts x as the stream's source does: while none of
// those series has that x any more (an edit made it another quantity, an FFT's frequencies),
// a following axes fits them instead, and takes the window up again once one has.
class Axes : public AxesBase {
public:
    Axes() = default;

    // Factories; each new series gets the default colour of its slot (count mod 10).
    // Data are kept in double; float arrays are widened exactly.
    LineSeries& line(std::span<const double> x, std::span<const double> y);
    LineSeries& line(std::span<const float> x, std::span<const float> y);
    LineSeries& line();
    ScatterSeries& scatter(std::span<const double> x, std::span<const double> y);
    ScatterSeries& scatter(std::span<const float> x, std::span<const float> y);
    ScatterSeries& scatter();
    LineSeries& plot(std::span<const double> x, std::span<const double> y,
                     std::string_view format);
    LineSeries& plot(std::span<const double> x, std::span<const double> y,
                     const PlotStyle& style);
    LineSeries& plot(std::span<const float> x, std::span<const float> y, std::string_view format);
    LineSeries& plot(std::span<const float> x, std::span<const float> y, const PlotStyle& style);
    BoxPlotSeries& box_plot();
    ViolinSeries& violin();
    HistogramSeries& histogram(std::span<const float> values, int bins);
    BarSeries& bar(std::span<const float> positions, std::span<const float> heights);
    ShapeSeries& shapes();
    // The colour a series added now takes: the first of the palette that no series of the
    // axes shows (after a delete, a new series does not take the colour of one still there),
    // else its slot's.
    Color unused_series_color() const;

    // Store fixed limits; `xlim` also stops following. Non-finite limits are ignored.
    void xlim(double min, double max);
    void ylim(double min, double max);
    void clear_ylim();

    const std::string& xlabel() const { return xlabel_; }
    void xlabel(const std::string& text) { xlabel_ = text; }
    const std::string& ylabel() const { return ylabel_; }
    void ylabel(const std::string& text) { ylabel_ = text; }
    void grid(bool visible) { grid_visible = visible; }
    void show_border(bool visible) { border_visible = visible; }

    AutoscaleMode autoscale_mode() const { return mode_; }
    // Entering Manual freezes the limits shown now; any other mode forgets stored limits.
    void autoscale_mode(AutoscaleMode mode);

    AxisLimits x_limits() const;
    AxisLimits y_limits() const;
    TickResult compute_x_ticks() const;
    TickResult compute_y_ticks() const;

    // Streaming window: x follows the newest data over `width` units, y fits what is inside.
    // `width` is the window's full width, which the live view gives back after a zoom. A
    // width that is not a positive finite number turns the window off.
    void presented_buffer(float width);
    // The width the streaming window shows now, as a zoom narrows or widens it; its full
    // width, following and limits stay. Nothing without a window or for a width that is not
    // a positive finite number.
    void zoom_presented_buffer(float width);
    // Follows the newest data again: x over the window, y fitted to what it shows, whatever
    // range or Manual mode held it before. Play, and every step that gives following back.
    void resume_follow();
    // The live view, which every reset of a live plot gives: following over the window's
    // full width, y fitted (see `resume_follow`). Nothing without a streaming window.
    void follow_full_window();
    // The newest x as the data source reports it; non-finite values are ignored.
    void set_presented_buffer_right_edge(double t);
    // A streaming window that follows the newest data, or one the user paused.
    bool follows_stream() const { return presented_buffer_width.has_value() && follow; }
    bool stream_paused() const { return presented_buffer_width.has_value() && !follow; }
    // Whether the series a fit takes show x as their source counts it: one of them at least
    // has no edit that made x another quantity (see `changes_x_quantity`), or there are none.
    bool shows_source_x() const;
    // Whether x shows the streaming window now: it follows, over the source's x.
    bool shows_stream_window() const { return follows_stream() && shows_source_x(); }

    // Forgets stored limits so both ranges follow the data again.
    void auto_fit() override;

    std::optional<AxisLimits> stored_xlim;
    std::optional<AxisLimits> stored_ylim;
    std::optional<float> presented_buffer_width;
    std::optional<float> presented_buffer_full_width;  // as `presented_buffer` set it
    bool follow = false;
    std::optional<double> presented_buffer_right_edge;

    // Set by whoever fills the axes from a live source that lets its old samples go (a viewer
    // holding its live fields while the plot is paused). A step that leaves a paused view for
    // following (a reset to the live view) keeps what `keep` gives, the samples that view
    // shows; its undo, once the view is given back, hands them to `show_again`, which shows
    // them again and answers empty, or answers why it cannot (they were let go): the axes then
    // follows instead. Unset: a paused view is its limits alone.
    struct PausedSamples {
        std::function<std::shared_ptr<const void>()> keep;
        std::function<std::string(Axes& axes, const std::shared_ptr<const void>& kept)> show_again;
    };
    PausedSamples paused_samples;

private:
    template <typename Kind, typename... Args>
    Kind& add_series(Args&&... args);

    std::optional<AxisLimits> streaming_x_window() const;
    std::optional<double> largest_finite_x() const;

    std::string xlabel_;
    std::string ylabel_;
    AutoscaleMode mode_ = AutoscaleMode::Padded;
};

// The fixed table of default series colours.
Color default_series_color(std::size_t index);

}  // namespace quorvel
