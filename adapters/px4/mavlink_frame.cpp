/*
 * Reads MAVLink version 1 and version 2 frames held in a byte buffer. check_mavlink_frame and
 * mavlink_checksum_ok check framing, flags, checksum and payload length against the common message
 * table. mavlink_frame_span gives how many bytes a frame occupies. decode_mavlink_frame turns a
 * frame into a named TelemetryMessage whose fields come from the layout table kMessages here, and
 * an id outside kMessages decodes to a name with no fields. Decoding does not verify the checksum
 * itself.
 */
#include "adapters/px4/mavlink_frame.hpp"

#include <chrono>
#include <cstring>
#include <span>
#include <string>

#include "adapters/px4/little_endian.hpp"
#include "adapters/px4/mavlink_message_table.hpp"

namespace quorvel::adapters::px4 {
namespace {

// Byte 1 is the payload length in both versions; the message id is byte 5 in version 1 and bytes 7
// to 9 in version 2.
constexpr std::size_t kV1HeaderSize = 6;
constexpr std::size_t kV2HeaderSize = 10;
constexpr std::size_t kChecksumSize = 2;
// Appended after the checksum only when the version 2 incompat flags carry kIncompatSigned; the
// checksum does not cover it.
constexpr std::size_t kSignatureSize = 13;
constexpr std::uint8_t kIncompatSigned = 0x01;

enum class WireType : std::uint8_t { U8, U16, U32, U64, I8, I16, I32, F32 };

struct FieldLayout {
    const char* name;
    std::uint8_t offset;
    WireType type;
    // Units per engineering unit (1e7 for degrees as int32 1e-7 degrees): the raw value is
    // divided by it, so that it reads as the decimal the sender meant (47.3977827, not
    // 47.397827199999995 as a multiplication by 1e-7 gives).
    double divisor = 1.0;
};

struct MessageLayout {
    std::uint32_t id;
    const char* name;
    // A shorter version 2 payload is zero-padded up to this before its fields are read, so no
    // field read runs past the data.
    std::uint8_t min_length;  // payload bytes every listed field lies within
    std::span<const FieldLayout> fields;
};

using enum WireType;

// Offsets are byte positions in the payload. In each table the largest offset plus its field size
// stays within the message's min_length: in HEARTBEAT, mavlink_version is one byte at offset 8 and
// min_length is 9.
constexpr FieldLayout kHeartbeat[] = {
    {"custom_mode", 0, U32},   {"type", 4, U8},          {"autopilot", 5, U8},
    {"base_mode", 6, U8},      {"system_status", 7, U8}, {"mavlink_version", 8, U8},
};
constexpr FieldLayout kSysStatus[] = {
    {"voltage_battery", 14, U16, 1e3},  // millivolts to volts
    {"current_battery", 16, I16, 1e2},   // centiamperes to amperes
    {"battery_remaining", 30, I8},        // percent, -1 when unknown
    {"load", 12, U16},                    // tenths of a percent
};
constexpr FieldLayout kGpsRawInt[] = {
    {"time_usec", 0, U64},    {"lat", 8, I32, 1e7},  {"lon", 12, I32, 1e7},
    {"alt", 16, I32, 1e3},  {"eph", 20, U16},       {"epv", 22, U16},
    {"vel", 24, U16},         {"cog", 26, U16},       {"fix_type", 28, U8},
    {"satellites_visible", 29, U8},
};
constexpr FieldLayout kScaledImu[] = {
    {"time_boot_ms", 0, U32},
    {"xacc", 4, I16, 1e3},   {"yacc", 6, I16, 1e3},   {"zacc", 8, I16, 1e3},
    {"xgyro", 10, I16, 1e3}, {"ygyro", 12, I16, 1e3}, {"zgyro", 14, I16, 1e3},
    {"xmag", 16, I16, 1e3},  {"ymag", 18, I16, 1e3},  {"zmag", 20, I16, 1e3},
};
constexpr FieldLayout kAttitude[] = {
    {"time_boot_ms", 0, U32}, {"roll", 4, F32},        {"pitch", 8, F32},
    {"yaw", 12, F32},         {"rollspeed", 16, F32},  {"pitchspeed", 20, F32},
    {"yawspeed", 24, F32},
};
constexpr FieldLayout kLocalPositionNed[] = {
    {"time_boot_ms", 0, U32}, {"x", 4, F32},   {"y", 8, F32},   {"z", 12, F32},
    {"vx", 16, F32},          {"vy", 20, F32}, {"vz", 24, F32},
};
constexpr FieldLayout kGlobalPositionInt[] = {
    {"time_boot_ms", 0, U32},
    {"lat", 4, I32, 1e7},           {"lon", 8, I32, 1e7},
    {"alt", 12, I32, 1e3},         {"relative_alt", 16, I32, 1e3},
    {"vx", 20, I16, 1e2},           {"vy", 22, I16, 1e2},  {"vz", 24, I16, 1e2},
    {"hdg", 26, U16, 1e2},  // centidegrees to degrees
};
constexpr FieldLayout kServoOutputRaw[] = {
    {"time_usec", 0, U32},    {"port", 20, U8},
    {"servo1_raw", 4, U16},   {"servo2_raw", 6, U16},  {"servo3_raw", 8, U16},
    {"servo4_raw", 10, U16},  {"servo5_raw", 12, U16}, {"servo6_raw", 14, U16},
    {"servo7_raw", 16, U16},  {"servo8_raw", 18, U16},
};
constexpr FieldLayout kRcChannels[] = {
    {"time_boot_ms", 0, U32}, {"chancount", 40, U8},
    {"chan1_raw", 4, U16},    {"chan2_raw", 6, U16},   {"chan3_raw", 8, U16},
    {"chan4_raw", 10, U16},   {"chan5_raw", 12, U16},  {"chan6_raw", 14, U16},
    {"chan7_raw", 16, U16},   {"chan8_raw", 18, U16},  {"chan9_raw", 20, U16},
    {"chan10_raw", 22, U16},  {"chan11_raw", 24, U16}, {"chan12_raw", 26, U16},
    {"chan13_raw", 28, U16},  {"chan14_raw", 30, U16}, {"chan15_raw", 32, U16},
    {"chan16_raw", 34, U16},  {"chan17_raw", 36, U16}, {"chan18_raw", 38, U16},
};
constexpr FieldLayout kVfrHud[] = {
    {"airspeed", 0, F32}, {"groundspeed", 4, F32}, {"alt", 8, F32},
    {"climb", 12, F32},   {"heading", 16, I16},    {"throttle", 18, U16},
};
constexpr FieldLayout kHighresImu[] = {
    {"time_usec", 0, U64},
    {"xacc", 8, F32},           {"yacc", 12, F32},          {"zacc", 16, F32},
    {"xgyro", 20, F32},         {"ygyro", 24, F32},         {"zgyro", 28, F32},
    {"xmag", 32, F32},          {"ymag", 36, F32},          {"zmag", 40, F32},
    {"abs_pressure", 44, F32},  {"diff_pressure", 48, F32}, {"pressure_alt", 52, F32},
    {"temperature", 56, F32},
};

constexpr MessageLayout kMessages[] = {
    {0, "HEARTBEAT", 9, kHeartbeat},
    {1, "SYS_STATUS", 31, kSysStatus},
    {24, "GPS_RAW_INT", 30, kGpsRawInt},
    {26, "SCALED_IMU", 22, kScaledImu},
    {30, "ATTITUDE", 28, kAttitude},
    {32, "LOCAL_POSITION_NED", 28, kLocalPositionNed},
    {33, "GLOBAL_POSITION_INT", 28, kGlobalPositionInt},
    {36, "SERVO_OUTPUT_RAW", 21, kServoOutputRaw},
    {65, "RC_CHANNELS", 42, kRcChannels},
    {74, "VFR_HUD", 20, kVfrHud},
    {105, "HIGHRES_IMU", 62, kHighresImu},
};

// A linear scan over the eleven entries of kMessages; any other id gives null, which
// decode_mavlink_frame turns into a "MSG_<id>" name.
const MessageLayout* find_message(std::uint32_t id) {
    for (const MessageLayout& layout : kMessages) {
        if (layout.id == id) return &layout;
    }
    return nullptr;
}

template <typename T>
double read_as_double(const std::uint8_t* p) {
    return static_cast<double>(load_le<T>(p));
}

// Widens the raw little-endian value at the field's offset to double; the caller applies the
// divisor.
double read_field(const std::uint8_t* payload, const FieldLayout& field) {
    const std::uint8_t* p = payload + field.offset;
    switch (field.type) {
        case U8: return read_as_double<std::uint8_t>(p);
        case U16: return read_as_double<std::uint16_t>(p);
        case U32: return read_as_double<std::uint32_t>(p);
        case U64: return read_as_double<std::uint64_t>(p);
        case I8: return read_as_double<std::int8_t>(p);
        case I16: return read_as_double<std::int16_t>(p);
        case I32: return read_as_double<std::int32_t>(p);
        case F32: return read_as_double<float>(p);
    }
    return 0.0;
}

// One step of the X.25 (MCRF4XX) checksum MAVLink uses.
std::uint16_t x25_step(std::uint16_t crc, std::uint8_t byte) {
    std::uint8_t tmp = static_cast<std::uint8_t>(byte ^ (crc & 0xFF));
    tmp = static_cast<std::uint8_t>(tmp ^ (tmp << 4));
    return static_cast<std::uint16_t>((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
}

// Example: a version 2 frame whose bytes 7, 8 and 9 hold 0x69, 0x00 and 0x00 gives id 105,
// HIGHRES_IMU in kMessages. Callers must already know the whole header is there.
std::uint32_t frame_id(const std::uint8_t* data) {
    if (data[0] != kMavlinkV2Start) return data[5];
    return static_cast<std::uint32_t>(data[7]) | static_cast<std::uint32_t>(data[8]) << 8 |
           static_cast<std::uint32_t>(data[9]) << 16;
}

std::size_t header_size(const std::uint8_t* data) {
    return data[0] == kMavlinkV2Start ? kV2HeaderSize : kV1HeaderSize;
}

// Header, payload and checksum are all there.
bool frame_complete(const std::uint8_t* data, std::size_t size) {
    // The version 1 minimum is checked first so that data[1] can be read; a version 2 frame then
    // needs its larger header, so with length 20 it needs 10 + 20 + 2 = 32 bytes.
    if (size < kV1HeaderSize + kChecksumSize) return false;
    return size >= header_size(data) + data[1] + kChecksumSize;
}

bool checksum_matches(const std::uint8_t* data, std::uint8_t crc_extra) {
    // The sum starts after the start byte, runs through the payload, then folds in the message's
    // crc_extra, and the two checksum bytes follow at end. For a version 1 frame of length 9,
    // bytes 1 to 14 are summed and the checksum is read from bytes 15 and 16. The caller must have
    // checked frame_complete first.
    const std::size_t end = header_size(data) + data[1];
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 1; i < end; ++i) crc = x25_step(crc, data[i]);
    crc = x25_step(crc, crc_extra);
    return load_le<std::uint16_t>(data + end) == crc;
}

// The monotonic arrival time in microseconds, not the sender's own timestamp, so it only orders
// messages within this run.
std::uint64_t steady_microseconds() {
    const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 1000);
}

}  // namespace

bool decode_mavlink_frame(const std::uint8_t* data, std::size_t size, TelemetryMessage& out) {
    // Checks only that the buffer holds header, payload and checksum; no checksum or flag is
    // checked here.
    if (size < kV1HeaderSize + kChecksumSize) return false;
    const std::size_t length = data[1];
    const bool v2 = data[0] == kMavlinkV2Start;
    std::uint32_t id = 0;
    const std::uint8_t* payload = nullptr;
    if (v2) {
        if (size < kV2HeaderSize + kChecksumSize || size < length + kV2HeaderSize + kChecksumSize) {
            return false;
        }
        id = static_cast<std::uint32_t>(data[7]) | static_cast<std::uint32_t>(data[8]) << 8 |
             static_cast<std::uint32_t>(data[9]) << 16;
        payload = data + kV2HeaderSize;
    } else {
        if (size < length + kV1HeaderSize + kChecksumSize) return false;
        id = data[5];
        payload = data + kV1HeaderSize;
    }

    out.msg_id = id;
    // Stamped before the lookup, so even an unknown message carries its id and arrival time.
    out.timestamp = steady_microseconds();
    const MessageLayout* layout = find_message(id);
    if (layout == nullptr) {
        out.name = "MSG_" + std::to_string(id);
        return true;
    }
    out.name = layout->name;

    // MAVLink 2 truncates trailing zero bytes; restore them before reading.
    std::uint8_t padded[256];
    // Version 2 drops trailing zero bytes, so a payload shorter than min_length is copied into
    // padded and zero-filled. min_length is at most 62, so padded's 256 bytes always suffice. A
    // short version 1 payload keeps its name but gets no fields.
    if (length < layout->min_length) {
        if (!v2) return true;
        std::memcpy(padded, payload, length);
        std::memset(padded + length, 0, layout->min_length - length);
        payload = padded;
    }
    // Appends to whatever fields out already holds instead of replacing them.
    out.fields.reserve(out.fields.size() + layout->fields.size());
    for (const FieldLayout& field : layout->fields) {
        // Each value is divided by its field's divisor: a GPS_RAW_INT alt of 488000 becomes 488.0,
        // and a SYS_STATUS voltage_battery of 12600 becomes 12.6.
        out.fields.push_back({field.name, read_field(payload, field) / field.divisor});
    }
    return true;
}

bool mavlink_checksum_ok(const std::uint8_t* data, std::size_t size) {
    // Needs a complete frame and an id known to the common message table, since crc_extra comes
    // from that table.
    if (!frame_complete(data, size)) return false;
    const MavlinkMessageInfo* info = find_mavlink_common_message(frame_id(data));
    return info != nullptr && checksum_matches(data, info->crc_extra);
}

MavlinkFrameCheck check_mavlink_frame(const std::uint8_t* data, std::size_t size) {
    if (!frame_complete(data, size)) return MavlinkFrameCheck::Cut;
    const bool v2 = data[0] == kMavlinkV2Start;
    const std::size_t length = data[1];
    if (v2) {
        // A flag this receiver does not know may change how the frame is to be read.
        const std::uint8_t incompat = data[2];
        // Any incompat bit besides signing marks the frame Damaged; with the signed bit set, the
        // buffer must also hold the 13-byte signature.
        if ((incompat & ~kIncompatSigned) != 0) return MavlinkFrameCheck::Damaged;
        if ((incompat & kIncompatSigned) != 0 &&
            size < kV2HeaderSize + length + kChecksumSize + kSignatureSize) {
            return MavlinkFrameCheck::Damaged;
        }
    }
    const MavlinkMessageInfo* info = find_mavlink_common_message(frame_id(data));
    // Unknown is decided before the checksum because the checksum needs the message's crc_extra.
    if (info == nullptr) return MavlinkFrameCheck::Unknown;
    if (!checksum_matches(data, info->crc_extra)) return MavlinkFrameCheck::Damaged;
    // Version 2 may drop trailing zeros down to one byte; version 1 never shortens a payload.
    if (length > info->max_length || (!v2 && length < info->min_length)) {
        return MavlinkFrameCheck::Damaged;
    }
    return MavlinkFrameCheck::Valid;
}

std::size_t mavlink_frame_span(const std::uint8_t* data, std::size_t size) {
    // With fewer than two bytes the length is not known, so the whole remaining size is claimed.
    if (size < 2) return size;
    const std::size_t length = data[1];
    if (data[0] != kMavlinkV2Start) return kV1HeaderSize + length + kChecksumSize;
    // The signed bit is read only when byte 2 exists. A signed version 2 frame of length 20 spans
    // 10 + 20 + 2 + 13 = 45 bytes, and a version 1 frame of length 9 spans 17.
    const bool is_signed = size >= 3 && (data[2] & kIncompatSigned) != 0;
    return kV2HeaderSize + length + kChecksumSize + (is_signed ? kSignatureSize : 0);
}

}  // namespace quorvel::adapters::px4
