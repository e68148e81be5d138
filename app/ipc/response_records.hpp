/*
 * Declares the reply records and their encode and decode functions. Each carries the request_id of
 * the request it answers, which decodes as 0 when its item is missing; the other fields hold what
 * the request produced.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel::ipc {

struct RespOkPayload {
    std::uint64_t request_id = 0;
    friend bool operator==(const RespOkPayload&, const RespOkPayload&) = default;
};

// A Hello refused for its version is answered with code ERR_PROTOCOL_VERSION.
struct RespErrPayload {
    std::uint64_t request_id = 0;
    std::uint32_t code = 0;
    std::string message;
    friend bool operator==(const RespErrPayload&, const RespErrPayload&) = default;
};

// figure_id is the id that later requests name under tag 64.
struct RespFigureCreatedPayload {
    std::uint64_t request_id = 0;
    std::uint64_t figure_id = 0;
    friend bool operator==(const RespFigureCreatedPayload&, const RespFigureCreatedPayload&) = default;
};

// The index is a u32, carried in a four-byte item.
struct RespAxesCreatedPayload {
    std::uint64_t request_id = 0;
    std::uint32_t axes_index = 0;
    friend bool operator==(const RespAxesCreatedPayload&, const RespAxesCreatedPayload&) = default;
};

struct RespSeriesAddedPayload {
    std::uint64_t request_id = 0;
    std::uint32_t series_index = 0;
    friend bool operator==(const RespSeriesAddedPayload&, const RespSeriesAddedPayload&) = default;
};

// figure_ids keeps order and duplicates exactly as encoded; the count item is written but not read
// back.
struct RespFigureListPayload {
    std::uint64_t request_id = 0;
    std::vector<std::uint64_t> figure_ids;
    friend bool operator==(const RespFigureListPayload&, const RespFigureListPayload&) = default;
};

// Every decoder here returns an engaged optional, even for empty or truncated bytes.
std::vector<std::uint8_t> encode_resp_ok(const RespOkPayload& payload);
std::optional<RespOkPayload> decode_resp_ok(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_resp_err(const RespErrPayload& payload);
std::optional<RespErrPayload> decode_resp_err(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_resp_figure_created(const RespFigureCreatedPayload& payload);
std::optional<RespFigureCreatedPayload> decode_resp_figure_created(
    std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_resp_axes_created(const RespAxesCreatedPayload& payload);
std::optional<RespAxesCreatedPayload> decode_resp_axes_created(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_resp_series_added(const RespSeriesAddedPayload& payload);
std::optional<RespSeriesAddedPayload> decode_resp_series_added(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_resp_figure_list(const RespFigureListPayload& payload);
std::optional<RespFigureListPayload> decode_resp_figure_list(std::span<const std::uint8_t> bytes);

}  // namespace quorvel::ipc
