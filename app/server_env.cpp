/*
 * Reads the MCP server's port and bind address from the environment and falls back to defaults for
 * values that are unset, empty or invalid.
 */
#include "app/server_env.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace quorvel {

std::uint16_t mcp_port_from_text(const char* text) {
    if (text == nullptr || text[0] == '\0') return default_mcp_port;
    const char* end = text + std::strlen(text);
    long value = 0;
    // from_chars rejects leading spaces and a '+' sign, and stop != end rejects trailing text such
    // as "80x".
    const auto [stop, error] = std::from_chars(text, end, value, 10);
    if (error != std::errc{} || stop != end || value < 1 || value > 65535) return default_mcp_port;
    return static_cast<std::uint16_t>(value);
}

std::uint16_t mcp_port_from_env() { return mcp_port_from_text(std::getenv("QUORVEL_MCP_PORT")); }

std::string mcp_bind_from_env() {
    const char* bind = std::getenv("QUORVEL_MCP_BIND");
    // An empty QUORVEL_MCP_BIND counts as unset.
    return bind != nullptr && bind[0] != '\0' ? bind : "127.0.0.1";
}

}  // namespace quorvel
