/*
 * Chooses where the IPC socket lives. default_socket_path builds a per-process path in the runtime
 * folder. PrivateSocketDir makes a fresh folder with mkdtemp, and its destructor removes that
 * folder again, along with a socket file left in it.
 */
#include "app/ipc/socket_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/ipc/unix_address.hpp"

namespace quorvel::ipc {

namespace {

const char* SOCKET_NAME = "/quorvel.sock";

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string default_socket_path() {
    std::string dir = env_or_empty("XDG_RUNTIME_DIR");
    if (dir.empty()) {
        dir = "/tmp";
    }
    // With XDG_RUNTIME_DIR unset and pid 4242, this gives "/tmp/quorvel-4242.sock"; the length is
    // not checked here.
    return dir + "/quorvel-" + std::to_string(::getpid()) + ".sock";
}

PrivateSocketDir::PrivateSocketDir() {
    std::vector<std::string> bases = {env_or_empty("XDG_RUNTIME_DIR"), env_or_empty("TMPDIR"),
                                      "/tmp"};
    for (const std::string& base : bases) {
        // Only absolute folders: a relative one would depend on the current folder.
        if (base.empty() || base[0] != '/') {
            continue;
        }
        std::string pattern = base + "/quorvel-XXXXXX";
        // mkdtemp keeps the pattern's length, so this bounds the final socket path: "/tmp" gives
        // 19 + 13 = 32 bytes, within the 103 limit.
        if (pattern.size() + std::string(SOCKET_NAME).size() > detail::MAX_SOCKET_PATH) {
            continue;
        }
        // mkdtemp makes the folder with mode 0700 under a name nobody could take first.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) {
            dir_ = buffer.data();
            socket_path_ = dir_ + SOCKET_NAME;
            return;
        }
    }
}

PrivateSocketDir::~PrivateSocketDir() {
    if (dir_.empty()) {
        return;
    }
    struct stat st {};
    // Only a socket is unlinked, and rmdir removes the folder only if it is then empty.
    if (::lstat(socket_path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        ::unlink(socket_path_.c_str());
    }
    ::rmdir(dir_.c_str());
}

}  // namespace quorvel::ipc
