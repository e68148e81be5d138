/*
 * Only major numbers are compared, so 2.0 meets 2.5; a differing major yields a message naming
 * both versions.
 */
#include "app/ipc/protocol_version.hpp"

namespace quorvel::ipc {

std::optional<std::string> version_refusal(std::uint16_t major, std::uint16_t minor,
                                           std::uint16_t own_major, std::uint16_t own_minor) {
    if (major == own_major) return std::nullopt;
    return "protocol " + std::to_string(major) + "." + std::to_string(minor) + " offered, " +
           std::to_string(own_major) + "." + std::to_string(own_minor) + " spoken here";
}

}  // namespace quorvel::ipc
