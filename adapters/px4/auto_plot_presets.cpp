/*
 * Holds the fixed preset tables for the PX4 auto-plot and turns them into subplot groups for an
 * open log. build_auto_plot_groups walks kPresets in order. For each row it checks the plot
 * manager's topic list and field list, fetches the topic's time series from the reader, and
 * extracts either a plain field or one array element. Rows that fail a check or give no samples
 * are dropped, and so are presets left with no rows. Each kept series gets its own shared points,
 * converted to degrees when its preset asks for it.
 */
#include "adapters/px4/auto_plot_presets.hpp"

#include <algorithm>
#include <numbers>
#include <string>
#include <utility>

#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_reader.hpp"

namespace quorvel::adapters::px4 {
namespace {

constexpr AutoPlotPresetRow kAttitude[] = {
    {"vehicle_attitude_setpoint", "roll_body", -1, 0, "roll sp"},
    {"vehicle_attitude_setpoint", "pitch_body", -1, 0, "pitch sp"},
    {"vehicle_attitude_setpoint", "yaw_body", -1, 0, "yaw sp"},
};
constexpr AutoPlotPresetRow kAngularVelocity[] = {
    {"vehicle_angular_velocity", "xyz", 0, 0, "roll rate"},
    {"vehicle_angular_velocity", "xyz", 1, 0, "pitch rate"},
    {"vehicle_angular_velocity", "xyz", 2, 0, "yaw rate"},
    {"vehicle_rates_setpoint", "roll", -1, 0, "roll rate sp"},
    {"vehicle_rates_setpoint", "pitch", -1, 0, "pitch rate sp"},
    {"vehicle_rates_setpoint", "yaw", -1, 0, "yaw rate sp"},
};
constexpr AutoPlotPresetRow kAltitude[] = {
    {"vehicle_local_position", "z", -1, 0, "altitude (NED z)"},
    {"vehicle_local_position_setpoint", "z", -1, 0, "altitude sp"},
};
constexpr AutoPlotPresetRow kVelocity[] = {
    {"vehicle_local_position", "vx", -1, 0, "vx"},
    {"vehicle_local_position", "vy", -1, 0, "vy"},
    {"vehicle_local_position", "vz", -1, 0, "vz"},
};
constexpr AutoPlotPresetRow kAcceleration[] = {
    {"sensor_combined", "accelerometer_m_s2", 0, 0, "ax"},
    {"sensor_combined", "accelerometer_m_s2", 1, 0, "ay"},
    {"sensor_combined", "accelerometer_m_s2", 2, 0, "az"},
};
constexpr AutoPlotPresetRow kBattery[] = {
    {"battery_status", "voltage_v", -1, 0, "voltage (V)"},
    {"battery_status", "current_a", -1, 0, "current (A)"},
};
constexpr AutoPlotPresetRow kActuatorOutputs[] = {
    {"actuator_outputs", "output", 0, 0, "motor 1"},
    {"actuator_outputs", "output", 1, 0, "motor 2"},
    {"actuator_outputs", "output", 2, 0, "motor 3"},
    {"actuator_outputs", "output", 3, 0, "motor 4"},
};
constexpr AutoPlotPresetRow kAirspeed[] = {
    {"airspeed", "indicated_airspeed_m_s", -1, 0, "IAS"},
    {"airspeed", "true_airspeed_m_s", -1, 0, "TAS"},
};

// The order here is the order of the subplots; only the attitude preset sets radians_to_degrees.
constexpr AutoPlotPreset kPresets[] = {
    {"Attitude (deg)", "deg", kAttitude, true},
    {"Angular Velocity (rad/s)", "rad/s", kAngularVelocity, false},
    {"Altitude (m)", "m", kAltitude, false},
    {"Velocity (m/s)", "m/s", kVelocity, false},
    {"Acceleration (m/s\xC2\xB2)", "m/s\xC2\xB2", kAcceleration, false},
    {"Battery", "V / A", kBattery, false},
    {"Actuator Outputs", "norm", kActuatorOutputs, false},
    {"Airspeed (m/s)", "m/s", kAirspeed, false},
};

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Builds the name the plot manager lists a field under: a plain row keeps its field ({"xyz", -1}
// stays "xyz"), and an array row appends the index ({"xyz", 2} gives "xyz[2]").
std::string row_field_name(const AutoPlotPresetRow& row) {
    std::string name = row.field;
    if (row.array_index >= 0) {
        name += "[" + std::to_string(row.array_index) + "]";
    }
    return name;
}

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const AutoPlotPreset> auto_plot_presets() {
    return kPresets;
}

std::vector<AutoPlotGroup> build_auto_plot_groups(const ULogReader& reader,
                                                  const Px4PlotManager& plot_manager,
                                                  const std::function<bool()>& cancelled) {
    std::vector<AutoPlotGroup> groups;
    if (!reader.is_open()) {
        return groups;
    }
    // Fetched once for all presets; topic_fields is asked for again on each row because it depends
    // on the row's topic.
    const std::vector<std::string> topics = plot_manager.available_topics();
    for (const AutoPlotPreset& preset : kPresets) {
        AutoPlotGroup group{preset.title, preset.unit, {}};
        for (const AutoPlotPresetRow& row : preset.rows) {
            // A cancel drops the groups built so far, so callers never see a partial result.
            if (cancelled && cancelled()) {
                return {};
            }
            const std::string topic = row.topic;
            if (!contains(topics, topic)) {
                continue;
            }
            const std::string name = row_field_name(row);
            // An array element past the logged size has no "name[i]" entry, so it is skipped here
            // before any extraction.
            if (!contains(plot_manager.topic_fields(topic), name)) {
                continue;
            }
            const ULogTimeSeries* data = reader.data_for(topic, row.multi_id);
            if (data == nullptr) {
                continue;
            }
            AutoPlotSeries series;
            series.topic = topic;
            series.field = row.field;
            series.array_index = row.array_index;
            series.multi_id = row.multi_id;
            series.label = row.label != nullptr ? std::string(row.label) : topic + "." + name;
            auto [times, values] = row.array_index < 0
                                       ? data->extract_field(row.field)
                                       : data->extract_array_element(row.field, row.array_index);
            // A field that is listed but has no samples yields no line rather than an empty one.
            if (times.empty()) {
                continue;
            }
            // Scales in place before sharing: 0.5 rad times 180/pi gives about 28.648 deg.
            if (preset.radians_to_degrees) {
                for (double& value : values) {
                    value *= 180.0 / std::numbers::pi;
                }
            }
            series.data = share_points(std::move(times), std::move(values));
            group.series.push_back(std::move(series));
        }
        // A preset whose rows all failed adds no empty subplot, so indices into the result need
        // not match kPresets.
        if (!group.series.empty()) {
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

}  // namespace quorvel::adapters::px4
