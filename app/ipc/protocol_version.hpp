#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::ipc {

// The version both ends name in the handshake. The major number changes whenever a record
// is read differently: 2 carries series points as 64-bit doubles (1 carried floats, which
// merged microsecond times and latitude steps). Ends of different major versions cannot
// read each other's records, so they do not go past the handshake.
inline constexpr std::uint16_t PROTOCOL_MAJOR = 2;
inline constexpr std::uint16_t PROTOCOL_MINOR = 0;

// The RespErr code of a Hello refused for its version.
inline constexpr std::uint32_t ERR_PROTOCOL_VERSION = 1;

// Why a peer that names `major.minor` cannot be spoken to by an end of version
// `own_major.own_minor`; empty when it can.
std::optional<std::string> version_refusal(std::uint16_t major, std::uint16_t minor,
                                           std::uint16_t own_major = PROTOCOL_MAJOR,
                                           std::uint16_t own_minor = PROTOCOL_MINOR);

}  // namespace quorvel::ipc
