/*
 * Frames messages as a fixed header followed by a payload. The header starts with the bytes 'Q'
 * and 'V', followed by the type, payload length, request id, reply-to, session id and window id,
 * all little-endian, and ends at byte 40. encode_message takes the length from the payload itself.
 * decode_message rejects a bad magic, a length above MAX_PAYLOAD_SIZE, or a length longer than the
 * bytes given.
 */
#include "app/ipc/message.hpp"

#include "app/ipc/byte_order.hpp"

namespace quorvel::ipc {

using detail::append_le;
using detail::read_le;

void encode_header(const MessageHeader& header, std::vector<std::uint8_t>& out) {
    // Reserving up front means the appends that follow need at most one reallocation.
    out.reserve(out.size() + HEADER_SIZE);
    out.push_back('Q');
    out.push_back('V');
    append_le(out, header.type);
    append_le(out, header.payload_len);
    append_le(out, header.request_id);
    append_le(out, header.reply_to);
    append_le(out, header.session_id);
    append_le(out, header.window_id);
}

std::optional<MessageHeader> decode_header(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < HEADER_SIZE || bytes[0] != 'Q' || bytes[1] != 'V') {
        return std::nullopt;
    }
    const std::uint8_t* p = bytes.data();
    MessageHeader header;
    header.type = read_le<std::uint16_t>(p + 2);
    // The type sits at bytes 2 to 3 and the length at bytes 4 to 7; the four 64-bit ids start at
    // offsets 8, 16, 24 and 32.
    header.payload_len = read_le<std::uint32_t>(p + 4);
    header.request_id = read_le<std::uint64_t>(p + 8);
    header.reply_to = read_le<std::uint64_t>(p + 16);
    header.session_id = read_le<std::uint64_t>(p + 24);
    header.window_id = read_le<std::uint64_t>(p + 32);
    return header;
}

std::vector<std::uint8_t> encode_message(const Message& message) {
    MessageHeader header = message.header;
    // Any length already stored in the header is ignored; the payload's actual size is what gets
    // written.
    header.payload_len = static_cast<std::uint32_t>(message.payload.size());
    std::vector<std::uint8_t> out;
    out.reserve(HEADER_SIZE + message.payload.size());
    encode_header(header, out);
    out.insert(out.end(), message.payload.begin(), message.payload.end());
    return out;
}

std::optional<Message> decode_message(std::span<const std::uint8_t> bytes) {
    std::optional<MessageHeader> header = decode_header(bytes);
    if (!header || header->payload_len > MAX_PAYLOAD_SIZE ||
        bytes.size() - HEADER_SIZE < header->payload_len) {
        return std::nullopt;
    }
    Message message;
    message.header = *header;
    const auto* first = bytes.data() + HEADER_SIZE;
    // Any bytes after the payload are ignored.
    message.payload.assign(first, first + header->payload_len);
    return message;
}

}  // namespace quorvel::ipc
