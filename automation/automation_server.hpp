#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "automation/automation_request.hpp"

namespace quorvel {

class App;
struct WindowUIContext;

// Lets a script drive a running program: a client connects to a Unix-domain stream socket,
// writes one JSON object per line ({"method":"ping","params":{}}) and reads one JSON object
// per line in reply ({"id":1,"ok":true,"result":{"pong":true}}).
//
// The server's threads only receive, parse and queue requests; every request is carried out
// on the main thread, between frames, by poll, so that the methods may touch figures, windows
// and the interface without further locking. invoke queues a request from inside the process
// (the MCP server's connection threads) through the same queue.
//
// The socket is a control channel into the user's program: only peers of the same user are
// served, its file is never reachable by others, and every resource a client can make the
// server spend is bounded (line length, connection threads, waiting time). No client can
// hold the others out: when every slot is taken, a newcomer takes the slot of the
// connection that has been idle longest, and a client that does not read its replies is
// dropped after the send time-out. A connection is idle only once it has had time to send
// (idle_grace since it connected or was last answered), nothing it sent waits unread and it
// holds no part of a line; one in the middle of a request is never closed. The listen
// queue holds a burst of every client the server serves or refuses at once, so that a
// client connecting without waiting meets an answer or a refusal, never a full queue.
class AutomationServer {
public:
    static constexpr std::size_t max_line_bytes = std::size_t{1} << 20;  // longer closes
    static constexpr std::size_t max_clients = 16;  // connections served at once
    // Refused connections answered and drained at once; more are closed at once.
    static constexpr std::size_t max_refusals = max_clients;
    static constexpr std::chrono::milliseconds default_reply_timeout{30000};
    static constexpr std::chrono::milliseconds default_send_timeout{5000};
    static constexpr std::chrono::milliseconds default_idle_grace{1000};
    // How long a refused connection is read and dropped before it is closed: the client
    // finishes writing, then reads why (an overlong line, too many connections).
    static constexpr std::chrono::milliseconds refusal_drain_time{5000};

    // `send_timeout`: how long a reply may wait for a client to read before the connection
    // is dropped. `idle_grace`: how long a connection that sends nothing keeps its slot from
    // newcomers after it connected or was last answered.
    explicit AutomationServer(std::chrono::milliseconds reply_timeout = default_reply_timeout,
                              std::chrono::milliseconds send_timeout = default_send_timeout,
                              std::chrono::milliseconds idle_grace = default_idle_grace);
    // Stops the server. Callers of invoke on other threads must have returned by then.
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    // "quorvel-auto-<pid>.sock" in a folder that only this user can enter: $XDG_RUNTIME_DIR
    // when it is such a folder, else "quorvel-auto-<uid>" under $TMPDIR or /tmp, made with
    // mode 0700 when absent. When that name is taken by something else (another user's
    // folder, a link, a folder others may enter), a fresh folder
    // "quorvel-auto-<uid>-run-XXXXXX" beside it, which stop removes again; a WARN line
    // names it. Empty only when no folder can be made at all.
    static std::string default_socket_path();

    // Binds the socket (mode 0700, never reachable before) and starts the listener. An
    // existing file at the path is replaced only when it is a socket of this user. False
    // when running already or on any failure.
    bool start(const std::string& path);
    // Closes the socket, ends every connection and joins every thread; removes the socket
    // file. Requests still queued stay queued. The server may be started again.
    void stop();
    bool running() const { return running_.load(); }
    const std::string& socket_path() const { return socket_path_; }

    // Main thread, once per main-loop step before the frame: carries out the queued
    // requests. `ui` is the active window's context or null. A request that changes the
    // window or pictures it asks for a frame, and is answered by after_frame.
    void poll(App& app, WindowUIContext* ui);
    // Main thread, once per main-loop step after the frame: answers the requests that
    // waited for a frame, so that a reply never comes before the change it reports is made
    // and drawn. `drew`: this step drew a frame of the window the requests were made for.
    // A request that sees no frame that lets it answer for held_reply_wait, and at least
    // held_reply_steps steps, is answered with an error (a minimised window draws nothing).
    void after_frame(bool drew);
    static constexpr std::chrono::milliseconds held_reply_wait{5000};
    static constexpr int held_reply_steps = 10;

    // Queues a request on behalf of a caller inside the process and blocks until its reply
    // is stored or `timeout` passes; a request that timed out is withdrawn and never carried
    // out. Returns the whole reply object. Never on the thread that calls poll.
    // A stop requested on `cancel` withdraws the request like a time-out ("Cancelled"): the
    // MCP server ends its waiting connections that way while the main thread stops it.
    std::string invoke(const std::string& method, const std::string& params,
                       std::chrono::milliseconds timeout, std::stop_token cancel = {});

    // Carries out one request and returns its whole reply; must not throw. No reply means
    // the request is answered later, through answer().
    using Executor = std::function<std::optional<std::string>(const AutomationRequest&)>;
    // The queue pass of poll without the methods: counts frame waits down, arms new ones and
    // runs every other request that is due through `run`, in arrival order. True while a
    // pump_frames request is counting down: the coming frame must really be drawn.
    bool run_due_requests(const Executor& run);

    // Stores the reply of a request that run_due_requests left unanswered; dropped when its
    // waiter has given up.
    void answer(std::uint64_t id, std::string reply);

    // Called on a server thread after a request was queued, to wake a main loop that sleeps
    // in its event wait (the windowed runtime sets glfwPostEmptyEvent). Set before start.
    void set_wake_hook(std::function<void()> wake) { wake_ = std::move(wake); }

    // Requests queued and not yet collected by their waiter.
    std::size_t pending_count() const;
    // Connections being served.
    std::size_t client_count() const;

    // {"id":ID,"ok":true,"result":RESULT} with the result text unchanged.
    static std::string json_ok(std::uint64_t id, const std::string& result_json);
    // {"id":ID,"ok":false,"error":"MESSAGE"} with the message escaped.
    static std::string json_error(std::uint64_t id, const std::string& message);

private:
    struct Client {
        int fd = -1;  // -1 once its thread has closed it
        std::thread thread;
        bool finished = false;
        bool busy = false;     // between taking bytes from the socket and answering them
        bool partial_line = false;  // holds the start of a line whose end has not come
        bool evicted = false;  // its slot was given to a newcomer; the thread is ending
        bool refused = false;  // turned away when every slot was taken; holds no slot
        std::chrono::steady_clock::time_point last_active;  // accepted or last answered
    };

    void listener_thread_fn();
    void accept_one();
    void handle_client(int fd, Client* self);
    // The thread of a connection turned away because every slot is taken: answers it, then
    // ends it as close_after_refusal does.
    void refuse_client(int fd, Client* self);
    // Closes the connection's descriptor and marks its thread as finished.
    void end_client(int fd, Client* self);
    // After a refusal that ends the connection: lets the client finish its write and read
    // the refusal, then see an orderly close instead of a reset. Whatever it still sends,
    // requests after the refused line included, is dropped until it closes, for at most
    // refusal_drain_time.
    void close_after_refusal(int fd) const;
    // Serves one complete line; false when the connection must end.
    bool serve_line(int fd, const std::string& line);
    // Assigns the next id, then reads method and params; returns why the line is refused
    // (not JSON, not an object, no non-empty string "method"), empty when it is a request.
    std::string parse_request(const std::string& line, AutomationRequest& request);
    // Queues the request and waits for its reply until `deadline` or a stop on `cancel`;
    // withdraws it then.
    std::string queue_and_wait(AutomationRequest request,
                               std::chrono::steady_clock::time_point deadline,
                               std::stop_token cancel = {});
    // False when the client did not take the whole text within the send time-out (or has
    // gone): the connection is then ended.
    static bool send_response(int fd, const std::string& text);
    // Under the client mutex: the connection that has been idle longest, or null when none
    // is idle (each is in the middle of a request, has input waiting or part of a line
    // read, or is within its grace).
    Client* longest_idle_client(std::chrono::steady_clock::time_point now);
    // Joins the threads of connections that have ended.
    void reap_finished_clients();
    // Makes the reply after a drawn frame; nothing while it is not due yet. With `last`
    // set it must answer.
    using LaterReply = std::function<std::optional<std::string>(bool last)>;
    // Stores the reply in the request, or returns what makes it after the coming frames.
    LaterReply execute(AutomationRequest& request, App& app, WindowUIContext* ui);

    // Replies that wait for a frame; main thread only.
    struct HeldReply {
        std::uint64_t id = 0;
        LaterReply reply;
        std::chrono::steady_clock::time_point since;
        int steps = 0;       // steps since it was held
        bool drawn = false;  // a frame was drawn since
    };

    std::string socket_path_;
    int listen_fd_ = -1;
    int wake_pipe_[2] = {-1, -1};  // wakes the listener out of its wait when stopping
    std::uint64_t socket_inode_ = 0;  // removed at stop only while it is still ours
    std::atomic<bool> running_{false};
    std::thread listener_;
    std::chrono::milliseconds reply_timeout_;
    std::chrono::milliseconds send_timeout_;
    std::chrono::milliseconds idle_grace_;
    std::function<void()> wake_;

    mutable std::mutex request_mutex_;
    std::condition_variable reply_ready_;
    std::list<AutomationRequest> pending_;

    mutable std::mutex client_mutex_;
    std::list<Client> clients_;

    std::atomic<std::uint64_t> next_id_{1};
    std::vector<HeldReply> held_;
};

}  // namespace quorvel
