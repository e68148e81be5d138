#pragma once

#include <string>

namespace quorvel::ipc {

// $XDG_RUNTIME_DIR (when set and not empty, else "/tmp") + "/quorvel-<pid>.sock".
std::string default_socket_path();

// A folder that only this user can enter, made fresh under an unguessable name for one
// socket: the first of $XDG_RUNTIME_DIR, $TMPDIR and "/tmp" where a folder can be made and
// the socket path fits. Nobody else can take the socket's name first or connect to it.
// The destructor removes the socket file (if one is left) and the folder.
class PrivateSocketDir {
public:
    PrivateSocketDir();
    ~PrivateSocketDir();
    PrivateSocketDir(const PrivateSocketDir&) = delete;
    PrivateSocketDir& operator=(const PrivateSocketDir&) = delete;

    // False when no folder could be made; the paths are then empty.
    bool ok() const { return !dir_.empty(); }
    const std::string& dir() const { return dir_; }
    // dir() + "/quorvel.sock".
    const std::string& socket_path() const { return socket_path_; }

private:
    std::string dir_;
    std::string socket_path_;
};

}  // namespace quorvel::ipc
