/*
 * Moves raw bytes and whole messages over one Unix stream socket. Every transfer goes through
 * read_until or write_until. When a time-out is set, deadline() fixes one end time per call, and
 * wait_ready polls before each non-blocking recv or send, so partial transfers resume until the
 * count is done or time runs out. recv reads and checks the header, then grows the payload buffer
 * in steps as bytes arrive. The move operations pass the descriptor on and leave -1 behind, so
 * only one object closes it.
 */
#include "app/ipc/connection.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace quorvel::ipc {

namespace {

// Larger payloads are read in steps of this size, so memory follows the bytes received.
constexpr std::size_t READ_STEP = std::size_t{1} << 20;

// Waits for `events` until the deadline; true when the descriptor is ready (or has an
// error or hang-up for the next call to report).
bool wait_ready(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // The time left is truncated to whole milliseconds, so less than 1 ms counts as expired
        // rather than leading to zero-timeout polls.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, events, 0};
        // The cap keeps the millisecond count within the int that poll takes.
        int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        if (r > 0) {
            return true;
        }
        // Only an interrupted poll is retried, with the time left computed again.
        if (r == 0 || errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

Connection::Connection(int fd) : fd_(fd) {}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), timeout_(other.timeout_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        // The descriptor held now is closed before the other one is taken over.
        close();
        fd_ = std::exchange(other.fd_, -1);
        timeout_ = other.timeout_;
    }
    return *this;
}

void Connection::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::optional<Connection::Clock::time_point> Connection::deadline() const {
    // A zero or negative time-out gives no deadline, so transfers block without limit.
    if (timeout_.count() <= 0) {
        return std::nullopt;
    }
    return Clock::now() + timeout_;
}

bool Connection::read_until(std::uint8_t* destination, std::size_t count,
                            std::optional<Clock::time_point> deadline) {
    std::size_t done = 0;
    while (done < count) {
        if (deadline && !wait_ready(fd_, POLLIN, *deadline)) {
            return false;
        }
        ssize_t r = ::recv(fd_, destination + done, count - done, deadline ? MSG_DONTWAIT : 0);
        // With a deadline, EAGAIN after a ready poll just loops back to poll; without one, only
        // EINTR is retried.
        if (r < 0 && (errno == EINTR || (deadline && (errno == EAGAIN || errno == EWOULDBLOCK)))) {
            continue;
        }
        // An r of 0 is end of stream: the peer closed before count bytes arrived.
        if (r <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    return true;
}

bool Connection::write_until(const std::uint8_t* source, std::size_t count,
                             std::optional<Clock::time_point> deadline) {
    std::size_t done = 0;
    while (done < count) {
        if (deadline && !wait_ready(fd_, POLLOUT, *deadline)) {
            return false;
        }
        // MSG_NOSIGNAL: a vanished peer gives EPIPE instead of ending the process. With a
        // deadline, never block inside send: a large write would wait for all its bytes.
        int flags = MSG_NOSIGNAL | (deadline ? MSG_DONTWAIT : 0);
        ssize_t r = ::send(fd_, source + done, count - done, flags);
        if (r < 0 && (errno == EINTR || (deadline && (errno == EAGAIN || errno == EWOULDBLOCK)))) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    return true;
}

bool Connection::read_exact(void* destination, std::size_t count) {
    return fd_ >= 0 && read_until(static_cast<std::uint8_t*>(destination), count, deadline());
}

bool Connection::write_exact(const void* source, std::size_t count) {
    return fd_ >= 0 &&
           write_until(static_cast<const std::uint8_t*>(source), count, deadline());
}

bool Connection::send(const Message& message) {
    if (fd_ < 0) {
        return false;
    }
    std::vector<std::uint8_t> bytes = encode_message(message);
    return write_until(bytes.data(), bytes.size(), deadline());
}

std::optional<Message> Connection::recv() {
    if (fd_ < 0) {
        return std::nullopt;
    }
    // A single deadline covers both header and payload, so the whole message must arrive within
    // one time-out.
    const auto until = deadline();
    std::uint8_t head[HEADER_SIZE];
    if (!read_until(head, HEADER_SIZE, until)) {
        return std::nullopt;
    }
    std::optional<MessageHeader> header = decode_header(head);
    if (!header || header->payload_len > MAX_PAYLOAD_SIZE) {
        return std::nullopt;
    }
    Message message;
    message.header = *header;
    const std::size_t total = header->payload_len;
    while (message.payload.size() < total) {
        std::size_t have = message.payload.size();
        // Each step is the larger of 1 MiB and the bytes already held, cut to what remains, so the
        // buffer at most doubles ahead of the data received; for example, a 5 MiB payload is read
        // as 1, 1, 2 and then 1 MiB.
        std::size_t step = std::min(total - have, std::max(READ_STEP, have));
        message.payload.resize(have + step);
        if (!read_until(message.payload.data() + have, step, until)) {
            return std::nullopt;
        }
    }
    return message;
}

std::optional<uid_t> Connection::peer_uid() const {
    ucred cred{};
    socklen_t len = sizeof(cred);
    // SO_PEERCRED reports the credentials the peer process had at connect time; a short returned
    // length is treated as failure.
    if (fd_ < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof(cred)) {
        return std::nullopt;
    }
    return cred.uid;
}

}  // namespace quorvel::ipc
