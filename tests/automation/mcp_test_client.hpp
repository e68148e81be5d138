#pragma once

// A raw HTTP client of the MCP server for tests, over loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace quorvel::test {

// One TCP connection to the server; every wait is bounded.
class HttpClient {
public:
    explicit HttpClient(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~HttpClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    void send(const std::string& text) {
        std::size_t sent = 0;
        while (fd_ >= 0 && sent < text.size()) {
            const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                note_reset(n < 0 ? errno : 0);
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    void finish_sending() { ::shutdown(fd_, SHUT_WR); }
    // True when the server has sent something (or closed) within `timeout`; nothing is read.
    bool readable_within(std::chrono::milliseconds timeout) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(timeout.count())) == 1;
    }

    // Everything the server sends until it closes; empty when it does not in time.
    std::string read_all(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                note_reset(n < 0 ? errno : 0);
                return text;
            }
            text.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // The server reset the connection instead of closing it in order: a send or read failed
    // so, or the reset is still pending on the socket. A reset that comes after the answer
    // and the server's close shows as EPIPE (the connection was half closed already).
    bool reset() {
        int error = 0;
        socklen_t length = sizeof error;
        if (fd_ >= 0 && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) == 0) note_reset(error);
        return reset_;
    }
    // True once the server has closed the connection, within `timeout`.
    // True when the server ends the connection within `timeout`; whatever it still sends
    // first (a last answer racing the close) is read and dropped.
    bool closed_within(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
        }
    }

private:
    void note_reset(int error) { reset_ = reset_ || error == ECONNRESET || error == EPIPE; }

    int fd_ = -1;
    bool reset_ = false;
};

struct Answer {
    int status = 0;
    std::string head;
    std::string body;
};

inline Answer split_answer(const std::string& text) {
    Answer answer;
    const std::size_t end = text.find("\r\n\r\n");
    if (text.size() < 12 || end == std::string::npos) return answer;
    answer.status = std::stoi(text.substr(9, 3));
    answer.head = text.substr(0, end + 2);
    answer.body = text.substr(end + 4);
    return answer;
}

// A POST of `body` to /mcp as a client sends it; `extra` holds more header lines.
inline std::string post(const std::string& host, const std::string& body, const std::string& extra = {}) {
    return "POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace quorvel::test
