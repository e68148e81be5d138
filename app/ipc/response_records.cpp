/*
 * Encodes and decodes the replies to requests. Every reply leads with the request id under tag 48,
 * followed by what the request produced: an error code and text, a new figure id, an axes or
 * series index, or a figure list. Decoding follows the same walk as the request records: items in
 * any order, unknown tags skipped, missing items leaving struct defaults.
 */
#include "app/ipc/response_records.hpp"

#include "app/ipc/payload.hpp"
#include "app/ipc/record_walk.hpp"

namespace quorvel::ipc {

using detail::walk_record;

std::vector<std::uint8_t> encode_resp_ok(const RespOkPayload& p) {
    PayloadEncoder e;
    e.put_u64(48, p.request_id);
    return std::move(e.buffer);
}

std::optional<RespOkPayload> decode_resp_ok(std::span<const std::uint8_t> bytes) {
    return walk_record<RespOkPayload>(bytes, [](RespOkPayload& r, const PayloadDecoder& d) {
        if (d.tag() == 48) {
            // A missing request id leaves 0.
            r.request_id = d.as_u64();
        }
    });
}

std::vector<std::uint8_t> encode_resp_err(const RespErrPayload& p) {
    PayloadEncoder e;
    e.put_u64(48, p.request_id);
    e.put_u32(49, p.code);
    // The message is written even when empty, as a zero-length item.
    e.put_string(50, p.message);
    return std::move(e.buffer);
}

std::optional<RespErrPayload> decode_resp_err(std::span<const std::uint8_t> bytes) {
    return walk_record<RespErrPayload>(bytes, [](RespErrPayload& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 48: r.request_id = d.as_u64(); break;
            // A code item shorter than four bytes reads as 0.
            case 49: r.code = d.as_u32(); break;
            case 50: r.message = d.as_string(); break;
            default: break;
        }
    });
}

std::vector<std::uint8_t> encode_resp_figure_created(const RespFigureCreatedPayload& p) {
    PayloadEncoder e;
    e.put_u64(48, p.request_id);
    e.put_u64(64, p.figure_id);
    return std::move(e.buffer);
}

std::optional<RespFigureCreatedPayload> decode_resp_figure_created(
    std::span<const std::uint8_t> bytes) {
    return walk_record<RespFigureCreatedPayload>(
        bytes, [](RespFigureCreatedPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 48: r.request_id = d.as_u64(); break;
                case 64: r.figure_id = d.as_u64(); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_resp_axes_created(const RespAxesCreatedPayload& p) {
    PayloadEncoder e;
    e.put_u64(48, p.request_id);
    // 129 and 130 are the same tags the requests use for axes and series indexes.
    e.put_u32(129, p.axes_index);
    return std::move(e.buffer);
}

std::optional<RespAxesCreatedPayload> decode_resp_axes_created(std::span<const std::uint8_t> bytes) {
    return walk_record<RespAxesCreatedPayload>(
        bytes, [](RespAxesCreatedPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 48: r.request_id = d.as_u64(); break;
                case 129: r.axes_index = d.as_u32(); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_resp_series_added(const RespSeriesAddedPayload& p) {
    PayloadEncoder e;
    e.put_u64(48, p.request_id);
    e.put_u32(130, p.series_index);
    return std::move(e.buffer);
}

std::optional<RespSeriesAddedPayload> decode_resp_series_added(std::span<const std::uint8_t> bytes) {
    return walk_record<RespSeriesAddedPayload>(
        bytes, [](RespSeriesAddedPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 48: r.request_id = d.as_u64(); break;
                case 130: r.series_index = d.as_u32(); break;
                default: break;
            }
        });
}

std::vector<std::uint8_t> encode_resp_figure_list(const RespFigureListPayload& p) {
    PayloadEncoder e;
    e.put_u64(48, p.request_id);
    // The count item comes before the ids; with three ids the payload holds a 13-byte request id
    // item, a 9-byte count item and three 13-byte id items, 61 bytes in all.
    e.put_u32(69, static_cast<std::uint32_t>(p.figure_ids.size()));
    for (std::uint64_t id : p.figure_ids) {
        // Each id is its own item under tag 65, distinct from the 64 that names a single figure.
        e.put_u64(65, id);
    }
    return std::move(e.buffer);
}

std::optional<RespFigureListPayload> decode_resp_figure_list(std::span<const std::uint8_t> bytes) {
    return walk_record<RespFigureListPayload>(
        bytes, [](RespFigureListPayload& r, const PayloadDecoder& d) {
            switch (d.tag()) {
                case 48: r.request_id = d.as_u64(); break;
                // The list is rebuilt from the id items alone, in the order they arrive, so a
                // count that disagrees with them changes nothing.
                case 65: r.figure_ids.push_back(d.as_u64()); break;
                default: break;  // 69, the count, is only a hint
            }
        });
}

}  // namespace quorvel::ipc
