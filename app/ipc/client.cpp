/*
 * Opens a client connection to a Unix-domain socket path and accepts it only when the listening
 * process runs under the caller's effective user id.
 */
#include "app/ipc/client.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include "app/ipc/unix_address.hpp"

namespace quorvel::ipc {

std::unique_ptr<Connection> Client::connect(const std::string& path) {
    std::optional<sockaddr_un> address = detail::unix_address(path);
    if (!address) {
        return nullptr;
    }
    // SOCK_CLOEXEC keeps the descriptor from passing into programs started by exec.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    // The descriptor is wrapped before connecting, so every later failure return closes it.
    auto connection = std::make_unique<Connection>(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        return nullptr;
    }
    std::optional<uid_t> peer = connection->peer_uid();
    if (!peer || *peer != ::geteuid()) {
        return nullptr;
    }
    return connection;
}

}  // namespace quorvel::ipc
