#pragma once

// A client of the automation socket for tests, and a private temporary folder for sockets.

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvel::test {

// A fresh folder under /tmp, removed with what is left in it.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/quorvel-auto-test-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One connection to a Unix socket; every wait is bounded.
class SocketClient {
public:
    // Waiting: connect waits for room in the server's listen queue. NoWait: it fails at once
    // with EAGAIN when the queue is full, as a client with a time-out on its socket does.
    enum class Connect { Waiting, NoWait };

    explicit SocketClient(const std::string& path, Connect mode = Connect::Waiting) {
        const int flags = mode == Connect::NoWait ? SOCK_NONBLOCK : 0;
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd_ >= 0 &&
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            connect_error_ = errno;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~SocketClient() { close(); }
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Why connect failed (0 when it did not).
    int connect_error() const { return connect_error_; }
    // Bytes sent that the server has not read yet.
    int unread_by_server() const {
        int queued = 0;
        return fd_ >= 0 && ::ioctl(fd_, SIOCOUTQ, &queued) == 0 ? queued : -1;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Bounds each send, so that a client writing more than the server takes fails the test
    // instead of hanging it.
    void set_send_timeout(std::chrono::milliseconds timeout) {
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }

    bool send(const std::string& text) {
        std::size_t sent = 0;
        while (fd_ >= 0 && sent < text.size()) {
            const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return sent == text.size();
    }

    // The next line without its line feed; empty when none arrives in time or the server
    // closed the connection (then closed() is true). The default bound only keeps a fault
    // from hanging a test: a loaded machine running a sanitizer may take seconds to reply.
    std::string read_line(std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (fd_ < 0 || left.count() <= 0) return {};
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                closed_ = true;
                reset_ = n < 0 && errno == ECONNRESET;
                return {};
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Sends one line and reads the reply.
    std::string request(const std::string& line) {
        send(line + "\n");
        return read_line();
    }

    bool closed() const { return closed_; }
    // The connection ended by a reset rather than the server's orderly close.
    bool reset() const { return reset_; }

private:
    int fd_ = -1;
    int connect_error_ = 0;
    std::string buffer_;
    bool closed_ = false;
    bool reset_ = false;
};

}  // namespace quorvel::test
