#pragma once

#include <vector>

namespace quorvel {
class Figure;
class Axes;
class AxesBase;
class Series;
}  // namespace quorvel

namespace quorvel::ui {

enum class SelectionKind : int {
    None = 0,
    Figure = 1,
    Axes = 2,
    Series = 3,
    SeriesList = 4,
};

// One entry of a multi-selection.
struct SelectedSeries {
    Series* series = nullptr;
    AxesBase* axes_base = nullptr;
    Axes* axes = nullptr;  // the same axes when it is a 2D axes
    int axes_index = -1;   // position in the axes list the series browser shows
    int series_index = -1; // position in its axes' series list
};

// A window's selection: what its inspector shows. Holds plain pointers, so whoever removes
// a figure, axes or series it names must tell it (`forget`), or clear it.
struct SelectionContext {
    SelectionKind kind = SelectionKind::None;
    Figure* figure = nullptr;
    Axes* axes = nullptr;           // the selected 2D axes, or the axes of the primary series
    AxesBase* axes_base = nullptr;  // axes of the primary series
    Series* series = nullptr;       // the primary selected series
    int axes_index = -1;
    int series_index = -1;
    std::vector<SelectedSeries> selected_series;  // every selected series, primary last

    void clear();
    // Makes `entry` the primary selection (kind unchanged).
    void make_primary(const SelectedSeries& entry);
    bool contains(const Series* candidate) const;
    // The selected series whose axes `figure` holds, in selection order: what a command on
    // that figure acts on. A selection left on another figure (picked there, then another
    // tab shown) is not acted on unseen, and a Shift selection may span figures.
    std::vector<SelectedSeries> on_figure(const Figure& figure) const;

    // Drops every reference to an object about to go: a series leaves the multi-selection
    // (the last remaining entry becomes primary; none left clears); an axes or figure
    // takes its series with it. True when anything changed.
    bool forget_series(const Series* gone);
    bool forget_axes(const AxesBase* gone);
    bool forget_figure(const Figure* gone);
};

}  // namespace quorvel::ui
