// A stand-in for the display program, for the multi-process run tests. It is built beside
// the test programs under the name the run looks for, takes "--socket <path>", and does
// what the environment asks:
//   QUORVEL_TEST_PEER_LOG        file that receives every message from the application, as
//                                framed bytes; "<file>.pid" gets the peer's process id
//   QUORVEL_TEST_PEER_MODE       "record" (default): answer Hello with Welcome, record,
//                                then send CmdCloseWindow; "hang-up": the same but close
//                                the connection instead; "never-listen"; "silent" (read
//                                the Hello and never answer); "wrong-type" (answer with a
//                                Heartbeat); "unchecked": as "record", but the Hello's
//                                version is not looked at (a peer from before versions were)
//   QUORVEL_TEST_PEER_PROTOCOL   "major.minor" the peer speaks (default this build's); a
//                                Hello of another major version is answered with RespErr
//   QUORVEL_TEST_PEER_KNOB       "name=value": after the snapshot, send that knob change
//   QUORVEL_TEST_PEER_CLOSE_MS   how long to keep recording before ending the session
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "app/ipc/catalogue.hpp"
#include "app/ipc/server.hpp"

using namespace quorvel::ipc;

namespace {

std::string env(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

struct Recorder {
    std::string path;
    void record(const Message& m) const {
        if (path.empty()) return;
        std::vector<std::uint8_t> bytes = encode_message(m);
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

Message make(MessageType type, std::vector<std::uint8_t> payload) {
    Message m;
    m.header.type = static_cast<std::uint16_t>(type);
    m.header.session_id = 42;
    m.header.window_id = 7;
    m.payload = std::move(payload);
    return m;
}

// Records whatever arrives for `ms` milliseconds; false when the application hung up.
bool record_for(Connection& c, const Recorder& log, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return true;
        pollfd p{c.fd(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        std::optional<Message> m = c.recv();
        if (!m) return false;
        log.record(*m);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::alarm(30);  // never outlive a test that went wrong
    std::string socket_path;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--socket") == 0) socket_path = argv[i + 1];
    }
    const Recorder log{env("QUORVEL_TEST_PEER_LOG")};
    if (!log.path.empty()) {
        // The folder's permission bits show whether others could reach the socket.
        struct stat st {};
        const std::string folder = socket_path.substr(0, socket_path.rfind('/'));
        const bool known = !socket_path.empty() && ::stat(folder.c_str(), &st) == 0;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o", known ? (st.st_mode & 07777) : 0u);
        std::ofstream(log.path + ".pid") << ::getpid() << "\n" << socket_path << "\n" << mode << "\n";
    }
    const std::string mode = env("QUORVEL_TEST_PEER_MODE", "record");
    if (socket_path.empty()) return 2;
    if (mode == "never-listen") {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        return 0;
    }

    Server server;
    if (!server.listen(socket_path)) return 3;
    std::unique_ptr<Connection> c = server.accept();
    if (!c) return 4;
    c->set_timeout(std::chrono::seconds(10));
    std::optional<Message> hello = c->recv();
    if (!hello) return 5;
    log.record(*hello);

    if (mode == "silent") {
        c->set_timeout(std::chrono::seconds(0));
        while (c->recv()) {
        }
        return 0;
    }
    if (mode == "wrong-type") {
        c->send(make(MessageType::Heartbeat, {}));
        while (c->recv()) {
        }
        return 0;
    }

    std::uint16_t major = PROTOCOL_MAJOR;
    std::uint16_t minor = PROTOCOL_MINOR;
    if (const std::string version = env("QUORVEL_TEST_PEER_PROTOCOL"); !version.empty()) {
        major = static_cast<std::uint16_t>(std::atoi(version.c_str()));
        minor = static_cast<std::uint16_t>(std::atoi(version.c_str() + version.find('.') + 1));
    }
    if (mode != "unchecked") {
        const HelloPayload offered = *decode_hello(hello->payload);
        std::optional<std::string> refusal =
            version_refusal(offered.protocol_major, offered.protocol_minor, major, minor);
        if (refusal) {
            c->send(make(MessageType::RespErr,
                         encode_resp_err({0, ERR_PROTOCOL_VERSION, std::move(*refusal)})));
            while (std::optional<Message> m = c->recv()) log.record(*m);
            return 0;
        }
    }

    WelcomePayload welcome;
    welcome.session_id = 42;
    welcome.window_id = 7;
    welcome.protocol_major = major;
    welcome.protocol_minor = minor;
    c->send(make(MessageType::Welcome, encode_welcome(welcome)));

    // Wait for the snapshot, recording everything before it.
    for (;;) {
        std::optional<Message> m = c->recv();
        if (!m) return 6;
        log.record(*m);
        if (m->header.type == static_cast<std::uint16_t>(MessageType::StateSnapshot)) break;
    }
    if (std::string knob = env("QUORVEL_TEST_PEER_KNOB"); !knob.empty()) {
        const std::size_t eq = knob.find('=');
        DiffOp op;
        op.type = static_cast<std::uint8_t>(DiffOpType::SetKnobValue);
        op.text = knob.substr(0, eq);
        op.num_a = std::strtod(knob.c_str() + eq + 1, nullptr);
        StateDiffPayload diff;
        diff.ops.push_back(op);
        c->send(make(MessageType::StateDiff, encode_state_diff(diff)));
    }
    if (!record_for(*c, log, std::atoi(env("QUORVEL_TEST_PEER_CLOSE_MS", "100").c_str()))) return 0;

    if (mode == "hang-up") {
        c->close();
        return 0;
    }
    CmdCloseWindowPayload close;
    close.window_id = 7;
    close.reason = "user";
    c->send(make(MessageType::CmdCloseWindow, encode_cmd_close_window(close)));
    c->set_timeout(std::chrono::seconds(10));
    while (std::optional<Message> m = c->recv()) log.record(*m);
    return 0;
}
