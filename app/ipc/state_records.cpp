/*
 * Encodes and decodes plot state as nested tagged records. A snapshot holds figures and knobs, a
 * figure holds axes and series, and a diff holds a list of change operations. Each nested record
 * travels as a blob whose bytes go to the matching inner decoder. Every decoder hands walk_record
 * a lambda that sets the member for each field's tag and ignores unknown tags, so field order does
 * not matter and repeated tags append to lists in wire order. Some fields are left off the wire
 * when empty or zero, and only the three top-level decoders return an optional.
 */
#include "app/ipc/state_records.hpp"

#include "app/ipc/payload.hpp"
#include "app/ipc/record_walk.hpp"

namespace quorvel::ipc {

using detail::walk_record;

namespace {

std::vector<std::uint8_t> encode_axis(const AxisRecord& a) {
    PayloadEncoder e;
    payload_put_double(e, 101, a.x_min);
    payload_put_double(e, 102, a.x_max);
    payload_put_double(e, 103, a.y_min);
    payload_put_double(e, 104, a.y_max);
    payload_put_bool(e, 105, a.grid_visible);
    // z limits travel only for 3D axes, so z values set on a 2D axis are not carried over.
    if (a.is_3d) {
        payload_put_bool(e, 166, true);
        payload_put_double(e, 167, a.z_min);
        payload_put_double(e, 168, a.z_max);
    }
    e.put_string(106, a.x_label);
    e.put_string(107, a.y_label);
    // Tag 96 is also used for the figure title; the two never meet, since each nested record's
    // bytes go to their own decoder.
    e.put_string(96, a.title);
    return std::move(e.buffer);
}

AxisRecord decode_axis(std::span<const std::uint8_t> bytes) {
    return *walk_record<AxisRecord>(bytes, [](AxisRecord& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 101: r.x_min = payload_as_double(d); break;
            case 102: r.x_max = payload_as_double(d); break;
            case 103: r.y_min = payload_as_double(d); break;
            case 104: r.y_max = payload_as_double(d); break;
            case 167: r.z_min = payload_as_double(d); break;
            case 168: r.z_max = payload_as_double(d); break;
            case 105: r.grid_visible = payload_as_bool(d); break;
            case 166: r.is_3d = payload_as_bool(d); break;
            case 106: r.x_label = d.as_string(); break;
            case 107: r.y_label = d.as_string(); break;
            case 96: r.title = d.as_string(); break;
            default: break;
        }
    });
}

std::vector<std::uint8_t> encode_series(const SeriesRecord& s) {
    PayloadEncoder e;
    e.put_string(108, s.label);
    e.put_string(109, s.type);
    // The four colour channels take consecutive tags 110 to 113, so channel i uses 110 + i, and
    // the decoder maps tag 112 back to color[2].
    for (int i = 0; i < 4; ++i) {
        payload_put_float(e, static_cast<std::uint8_t>(110 + i), s.color[i]);
    }
    payload_put_float(e, 114, s.line_width);
    payload_put_float(e, 115, s.marker_size);
    payload_put_bool(e, 116, s.visible);
    payload_put_float(e, 117, s.opacity);
    e.put_u32(118, s.point_count);
    e.put_u32(178, s.aux_index);
    // An empty data list is left off the wire entirely.
    if (!s.data.empty()) {
        payload_put_double_array(e, 179, s.data);
    }
    return std::move(e.buffer);
}

SeriesRecord decode_series(std::span<const std::uint8_t> bytes) {
    return *walk_record<SeriesRecord>(bytes, [](SeriesRecord& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 108: r.label = d.as_string(); break;
            case 109: r.type = d.as_string(); break;
            case 110: case 111: case 112: case 113:
                // d.tag() - 110 is 0 to 3 here, because only tags 110 to 113 reach this case.
                r.color[d.tag() - 110] = payload_as_float(d);
                break;
            case 114: r.line_width = payload_as_float(d); break;
            case 115: r.marker_size = payload_as_float(d); break;
            case 116: r.visible = payload_as_bool(d); break;
            case 117: r.opacity = payload_as_float(d); break;
            case 118: r.point_count = d.as_u32(); break;
            case 178: r.aux_index = d.as_u32(); break;
            case 179: r.data = payload_as_double_array(d); break;
            default: break;
        }
    });
}

std::vector<std::uint8_t> encode_figure(const FigureRecord& f) {
    PayloadEncoder e;
    e.put_u64(64, f.figure_id);
    e.put_string(96, f.title);
    e.put_u32(97, f.width);
    e.put_u32(98, f.height);
    e.put_u32(99, f.grid_rows);
    e.put_u32(100, f.grid_cols);
    // A window_id of 0 is not written, so the decoder leaves that field untouched.
    if (f.window_id != 0) {
        e.put_u32(120, f.window_id);
    }
    // Each axis and each series becomes its own blob under tag 84 or 85. The decoder appends them
    // in the order received, so indices into axes and series survive the round trip.
    for (const AxisRecord& a : f.axes) {
        payload_put_blob(e, 84, encode_axis(a));
    }
    for (const SeriesRecord& s : f.series) {
        payload_put_blob(e, 85, encode_series(s));
    }
    return std::move(e.buffer);
}

FigureRecord decode_figure(std::span<const std::uint8_t> bytes) {
    return *walk_record<FigureRecord>(bytes, [](FigureRecord& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 64: r.figure_id = d.as_u64(); break;
            case 96: r.title = d.as_string(); break;
            case 97: r.width = d.as_u32(); break;
            case 98: r.height = d.as_u32(); break;
            case 99: r.grid_rows = d.as_u32(); break;
            case 100: r.grid_cols = d.as_u32(); break;
            case 120: r.window_id = d.as_u32(); break;
            // d.value() holds the nested blob's bytes, which are passed to the inner decoder.
            case 84: r.axes.push_back(decode_axis(d.value())); break;
            case 85: r.series.push_back(decode_series(d.value())); break;
            default: break;
        }
    });
}

std::vector<std::uint8_t> encode_knob(const KnobRecord& k) {
    PayloadEncoder e;
    e.put_string(122, k.name);
    // type is written as a 16-bit field although the member holds 8 bits; it is read back through
    // payload_as_enum.
    e.put_u16(123, k.type);
    payload_put_float(e, 124, k.value);
    payload_put_float(e, 125, k.min);
    payload_put_float(e, 126, k.max);
    payload_put_float(e, 127, k.step);
    // Each choice is a separate tag-160 string, appended in order when decoded; an empty list
    // writes none.
    for (const std::string& choice : k.choices) {
        e.put_string(160, choice);
    }
    return std::move(e.buffer);
}

KnobRecord decode_knob(std::span<const std::uint8_t> bytes) {
    return *walk_record<KnobRecord>(bytes, [](KnobRecord& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 122: r.name = d.as_string(); break;
            case 123: r.type = payload_as_enum(d); break;
            case 124: r.value = payload_as_float(d); break;
            case 125: r.min = payload_as_float(d); break;
            case 126: r.max = payload_as_float(d); break;
            case 127: r.step = payload_as_float(d); break;
            case 160: r.choices.push_back(d.as_string()); break;
            default: break;
        }
    });
}

std::vector<std::uint8_t> encode_diff_op(const DiffOp& op) {
    PayloadEncoder e;
    e.put_u16(128, op.type);
    // figure_id uses tag 64, the same tag as FigureRecord's id and the figure ids in the window
    // messages.
    e.put_u64(64, op.figure_id);
    e.put_u32(129, op.axes_index);
    e.put_u32(130, op.series_index);
    payload_put_double(e, 131, op.num_a);
    payload_put_double(e, 132, op.num_b);
    payload_put_double(e, 133, op.num_c);
    payload_put_double(e, 134, op.num_d);
    payload_put_bool(e, 135, op.flag);
    // text and data travel only when non-empty, so an op that does not set them carries neither
    // field.
    if (!op.text.empty()) {
        e.put_string(136, op.text);
    }
    if (!op.data.empty()) {
        payload_put_double_array(e, 180, op.data);
    }
    return std::move(e.buffer);
}

DiffOp decode_diff_op(std::span<const std::uint8_t> bytes) {
    return *walk_record<DiffOp>(bytes, [](DiffOp& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 128: r.type = payload_as_enum(d); break;
            case 64: r.figure_id = d.as_u64(); break;
            case 129: r.axes_index = d.as_u32(); break;
            case 130: r.series_index = d.as_u32(); break;
            case 131: r.num_a = payload_as_double(d); break;
            case 132: r.num_b = payload_as_double(d); break;
            case 133: r.num_c = payload_as_double(d); break;
            case 134: r.num_d = payload_as_double(d); break;
            case 135: r.flag = payload_as_bool(d); break;
            case 136: r.text = d.as_string(); break;
            case 180: r.data = payload_as_double_array(d); break;
            default: break;
        }
    });
}

}  // namespace

std::vector<std::uint8_t> encode_state_snapshot(const StateSnapshotPayload& p) {
    PayloadEncoder e;
    // Revision and session id come first, then one blob per figure under tag 83 and one per knob
    // under tag 121. Figures and knobs decode into separate lists, so any interleaving of the two
    // is harmless.
    e.put_u64(80, p.revision);
    e.put_u64(32, p.session_id);
    for (const FigureRecord& f : p.figures) {
        payload_put_blob(e, 83, encode_figure(f));
    }
    for (const KnobRecord& k : p.knobs) {
        payload_put_blob(e, 121, encode_knob(k));
    }
    return std::move(e.buffer);
}

std::optional<StateSnapshotPayload> decode_state_snapshot(std::span<const std::uint8_t> bytes) {
    return walk_record<StateSnapshotPayload>(
        bytes, [](StateSnapshotPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 80: r.revision = d.as_u64(); break;
                case 32: r.session_id = d.as_u64(); break;
                case 83: r.figures.push_back(decode_figure(d.value())); break;
                case 121: r.knobs.push_back(decode_knob(d.value())); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_state_diff(const StateDiffPayload& p) {
    PayloadEncoder e;
    // The two revisions go first under tags 81 and 82, then the ops in order under tag 86, which
    // are appended in the same order when decoded.
    e.put_u64(81, p.base_revision);
    e.put_u64(82, p.new_revision);
    for (const DiffOp& op : p.ops) {
        payload_put_blob(e, 86, encode_diff_op(op));
    }
    return std::move(e.buffer);
}

std::optional<StateDiffPayload> decode_state_diff(std::span<const std::uint8_t> bytes) {
    return walk_record<StateDiffPayload>(bytes, [](StateDiffPayload& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 81: r.base_revision = d.as_u64(); break;
            case 82: r.new_revision = d.as_u64(); break;
            case 86: r.ops.push_back(decode_diff_op(d.value())); break;
            default: break;
        }
    });
}

std::vector<std::uint8_t> encode_ack_state(const AckStatePayload& p) {
    PayloadEncoder e;
    // The acknowledgement reuses tag 80, the snapshot's revision tag.
    e.put_u64(80, p.revision);
    return std::move(e.buffer);
}

std::optional<AckStatePayload> decode_ack_state(std::span<const std::uint8_t> bytes) {
    return walk_record<AckStatePayload>(bytes, [](AckStatePayload& r, const PayloadDecoder& d) {
        // Any field other than tag 80 is ignored.
        if (d.tag() == 80) {
            r.revision = d.as_u64();
        }
    });
}

}  // namespace quorvel::ipc
