/*
 * Encodes and decodes the messages that move figures between windows and report window events.
 * Each message is a flat list of tagged fields, read back by a walk_record lambda that ignores
 * unknown tags. Close-window commands and requests share one template pair, because both carry
 * only a window id and a reason. Two helpers guard numeric conversions from the wire:
 * float_to_int32 clamps screen coordinates received as f32, and as_i32 reads signed values sent as
 * 32-bit patterns.
 */
#include "app/ipc/window_records.hpp"

#include <cmath>

#include "app/ipc/payload.hpp"
#include "app/ipc/record_walk.hpp"

namespace quorvel::ipc {

using detail::walk_record;

namespace {

// Truncates toward zero; a NaN or an out-of-range value from the wire must not reach an
// undefined conversion, so it is clamped first.
std::int32_t float_to_int32(float value) {
    // NaN maps to 0; in-range values truncate, for example 123.9f to 123 and -5.7f to -5.
    if (std::isnan(value)) {
        return 0;
    }
    // -2147483648.0f is exactly INT32_MIN, so clamping at equality gives the same value a cast
    // would.
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    // 2^31 itself does not fit in int32, but the largest float below it, 2147483520, does, so
    // every value that passes this test converts without overflow.
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t as_i32(const PayloadDecoder& d) {
    // Restores the bit pattern the encoder wrote: a code of -1 travels as 4294967295 and converts
    // back to -1 under C++20's modular integer conversion.
    return static_cast<std::int32_t>(d.as_u32());
}

}  // namespace

std::vector<std::uint8_t> encode_cmd_assign_figures(const CmdAssignFiguresPayload& p) {
    PayloadEncoder e;
    e.put_u64(33, p.window_id);
    // The count under tag 69 comes before the ids, but the decoder ignores it and rebuilds the
    // list from the tag-65 fields in the order sent.
    e.put_u32(69, static_cast<std::uint32_t>(p.figure_ids.size()));
    for (std::uint64_t id : p.figure_ids) {
        e.put_u64(65, id);
    }
    e.put_u64(66, p.active_figure_id);
    return std::move(e.buffer);
}

std::optional<CmdAssignFiguresPayload> decode_cmd_assign_figures(
    std::span<const std::uint8_t> bytes) {
    return walk_record<CmdAssignFiguresPayload>(
        bytes, [](CmdAssignFiguresPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 33: r.window_id = d.as_u64(); break;
                case 65: r.figure_ids.push_back(d.as_u64()); break;
                case 66: r.active_figure_id = d.as_u64(); break;
                default: break;  // 69, the count, is only a hint
            }
        });
}

std::vector<std::uint8_t> encode_cmd_remove_figure(const CmdRemoveFigurePayload& p) {
    PayloadEncoder e;
    e.put_u64(33, p.window_id);
    e.put_u64(64, p.figure_id);
    return std::move(e.buffer);
}

std::optional<CmdRemoveFigurePayload> decode_cmd_remove_figure(std::span<const std::uint8_t> bytes) {
    return walk_record<CmdRemoveFigurePayload>(
        bytes, [](CmdRemoveFigurePayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 33: r.window_id = d.as_u64(); break;
                case 64: r.figure_id = d.as_u64(); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_cmd_set_active(const CmdSetActivePayload& p) {
    PayloadEncoder e;
    e.put_u64(33, p.window_id);
    e.put_u64(66, p.active_figure_id);
    return std::move(e.buffer);
}

std::optional<CmdSetActivePayload> decode_cmd_set_active(std::span<const std::uint8_t> bytes) {
    return walk_record<CmdSetActivePayload>(
        bytes, [](CmdSetActivePayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 33: r.window_id = d.as_u64(); break;
                case 66: r.active_figure_id = d.as_u64(); break;
                default: break;
            }
        });
}

namespace {

// Works for any record with window_id and reason members. CmdCloseWindowPayload and
// ReqCloseWindowPayload both use it, so they share one wire layout of tags 33 and 68.
template <typename Record>
std::vector<std::uint8_t> encode_window_reason(const Record& p) {
    PayloadEncoder e;
    e.put_u64(33, p.window_id);
    e.put_string(68, p.reason);
    return std::move(e.buffer);
}

template <typename Record>
std::optional<Record> decode_window_reason(std::span<const std::uint8_t> bytes) {
    return walk_record<Record>(bytes, [](Record& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 33: r.window_id = d.as_u64(); break;
            case 68: r.reason = d.as_string(); break;
            default: break;
        }
    });
}

}  // namespace

std::vector<std::uint8_t> encode_cmd_close_window(const CmdCloseWindowPayload& p) {
    return encode_window_reason(p);
}

std::optional<CmdCloseWindowPayload> decode_cmd_close_window(std::span<const std::uint8_t> bytes) {
    return decode_window_reason<CmdCloseWindowPayload>(bytes);
}

std::vector<std::uint8_t> encode_req_close_window(const ReqCloseWindowPayload& p) {
    return encode_window_reason(p);
}

std::optional<ReqCloseWindowPayload> decode_req_close_window(std::span<const std::uint8_t> bytes) {
    return decode_window_reason<ReqCloseWindowPayload>(bytes);
}

std::vector<std::uint8_t> encode_req_create_window(const ReqCreateWindowPayload& p) {
    PayloadEncoder e;
    e.put_u64(67, p.aux_id);
    return std::move(e.buffer);
}

std::optional<ReqCreateWindowPayload> decode_req_create_window(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqCreateWindowPayload>(
        bytes, [](ReqCreateWindowPayload& r, const PayloadDecoder& d) {
            // Only tag 67 is read; any other field is skipped.
            if (d.tag() == 67) {
                r.aux_id = d.as_u64();
            }
        });
}

std::vector<std::uint8_t> encode_req_detach_figure(const ReqDetachFigurePayload& p) {
    PayloadEncoder e;
    e.put_u64(70, p.source_window_id);
    e.put_u64(64, p.figure_id);
    e.put_u32(97, p.width);
    e.put_u32(98, p.height);
    // Screen coordinates are narrowed to f32, so integers beyond 2^24 can lose precision: 16777217
    // is sent as 16777216.
    payload_put_float(e, 71, static_cast<float>(p.screen_x));
    payload_put_float(e, 72, static_cast<float>(p.screen_y));
    return std::move(e.buffer);
}

std::optional<ReqDetachFigurePayload> decode_req_detach_figure(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqDetachFigurePayload>(
        bytes, [](ReqDetachFigurePayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 70: r.source_window_id = d.as_u64(); break;
                case 64: r.figure_id = d.as_u64(); break;
                case 97: r.width = d.as_u32(); break;
                case 98: r.height = d.as_u32(); break;
                // float_to_int32 truncates toward zero and clamps, so a NaN or huge value from the
                // wire still yields a defined int32.
                case 71: r.screen_x = float_to_int32(payload_as_float(d)); break;
                case 72: r.screen_y = float_to_int32(payload_as_float(d)); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_evt_window_closed(const EvtWindowClosedPayload& p) {
    PayloadEncoder e;
    // Fields may arrive in any order; the decoder matches them by tag, not by position.
    e.put_u64(64, p.figure_id);
    e.put_u64(33, p.window_id);
    e.put_string(68, p.reason);
    return std::move(e.buffer);
}

std::optional<EvtWindowClosedPayload> decode_evt_window_closed(std::span<const std::uint8_t> bytes) {
    return walk_record<EvtWindowClosedPayload>(
        bytes, [](EvtWindowClosedPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 64: r.figure_id = d.as_u64(); break;
                case 33: r.window_id = d.as_u64(); break;
                case 68: r.reason = d.as_string(); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_evt_figure_destroyed(const EvtFigureDestroyedPayload& p) {
    PayloadEncoder e;
    e.put_u64(64, p.figure_id);
    e.put_string(68, p.reason);
    return std::move(e.buffer);
}

std::optional<EvtFigureDestroyedPayload> decode_evt_figure_destroyed(
    std::span<const std::uint8_t> bytes) {
    return walk_record<EvtFigureDestroyedPayload>(
        bytes, [](EvtFigureDestroyedPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 64: r.figure_id = d.as_u64(); break;
                case 68: r.reason = d.as_string(); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_evt_input(const EvtInputPayload& p) {
    PayloadEncoder e;
    e.put_u64(33, p.window_id);
    // input_type is written as 16 bits and read back through payload_as_enum into the 8-bit
    // member.
    e.put_u16(144, p.input_type);
    // code and mods are signed; they travel as their unsigned 32-bit patterns, and as_i32 restores
    // them.
    e.put_u32(145, static_cast<std::uint32_t>(p.code));
    e.put_u32(146, static_cast<std::uint32_t>(p.mods));
    payload_put_double(e, 147, p.x);
    payload_put_double(e, 148, p.y);
    e.put_u64(64, p.figure_id);
    // axes_index shares tag 129 with DiffOp::axes_index.
    e.put_u32(129, p.axes_index);
    return std::move(e.buffer);
}

std::optional<EvtInputPayload> decode_evt_input(std::span<const std::uint8_t> bytes) {
    return walk_record<EvtInputPayload>(bytes, [](EvtInputPayload& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 33: r.window_id = d.as_u64(); break;
            case 144: r.input_type = payload_as_enum(d); break;
            case 145: r.code = as_i32(d); break;
            case 146: r.mods = as_i32(d); break;
            case 147: r.x = payload_as_double(d); break;
            case 148: r.y = payload_as_double(d); break;
            case 64: r.figure_id = d.as_u64(); break;
            case 129: r.axes_index = d.as_u32(); break;
            default: break;
        }
    });
}

}  // namespace quorvel::ipc
