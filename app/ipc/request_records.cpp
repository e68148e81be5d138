/*
 * Turns each request record into a payload and back. Every encoder fills a fresh PayloadEncoder
 * with one item per field under a fixed tag and moves its buffer out; every decoder hands
 * walk_record a lambda that switches on the tag, so items may come in any order, unknown tags are
 * skipped, a repeated tag overwrites the earlier value, and a field whose item is absent keeps its
 * struct default. A tag keeps its meaning across records, such as 64 for a figure id and 130 for a
 * series index.
 */
#include "app/ipc/request_records.hpp"

#include "app/ipc/payload.hpp"
#include "app/ipc/record_walk.hpp"

namespace quorvel::ipc {

using detail::walk_record;

std::vector<std::uint8_t> encode_req_create_figure(const ReqCreateFigurePayload& p) {
    PayloadEncoder e;
    // An empty title is still written, as a zero-length item.
    e.put_string(96, p.title);
    e.put_u32(97, p.width);
    e.put_u32(98, p.height);
    return std::move(e.buffer);
}

// When the size items are missing, width and height stay at 1280 and 720.
std::optional<ReqCreateFigurePayload> decode_req_create_figure(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqCreateFigurePayload>(
        bytes, [](ReqCreateFigurePayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 96: r.title = d.as_string(); break;
                case 97: r.width = d.as_u32(); break;
                case 98: r.height = d.as_u32(); break;
                default: break;
            }
        });
}

namespace {

// Destroy and close requests hold only a figure id, so one template encodes both; Record needs
// nothing but a figure_id member.
template <typename Record>
std::vector<std::uint8_t> encode_figure_only(const Record& p) {
    PayloadEncoder e;
    e.put_u64(64, p.figure_id);
    return std::move(e.buffer);
}

// The matching decoder for both figure-only records; any tag other than 64 is ignored.
template <typename Record>
std::optional<Record> decode_figure_only(std::span<const std::uint8_t> bytes) {
    return walk_record<Record>(bytes, [](Record& r, const PayloadDecoder& d) {
        if (d.tag() == 64) {
            r.figure_id = d.as_u64();
        }
    });
}

}  // namespace

std::vector<std::uint8_t> encode_req_destroy_figure(const ReqDestroyFigurePayload& p) {
    return encode_figure_only(p);
}

std::optional<ReqDestroyFigurePayload> decode_req_destroy_figure(std::span<const std::uint8_t> bytes) {
    return decode_figure_only<ReqDestroyFigurePayload>(bytes);
}

std::vector<std::uint8_t> encode_req_close_figure(const ReqCloseFigurePayload& p) {
    return encode_figure_only(p);
}

std::optional<ReqCloseFigurePayload> decode_req_close_figure(std::span<const std::uint8_t> bytes) {
    return decode_figure_only<ReqCloseFigurePayload>(bytes);
}

std::vector<std::uint8_t> encode_req_show(const ReqShowPayload& p) {
    PayloadEncoder e;
    e.put_u64(64, p.figure_id);
    // A window id of 0 is left out; the decoder's default is also 0, so the record round-trips the
    // same either way.
    if (p.window_id != 0) {
        e.put_u64(33, p.window_id);
    }
    return std::move(e.buffer);
}

std::optional<ReqShowPayload> decode_req_show(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqShowPayload>(bytes, [](ReqShowPayload& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 64: r.figure_id = d.as_u64(); break;
            case 33: r.window_id = d.as_u64(); break;
            default: break;
        }
    });
}

std::vector<std::uint8_t> encode_req_create_axes(const ReqCreateAxesPayload& p) {
    PayloadEncoder e;
    e.put_u64(64, p.figure_id);
    e.put_u32(99, p.grid_rows);
    e.put_u32(100, p.grid_cols);
    e.put_u32(161, p.subplot_index);
    // Only a true value is written; when the item is absent, decoding keeps the default false, the
    // same value.
    if (p.is_3d) {
        payload_put_bool(e, 166, true);
    }
    return std::move(e.buffer);
}

std::optional<ReqCreateAxesPayload> decode_req_create_axes(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqCreateAxesPayload>(
        bytes, [](ReqCreateAxesPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 64: r.figure_id = d.as_u64(); break;
                case 99: r.grid_rows = d.as_u32(); break;
                case 100: r.grid_cols = d.as_u32(); break;
                case 161: r.subplot_index = d.as_u32(); break;
                // payload_as_bool needs at least two bytes; a shorter item reads as false.
                case 166: r.is_3d = payload_as_bool(d); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_req_add_series(const ReqAddSeriesPayload& p) {
    PayloadEncoder e;
    e.put_u64(64, p.figure_id);
    e.put_u32(129, p.axes_index);
    e.put_string(109, p.series_type);
    // aux_text goes out even when empty, as a zero-length item.
    e.put_string(162, p.aux_text);
    return std::move(e.buffer);
}

std::optional<ReqAddSeriesPayload> decode_req_add_series(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqAddSeriesPayload>(
        bytes, [](ReqAddSeriesPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 64: r.figure_id = d.as_u64(); break;
                case 129: r.axes_index = d.as_u32(); break;
                case 109: r.series_type = d.as_string(); break;
                case 162: r.aux_text = d.as_string(); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_req_remove_series(const ReqRemoveSeriesPayload& p) {
    PayloadEncoder e;
    e.put_u64(64, p.figure_id);
    e.put_u32(130, p.series_index);
    return std::move(e.buffer);
}

std::optional<ReqRemoveSeriesPayload> decode_req_remove_series(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqRemoveSeriesPayload>(
        bytes, [](ReqRemoveSeriesPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 64: r.figure_id = d.as_u64(); break;
                case 130: r.series_index = d.as_u32(); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_req_set_data(const ReqSetDataPayload& p) {
    PayloadEncoder e;
    e.put_u64(64, p.figure_id);
    e.put_u32(130, p.series_index);
    // aux_kind is a one-byte value sent in a u16 item and read back by payload_as_enum from its
    // first byte.
    e.put_u16(163, p.aux_kind);
    // An empty data vector writes no item; the decoder's default is also empty, so nothing is
    // lost.
    if (!p.data.empty()) {
        payload_put_double_array(e, 181, p.data);
    }
    return std::move(e.buffer);
}

std::optional<ReqSetDataPayload> decode_req_set_data(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqSetDataPayload>(bytes, [](ReqSetDataPayload& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 64: r.figure_id = d.as_u64(); break;
            case 130: r.series_index = d.as_u32(); break;
            case 163: r.aux_kind = payload_as_enum(d); break;
            // An array item whose count exceeds its bytes decodes to an empty vector, and the walk
            // still goes on to the next item.
            case 181: r.data = payload_as_double_array(d); break;
            default: break;
        }
    });
}

std::vector<std::uint8_t> encode_req_append_data(const ReqAppendDataPayload& p) {
    PayloadEncoder e;
    e.put_u64(64, p.figure_id);
    e.put_u32(130, p.series_index);
    if (!p.data.empty()) {
        payload_put_double_array(e, 181, p.data);
    }
    return std::move(e.buffer);
}

std::optional<ReqAppendDataPayload> decode_req_append_data(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqAppendDataPayload>(
        bytes, [](ReqAppendDataPayload& r, const PayloadDecoder& d) {
            // Unlike set-data, no aux kind is read here; a 163 item is skipped.
            switch (d.tag()) {
                case 64: r.figure_id = d.as_u64(); break;
                case 130: r.series_index = d.as_u32(); break;
                case 181: r.data = payload_as_double_array(d); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_req_update_property(const ReqUpdatePropertyPayload& p) {
    PayloadEncoder e;
    e.put_u64(64, p.figure_id);
    e.put_u32(129, p.axes_index);
    e.put_u32(130, p.series_index);
    e.put_string(164, p.property);
    // All four numbers and the flag always go out, even at zero, so each update carries four
    // 13-byte double items and a 7-byte flag item; only text is dropped when empty.
    payload_put_double(e, 131, p.num_a);
    payload_put_double(e, 132, p.num_b);
    payload_put_double(e, 133, p.num_c);
    payload_put_double(e, 134, p.num_d);
    payload_put_bool(e, 135, p.flag);
    if (!p.text.empty()) {
        e.put_string(136, p.text);
    }
    return std::move(e.buffer);
}

std::optional<ReqUpdatePropertyPayload> decode_req_update_property(
    std::span<const std::uint8_t> bytes) {
    return walk_record<ReqUpdatePropertyPayload>(
        bytes, [](ReqUpdatePropertyPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 64: r.figure_id = d.as_u64(); break;
                case 129: r.axes_index = d.as_u32(); break;
                case 130: r.series_index = d.as_u32(); break;
                case 164: r.property = d.as_string(); break;
                case 131: r.num_a = payload_as_double(d); break;
                case 132: r.num_b = payload_as_double(d); break;
                case 133: r.num_c = payload_as_double(d); break;
                case 134: r.num_d = payload_as_double(d); break;
                case 135: r.flag = payload_as_bool(d); break;
                case 136: r.text = d.as_string(); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_req_update_batch(const ReqUpdateBatchPayload& p) {
    PayloadEncoder e;
    // Each update is encoded on its own and carried as the value of a blob item tagged 177, so the
    // batch is a run of nested payloads.
    for (const ReqUpdatePropertyPayload& update : p.updates) {
        payload_put_blob(e, 177, encode_req_update_property(update));
    }
    return std::move(e.buffer);
}

std::optional<ReqUpdateBatchPayload> decode_req_update_batch(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqUpdateBatchPayload>(
        bytes, [](ReqUpdateBatchPayload& r, const PayloadDecoder& d) {
            if (d.tag() == 177) {
                // The dereference never meets an empty optional, since walk_record always returns
                // a record; a truncated inner payload still yields an update holding the fields
                // read before the cut.
                r.updates.push_back(*decode_req_update_property(d.value()));
            }
        });
}

std::vector<std::uint8_t> encode_req_reconnect(const ReqReconnectPayload& p) {
    PayloadEncoder e;
    // The session id travels under tag 32, not the figure tag 64 the other requests use.
    e.put_u64(32, p.session_id);
    e.put_string(165, p.aux_text);
    return std::move(e.buffer);
}

// Any other tag, including 64, is ignored here.
std::optional<ReqReconnectPayload> decode_req_reconnect(std::span<const std::uint8_t> bytes) {
    return walk_record<ReqReconnectPayload>(
        bytes, [](ReqReconnectPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 32: r.session_id = d.as_u64(); break;
                case 165: r.aux_text = d.as_string(); break;
                default: break;
            }
        });
}

}  // namespace quorvel::ipc
