#pragma once

#include <memory>
#include <string>

#include "app/ipc/connection.hpp"

namespace quorvel::ipc {

class Client {
public:
    // Connects to the server listening at `path` (at most 103 bytes). Null on failure, and
    // also when the listening process belongs to another user, so that plot data never
    // goes to someone else's socket.
    static std::unique_ptr<Connection> connect(const std::string& path);
};

}  // namespace quorvel::ipc
