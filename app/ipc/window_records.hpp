/*
 * Declares the window and figure messages exchanged between processes, grouped by the prefixes
 * Cmd, Req and Evt. Each is a plain struct with member-wise equality, paired with an encode
 * function and a decode function that returns an optional.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel::ipc {

struct CmdAssignFiguresPayload {
    std::uint64_t window_id = 0;
    // Kept in order: the encoder writes a count and then one tag-65 field per id, and the decoder
    // appends the ids in the order they arrive.
    std::vector<std::uint64_t> figure_ids;
    // Sent under tag 66, the same tag CmdSetActivePayload uses.
    std::uint64_t active_figure_id = 0;
    friend bool operator==(const CmdAssignFiguresPayload&, const CmdAssignFiguresPayload&) = default;
};

struct CmdRemoveFigurePayload {
    std::uint64_t window_id = 0;
    std::uint64_t figure_id = 0;
    friend bool operator==(const CmdRemoveFigurePayload&, const CmdRemoveFigurePayload&) = default;
};

struct CmdSetActivePayload {
    std::uint64_t window_id = 0;
    std::uint64_t active_figure_id = 0;
    friend bool operator==(const CmdSetActivePayload&, const CmdSetActivePayload&) = default;
};

// Shares its wire layout with ReqCloseWindowPayload, so the bytes of one decode as the other.
struct CmdCloseWindowPayload {
    std::uint64_t window_id = 0;
    std::string reason;
    friend bool operator==(const CmdCloseWindowPayload&, const CmdCloseWindowPayload&) = default;
};

struct ReqCreateWindowPayload {
    // The only field of this request, sent under tag 67.
    std::uint64_t aux_id = 0;
    friend bool operator==(const ReqCreateWindowPayload&, const ReqCreateWindowPayload&) = default;
};

struct ReqCloseWindowPayload {
    std::uint64_t window_id = 0;
    std::string reason;
    friend bool operator==(const ReqCloseWindowPayload&, const ReqCloseWindowPayload&) = default;
};

struct ReqDetachFigurePayload {
    std::uint64_t source_window_id = 0;
    std::uint64_t figure_id = 0;
    // Defaults to 800 by 600; both travel as 32-bit fields.
    std::uint32_t width = 800;
    std::uint32_t height = 600;
    // Travel as f32; read back truncated toward zero.
    std::int32_t screen_x = 0;
    // A NaN from the wire reads back as 0, and values beyond the int32 range read back clamped to
    // INT32_MIN or INT32_MAX.
    std::int32_t screen_y = 0;
    friend bool operator==(const ReqDetachFigurePayload&, const ReqDetachFigurePayload&) = default;
};

struct EvtWindowClosedPayload {
    // figure_id comes before window_id in the struct and on the wire, but decoding does not depend
    // on that order.
    std::uint64_t figure_id = 0;
    std::uint64_t window_id = 0;
    std::string reason;
    friend bool operator==(const EvtWindowClosedPayload&, const EvtWindowClosedPayload&) = default;
};

struct EvtFigureDestroyedPayload {
    std::uint64_t figure_id = 0;
    std::string reason;
    friend bool operator==(const EvtFigureDestroyedPayload&, const EvtFigureDestroyedPayload&) = default;
};

struct EvtInputPayload {
    std::uint64_t window_id = 0;
    // Defaults to 1; written as 16 bits and decoded with payload_as_enum.
    std::uint8_t input_type = 1;
    // code and mods travel as unsigned 32-bit patterns and read back as the same signed values, so
    // -1 stays -1.
    std::int32_t code = 0;
    std::int32_t mods = 0;
    double x = 0.0;
    double y = 0.0;
    std::uint64_t figure_id = 0;
    // Written under tag 129, as DiffOp::axes_index is.
    std::uint32_t axes_index = 0;
    friend bool operator==(const EvtInputPayload&, const EvtInputPayload&) = default;
};

// Encoders and decoders come in pairs, one pair per message.
std::vector<std::uint8_t> encode_cmd_assign_figures(const CmdAssignFiguresPayload& payload);
std::optional<CmdAssignFiguresPayload> decode_cmd_assign_figures(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_cmd_remove_figure(const CmdRemoveFigurePayload& payload);
std::optional<CmdRemoveFigurePayload> decode_cmd_remove_figure(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_cmd_set_active(const CmdSetActivePayload& payload);
std::optional<CmdSetActivePayload> decode_cmd_set_active(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_cmd_close_window(const CmdCloseWindowPayload& payload);
std::optional<CmdCloseWindowPayload> decode_cmd_close_window(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_create_window(const ReqCreateWindowPayload& payload);
std::optional<ReqCreateWindowPayload> decode_req_create_window(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_close_window(const ReqCloseWindowPayload& payload);
std::optional<ReqCloseWindowPayload> decode_req_close_window(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_req_detach_figure(const ReqDetachFigurePayload& payload);
std::optional<ReqDetachFigurePayload> decode_req_detach_figure(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_evt_window_closed(const EvtWindowClosedPayload& payload);
std::optional<EvtWindowClosedPayload> decode_evt_window_closed(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_evt_figure_destroyed(const EvtFigureDestroyedPayload& payload);
std::optional<EvtFigureDestroyedPayload> decode_evt_figure_destroyed(
    std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_evt_input(const EvtInputPayload& payload);
std::optional<EvtInputPayload> decode_evt_input(std::span<const std::uint8_t> bytes);

}  // namespace quorvel::ipc
