#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>

#include "app/ipc/message.hpp"

namespace quorvel::ipc {

// One connected Unix-domain stream socket that moves whole messages. Move-only; the
// descriptor is closed once, by whichever object holds it last.
//
// Writes never raise SIGPIPE: a peer that has gone makes them fail. Interrupted calls are
// retried. With a time-out set, each send and each recv must finish within it, so a peer
// that stops answering or reading cannot hold the caller.
class Connection {
public:
    explicit Connection(int fd);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void close();
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Zero (the default) waits without limit.
    void set_timeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    std::chrono::milliseconds timeout() const { return timeout_; }

    // True when all bytes moved; each call gets the whole time-out.
    bool read_exact(void* destination, std::size_t count);
    bool write_exact(const void* source, std::size_t count);

    // False when closed or when not every byte could be written.
    bool send(const Message& message);
    // Empty when closed, at end of stream, on an error or time-out, for a bad magic and for
    // a payload above the limit (refused before anything is allocated). The buffer grows
    // with the bytes that really arrive, so a length field alone cannot claim the memory.
    // After a failure the stream may be mid-message: stop using the connection.
    std::optional<Message> recv();

    // The user id of the process at the other end, as the kernel saw it connect.
    std::optional<uid_t> peer_uid() const;

private:
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline() const;
    bool read_until(std::uint8_t* destination, std::size_t count,
                    std::optional<Clock::time_point> deadline);
    bool write_until(const std::uint8_t* source, std::size_t count,
                     std::optional<Clock::time_point> deadline);

    int fd_ = -1;
    std::chrono::milliseconds timeout_{0};
};

}  // namespace quorvel::ipc
