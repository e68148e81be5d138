#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "adapters/px4/telemetry_message.hpp"

namespace quorvel::adapters::px4 {

inline constexpr std::uint8_t kMavlinkV1Start = 0xFE;
inline constexpr std::uint8_t kMavlinkV2Start = 0xFD;

// Decodes the MAVLink frame (version 1 or 2) at the start of `data` into `out`, which the
// caller passes default-constructed. Eleven messages of the common set are decoded into
// named values; any other id gives the name "MSG_<id>" and no values. Neither the checksum
// nor the flags nor a signature is looked at here (see check_mavlink_frame). Returns false,
// leaving `out` untouched, when the bytes are too few for the header or for the payload the
// length byte announces.
//
// Version 2 senders drop the trailing zero bytes of a payload, so a short version 2
// payload is read as if zero-filled; a short version 1 payload gives the name only.
bool decode_mavlink_frame(const std::uint8_t* data, std::size_t size, TelemetryMessage& out);

// Whether the complete frame at the start of `data` carries the right checksum: the X.25
// CRC of the bytes after the start byte up to the checksum, then the message's CRC_EXTRA.
// False for ids outside the common message set, whose CRC_EXTRA is not known, and for bytes
// too few for the frame.
bool mavlink_checksum_ok(const std::uint8_t* data, std::size_t size);

enum class MavlinkFrameCheck {
    Valid,    // a message of the common set with its checksum and a length it can have
    Cut,      // the bytes end before the frame's checksum does
    Damaged,  // a wrong checksum or length, incompatibility flags other than signing, or a
              // signature cut short: the protocol has the frame dropped
    Unknown,  // an id outside the common message set: it cannot be checked
};

// How the frame at the start of `data` (a start byte) stands.
MavlinkFrameCheck check_mavlink_frame(const std::uint8_t* data, std::size_t size);

// The bytes the frame starting at `data[0]` occupies on the wire, counting the 13-byte
// signature of a signed version 2 frame. Needs at least two bytes (three for version 2).
std::size_t mavlink_frame_span(const std::uint8_t* data, std::size_t size);

// Finds the frames of one datagram in order and hands every valid one, decoded, to
// `on_message(TelemetryMessage&&)`; a damaged frame goes to `on_bad_frame()` and a frame of
// an id outside the common set to `on_unknown_frame()`. Bytes that are not frame starts are
// skipped; each frame start moves the scan past the whole frame, so a start byte inside a
// payload is never taken for a frame, and a cut frame ends the scan.
template <typename OnMessage, typename OnBadFrame, typename OnUnknownFrame>
void scan_mavlink_datagram(const std::uint8_t* data, std::size_t size, OnMessage&& on_message,
                           OnBadFrame&& on_bad_frame, OnUnknownFrame&& on_unknown_frame) {
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t byte = data[pos];
        if (byte != kMavlinkV1Start && byte != kMavlinkV2Start) {
            ++pos;
            continue;
        }
        switch (check_mavlink_frame(data + pos, size - pos)) {
            case MavlinkFrameCheck::Cut:
                return;
            case MavlinkFrameCheck::Damaged:
                on_bad_frame();
                break;
            case MavlinkFrameCheck::Unknown:
                on_unknown_frame();
                break;
            case MavlinkFrameCheck::Valid: {
                TelemetryMessage message;
                decode_mavlink_frame(data + pos, size - pos, message);
                on_message(std::move(message));
                break;
            }
        }
        pos += mavlink_frame_span(data + pos, size - pos);
    }
}

template <typename OnMessage, typename OnBadFrame>
void scan_mavlink_datagram(const std::uint8_t* data, std::size_t size, OnMessage&& on_message,
                           OnBadFrame&& on_bad_frame) {
    scan_mavlink_datagram(data, size, std::forward<OnMessage>(on_message),
                          std::forward<OnBadFrame>(on_bad_frame), [] {});
}

template <typename OnMessage>
void scan_mavlink_datagram(const std::uint8_t* data, std::size_t size, OnMessage&& on_message) {
    scan_mavlink_datagram(data, size, std::forward<OnMessage>(on_message), [] {}, [] {});
}

}  // namespace quorvel::adapters::px4
