#pragma once

// Who is at the other end of a local TCP connection. Unlike a Unix socket, a TCP socket
// carries no credentials; the kernel's socket tables (/proc/net/tcp and tcp6) do list the
// owner of every socket, and on loopback the peer's socket is one of them. Internal to
// automation/.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::mcp {

// An address and port as the socket tables list them; IPv4 addresses in their IPv6-mapped
// form (::ffff:a.b.c.d), so that a socket of either family compares alike.
struct TcpEndpoint {
    std::array<std::uint8_t, 16> address{};
    std::uint16_t port = 0;
    bool operator==(const TcpEndpoint&) const = default;
};

// In the text of one socket table, the owner of the socket whose local end is `local` and
// whose remote end is `remote`. Nothing when no such socket is listed, or when it belongs
// to no process any more (a closed socket finishing its close lists no owner).
std::optional<uid_t> find_socket_owner(std::string_view table, const TcpEndpoint& local,
                                       const TcpEndpoint& remote);

// The owner of the peer's socket of the connected TCP socket `fd`, looked up in this
// network namespace's tables. Nothing when the lookup fails (the peer is on another host,
// has closed, or the tables cannot be read).
std::optional<uid_t> tcp_peer_owner(int fd);

}  // namespace quorvel::mcp
