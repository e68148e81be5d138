#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "adapters/px4/auto_plot_group.hpp"

namespace quorvel::adapters::px4 {

class ULogReader;
class Px4PlotManager;

// A candidate line of a preset.
struct AutoPlotPresetRow {
    const char* topic;
    const char* field;          // without index
    std::int32_t array_index;   // -1: plain field
    std::uint8_t multi_id;
    const char* label;          // null: "topic.field[i]"
};

// A group of fields worth seeing together, drawn as one subplot.
struct AutoPlotPreset {
    const char* title;
    const char* unit;
    std::span<const AutoPlotPresetRow> rows;  // in drawing order
    bool radians_to_degrees;  // the log holds radians, the group shows degrees
};

// The eight presets: attitude set-points, angular velocity, altitude, velocity,
// acceleration, battery, actuator outputs, airspeed.
std::span<const AutoPlotPreset> auto_plot_presets();

// The preset groups that the loaded log has data for, in table order, each with the rows
// it has samples of. `plot_manager` must have `reader` loaded: its topic and field lists
// decide which rows exist (an array element past the logged size does not).
// `cancelled` is asked before each row; once it answers true the result is empty.
std::vector<AutoPlotGroup> build_auto_plot_groups(const ULogReader& reader,
                                                  const Px4PlotManager& plot_manager,
                                                  const std::function<bool()>& cancelled = {});

}  // namespace quorvel::adapters::px4
