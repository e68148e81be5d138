#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

struct pollfd;

namespace quorvel {

class AutomationServer;

// What one client can make the server spend.
struct McpLimits {
    std::size_t max_head_bytes = std::size_t{64} << 10;
    std::size_t max_body_bytes = std::size_t{16} << 20;
    // From accepting a connection to its whole request; a client that takes longer is
    // answered 408 and dropped. A client turned away with 503 is given as long to finish
    // sending before its connection is closed.
    std::chrono::milliseconds read_timeout{10000};
    std::size_t max_connections = 16;  // more are answered 503 at once
    std::chrono::milliseconds tool_timeout{30000};
};

// Offers the automation methods to AI agents as the tools of the Model Context Protocol:
// JSON-RPC 2.0 messages, each carried by one HTTP/1.1 POST to "/mcp" (or "/") on a TCP
// socket and answered on the same connection, which is then closed. Every tool call becomes
// an in-process automation request (AutomationServer::invoke), so it is carried out on the
// main thread exactly like a socket request.
//
// Only the user who runs the program is served: the owner of the peer's socket is looked
// up in the kernel's socket tables, and a connection of another user, or one whose owner
// cannot be found (a client on another host among them), is answered 403 before its request
// is read. Bound to loopback (the default), requests naming another host or coming from
// another web origin are refused too, so that a web page cannot drive the program.
class McpServer {
public:
    explicit McpServer(McpLimits limits = {});
    ~McpServer();  // stops
    McpServer(const McpServer&) = delete;
    McpServer& operator=(const McpServer&) = delete;

    // Listens on `bind` (dotted IPv4; "127.0.0.1" when empty) and `port` (0: one the system
    // chooses, then reported by port()). False when running already or on any failure,
    // which is logged.
    bool start(AutomationServer& automation, const std::string& bind, std::uint16_t port);
    // Closes the socket, ends every connection (a tool call still waiting is withdrawn) and
    // joins every thread. Call it before the automation server stops.
    void stop();

    bool running() const { return running_.load(); }
    // "http://ADDRESS:PORT/mcp".
    std::string endpoint() const;
    std::uint16_t port() const { return port_; }
    // Connections being served.
    std::size_t connection_count() const;

private:
    struct Connection {
        int fd = -1;  // -1 once its thread has closed it
        std::thread thread;
        bool finished = false;
    };

    // A connection answered at once and closed without being served (503).
    struct TurnedAway {
        int fd = -1;
        std::chrono::steady_clock::time_point until;
        std::size_t dropped = 0;
    };

    void listener_thread_fn();
    void accept_one();
    void turn_away(int fd, const std::string& answer);
    // Reads and drops what turned-away clients send; closes those that are done.
    void drain_turned_away(const std::vector<pollfd>& polled);
    void handle_client(int fd, Connection* self);
    // Reads the request and works out the whole answer.
    std::string serve(int fd);
    // Joins the threads of connections that have ended.
    void reap_finished();

    McpLimits limits_;
    AutomationServer* automation_ = nullptr;  // set while running
    std::string bind_address_;
    std::uint16_t port_ = 0;
    int listen_fd_ = -1;
    int wake_pipe_[2] = {-1, -1};  // wakes the listener out of its wait when stopping
    std::atomic<bool> running_{false};
    std::thread listener_;
    // Withdraws the tool calls of connections still waiting when the server stops.
    std::stop_source cancel_;

    mutable std::mutex client_mutex_;
    std::list<Connection> clients_;
    std::vector<TurnedAway> turned_away_;  // listener thread only
};

}  // namespace quorvel
