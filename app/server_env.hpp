#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

inline constexpr std::uint16_t default_mcp_port = 8765;

// The MCP port from the text of QUORVEL_MCP_PORT: a base-10 number in 1 .. 65535, anything
// else (null, empty, "0", "70000", "abc", "80x") the default 8765.
std::uint16_t mcp_port_from_text(const char* text);
// QUORVEL_MCP_PORT and QUORVEL_MCP_BIND (default "127.0.0.1") read from the environment.
std::uint16_t mcp_port_from_env();
std::string mcp_bind_from_env();

}  // namespace quorvel
