#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvel::ipc {

// Every message on the wire: a 40-byte little-endian header, then `payload_len` bytes.
inline constexpr std::size_t HEADER_SIZE = 40;
// The largest payload a receiver accepts; senders keep within it.
inline constexpr std::uint32_t MAX_PAYLOAD_SIZE = 0x10000000;

struct MessageHeader {
    std::uint16_t type = 0;
    std::uint32_t payload_len = 0;
    std::uint64_t request_id = 0;
    std::uint64_t reply_to = 0;
    std::uint64_t session_id = 0;
    std::uint64_t window_id = 0;
    friend bool operator==(const MessageHeader&, const MessageHeader&) = default;
};

struct Message {
    MessageHeader header;
    std::vector<std::uint8_t> payload;
    friend bool operator==(const Message&, const Message&) = default;
};

// Appends the 40 header bytes ("QV", then the six fields) to `out`.
void encode_header(const MessageHeader& header, std::vector<std::uint8_t>& out);
// Empty for fewer than 40 bytes or a wrong magic. The length is not checked against the
// limit here; bytes after the 40th are not looked at.
std::optional<MessageHeader> decode_header(std::span<const std::uint8_t> bytes);

// The header with the payload's real size, then the payload.
std::vector<std::uint8_t> encode_message(const Message& message);
// Empty for a bad header, a payload above the limit, or fewer bytes than the header
// announces. Bytes after the payload are ignored.
std::optional<Message> decode_message(std::span<const std::uint8_t> bytes);

}  // namespace quorvel::ipc
