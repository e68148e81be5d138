#pragma once

#include <memory>
#include <string>

#include "app/ipc/connection.hpp"

namespace quorvel::ipc {

// A listening Unix-domain socket bound to a path, handing out connections.
class Server {
public:
    Server() = default;
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds `path` (at most 103 bytes) with permission bits 0700 and listens. A socket file
    // of this user left at the path by an earlier run is replaced; anything else there (a
    // regular file, a folder, another user's socket) is left alone and refused. A server
    // that is already listening closes first. A failure is logged with the path and why.
    bool listen(const std::string& path);
    // Waits for the next client; null on failure.
    std::unique_ptr<Connection> accept();
    // Null at once when nobody is waiting. The connection returned blocks.
    std::unique_ptr<Connection> try_accept();
    // Stops listening and removes the socket file.
    void close();

    bool is_listening() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace quorvel::ipc
