#pragma once

// Loopback UDP helpers for bridge tests and benchmarks. Everything is sent to 127.0.0.1.

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

inline sockaddr_in address(std::uint16_t port, in_addr_t host = INADDR_LOOPBACK) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(host);
    addr.sin_port = htons(port);
    return addr;
}

// A UDP socket bound to the wildcard address on a port the system picks; held open it
// occupies that port.
class BoundSocket {
public:
    BoundSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        const sockaddr_in addr = address(0, INADDR_ANY);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            sockaddr_in bound{};
            socklen_t length = sizeof bound;
            if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length) == 0) port_ = ntohs(bound.sin_port);
        }
    }
    ~BoundSocket() { close(); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

    std::uint16_t port() const { return port_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A port that was free a moment ago.
inline std::uint16_t free_port() { return BoundSocket().port(); }

class Sender {
public:
    Sender() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Sender() {
        if (fd_ >= 0) ::close(fd_);
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // True when the whole datagram was handed to the system. Never raises SIGPIPE.
    bool send(std::uint16_t port, const std::vector<std::uint8_t>& datagram) const {
        const sockaddr_in addr = address(port);
        const ssize_t sent = ::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        return sent == static_cast<ssize_t>(datagram.size());
    }

private:
    int fd_;
};

// Polls `done` every millisecond until it holds or `timeout` passes. The default only
// bounds a wait that should end at once; a loaded machine must not reach it.
template <typename Predicate>
bool wait_until(Predicate done, std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace loopback
