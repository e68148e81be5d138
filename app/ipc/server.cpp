/*
 * Runs the listening side of a Unix-domain stream socket at a filesystem path. listen() drops any
 * earlier socket, clears a stale socket file of this user, binds under a narrowed umask and starts
 * listening. Only on full success does it record fd_ and path_, which accept(), try_accept() and
 * close() then share. Both accept paths go through accept_on, which retries on interrupts, and
 * close(), also run by the destructor, unlinks the file it bound.
 */
#include "app/ipc/server.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/ipc/unix_address.hpp"
#include "core/logger.hpp"

namespace quorvel::ipc {

namespace {

// Clears the way for bind when nothing is at the path or when what is there is a socket file
// of this user, which is then removed. Returns why the way stays blocked, empty when clear.
std::string clear_stale_socket(const std::string& path) {
    struct stat st {};
    // lstat, unlike stat, does not follow a symbolic link, so a link at the path counts as a
    // non-socket and is refused rather than followed to its target.
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? std::string() : std::string("lstat(): ") + std::strerror(errno);
    }
    if (!S_ISSOCK(st.st_mode)) {
        return "something other than a socket is there";
    }
    if (st.st_uid != ::geteuid()) {
        return "the socket there belongs to another user";
    }
    // ENOENT is tolerated here because a file already gone by the time of unlink leaves the way
    // just as clear.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return std::string("the stale socket there cannot be removed: ") + std::strerror(errno);
    }
    return {};
}

std::unique_ptr<Connection> accept_on(int fd) {
    for (;;) {
        int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            return std::make_unique<Connection>(client);
        }
        // Only an interrupted call is retried; any other error, including EAGAIN from the listener
        // that try_accept made non-blocking, ends in null.
        if (errno != EINTR) {
            return nullptr;
        }
    }
}

}  // namespace

Server::~Server() { close(); }

bool Server::listen(const std::string& path) {
    close();
    std::optional<sockaddr_un> address = detail::unix_address(path);
    if (!address) {
        QUORVEL_LOG_ERROR("ipc", "Cannot listen on {}: longer than {} bytes", path,
                          detail::MAX_SOCKET_PATH);
        return false;
    }
    if (const std::string blocked = clear_stale_socket(path); !blocked.empty()) {
        QUORVEL_LOG_ERROR("ipc", "Cannot listen on {}: {}", path, blocked);
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        QUORVEL_LOG_ERROR("ipc", "Cannot listen on {}: socket(): {}", path, std::strerror(errno));
        return false;
    }
    // The socket file is born owner-only, so no other user can connect between bind and
    // chmod. umask is process-wide; bind is the only call made under the narrow mask.
    mode_t old_mask = ::umask(0077);
    int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    // errno is captured before umask runs so that the log reports bind's own error.
    const int bind_error = errno;
    ::umask(old_mask);
    if (bound != 0) {
        QUORVEL_LOG_ERROR("ipc", "Cannot listen on {}: bind(): {}", path, std::strerror(bind_error));
        ::close(fd);
        return false;
    }
    ::chmod(path.c_str(), 0700);
    // If listen fails, the file bind created is unlinked here, because path_ is still empty and
    // close() would not remove it.
    if (::listen(fd, 8) != 0) {
        QUORVEL_LOG_ERROR("ipc", "Cannot listen on {}: listen(): {}", path, std::strerror(errno));
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    // fd_ and path_ are set only after every step succeeded, so a failed listen leaves
    // is_listening() false.
    fd_ = fd;
    path_ = path;
    return true;
}

std::unique_ptr<Connection> Server::accept() {
    if (fd_ < 0) {
        return nullptr;
    }
    return accept_on(fd_);
}

std::unique_ptr<Connection> Server::try_accept() {
    if (fd_ < 0) {
        return nullptr;
    }
    std::unique_ptr<Connection> connection;
    // The listener's flags are read so that O_NONBLOCK can be set for this one accept and the
    // original flags restored afterwards; if they cannot be read, the call falls back to a
    // blocking accept.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        connection = accept_on(fd_);
        ::fcntl(fd_, F_SETFL, flags);
    } else {
        connection = accept_on(fd_);
    }
    if (connection) {
        // O_NONBLOCK is cleared explicitly so that the returned connection blocks whatever the
        // platform passes on from the listener.
        int client_flags = ::fcntl(connection->fd(), F_GETFL);
        if (client_flags >= 0) {
            ::fcntl(connection->fd(), F_SETFL, client_flags & ~O_NONBLOCK);
        }
    }
    return connection;
}

void Server::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

}  // namespace quorvel::ipc
