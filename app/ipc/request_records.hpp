/*
 * Declares the records a peer sends to ask for figure, axes, series and data changes, each with an
 * encode and decode function over tagged items. Member defaults matter: a decoder starts from
 * them, so a field whose item is missing or cut off arrives with its default. Every decode returns
 * an engaged optional. Each record compares memberwise, so a round trip can be checked with ==.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel::ipc {

// Without size items a decoded request asks for 1280 by 720; both sizes are u32.
struct ReqCreateFigurePayload {
    std::string title;
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    friend bool operator==(const ReqCreateFigurePayload&, const ReqCreateFigurePayload&) = default;
};

struct ReqDestroyFigurePayload {
    std::uint64_t figure_id = 0;
    friend bool operator==(const ReqDestroyFigurePayload&, const ReqDestroyFigurePayload&) = default;
};

struct ReqCloseFigurePayload {
    std::uint64_t figure_id = 0;
    friend bool operator==(const ReqCloseFigurePayload&, const ReqCloseFigurePayload&) = default;
};

// A window_id of 0 is not encoded and decodes back as 0.
struct ReqShowPayload {
    std::uint64_t figure_id = 0;
    std::uint64_t window_id = 0;
    friend bool operator==(const ReqShowPayload&, const ReqShowPayload&) = default;
};

// Rows, columns and subplot index default to 1, and the encoder always writes all three.
struct ReqCreateAxesPayload {
    std::uint64_t figure_id = 0;
    std::uint32_t grid_rows = 1;
    std::uint32_t grid_cols = 1;
    std::uint32_t subplot_index = 1;
    bool is_3d = false;
    friend bool operator==(const ReqCreateAxesPayload&, const ReqCreateAxesPayload&) = default;
};

// series_type and aux_text are always written, empty or not.
struct ReqAddSeriesPayload {
    std::uint64_t figure_id = 0;
    std::uint32_t axes_index = 0;
    std::string series_type;
    std::string aux_text;
    friend bool operator==(const ReqAddSeriesPayload&, const ReqAddSeriesPayload&) = default;
};

struct ReqRemoveSeriesPayload {
    std::uint64_t figure_id = 0;
    std::uint32_t series_index = 0;
    friend bool operator==(const ReqRemoveSeriesPayload&, const ReqRemoveSeriesPayload&) = default;
};

// data holds 64-bit doubles, encoded as a u32 count followed by each value's bit pattern; aux_kind
// uses only one byte of its u16 item.
struct ReqSetDataPayload {
    std::uint64_t figure_id = 0;
    std::uint32_t series_index = 0;
    std::uint8_t aux_kind = 0;
    std::vector<double> data;
    friend bool operator==(const ReqSetDataPayload&, const ReqSetDataPayload&) = default;
};

// data uses the same array format as ReqSetDataPayload; there is no aux kind.
struct ReqAppendDataPayload {
    std::uint64_t figure_id = 0;
    std::uint32_t series_index = 0;
    std::vector<double> data;
    friend bool operator==(const ReqAppendDataPayload&, const ReqAppendDataPayload&) = default;
};

// Every field but text is always encoded; text is left out when empty, which decodes back to
// empty.
struct ReqUpdatePropertyPayload {
    std::uint64_t figure_id = 0;
    std::uint32_t axes_index = 0;
    std::uint32_t series_index = 0;
    std::string property;
    double num_a = 0.0;
    double num_b = 0.0;
    double num_c = 0.0;
    double num_d = 0.0;
    bool flag = false;
    std::string text;
    friend bool operator==(const ReqUpdatePropertyPayload&, const ReqUpdatePropertyPayload&) = default;
};

// Updates keep their order: each becomes one nested blob and the decoder appends them as they are
// read. An empty vector encodes to an empty payload.
struct ReqUpdateBatchPayload {
    std::vector<ReqUpdatePropertyPayload> updates;
    friend bool operator==(const ReqUpdateBatchPayload&, const ReqUpdateBatchPayload&) = default;
};

// session_id travels under tag 32 rather than the figure tag.
struct ReqReconnectPayload {
    std::uint64_t session_id = 0;
    std::string aux_text;
    friend bool operator==(const ReqReconnectPayload&, const ReqReconnectPayload&) = default;
};

// Each encoder returns the payload bytes only, without the 40-byte message header.
std::vector<std::uint8_t> encode_req_create_figure(const ReqCreateFigurePayload& payload);
// Decoders take only the payload bytes; they stop quietly at the first item that does not fit and
// keep what was read before it.
std::optional<ReqCreateFigurePayload> decode_req_create_figure(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_destroy_figure(const ReqDestroyFigurePayload& payload);
std::optional<ReqDestroyFigurePayload> decode_req_destroy_figure(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_close_figure(const ReqCloseFigurePayload& payload);
std::optional<ReqCloseFigurePayload> decode_req_close_figure(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_show(const ReqShowPayload& payload);
std::optional<ReqShowPayload> decode_req_show(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_create_axes(const ReqCreateAxesPayload& payload);
std::optional<ReqCreateAxesPayload> decode_req_create_axes(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_add_series(const ReqAddSeriesPayload& payload);
std::optional<ReqAddSeriesPayload> decode_req_add_series(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_remove_series(const ReqRemoveSeriesPayload& payload);
std::optional<ReqRemoveSeriesPayload> decode_req_remove_series(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_set_data(const ReqSetDataPayload& payload);
std::optional<ReqSetDataPayload> decode_req_set_data(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_append_data(const ReqAppendDataPayload& payload);
std::optional<ReqAppendDataPayload> decode_req_append_data(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_update_property(const ReqUpdatePropertyPayload& payload);
std::optional<ReqUpdatePropertyPayload> decode_req_update_property(
    std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_update_batch(const ReqUpdateBatchPayload& payload);
std::optional<ReqUpdateBatchPayload> decode_req_update_batch(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_reconnect(const ReqReconnectPayload& payload);
std::optional<ReqReconnectPayload> decode_req_reconnect(std::span<const std::uint8_t> bytes);

}  // namespace quorvel::ipc
