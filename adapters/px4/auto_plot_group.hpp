#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/point_edit.hpp"

namespace quorvel::adapters::px4 {

// One line of an auto-plot subplot: a copy of the data at the time of the auto-plot.
struct AutoPlotSeries {
    std::string topic;
    std::string field;
    std::int32_t array_index = -1;  // -1: plain field
    std::uint8_t multi_id = 0;
    std::string label;
    std::vector<double> times;   // seconds since the log's start
    std::vector<double> values;  // in the group's unit
    std::vector<PointEdit> point_edits;  // what the user applied to its line, for a line drawn afresh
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
