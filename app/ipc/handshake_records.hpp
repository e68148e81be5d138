#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel::ipc {

// A version left out of a Hello or a Welcome reads as 1.0, what peers named before the
// Welcome carried one (see protocol_version.hpp).
struct HelloPayload {
    std::uint16_t protocol_major = 1;
    std::uint16_t protocol_minor = 0;
    std::string client_name;
    std::uint32_t aux_flags = 0;
    std::string aux_text;
    friend bool operator==(const HelloPayload&, const HelloPayload&) = default;
};

struct WelcomePayload {
    std::uint64_t session_id = 0;
    std::uint64_t window_id = 0;
    std::uint64_t aux_id = 0;
    std::uint32_t heartbeat_ms = 5000;
    std::string aux_text;
    std::uint16_t protocol_major = 1;
    std::uint16_t protocol_minor = 0;
    friend bool operator==(const WelcomePayload&, const WelcomePayload&) = default;
};

std::vector<std::uint8_t> encode_hello(const HelloPayload& payload);
std::optional<HelloPayload> decode_hello(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_welcome(const WelcomePayload& payload);
std::optional<WelcomePayload> decode_welcome(std::span<const std::uint8_t> bytes);

}  // namespace quorvel::ipc
