#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/kept_points.hpp"
#include "core/series_history.hpp"

namespace quorvel::adapters::px4 {

// One line of an auto-plot subplot: the data at the time of the auto-plot.
struct AutoPlotSeries {
    std::string topic;
    std::string field;
    std::int32_t array_index = -1;  // -1: plain field
    std::uint8_t multi_id = 0;
    std::string label;
    // Seconds since the log's start as x, values in the group's unit as y; shared with its
    // line's source and the formulas reading it (see `PlotField::data`).
    SharedPoints data;
    const std::vector<double>& times() const { return kept_x(data); }
    const std::vector<double>& values() const { return kept_y(data); }
    // Its line's history while no line holds it (see `PlotField::line_history`).
    std::shared_ptr<KeptHistory> line_history = std::make_shared<KeptHistory>();
};

// One subplot of the auto-plot: a preset group with the lines the log has data for.
struct AutoPlotGroup {
    std::string title;
    std::string unit;  // y-axis label
    std::vector<AutoPlotSeries> series;
};

// What a preset line shows, as its series' data source ("px4 preset Battery: voltage (V)"):
// its group's unit, so not the same as the field's own line.
inline std::string preset_source(const AutoPlotGroup& group, const AutoPlotSeries& series) {
    return "px4 preset " + group.title + ": " + series.label;
}

}  // namespace quorvel::adapters::px4
