/*
 * Declares the plain records that carry plot state between processes, and the functions that turn
 * snapshots, diffs and acknowledgements into bytes and back. Every record has member-wise
 * equality, so a decoded value can be compared directly with the one that was encoded.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel::ipc {

struct AxisRecord {
    double x_min = 0.0;
    double x_max = 1.0;
    double y_min = 0.0;
    double y_max = 1.0;
    // The z range is encoded only when is_3d is set.
    double z_min = 0.0;
    double z_max = 1.0;
    bool grid_visible = true;
    bool is_3d = false;
    std::string x_label;
    std::string y_label;
    std::string title;
    friend bool operator==(const AxisRecord&, const AxisRecord&) = default;
};

struct SeriesRecord {
    std::string label;
    std::string type;  // "line", "scatter" or empty
    // Four channels, each sent as its own float field.
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float line_width = 2.0f;
    float marker_size = 6.0f;
    bool visible = true;
    float opacity = 1.0f;
    // Encoded as a field of its own; it is not derived from the size of data.
    std::uint32_t point_count = 0;
    std::uint32_t aux_index = 0;
    std::vector<double> data;  // x0, y0, x1, y1, ...
    friend bool operator==(const SeriesRecord&, const SeriesRecord&) = default;
};

struct FigureRecord {
    std::uint64_t figure_id = 0;
    std::string title;
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    std::uint32_t grid_rows = 1;
    std::uint32_t grid_cols = 1;
    // The encoder leaves a value of 0 off the wire.
    std::uint32_t window_id = 0;
    std::vector<AxisRecord> axes;
    std::vector<SeriesRecord> series;
    friend bool operator==(const FigureRecord&, const FigureRecord&) = default;
};

struct KnobRecord {
    std::string name;
    std::uint8_t type = 0;  // the values of quorvel::KnobType
    float value = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    float step = 0.0f;
    std::vector<std::string> choices;
    friend bool operator==(const KnobRecord&, const KnobRecord&) = default;
};

struct StateSnapshotPayload {
    // Uses the same tag as AckStatePayload::revision.
    std::uint64_t revision = 0;
    std::uint64_t session_id = 0;
    std::vector<FigureRecord> figures;
    std::vector<KnobRecord> knobs;
    friend bool operator==(const StateSnapshotPayload&, const StateSnapshotPayload&) = default;
};

// One change. `type` holds a DiffOpType value; fields the type does not use stay zero.
struct DiffOp {
    std::uint8_t type = 1;
    std::uint64_t figure_id = 0;
    std::uint32_t axes_index = 0;
    std::uint32_t series_index = 0;
    // All four numbers are always encoded, even when type uses none of them.
    double num_a = 0.0;
    double num_b = 0.0;
    double num_c = 0.0;
    double num_d = 0.0;
    bool flag = false;
    std::string text;
    std::vector<double> data;  // as SeriesRecord::data
    friend bool operator==(const DiffOp&, const DiffOp&) = default;
};

struct StateDiffPayload {
    // Encoded under tags 81 and 82, separate from the snapshot's revision tag 80.
    std::uint64_t base_revision = 0;
    std::uint64_t new_revision = 0;
    std::vector<DiffOp> ops;
    friend bool operator==(const StateDiffPayload&, const StateDiffPayload&) = default;
};

struct AckStatePayload {
    std::uint64_t revision = 0;
    friend bool operator==(const AckStatePayload&, const AckStatePayload&) = default;
};

// Only these top-level decoders are public; nested records are decoded inside them.
std::vector<std::uint8_t> encode_state_snapshot(const StateSnapshotPayload& payload);
std::optional<StateSnapshotPayload> decode_state_snapshot(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_state_diff(const StateDiffPayload& payload);
std::optional<StateDiffPayload> decode_state_diff(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_ack_state(const AckStatePayload& payload);
std::optional<AckStatePayload> decode_ack_state(std::span<const std::uint8_t> bytes);

}  // namespace quorvel::ipc
