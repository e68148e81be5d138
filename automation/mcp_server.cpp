// McpServer: the TCP socket, its threads and one HTTP exchange per connection.
#include "automation/mcp_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "automation/automation_server.hpp"
#include "automation/mcp_http.hpp"
#include "automation/mcp_protocol.hpp"
#include "automation/tcp_peer_owner.hpp"
#include "core/logger.hpp"

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int accept_wait_ms = 200;
// Room for a burst of clients: a connection the queue has no room for has its handshake or
// first bytes dropped and retried a second later, by when its turned-away answer may be gone.
constexpr int listen_backlog = SOMAXCONN;
constexpr std::size_t read_chunk = 4096;
// After answering, what the client still sends is read and dropped for a moment, so that
// closing with unread bytes does not reset the connection before the answer arrives.
constexpr std::chrono::milliseconds linger_time{500};
constexpr std::size_t linger_bytes = std::size_t{1} << 20;
// Connections turned away at once that are still being drained; beyond that the oldest is
// closed early.
constexpr std::size_t max_turned_away = 64;

// MSG_NOSIGNAL: a client that has gone gives EPIPE instead of ending the process.
void send_all(int fd, const std::string& text, int flags = 0) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | flags);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Reads and drops what has arrived, without waiting. False once the client has closed or
// the connection failed.
bool drop_received(int fd, std::size_t& dropped) {
    char chunk[read_chunk];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) return false;
        dropped += static_cast<std::size_t>(n);
        if (dropped >= linger_bytes) return false;
    }
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000));
}

void close_after_answer(int fd) {
    ::shutdown(fd, SHUT_WR);
    const auto deadline = Clock::now() + linger_time;
    char chunk[read_chunk];
    std::size_t dropped = 0;
    while (dropped < linger_bytes) {
        const int wait = remaining_ms(deadline);
        if (wait <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        dropped += static_cast<std::size_t>(n);
    }
}

}  // namespace

McpServer::McpServer(McpLimits limits) : limits_(limits) {}

McpServer::~McpServer() { stop(); }

std::string McpServer::endpoint() const {
    return "http://" + bind_address_ + ":" + std::to_string(port_) + "/mcp";
}

bool McpServer::start(AutomationServer& automation, const std::string& bind, std::uint16_t port) {
    if (running_.load()) return false;
    const std::string address_text = bind.empty() ? "127.0.0.1" : bind;

    // Non-blocking, so that a connection that vanishes between the wait and accept never
    // holds the listener in accept while the server stops.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        QUORVEL_LOG_ERROR("mcp", "socket(): {}", std::strerror(errno));
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const auto fail = [fd](const char* what, const std::string& detail) {
        QUORVEL_LOG_ERROR("mcp", "{}{}", what, detail);
        ::close(fd);
        return false;
    };
    // Which address a failure is about, since several servers may be asked for one port.
    const auto on_address = [&](int error) {
        return std::string(std::strerror(error)) + " (" + address_text + ":" + std::to_string(port) + ")";
    };
    if (::inet_pton(AF_INET, address_text.c_str(), &address.sin_addr) != 1)
        return fail("Invalid bind address: ", address_text);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail("bind(): ", on_address(errno));
    if (::listen(fd, listen_backlog) != 0) return fail("listen(): ", on_address(errno));
    if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) return fail("pipe(): ", std::strerror(errno));

    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) port = ntohs(bound.sin_port);

    automation_ = &automation;
    bind_address_ = address_text;
    port_ = port;
    listen_fd_ = fd;
    cancel_ = std::stop_source{};
    running_.store(true);
    listener_ = std::thread(&McpServer::listener_thread_fn, this);
    if (!mcp::is_loopback_ipv4(address_text))
        QUORVEL_LOG_WARN("mcp",
                         "Bound to {}, which is not a loopback address: clients on other hosts "
                         "are refused (their owner cannot be known), and the Host header is not checked",
                         address_text);
    QUORVEL_LOG_INFO("mcp", "Listening on {}", endpoint());
    return true;
}

void McpServer::stop() {
    if (!running_.exchange(false)) return;
    const char byte = 1;
    (void)!::write(wake_pipe_[1], &byte, 1);
    // Tool calls waiting for the main thread, which is here, would wait out their time-out.
    cancel_.request_stop();
    if (listener_.joinable()) listener_.join();
    ::close(listen_fd_);
    listen_fd_ = -1;
    ::close(wake_pipe_[0]);
    ::close(wake_pipe_[1]);
    wake_pipe_[0] = wake_pipe_[1] = -1;

    // No connection is added any more. Shutting one down ends its thread's read or write;
    // the thread closes its own descriptor.
    std::list<Connection> ending;
    {
        std::lock_guard lock(client_mutex_);
        for (Connection& connection : clients_)
            if (connection.fd >= 0) ::shutdown(connection.fd, SHUT_RDWR);
        ending.splice(ending.end(), clients_);
    }
    for (Connection& connection : ending)
        if (connection.thread.joinable()) connection.thread.join();

    automation_ = nullptr;
    bind_address_.clear();
    port_ = 0;
}

std::size_t McpServer::connection_count() const {
    std::lock_guard lock(client_mutex_);
    return static_cast<std::size_t>(
        std::count_if(clients_.begin(), clients_.end(), [](const Connection& c) { return !c.finished; }));
}

void McpServer::listener_thread_fn() {
    std::vector<pollfd> fds;
    while (running_.load()) {
        reap_finished();
        fds.assign({{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}});
        int wait = accept_wait_ms;
        for (const TurnedAway& t : turned_away_) {
            fds.push_back({t.fd, POLLIN, 0});
            wait = std::min(wait, remaining_ms(t.until));
        }
        const int ready = ::poll(fds.data(), fds.size(), wait);
        if (ready < 0) continue;
        drain_turned_away(fds);
        if ((fds[0].revents & POLLIN) != 0) accept_one();
    }
    for (const TurnedAway& t : turned_away_) ::close(t.fd);
    turned_away_.clear();
}

void McpServer::turn_away(int fd, const std::string& answer) {
    // Closing with the request unread, or before the rest of it comes, would reset the
    // connection, and the client could lose the answer or fail writing its request: the
    // answer is sent, then what the client sends is read and dropped by the listener until
    // the client closes, or for as long as a client may take to send a request.
    send_all(fd, answer, MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (turned_away_.size() >= max_turned_away) {
        TurnedAway& oldest = turned_away_.front();
        drop_received(oldest.fd, oldest.dropped);
        ::close(oldest.fd);
        turned_away_.erase(turned_away_.begin());
    }
    turned_away_.push_back({fd, Clock::now() + std::max(limits_.read_timeout, linger_time), 0});
}

void McpServer::drain_turned_away(const std::vector<pollfd>& polled) {
    const auto now = Clock::now();
    std::vector<TurnedAway> kept;
    for (std::size_t i = 0; i < turned_away_.size(); ++i) {
        TurnedAway t = turned_away_[i];
        bool done = now >= t.until;
        // Entries added by accept_one after the poll were not polled.
        if (!done && i + 2 < polled.size() && polled[i + 2].revents != 0)
            done = !drop_received(t.fd, t.dropped);
        if (done) {
            ::close(t.fd);
        } else {
            kept.push_back(t);
        }
    }
    turned_away_ = std::move(kept);
}

void McpServer::accept_one() {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // A client that never takes its answer cannot hold a connection thread for ever.
    timeval send_limit{};
    send_limit.tv_sec = static_cast<time_t>(limits_.read_timeout.count() / 1000);
    send_limit.tv_usec = static_cast<suseconds_t>(limits_.read_timeout.count() % 1000 * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);

    reap_finished();  // so that connections that have ended leave room
    std::lock_guard lock(client_mutex_);
    const auto open = std::count_if(clients_.begin(), clients_.end(),
                                    [](const Connection& c) { return !c.finished; });
    if (static_cast<std::size_t>(open) >= limits_.max_connections) {
        turn_away(fd, mcp::http_error(503, mcp::invalid_request, "Too many connections"));
        return;
    }
    Connection& connection = clients_.emplace_back();
    connection.fd = fd;
    connection.thread = std::thread(&McpServer::handle_client, this, fd, &connection);
}

void McpServer::reap_finished() {
    std::list<Connection> ended;
    {
        std::lock_guard lock(client_mutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            const auto next = std::next(it);
            if (it->finished) ended.splice(ended.end(), clients_, it);
            it = next;
        }
    }
    for (Connection& connection : ended)
        if (connection.thread.joinable()) connection.thread.join();
}

void McpServer::handle_client(int fd, Connection* self) {
    send_all(fd, serve(fd));
    close_after_answer(fd);
    std::lock_guard lock(client_mutex_);
    self->fd = -1;
    ::close(fd);
    self->finished = true;
}

std::string McpServer::serve(int fd) {
    // Another user's program on this machine could otherwise drive this user's program
    // (and write files as this user). The peer is asked before a byte of it is read.
    const std::optional<uid_t> peer = mcp::tcp_peer_owner(fd);
    if (!peer || *peer != ::geteuid()) {
        if (peer) {
            QUORVEL_LOG_WARN("mcp", "Refused a connection of user {}", static_cast<unsigned long>(*peer));
        } else {
            QUORVEL_LOG_WARN("mcp", "Refused a connection whose owner cannot be found");
        }
        return mcp::http_error(403, mcp::invalid_request, "Forbidden: only the user who runs the program is served");
    }
    mcp::RequestReader reader(mcp::AccessPolicy{bind_address_, port_},
                              {limits_.max_head_bytes, limits_.max_body_bytes});
    const auto deadline = Clock::now() + limits_.read_timeout;
    char chunk[read_chunk];
    while (reader.state() == mcp::RequestReader::State::need_more) {
        if (!running_.load()) return mcp::http_error(400, mcp::parse_error, "Failed to parse request");
        if (Clock::now() >= deadline) return mcp::http_error(408, mcp::invalid_request, "Request timed out");
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, std::max(remaining_ms(deadline), 1));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        const ssize_t n = ready < 0 ? -1 : ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        // The peer closed, a read failed, or the server is stopping.
        if (n <= 0) return mcp::http_error(400, mcp::parse_error, "Failed to parse request");
        reader.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
    if (reader.state() == mcp::RequestReader::State::refused) return reader.refusal();

    const mcp::ToolInvoker invoke = [this](const std::string& method,
                                           const std::string& params) -> std::optional<std::string> {
        AutomationServer* automation = automation_;
        if (automation == nullptr || !automation->running()) return std::nullopt;
        return automation->invoke(method, params, limits_.tool_timeout, cancel_.get_token());
    };
    const mcp::RpcAnswer answer = mcp::handle_jsonrpc(reader.body(), invoke);
    return mcp::http_response(answer.status, answer.body);
}

}  // namespace quorvel
