#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string>

namespace quorvel::ipc::detail {

// The longest socket path accepted: 103 bytes, what every Unix-domain address holds with
// its terminating zero (some platforms have room for only 104), so paths work everywhere.
inline constexpr std::size_t MAX_SOCKET_PATH = 103;
static_assert(sizeof(sockaddr_un::sun_path) > MAX_SOCKET_PATH);

// Empty for a path that does not fit.
inline std::optional<sockaddr_un> unix_address(const std::string& path) {
    if (path.size() > MAX_SOCKET_PATH) {
        return std::nullopt;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    return address;
}

}  // namespace quorvel::ipc::detail
