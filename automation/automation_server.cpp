// AutomationServer: the socket, its threads, the line protocol and in-process requests.
#include "automation/automation_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "automation/automation_json.hpp"
#include "automation/automation_params.hpp"
#include "core/json_depth.hpp"
#include "core/logger.hpp"

namespace quorvel {
namespace {

constexpr std::size_t max_socket_path = 103;  // what every Unix-domain address holds
// A client that connects without waiting (a time-out on its socket) is turned away with
// EAGAIN while the listen queue is full: the queue must hold every connection the listener
// may not have accepted yet. The kernel caps it at net.core.somaxconn.
constexpr int listen_backlog = SOMAXCONN;
static_assert(listen_backlog >= static_cast<int>(AutomationServer::max_clients +
                                                 AutomationServer::max_refusals));
constexpr int accept_wait_ms = 200;
constexpr std::size_t read_chunk = 4096;
// What a refused connection's drain reads at a time: megabytes pass in a few hundred reads.
constexpr std::size_t drain_chunk = 64 * 1024;
// Ends the name of the per-run folder of default_socket_path: "quorvel-auto-<uid>-run-XXXXXX".
constexpr const char* fresh_dir_marker = "-run-";

// Clears the way for bind: nothing at the path, or a socket of this user, which is removed.
bool clear_stale_socket(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// A folder of this user that nobody else can enter or write into.
bool is_private_dir(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string env_absolute(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// Sends on the connection give up after `timeout` instead of blocking for good.
void set_send_timeout(int fd, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The client has sent bytes that nobody has read from the connection yet. A descriptor that
// cannot be asked counts as having input: it is never taken for idle on a guess.
bool has_unread_input(int fd) {
    int queued = 0;
    return ::ioctl(fd, FIONREAD, &queued) != 0 || queued > 0;
}

// The peer of a connection runs as this user.
bool same_user_peer(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
           len == sizeof cred && cred.uid == ::geteuid();
}

}  // namespace

AutomationServer::AutomationServer(std::chrono::milliseconds reply_timeout,
                                   std::chrono::milliseconds send_timeout,
                                   std::chrono::milliseconds idle_grace)
    : reply_timeout_(reply_timeout),
      send_timeout_(std::max(send_timeout, std::chrono::milliseconds(1))),
      idle_grace_(idle_grace) {}

AutomationServer::~AutomationServer() { stop(); }

std::string AutomationServer::default_socket_path() {
    const std::string name = "/quorvel-auto-" + std::to_string(::getpid()) + ".sock";
    const std::string runtime_dir = env_absolute("XDG_RUNTIME_DIR");
    if (!runtime_dir.empty() && is_private_dir(runtime_dir) &&
        runtime_dir.size() + name.size() <= max_socket_path)
        return runtime_dir + name;

    std::string base = env_absolute("TMPDIR");
    if (base.empty()) base = "/tmp";
    const std::string dir = base + "/quorvel-auto-" + std::to_string(::geteuid());
    if (dir.size() + name.size() > max_socket_path) return {};
    if ((::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) && is_private_dir(dir)) return dir + name;

    // Someone else took the name first (or it is a link, or others may enter it): a fresh
    // folder that nobody can have made before, removed again by stop.
    std::string fresh = dir + fresh_dir_marker + "XXXXXX";
    if (fresh.size() + name.size() > max_socket_path || ::mkdtemp(fresh.data()) == nullptr) {
        QUORVEL_LOG_WARN("automation", "{} is not a private folder of this user, and no other could be made", dir);
        return {};
    }
    QUORVEL_LOG_WARN("automation", "{} is not a private folder of this user; the socket goes to {} instead", dir,
                     fresh);
    return fresh + name;
}

bool AutomationServer::start(const std::string& path) {
    if (running_.load()) return false;
    if (path.empty() || path.size() > max_socket_path || !clear_stale_socket(path)) return false;

    // Non-blocking, so that a connection that vanishes between the wait and accept never
    // holds the listener in accept while the server stops.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        QUORVEL_LOG_ERROR("automation", "socket(): {}", std::strerror(errno));
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    // The socket file is born owner-only, so nobody else can connect between bind and chmod.
    // umask is process-wide; bind is the only call made under the narrow mask.
    const mode_t old_mask = ::umask(0077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bind_error = errno;
    ::umask(old_mask);
    if (bound != 0) {
        QUORVEL_LOG_ERROR("automation", "bind(): {} ({})", std::strerror(bind_error), path);
        ::close(fd);
        return false;
    }
    ::chmod(path.c_str(), 0700);
    struct stat st {};
    const bool listening = ::listen(fd, listen_backlog) == 0;
    if (!listening) QUORVEL_LOG_ERROR("automation", "listen(): {} ({})", std::strerror(errno), path);
    if (!listening || ::lstat(path.c_str(), &st) != 0 ||
        ::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    socket_path_ = path;
    socket_inode_ = st.st_ino;
    listen_fd_ = fd;
    running_.store(true);
    listener_ = std::thread(&AutomationServer::listener_thread_fn, this);
    QUORVEL_LOG_INFO("automation", "Listening on {}", path);
    return true;
}

void AutomationServer::stop() {
    if (!running_.exchange(false)) return;
    const char byte = 1;
    (void)!::write(wake_pipe_[1], &byte, 1);
    {
        // Waiters re-check the running flag.
        std::lock_guard lock(request_mutex_);
        reply_ready_.notify_all();
    }
    if (listener_.joinable()) listener_.join();
    ::close(listen_fd_);
    listen_fd_ = -1;
    ::close(wake_pipe_[0]);
    ::close(wake_pipe_[1]);
    wake_pipe_[0] = wake_pipe_[1] = -1;

    // The listener has ended, so no connection is added any more. Shutting a connection down
    // ends its thread's read or write; the thread closes its own descriptor.
    std::list<Client> ending;
    {
        std::lock_guard lock(client_mutex_);
        for (Client& client : clients_)
            if (client.fd >= 0) ::shutdown(client.fd, SHUT_RDWR);
        ending.splice(ending.end(), clients_);
    }
    for (Client& client : ending)
        if (client.thread.joinable()) client.thread.join();

    // Another server may have taken the path over since: remove only our own socket file.
    struct stat st {};
    if (!socket_path_.empty() && ::lstat(socket_path_.c_str(), &st) == 0 &&
        S_ISSOCK(st.st_mode) && st.st_ino == socket_inode_)
        ::unlink(socket_path_.c_str());
    // A folder that default_socket_path made for this run only goes too (when empty).
    const std::string folder = socket_path_.substr(0, socket_path_.rfind('/') + 1);
    const std::string run_folder_name = "/quorvel-auto-" + std::to_string(::geteuid()) + fresh_dir_marker;
    if (const std::size_t at = folder.rfind(run_folder_name);
        at != std::string::npos && folder.find('/', at + 1) == folder.size() - 1)
        ::rmdir(folder.c_str());
    socket_path_.clear();
    socket_inode_ = 0;
    QUORVEL_LOG_INFO("automation", "Stopped");
}

void AutomationServer::listener_thread_fn() {
    while (running_.load()) {
        reap_finished_clients();
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, accept_wait_ms);
        if (ready <= 0 || (fds[0].revents & POLLIN) == 0) continue;
        accept_one();
    }
}

void AutomationServer::accept_one() {
    // The connection itself blocks: its thread waits in recv until data or shutdown.
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (!same_user_peer(fd)) {
        QUORVEL_LOG_WARN("automation", "Refused a client of another user");
        ::close(fd);
        return;
    }
    set_send_timeout(fd, send_timeout_);
    reap_finished_clients();  // so that connections that have ended leave room
    std::lock_guard lock(client_mutex_);
    std::size_t served = 0;
    std::size_t refused = 0;
    for (const Client& client : clients_) {
        if (client.finished) continue;
        if (client.refused) ++refused;
        else if (!client.evicted) ++served;
    }
    if (served >= max_clients) {
        // Idle connections must not hold every script out: the one idle longest makes room.
        Client* idle = longest_idle_client(std::chrono::steady_clock::now());
        if (idle == nullptr && refused < max_refusals) {
            // Answered on a thread of its own, which then drains the connection: the
            // listener goes on accepting meanwhile.
            Client& client = clients_.emplace_back();
            client.fd = fd;
            client.refused = true;
            client.thread = std::thread(&AutomationServer::refuse_client, this, fd, &client);
            QUORVEL_LOG_INFO("automation", "Refused client fd={}: too many connections", fd);
            return;
        }
        if (idle == nullptr) {
            // As many refusals as are drained at once are under way: this one is closed at
            // once, and its client may see a reset.
            const std::string refusal = json_error(0, "Too many connections") + "\n";
            (void)!::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            QUORVEL_LOG_WARN("automation", "Refused a client at once: too many connections and refusals");
            return;
        }
        idle->evicted = true;
        const std::string notice = json_error(0, "Idle connection closed to make room") + "\n";
        (void)!::send(idle->fd, notice.data(), notice.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(idle->fd, SHUT_RDWR);  // its thread closes the descriptor
        QUORVEL_LOG_INFO("automation", "Closed idle client fd={} to make room", idle->fd);
    }
    Client& client = clients_.emplace_back();
    client.fd = fd;
    client.last_active = std::chrono::steady_clock::now();
    client.thread = std::thread(&AutomationServer::handle_client, this, fd, &client);
    QUORVEL_LOG_INFO("automation", "Client connected fd={}", fd);
}

AutomationServer::Client* AutomationServer::longest_idle_client(
    std::chrono::steady_clock::time_point now) {
    Client* idle = nullptr;
    for (Client& client : clients_) {
        if (client.finished || client.evicted || client.refused || client.busy ||
            client.partial_line || client.fd < 0)
            continue;
        // Idle is judged by what the client did, not by how far its thread has got: one that
        // has just connected (or been answered) may be about to write, and one whose request
        // waits in the socket is not idle however long its thread takes to read it. Its
        // thread takes bytes only once marked busy under this mutex, so nothing slips between.
        if (now - client.last_active < idle_grace_ || has_unread_input(client.fd)) continue;
        if (idle == nullptr || client.last_active < idle->last_active) idle = &client;
    }
    return idle;
}

void AutomationServer::reap_finished_clients() {
    std::list<Client> ended;
    {
        std::lock_guard lock(client_mutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            auto next = std::next(it);
            if (it->finished) ended.splice(ended.end(), clients_, it);
            it = next;
        }
    }
    for (Client& client : ended)
        if (client.thread.joinable()) client.thread.join();
}

void AutomationServer::handle_client(int fd, Client* self) {
    std::string buffer;
    char chunk[read_chunk];
    bool open = true;
    bool too_long = false;
    bool refused = false;
    while (open && running_.load()) {
        // Waits for input without taking it: bytes stay in the socket, where the listener
        // sees them, until this connection is marked busy. Shutting the connection down (an
        // eviction, stop) ends the wait.
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        {
            // Busy until these bytes are answered: a connection in the middle of a request
            // never gives its slot away.
            std::lock_guard lock(client_mutex_);
            if (self->evicted) break;
            self->busy = true;
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            std::lock_guard lock(client_mutex_);
            self->busy = false;
            continue;
        }
        if (n <= 0) break;
        // What the buffer held before holds no line end: only the new bytes are searched, so
        // that a long line costs one pass instead of one per chunk.
        const std::size_t searched = buffer.size();
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end = buffer.find('\n', searched); end != std::string::npos;
             end = buffer.find('\n', start)) {
            if (end - start > max_line_bytes) {
                too_long = true;
                break;
            }
            const std::string line = buffer.substr(start, end - start);
            start = end + 1;
            if (!serve_line(fd, line)) {
                open = false;
                break;
            }
        }
        buffer.erase(0, start);
        // A line without its end beyond the limit cannot become a valid request.
        if (too_long || buffer.size() > max_line_bytes) {
            send_response(fd, json_error(0, "Request line too long"));
            refused = true;
            open = false;
        }
        std::lock_guard lock(client_mutex_);
        self->busy = false;
        // A line begun and not ended is a request under way, however long the client
        // pauses in it.
        self->partial_line = !buffer.empty();
        self->last_active = std::chrono::steady_clock::now();
    }
    // Not busy while draining: a newcomer may still take the slot.
    if (refused) close_after_refusal(fd);
    end_client(fd, self);
}

void AutomationServer::refuse_client(int fd, Client* self) {
    send_response(fd, json_error(0, "Too many connections"));
    close_after_refusal(fd);
    end_client(fd, self);
}

void AutomationServer::end_client(int fd, Client* self) {
    std::lock_guard lock(client_mutex_);
    self->fd = -1;
    ::close(fd);
    self->finished = true;
}

void AutomationServer::close_after_refusal(int fd) const {
    // Closing with bytes unread would reset the connection: a client still writing (a line of
    // many megabytes, or its next requests after the refused line, written in one go) would
    // fail before it reads why. Its side is closed for writing, so that it reads the refusal
    // and then the end, and what it still sends is dropped until it closes: the end of the
    // refused line is no sign that it has stopped. Bounded by time, not bytes: a client that
    // never stops sending, or never closes, is closed all the same.
    ::shutdown(fd, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + refusal_drain_time;
    std::vector<char> chunk(drain_chunk);
    while (running_.load()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            QUORVEL_LOG_INFO("automation", "Refused client fd={} had not closed after {} ms; closed", fd,
                             refusal_drain_time.count());
            break;
        }
        // stop() shuts the connection down, which ends this wait at once.
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) break;
    }
}

bool AutomationServer::serve_line(int fd, const std::string& line) {
    // Blank lines carry nothing to answer; every other line gets its reply, since the client
    // waits for one.
    if (line.find_first_not_of(" \t\r") == std::string::npos) return true;
    AutomationRequest request;
    if (const std::string refusal = parse_request(line, request); !refusal.empty())
        return send_response(fd, json_error(0, refusal));
    request.client_fd = fd;
    const auto deadline = std::chrono::steady_clock::now() + reply_timeout_;
    if (!send_response(fd, queue_and_wait(std::move(request), deadline))) {
        QUORVEL_LOG_WARN("automation", "Client fd={} dropped: it does not read its replies", fd);
        return false;
    }
    return running_.load();
}

std::string AutomationServer::parse_request(const std::string& line, AutomationRequest& request) {
    static const std::string invalid = "Invalid JSON";
    request.id = next_id_.fetch_add(1);
    // The parser takes a NUL byte for the end of its input and would serve what precedes it.
    if (line.find('\0') != std::string::npos) return invalid + ": NUL byte in the request line";
    if (json_too_deep(line)) return invalid + ": " + json_too_deep_reason();
    automation::Json parsed = automation::Json::parse(line, nullptr, false);
    if (parsed.is_discarded()) return invalid;
    if (!parsed.is_object()) return "Request must be a JSON object";
    const auto method = parsed.find("method");
    if (method == parsed.end() || !method->is_string()) return invalid;
    request.method = method->get<std::string>();
    const auto params = parsed.find("params");
    request.params =
        params != parsed.end() && params->is_object() ? automation::Json(*params).dump() : "{}";
    return request.method.empty() ? invalid : std::string();
}

std::string AutomationServer::queue_and_wait(AutomationRequest request,
                                             std::chrono::steady_clock::time_point deadline,
                                             std::stop_token cancel) {
    const std::uint64_t id = request.id;
    // Wakes the wait below; registered before the lock is taken, since a stop requested
    // already runs it at once on this thread.
    const std::stop_callback wake_on_cancel(cancel, [this] {
        std::lock_guard lock(request_mutex_);
        reply_ready_.notify_all();
    });
    {
        std::lock_guard lock(request_mutex_);
        pending_.push_back(std::move(request));
    }
    if (wake_) wake_();

    std::unique_lock lock(request_mutex_);
    auto entry = pending_.end();
    const auto find_done = [&] {
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (it->id == id) {
                entry = it;
                return it->done;
            }
        entry = pending_.end();
        return false;
    };
    reply_ready_.wait_until(lock, deadline, [&] {
        return find_done() || !running_.load() || cancel.stop_requested();
    });
    if (entry != pending_.end() && entry->done) {
        std::string result = std::move(entry->result);
        pending_.erase(entry);
        return result;
    }
    // Withdrawn: a request nobody waits for any more is never carried out later.
    std::erase_if(pending_, [id](const AutomationRequest& r) { return r.id == id; });
    return json_error(id, cancel.stop_requested() ? "Cancelled" : "Timeout");
}

std::string AutomationServer::invoke(const std::string& method, const std::string& params,
                                     std::chrono::milliseconds timeout, std::stop_token cancel) {
    if (!running_.load()) return json_error(0, "Automation server is not running");
    AutomationRequest request;
    request.id = next_id_.fetch_add(1);
    request.method = method;
    request.params = params.empty() ? "{}" : params;
    return queue_and_wait(std::move(request), std::chrono::steady_clock::now() + timeout,
                          std::move(cancel));
}

bool AutomationServer::send_response(int fd, const std::string& text) {
    const std::string line = text + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        // MSG_NOSIGNAL: a client that has gone gives EPIPE instead of ending the process.
        // The send time-out set at accept ends a send that the client never takes.
        const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t AutomationServer::pending_count() const {
    std::lock_guard lock(request_mutex_);
    return pending_.size();
}

std::size_t AutomationServer::client_count() const {
    std::lock_guard lock(client_mutex_);
    std::size_t n = 0;
    for (const Client& client : clients_)
        if (!client.finished && !client.evicted && !client.refused) ++n;
    return n;
}

std::string AutomationServer::json_ok(std::uint64_t id, const std::string& result_json) {
    return "{\"id\":" + std::to_string(id) + ",\"ok\":true,\"result\":" + result_json + "}";
}

std::string AutomationServer::json_error(std::uint64_t id, const std::string& message) {
    return "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":\"" + json_escape(message) +
           "\"}";
}

}  // namespace quorvel
