/*
 * Converts the Hello and Welcome handshake records to and from tagged payload fields. Each field
 * is written under its own tag, and decoding dispatches on the tag, so field order on the wire
 * does not matter. Any field whose tag is absent keeps the record's default. Tags 16 and 17 carry
 * the protocol version in both records.
 */
#include "app/ipc/handshake_records.hpp"

#include "app/ipc/payload.hpp"
#include "app/ipc/record_walk.hpp"

namespace quorvel::ipc {

using detail::walk_record;

std::vector<std::uint8_t> encode_hello(const HelloPayload& p) {
    PayloadEncoder e;
    e.put_u16(16, p.protocol_major);
    e.put_u16(17, p.protocol_minor);
    e.put_string(18, p.client_name);
    e.put_u32(19, p.aux_flags);
    // aux_text is left out when empty, and the decoder then keeps the default empty string.
    if (!p.aux_text.empty()) {
        e.put_string(20, p.aux_text);
    }
    return std::move(e.buffer);
}

std::optional<HelloPayload> decode_hello(std::span<const std::uint8_t> bytes) {
    return walk_record<HelloPayload>(bytes, [](HelloPayload& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 16: r.protocol_major = d.as_u16(); break;
            case 17: r.protocol_minor = d.as_u16(); break;
            case 18: r.client_name = d.as_string(); break;
            case 19: r.aux_flags = d.as_u32(); break;
            case 20: r.aux_text = d.as_string(); break;
            // Unknown tags are skipped, so fields added by a newer peer do not stop the known ones
            // from decoding.
            default: break;
        }
    });
}

std::vector<std::uint8_t> encode_welcome(const WelcomePayload& p) {
    PayloadEncoder e;
    e.put_u64(32, p.session_id);
    e.put_u64(33, p.window_id);
    e.put_u64(34, p.aux_id);
    e.put_u32(35, p.heartbeat_ms);
    e.put_string(36, p.aux_text);
    // The version fields use the same tags as in the Hello, so one tag meaning holds across both
    // records.
    e.put_u16(16, p.protocol_major);
    e.put_u16(17, p.protocol_minor);
    return std::move(e.buffer);
}

std::optional<WelcomePayload> decode_welcome(std::span<const std::uint8_t> bytes) {
    return walk_record<WelcomePayload>(bytes, [](WelcomePayload& r, const PayloadDecoder& d) {
        switch (d.tag()) {
            case 32: r.session_id = d.as_u64(); break;
            case 33: r.window_id = d.as_u64(); break;
            case 34: r.aux_id = d.as_u64(); break;
            case 35: r.heartbeat_ms = d.as_u32(); break;
            case 36: r.aux_text = d.as_string(); break;
            case 16: r.protocol_major = d.as_u16(); break;
            case 17: r.protocol_minor = d.as_u16(); break;
            default: break;
        }
    });
}

}  // namespace quorvel::ipc
