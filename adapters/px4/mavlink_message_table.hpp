#pragma once

#include <cstdint>
#include <span>

namespace quorvel::adapters::px4 {

// What a receiver needs to check a frame of one MAVLink message: the CRC_EXTRA that seeds
// its checksum with the message's definition, and the payload lengths it may have.
struct MavlinkMessageInfo {
    std::uint32_t id;
    std::uint8_t crc_extra;
    std::uint8_t min_length;  // payload bytes without the extension fields
    std::uint8_t max_length;  // with them
};

// Every message of the MAVLink common message set, ascending by id.
std::span<const MavlinkMessageInfo> mavlink_common_messages();

// The entry of `id`, or null when the common set has no message of that id.
const MavlinkMessageInfo* find_mavlink_common_message(std::uint32_t id);

}  // namespace quorvel::adapters::px4
