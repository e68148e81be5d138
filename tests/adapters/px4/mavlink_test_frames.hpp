#pragma once

// A small MAVLink encoder for tests, written from the published message definitions and
// independent of the decoder under test: fields are given in their declaration order and
// laid out on the wire the way MAVLink does it (base fields sorted by type size, largest
// first, order kept among equals; extension fields after them in declaration order),
// and checksums are the X.25 CRC with each message's CRC_EXTRA derived from its definition.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace mavlink_test {

struct WireField {
    std::string type;  // MAVLink type name, e.g. "uint16_t", "float"
    std::string name;
    double raw;        // value as sent, before any scaling
};

struct MessageDef {
    std::uint32_t id;
    const char* name;
    std::uint8_t published_crc_extra;  // as listed with the public definitions
    std::vector<WireField> fields;     // declaration order
    std::vector<WireField> extensions;
};

inline std::size_t type_size(std::string_view type) {
    if (type == "uint8_t" || type == "int8_t" || type == "char" || type == "uint8_t_mavlink_version") {
        return 1;
    }
    if (type == "uint16_t" || type == "int16_t") return 2;
    if (type == "uint32_t" || type == "int32_t" || type == "float") return 4;
    return 8;  // uint64_t, int64_t, double
}

// MCRF4XX / X.25 CRC step as MAVLink uses it.
inline std::uint16_t x25_step(std::uint16_t crc, std::uint8_t byte) {
    std::uint8_t tmp = static_cast<std::uint8_t>(byte ^ (crc & 0xFF));
    tmp = static_cast<std::uint8_t>(tmp ^ (tmp << 4));
    return static_cast<std::uint16_t>((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
}

inline std::uint16_t x25(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) crc = x25_step(crc, data[i]);
    return crc;
}

inline std::uint16_t x25(std::uint16_t crc, std::string_view text) {
    return x25(crc, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Base fields in wire order.
inline std::vector<WireField> wire_order(const MessageDef& def) {
    std::vector<WireField> ordered = def.fields;
    std::stable_sort(ordered.begin(), ordered.end(), [](const WireField& a, const WireField& b) {
        return type_size(a.type) > type_size(b.type);
    });
    return ordered;
}

inline std::uint8_t crc_extra(const MessageDef& def) {
    std::uint16_t crc = x25(0xFFFF, std::string(def.name) + " ");
    for (const WireField& field : wire_order(def)) {
        std::string_view type = field.type;
        if (type == "uint8_t_mavlink_version") type = "uint8_t";
        crc = x25(crc, std::string(type) + " ");
        crc = x25(crc, field.name + " ");
    }
    return static_cast<std::uint8_t>((crc & 0xFF) ^ (crc >> 8));
}

template <typename T>
void append_le(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

inline void append_value(std::vector<std::uint8_t>& out, std::string_view type, double raw) {
    if (type == "float") return append_le(out, static_cast<float>(raw));
    if (type == "double") return append_le(out, raw);
    if (type == "int8_t") return append_le(out, static_cast<std::int8_t>(raw));
    if (type == "int16_t") return append_le(out, static_cast<std::int16_t>(raw));
    if (type == "int32_t") return append_le(out, static_cast<std::int32_t>(raw));
    if (type == "int64_t") return append_le(out, static_cast<std::int64_t>(raw));
    if (type == "uint16_t") return append_le(out, static_cast<std::uint16_t>(raw));
    if (type == "uint32_t") return append_le(out, static_cast<std::uint32_t>(raw));
    if (type == "uint64_t") return append_le(out, static_cast<std::uint64_t>(raw));
    append_le(out, static_cast<std::uint8_t>(raw));  // uint8_t, char, mavlink_version
}

// The payload a MAVLink 1 sender puts on the wire (no extensions), or, with
// `with_extensions`, the untruncated MAVLink 2 payload.
inline std::vector<std::uint8_t> encode_payload(const MessageDef& def, bool with_extensions) {
    std::vector<std::uint8_t> out;
    for (const WireField& field : wire_order(def)) append_value(out, field.type, field.raw);
    if (with_extensions) {
        for (const WireField& field : def.extensions) append_value(out, field.type, field.raw);
    }
    return out;
}

// MAVLink 2 senders drop trailing zero bytes but always keep the first byte.
inline std::vector<std::uint8_t> truncate_v2(std::vector<std::uint8_t> payload) {
    while (payload.size() > 1 && payload.back() == 0) payload.pop_back();
    return payload;
}

inline void append_checksum(std::vector<std::uint8_t>& frame, std::uint8_t extra) {
    std::uint16_t crc = x25(0xFFFF, frame.data() + 1, frame.size() - 1);
    crc = x25_step(crc, extra);
    append_le(frame, crc);
}

inline std::vector<std::uint8_t> frame_v1(std::uint8_t id, const std::vector<std::uint8_t>& payload,
                                          std::uint8_t extra, std::uint8_t sequence = 0) {
    const std::uint8_t header[] = {0xFE, static_cast<std::uint8_t>(payload.size()), sequence, 1, 1, id};
    std::vector<std::uint8_t> frame;
    frame.reserve(sizeof header + payload.size() + 2);
    frame.insert(frame.end(), std::begin(header), std::end(header));
    frame.insert(frame.end(), payload.begin(), payload.end());
    append_checksum(frame, extra);
    return frame;
}

// A signature's 13 bytes: link id, 48-bit timestamp, 48-bit signature. These are chosen
// to contain a plausible MAVLink 1 frame start, which a scanner must not read.
inline const std::vector<std::uint8_t>& fake_signature() {
    static const std::vector<std::uint8_t> bytes = {0x01, 0xFE, 0x00, 0x01, 0x01, 0x01, 30,
                                                    0x00, 0x00, 0xFD, 0x00, 0x00, 0x00};
    return bytes;
}

inline std::vector<std::uint8_t> frame_v2(std::uint32_t id, const std::vector<std::uint8_t>& payload,
                                          std::uint8_t extra, bool is_signed = false) {
    const std::uint8_t header[] = {0xFD,
                                   static_cast<std::uint8_t>(payload.size()),
                                   static_cast<std::uint8_t>(is_signed ? 0x01 : 0x00),  // incompat flags
                                   0,  // compat flags
                                   0,  // sequence
                                   1,  // system
                                   1,  // component
                                   static_cast<std::uint8_t>(id & 0xFF),
                                   static_cast<std::uint8_t>((id >> 8) & 0xFF),
                                   static_cast<std::uint8_t>((id >> 16) & 0xFF)};
    std::vector<std::uint8_t> frame;
    frame.reserve(sizeof header + payload.size() + 2 + fake_signature().size());
    frame.insert(frame.end(), std::begin(header), std::end(header));
    frame.insert(frame.end(), payload.begin(), payload.end());
    append_checksum(frame, extra);
    if (is_signed) frame.insert(frame.end(), fake_signature().begin(), fake_signature().end());
    return frame;
}

inline std::vector<std::uint8_t> frame_v1(const MessageDef& def) {
    return frame_v1(static_cast<std::uint8_t>(def.id), encode_payload(def, false), crc_extra(def));
}

inline std::vector<std::uint8_t> frame_v2(const MessageDef& def, bool is_signed = false) {
    return frame_v2(def.id, truncate_v2(encode_payload(def, true)), crc_extra(def), is_signed);
}

inline std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace mavlink_test
