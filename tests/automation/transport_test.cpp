// The automation socket without the application: the line protocol over a real socket, the
// socket file's mode and ownership, the limits a client meets, frame waits, in-process
// requests, and stopping with clients in the middle of a request. Also built alone with
// ThreadSanitizer (tests/automation/tsan).
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "automation/automation_json.hpp"
#include "automation/automation_server.hpp"
#include "core/json_depth.hpp"
#include "automation_test_support.hpp"
#include "tests/ui/commands/log_capture.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::SocketClient;
using test::TempDir;

// Answers ping, and echo with the parameter text it was given.
std::string answer(const AutomationRequest& r) {
    if (r.method == "ping") return AutomationServer::json_ok(r.id, "{\"pong\":true}");
    if (r.method == "echo") return AutomationServer::json_ok(r.id, r.params);
    if (r.method == "throw") throw std::runtime_error("boom");
    return AutomationServer::json_error(r.id, "Unknown method: " + r.method);
}

// A server on a socket in a fresh folder, with a thread standing in for the main loop that
// polls the queue every millisecond while `polling` is set.
class ServedSocket : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        path = dir.path() + "/auto.sock";
        ASSERT_TRUE(server.start(path));
    }
    void TearDown() override {
        stop_polling();
        server.stop();
    }
    void start_polling() {
        polling = true;
        main_loop = std::thread([this] {
            while (polling) {
                ++polls;
                server.run_due_requests(answer);
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    void stop_polling() {
        polling = false;
        if (main_loop.joinable()) main_loop.join();
    }

    TempDir dir;
    std::string path;
    AutomationServer server{2000ms};
    std::atomic<bool> polling{false};
    std::atomic<std::uint64_t> polls{0};
    std::thread main_loop;
};

TEST_F(ServedSocket, LineProtocol) {
    start_polling();
    SocketClient client(path);
    ASSERT_TRUE(client.connected());
    // Replies carry the server's ids, which every parsed line uses up, in order.
    struct Case {
        const char* sent;
        const char* reply;
    };
    const Case cases[] = {
        {"{\"method\":\"ping\"}\n", R"({"id":1,"ok":true,"result":{"pong":true}})"},
        {"{\"params\":{}}\n", R"({"id":0,"ok":false,"error":"Invalid JSON"})"},
        {"{\"method\":\"ping\",\"id\":77}\n", R"({"id":3,"ok":true,"result":{"pong":true}})"},
        // Blank lines get no reply; the next line does.
        {"\n \r\n\t\n{\"method\":\"ping\"}\n", R"({"id":4,"ok":true,"result":{"pong":true}})"},
        {"{\"method\":\"echo\",\"params\":{\"a\":{\"b\":[1,{\"c\":\"}\"}]}}}\n",
         R"({"id":5,"ok":true,"result":{"a":{"b":[1,{"c":"}"}]}}})"},
        {"{\"method\":\"echo\",\"params\":[{\"a\":1}]}\n", R"({"id":6,"ok":true,"result":{}})"},
        {"{\"method\":\"echo\"}\r\n", R"({"id":7,"ok":true,"result":{}})"},
        // A method inside params is not the request's method.
        {"{\"params\":{\"method\":\"ping\"},\"method\":\"echo\"}\n",
         R"({"id":8,"ok":true,"result":{"method":"ping"}})"},
        {"{\"method\":\"pi\\u006eg\"}\n", R"({"id":9,"ok":true,"result":{"pong":true}})"},
        {"{\"method\":\"ping\"\n", R"({"id":0,"ok":false,"error":"Invalid JSON"})"},
        {"{\"method\":7}\n", R"({"id":0,"ok":false,"error":"Invalid JSON"})"},
        {"{\"method\":\"\"}\n", R"({"id":0,"ok":false,"error":"Invalid JSON"})"},
        {"{\"method\":\"ping\",\"params\":{\"s\":\"\xff\"}}\n",
         R"({"id":0,"ok":false,"error":"Invalid JSON"})"},
        {"{\"method\":\"nope\\n\\u0001\"}\n",
         R"({"id":14,"ok":false,"error":"Unknown method: nope\n\u0001"})"},
        {"{\"method\":\"throw\"}\n", R"({"id":15,"ok":false,"error":"Internal error: boom"})"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(client.send(c.sent));
        EXPECT_EQ(client.read_line(), c.reply) << c.sent;
    }

    // Nesting beyond the bound is refused with the reason before parsing; a request at the
    // bound is served. The request's object and its params are two of the levels.
    const auto arrays = [](std::size_t depth) {
        return std::string(depth - 2, '[') + std::string(depth - 2, ']');
    };
    ASSERT_TRUE(client.send("{\"method\":\"echo\",\"params\":{\"a\":" + arrays(max_json_depth) +
                            "}}\n"));
    EXPECT_EQ(client.read_line(),
              R"({"id":16,"ok":true,"result":{"a":)" + arrays(max_json_depth) + "}}");
    for (const std::size_t depth : {max_json_depth + 1, std::size_t{100000}}) {
        ASSERT_TRUE(client.send("{\"method\":\"echo\",\"params\":{\"a\":" + arrays(depth) +
                                ",\"b\":1}}\n"));
        EXPECT_EQ(client.read_line(),
                  R"({"id":0,"ok":false,"error":"Invalid JSON: nested deeper than 64 levels"})")
            << depth;
    }

    // Two requests in one write: two replies in order. A line without its end waits.
    ASSERT_TRUE(client.send("{\"method\":\"ping\"}\n{\"method\":\"echo\",\"params\":{\"n\":2}}\n"));
    EXPECT_EQ(client.read_line(), R"({"id":19,"ok":true,"result":{"pong":true}})");
    EXPECT_EQ(client.read_line(), R"({"id":20,"ok":true,"result":{"n":2}})");
    ASSERT_TRUE(client.send("{\"method\":\"pi"));
    EXPECT_EQ(client.read_line(150ms), "");
    ASSERT_TRUE(client.send("ng\"}\n"));
    EXPECT_EQ(client.read_line(), R"({"id":21,"ok":true,"result":{"pong":true}})");
    EXPECT_FALSE(client.closed());
}

// A client waits for one reply per line: every line but a blank one is answered, and the
// lines after a refused one are served as usual.
TEST_F(ServedSocket, EveryLineThatIsNotARequestIsAnswered) {
    start_polling();
    SocketClient client(path);
    ASSERT_TRUE(client.connected());
    using namespace std::string_literals;
    const struct {
        std::string line;
        const char* error;
    } cases[] = {
        {"[1,2,3]", "Request must be a JSON object"},
        {"\"ping\"", "Request must be a JSON object"},
        {"42", "Request must be a JSON object"},
        {"null", "Request must be a JSON object"},
        {"hello", "Invalid JSON"},
        {"\x01\x02\xfe\xff\x80 binary"s, "Invalid JSON"},
        {"}{", "Invalid JSON"},
        // A NUL byte does not end the line: what follows it is part of the request.
        {"{\"method\":\"ping\"}\0garbage"s, "Invalid JSON: NUL byte in the request line"},
        {"{\"method\":\"ping\"}\0"s, "Invalid JSON: NUL byte in the request line"},
        {"{\"method\":\"pi\0ng\"}"s, "Invalid JSON: NUL byte in the request line"},
        {"\0"s, "Invalid JSON: NUL byte in the request line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(client.send(c.line + "\n"));
        EXPECT_EQ(client.read_line(), R"({"id":0,"ok":false,"error":")" + std::string(c.error) + "\"}");
        const std::string next = client.request("{\"method\":\"ping\"}");
        EXPECT_NE(next.find(R"("ok":true,"result":{"pong":true})"), std::string::npos) << next;
    }
    // White space before the object is JSON like any other.
    const std::string spaced = client.request(" \t{\"method\":\"ping\"}");
    EXPECT_NE(spaced.find(R"("ok":true,"result":{"pong":true})"), std::string::npos) << spaced;
    EXPECT_FALSE(client.closed());
}

TEST(AutomationJson, EscapesEveryControlCharacterAndBadUtf8) {
    EXPECT_EQ(json_escape("a\tb\nc\"d\\e\r"), "a\\tb\\nc\\\"d\\\\e\\r");
    EXPECT_EQ(json_escape(std::string("\x01\x1f", 2)), "\\u0001\\u001f");
    EXPECT_EQ(json_escape("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(json_escape("bad\xff"), "bad\xef\xbf\xbd");
    EXPECT_EQ(AutomationServer::json_error(0, "say \"hi\"\n"),
              R"({"id":0,"ok":false,"error":"say \"hi\"\n"})");
    EXPECT_EQ(AutomationServer::json_ok(3, "{\"pong\":true}"),
              R"({"id":3,"ok":true,"result":{"pong":true}})");
}

TEST_F(ServedSocket, SocketFileIsPrivateAndRemovedAtStop) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_FALSE(server.start(path)) << "a running server does not start again";
    server.stop();
    EXPECT_NE(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(server.start(path)) << "a stopped server starts again";
}

TEST(AutomationSocketPath, WhatStartAcceptsAtThePath) {
    TempDir dir;
    AutomationServer server;
    // A file that is not a socket is left alone and the server does not start.
    const std::string file = dir.path() + "/plain";
    std::ofstream(file) << "keep";
    EXPECT_FALSE(server.start(file));
    std::ifstream kept(file);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
    // A socket left behind by this user is replaced.
    const std::string stale = dir.path() + "/stale.sock";
    {
        AutomationServer first;
        ASSERT_TRUE(first.start(stale));
        // Leaves the file behind as a crashed run would, by pointing stop elsewhere.
        ASSERT_EQ(::rename(stale.c_str(), (stale + ".tmp").c_str()), 0);
        first.stop();
        ASSERT_EQ(::rename((stale + ".tmp").c_str(), stale.c_str()), 0);
    }
    EXPECT_TRUE(server.start(stale));
    server.stop();
    // A path whose folder is missing: the failure names the path and says why.
    {
        test::LogCapture log;
        const std::string missing = dir.path() + "/missing/auto.sock";
        EXPECT_FALSE(server.start(missing));
        EXPECT_EQ(log.count("automation: bind(): " + std::string(std::strerror(ENOENT)) + " (" + missing + ")"), 1u);
    }
    // 104 bytes do not fit a socket address.
    EXPECT_FALSE(server.start("/tmp/" + std::string(99, 'x')));
    EXPECT_FALSE(server.start(""));
}

TEST(AutomationSocketPath, DefaultIsInAFolderOnlyThisUserCanEnter) {
    TempDir dir;
    const std::string saved_runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const std::string saved_tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    const std::string pid = std::to_string(::getpid());
    const std::string uid = std::to_string(::geteuid());
    const std::string name = "/quorvel-auto-" + pid + ".sock";

    // A private runtime folder is used as it is.
    const std::string runtime = dir.path() + "/run";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(AutomationServer::default_socket_path(), runtime + name);

    // One that others may enter is not: a folder of this user's own is made instead.
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
    const std::string own = dir.path() + "/quorvel-auto-" + uid;
    EXPECT_EQ(AutomationServer::default_socket_path(), own + name);
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(AutomationServer::default_socket_path(), own + name) << "and found again";

    // Something else under that name (a folder that others may enter, another user's
    // folder, a link) is not used, and does not switch the socket off: a fresh private
    // folder beside it takes the socket for this run, and goes when the server stops.
    auto check_fresh_folder = [&](const char* planted) {
        const std::string path = AutomationServer::default_socket_path();
        const std::string folder = path.substr(0, path.rfind('/'));
        EXPECT_EQ(folder.rfind(own + "-run-", 0), 0u) << planted << ": " << path;
        EXPECT_EQ(path.substr(folder.size()), name);
        struct stat fresh {};
        ASSERT_EQ(::lstat(folder.c_str(), &fresh), 0) << planted;
        EXPECT_TRUE(S_ISDIR(fresh.st_mode));
        EXPECT_EQ(fresh.st_uid, ::geteuid());
        EXPECT_EQ(fresh.st_mode & 0777, 0700u);
        AutomationServer server;
        ASSERT_TRUE(server.start(path)) << planted;
        EXPECT_TRUE(SocketClient(path).connected()) << planted;
        server.stop();
        EXPECT_NE(::lstat(folder.c_str(), &fresh), 0) << planted << ": the run's folder is left behind";
    };
    ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
    check_fresh_folder("open folder");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        check_fresh_folder("another user's folder");
    }
    ASSERT_EQ(::rmdir(own.c_str()), 0);
    ASSERT_EQ(::symlink(runtime.c_str(), own.c_str()), 0);
    check_fresh_folder("link");

    if (saved_runtime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
    else ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
    if (saved_tmp.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", saved_tmp.c_str(), 1);
}

// A peer of another user that reaches the socket is refused: the child keeps root's file
// access (so it can enter the folder) but connects as another user.
TEST_F(ServedSocket, PeersOfAnotherUserAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    start_polling();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setegid(65534) != 0 || ::seteuid(65534) != 0) ::_exit(2);
        ::setfsuid(0);
        ::setfsgid(0);
        SocketClient other(path);
        if (!other.connected()) ::_exit(3);
        other.send("{\"method\":\"ping\"}\n");
        const std::string line = other.read_line(30000ms);  // ends at once when closed
        ::_exit(line.empty() && other.closed() ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2/3: could not connect as another user; 4: served";
    SocketClient own(path);
    EXPECT_EQ(own.request("{\"method\":\"ping\"}"), R"({"id":1,"ok":true,"result":{"pong":true}})");
}

TEST_F(ServedSocket, OverlongLineClosesTheConnection) {
    start_polling();
    // Reading and parsing a line of a mebibyte takes seconds under a sanitizer on a loaded
    // machine; the bound only keeps a fault from hanging the test.
    constexpr auto long_line_wait = 60s;
    const std::string too_long = "{\"method\":\"echo\",\"params\":{\"s\":\"" +
                                 std::string(AutomationServer::max_line_bytes, 'a') + "\"}}";
    // With its line end and without, and with more after the limit than the server reads
    // before it refuses: the client's write goes through, it reads why, then an orderly close
    // (a reset may come before a client has read the refusal).
    const std::string far_too_long = too_long + std::string(64 * 1024, 'a') + "\n";
    for (const std::string& sent : {too_long + "\n", too_long, far_too_long}) {
        SocketClient client(path);
        ASSERT_TRUE(client.connected());
        EXPECT_TRUE(client.send(sent)) << sent.size();
        EXPECT_EQ(client.read_line(long_line_wait), R"({"id":0,"ok":false,"error":"Request line too long"})");
        EXPECT_EQ(client.read_line(long_line_wait), "");
        EXPECT_TRUE(client.closed());
        EXPECT_FALSE(client.reset()) << sent.size();
    }
    // Just under the limit is served.
    SocketClient client(path);
    const std::string fits = "{\"method\":\"ping\",\"params\":{\"s\":\"" +
                             std::string(AutomationServer::max_line_bytes - 64, 'a') + "\"}}";
    ASSERT_TRUE(client.send(fits + "\n"));
    EXPECT_EQ(client.read_line(long_line_wait), R"({"id":1,"ok":true,"result":{"pong":true}})");
}

// Waits for `done`, bounded only so that a fault fails the test instead of hanging it.
bool eventually(auto&& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return done();
}

const std::string line_too_long = R"({"id":0,"ok":false,"error":"Request line too long"})";
const std::string too_many = R"({"id":0,"ok":false,"error":"Too many connections"})";

// The start of a request line `bytes` long, without its end.
std::string huge_request(std::size_t bytes) {
    return "{\"method\":\"echo\",\"params\":{\"s\":\"" + std::string(bytes, 'a');
}

// A client that writes a line of megabytes in one go and reads only once its write is done
// still reads why it is refused, then an orderly close: the server drops the rest of the
// line, however long, instead of closing with it unread. Meanwhile others are served.
TEST_F(ServedSocket, ClientWritingAHugeLineInOneGoReadsItsRefusal) {
    start_polling();
    // Generous: only keeps a fault from hanging the test.
    constexpr auto bound = 60s;
    const struct {
        std::size_t bytes;
        bool line_end;
    } cases[] = {{3u << 20, true}, {8u << 20, true}, {3u << 20, false}, {8u << 20, false}};
    SocketClient other(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + (c.line_end ? " with its line end" : " without"));
        SocketClient client(path);
        ASSERT_TRUE(client.connected());
        client.set_send_timeout(bound);
        auto written = std::async(std::launch::async, [&] {
            return client.send(huge_request(c.bytes) + (c.line_end ? "\"}}\n" : ""));
        });
        ASSERT_EQ(written.wait_for(bound), std::future_status::ready);
        EXPECT_TRUE(written.get()) << "the write failed before the client could read why";
        EXPECT_EQ(client.read_line(bound), line_too_long);
        EXPECT_EQ(client.read_line(bound), "");
        EXPECT_TRUE(client.closed());
        EXPECT_FALSE(client.reset());
        // Without its end the line may go on: the server still drains this connection, and
        // serves the others all the same.
        const std::string served = other.request(R"({"method":"echo","params":{"n":1}})");
        EXPECT_NE(served.find(R"("result":{"n":1})"), std::string::npos) << served;
    }
    EXPECT_TRUE(eventually([&] { return server.client_count() == 1; }));
}

// A client that writes its next requests right behind an overlong line, in the same write,
// finishes that write and reads why, then an orderly close: the end of the refused line is
// no sign that the client has stopped, so the server drops what follows until it closes.
TEST_F(ServedSocket, InputAfterAnOverlongLineIsDrainedUntilTheClientCloses) {
    start_polling();
    constexpr auto bound = 60s;  // only keeps a fault from hanging the test
    const std::string too_long = huge_request(AutomationServer::max_line_bytes) + "\"}}\n";
    for (const std::size_t following : {16u << 10, 256u << 10}) {
        std::string next_requests;
        while (next_requests.size() < following) next_requests += "{\"method\":\"ping\"}\n";
        // The close's timing decides what a client sees: a few tries each.
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(std::to_string(following) + " bytes after the line, attempt " +
                         std::to_string(attempt));
            SocketClient client(path);
            ASSERT_TRUE(client.connected());
            client.set_send_timeout(bound);
            auto written = std::async(std::launch::async, [&] { return client.send(too_long + next_requests); });
            ASSERT_EQ(written.wait_for(bound), std::future_status::ready);
            EXPECT_TRUE(written.get()) << "the write failed before the client could read why";
            EXPECT_EQ(client.read_line(bound), line_too_long);
            EXPECT_EQ(client.read_line(bound), "");
            EXPECT_TRUE(client.closed());
            EXPECT_FALSE(client.reset());
        }
    }
    // Each connection ends once its client has closed.
    EXPECT_TRUE(eventually([&] { return server.client_count() == 0; }));
}

// A client that never stops sending after its refusal is closed once the drain time is
// over: it cannot keep its slot.
TEST_F(ServedSocket, RefusedClientThatNeverStopsSendingIsClosed) {
    SocketClient client(path);
    ASSERT_TRUE(client.connected());
    client.set_send_timeout(60s);
    ASSERT_TRUE(client.send(huge_request(AutomationServer::max_line_bytes + 1)));
    const std::string more(64 * 1024, 'a');
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    bool sending = true;
    while (sending && std::chrono::steady_clock::now() < give_up) sending = client.send(more);
    EXPECT_FALSE(sending) << "still taking bytes after a minute";
    EXPECT_TRUE(eventually([&] { return server.client_count() == 0; }));
}

TEST_F(ServedSocket, IdleConnectionsGiveTheirSlotsToNewcomers) {
    start_polling();
    std::vector<std::unique_ptr<SocketClient>> idle;
    for (std::size_t i = 0; i < AutomationServer::max_clients; ++i) {
        idle.push_back(std::make_unique<SocketClient>(path));
        EXPECT_NE(idle.back()->request("{\"method\":\"ping\"}").find("\"pong\":true"),
                  std::string::npos);
    }
    // Every slot is held by a client that sends nothing more, the first for longer than the
    // time a client has to send: a script still gets in, and the connection idle longest
    // (the first) is told and closed. The wait counts from the last answer, not the first:
    // the server notes a client's last activity just after its answer has gone out, and
    // the fifteen round trips since then leave the first client's note well behind.
    std::this_thread::sleep_for(AutomationServer::default_idle_grace);
    SocketClient script(path);
    EXPECT_NE(script.request("{\"method\":\"ping\"}").find("\"pong\":true"), std::string::npos);
    EXPECT_EQ(idle.front()->read_line(),
              R"({"id":0,"ok":false,"error":"Idle connection closed to make room"})");
    EXPECT_EQ(idle.front()->read_line(), "");
    EXPECT_TRUE(idle.front()->closed());
    EXPECT_EQ(server.client_count(), AutomationServer::max_clients);
    // The others keep their connections.
    EXPECT_NE(idle.back()->request("{\"method\":\"ping\"}").find("\"pong\":true"),
              std::string::npos);
}

// A server whose replies may wait long, with a stand-in main loop started on demand.
struct PatientServer {
    explicit PatientServer(std::chrono::milliseconds idle_grace = AutomationServer::default_idle_grace)
        : server{60000ms, AutomationServer::default_send_timeout, idle_grace} {
        started = server.start(path);
    }
    ~PatientServer() {
        polling = false;
        if (main_loop.joinable()) main_loop.join();
        server.stop();
    }
    void start_polling() {
        main_loop = std::thread([this] {
            while (polling) {
                server.run_due_requests(answer);
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    TempDir dir;
    std::string path = dir.path() + "/auto.sock";
    AutomationServer server;
    bool started = false;
    std::atomic<bool> polling{true};
    std::thread main_loop;
};

TEST(AutomationSlots, ConnectionsInTheMiddleOfARequestKeepTheirSlots) {
    PatientServer s{0ms};  // idle as soon as answered: only the requests hold the slots
    ASSERT_TRUE(s.started);
    // Nothing polls yet: every client waits for its reply, and none of them may be closed.
    std::vector<std::unique_ptr<SocketClient>> waiting;
    for (std::size_t i = 0; i < AutomationServer::max_clients; ++i) {
        waiting.push_back(std::make_unique<SocketClient>(s.path));
        waiting.back()->send("{\"method\":\"ping\"}\n");
    }
    ASSERT_TRUE(eventually([&] { return s.server.pending_count() == AutomationServer::max_clients; }));
    // A newcomer is turned away, and reads why; its connection is drained until it closes.
    SocketClient extra(s.path);
    EXPECT_EQ(extra.read_line(), too_many);
    EXPECT_EQ(extra.read_line(), "");
    EXPECT_TRUE(extra.closed());
    // Also one that writes a request larger than the socket holds before it reads.
    SocketClient writing(s.path);
    writing.set_send_timeout(60s);
    EXPECT_TRUE(writing.send(huge_request(512 * 1024) + "\"}}\n"));
    EXPECT_EQ(writing.read_line(), too_many);
    EXPECT_EQ(writing.read_line(), "");
    EXPECT_TRUE(writing.closed());
    EXPECT_FALSE(writing.reset());

    // The drains hold up neither the clients being served nor the listener: once those are
    // idle, a newcomer takes a slot while the first one turned away is still connected.
    s.start_polling();
    for (auto& client : waiting)
        EXPECT_NE(client->read_line().find("\"pong\":true"), std::string::npos);
    SocketClient newcomer(s.path);
    EXPECT_NE(newcomer.request("{\"method\":\"ping\"}").find("\"pong\":true"), std::string::npos);
    EXPECT_EQ(s.server.client_count(), AutomationServer::max_clients);
}

// A client that connects and sends its request at once is not idle, however far its
// connection's thread has got: the request waits in the socket. Without any grace, only
// that tells these clients from idle ones; the newcomer arrives before most of them can
// have been read.
TEST(AutomationSlots, ClientsThatHaveSentTheirRequestAreNeverTakenForIdle) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PatientServer s{0ms};
        ASSERT_TRUE(s.started);
        std::vector<std::unique_ptr<SocketClient>> sent;
        for (std::size_t i = 0; i < AutomationServer::max_clients; ++i) {
            sent.push_back(std::make_unique<SocketClient>(s.path));
            ASSERT_TRUE(sent.back()->send("{\"method\":\"ping\"}\n"));
        }
        SocketClient newcomer(s.path);
        EXPECT_EQ(newcomer.read_line(), too_many);
        // Every one of them is answered.
        s.start_polling();
        for (auto& client : sent) EXPECT_NE(client->read_line().find("\"pong\":true"), std::string::npos);
    }
}

// A client that has just connected, or just been answered, may be about to write: until it
// has had the grace to do so, it is not idle, and a newcomer is turned away instead.
TEST(AutomationSlots, ConnectionsHaveTimeToSendBeforeTheyCountAsIdle) {
    PatientServer s{60s};  // far longer than the test takes
    ASSERT_TRUE(s.started);
    s.start_polling();
    std::vector<std::unique_ptr<SocketClient>> quiet;
    for (std::size_t i = 0; i < AutomationServer::max_clients; ++i)
        quiet.push_back(std::make_unique<SocketClient>(s.path));
    {
        SocketClient newcomer(s.path);
        EXPECT_EQ(newcomer.read_line(), too_many);
        EXPECT_EQ(newcomer.read_line(), "");
        EXPECT_TRUE(newcomer.closed());
    }
    for (auto& client : quiet)
        EXPECT_NE(client->request("{\"method\":\"ping\"}").find("\"pong\":true"), std::string::npos);
    // Just answered, each has the grace again.
    SocketClient late(s.path);
    EXPECT_EQ(late.read_line(), too_many);
    for (auto& client : quiet)
        EXPECT_NE(client->request("{\"method\":\"ping\"}").find("\"pong\":true"), std::string::npos);
    EXPECT_EQ(s.server.client_count(), AutomationServer::max_clients);
}

// Clients that connect without waiting (a time-out on their socket) all at once, before the
// listener has taken any of them: each connects, and reads its answer or why it is refused,
// whether the burst fills the slots, also takes every refusal the server drains, or goes
// past those too.
TEST(AutomationSlots, EveryClientOfABurstConnectsAndIsAnsweredOrRefused) {
    constexpr std::size_t served = AutomationServer::max_clients;
    for (const std::size_t burst : {served, served + AutomationServer::max_refusals + 8}) {
        SCOPED_TRACE("burst of " + std::to_string(burst));
        PatientServer s{60s};  // nobody goes idle meanwhile
        ASSERT_TRUE(s.started);
        s.start_polling();
        std::vector<std::unique_ptr<SocketClient>> burst_clients;
        for (std::size_t i = 0; i < burst; ++i) {
            burst_clients.push_back(
                std::make_unique<SocketClient>(s.path, SocketClient::Connect::NoWait));
            EXPECT_TRUE(burst_clients.back()->connected())
                << "client " << i << ": " << std::strerror(burst_clients.back()->connect_error());
        }
        std::size_t answered = 0;
        std::size_t refused = 0;
        for (auto& client : burst_clients) {
            if (!client->connected()) continue;
            client->send("{\"method\":\"ping\"}\n");  // a refused one may be closed already
            const std::string reply = client->read_line();
            if (reply.find("\"pong\":true") != std::string::npos) ++answered;
            else if (reply == too_many) ++refused;
            else ADD_FAILURE() << "neither an answer nor a refusal: '" << reply << "'";
        }
        EXPECT_EQ(answered, served);
        EXPECT_EQ(refused, burst - served);
    }
}

// A client that has sent the start of a line and pauses, longer than the grace, is in the
// middle of a request: a newcomer takes the slot of an idle client instead, although the
// pausing one has been quiet longest, and the pausing one is answered once its line ends.
TEST(AutomationSlots, AClientPausingInTheMiddleOfALineKeepsItsSlot) {
    PatientServer s{0ms};  // idle as soon as quiet
    ASSERT_TRUE(s.started);
    s.start_polling();
    SocketClient pausing(s.path);
    ASSERT_TRUE(pausing.send("{\"method\":\"echo\",\"par"));
    ASSERT_TRUE(eventually([&] { return pausing.unread_by_server() == 0; }));
    std::vector<std::unique_ptr<SocketClient>> idle;
    for (std::size_t i = 1; i < AutomationServer::max_clients; ++i) {
        idle.push_back(std::make_unique<SocketClient>(s.path));
        EXPECT_NE(idle.back()->request("{\"method\":\"ping\"}").find("\"pong\":true"),
                  std::string::npos);
    }

    // The newcomer is served, so one of the idle clients made room; the pausing one was not
    // told to go (its first line is its answer).
    SocketClient newcomer(s.path);
    EXPECT_NE(newcomer.request("{\"method\":\"ping\"}").find("\"pong\":true"), std::string::npos);
    ASSERT_TRUE(pausing.send("ams\":{\"n\":7}}\n"));
    EXPECT_NE(pausing.read_line().find(R"("ok":true,"result":{"n":7})"), std::string::npos);
    EXPECT_EQ(s.server.client_count(), AutomationServer::max_clients);
}

TEST(AutomationSlowReader, ClientThatDoesNotReadIsDroppedAfterTheSendTimeOut) {
    TempDir dir;
    const std::string path = dir.path() + "/auto.sock";
    AutomationServer server{30000ms, 20ms};
    ASSERT_TRUE(server.start(path));
    // Far more than the socket buffers hold, so the reply cannot be sent whole.
    const std::string big(16u << 20, 'x');
    std::atomic<bool> polling{true};
    std::atomic<bool> big_answered{false};
    std::thread main_loop([&] {
        while (polling) {
            server.run_due_requests([&](const AutomationRequest& r) {
                if (r.method != "big") return answer(r);
                big_answered = true;
                return AutomationServer::json_ok(r.id, "\"" + big + "\"");
            });
            std::this_thread::sleep_for(1ms);
        }
    });

    SocketClient stuck(path);
    ASSERT_TRUE(stuck.send("{\"method\":\"big\"}\n"));  // and never reads
    // Before its request is queued the server holds nothing either: wait for the answer first.
    ASSERT_TRUE(eventually([&] {
        return big_answered && server.pending_count() == 0 && server.client_count() == 0;
    }))
        << "the stuck connection still holds its slot";
    // The server goes on serving others.
    SocketClient next(path);
    EXPECT_NE(next.request("{\"method\":\"ping\"}").find("\"pong\":true"), std::string::npos);

    polling = false;
    main_loop.join();
    server.stop();
}

TEST_F(ServedSocket, RequestThatTimesOutIsWithdrawnAndNeverRun) {
    SocketClient client(path);  // nothing polls: the request cannot be carried out
    EXPECT_EQ(client.request("{\"method\":\"ping\"}"), R"({"id":1,"ok":false,"error":"Timeout"})");
    EXPECT_EQ(server.pending_count(), 0u);
    int ran = 0;
    server.run_due_requests([&](const AutomationRequest& r) {
        ++ran;
        return answer(r);
    });
    EXPECT_EQ(ran, 0);
    // The connection goes on.
    start_polling();
    EXPECT_EQ(client.request("{\"method\":\"ping\"}"), R"({"id":2,"ok":true,"result":{"pong":true}})");
}

TEST_F(ServedSocket, ClientsLeavingMidRequestThenStopAndDestroy) {
    // Requests that nothing answers: clients leave while their thread waits, others stay.
    std::vector<std::unique_ptr<SocketClient>> staying;
    for (int i = 0; i < 4; ++i) {
        SocketClient leaving(path);
        leaving.send("{\"method\":\"wait_frames\",\"params\":{\"count\":600}}\n");
        staying.push_back(std::make_unique<SocketClient>(path));
        staying.back()->send("{\"method\":\"ping\"}\n");
    }
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (server.pending_count() < 8 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(server.pending_count(), 8u);
    server.stop();
    // Every waiter has given up and withdrawn its request; every thread is joined.
    EXPECT_EQ(server.pending_count(), 0u);
    EXPECT_EQ(server.client_count(), 0u);
    // Those still there are told, when the reply gets out before the connection ends.
    for (auto& client : staying) {
        const std::string line = client->read_line(10000ms);
        if (!line.empty()) {
            EXPECT_NE(line.find(R"("ok":false,"error":"Timeout")"), std::string::npos);
            client->read_line(10000ms);
        }
        EXPECT_TRUE(client->closed());
    }
    // A server destroyed while clients wait mid-request ends cleanly too.
    auto second = std::make_unique<AutomationServer>();
    ASSERT_TRUE(second->start(path));
    SocketClient waiting(path);
    waiting.send("{\"method\":\"ping\"}\n");
    while (second->pending_count() < 1 && std::chrono::steady_clock::now() < deadline + 5s)
        std::this_thread::sleep_for(1ms);
    second.reset();
    struct stat st {};
    EXPECT_NE(::lstat(path.c_str(), &st), 0);
}

TEST(AutomationInvoke, NotRunningTimeoutAndAnswers) {
    AutomationServer server;
    EXPECT_EQ(server.invoke("ping", "", 100ms),
              R"({"id":0,"ok":false,"error":"Automation server is not running"})");
    TempDir dir;
    ASSERT_TRUE(server.start(dir.path() + "/auto.sock"));
    // Nobody polls: the request times out and is withdrawn.
    EXPECT_EQ(server.invoke("ping", "", 20ms), R"({"id":1,"ok":false,"error":"Timeout"})");
    EXPECT_EQ(server.pending_count(), 0u);

    std::atomic<bool> polling{true};
    std::thread main_loop([&] {
        while (polling) {
            server.run_due_requests(answer);
            std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_EQ(server.invoke("ping", "", 5000ms), R"({"id":2,"ok":true,"result":{"pong":true}})");
    EXPECT_EQ(server.invoke("echo", "", 5000ms), R"({"id":3,"ok":true,"result":{}})");
    // In-process callers and socket clients share one id counter; ids never repeat.
    std::vector<std::future<std::string>> replies;
    for (int i = 0; i < 8; ++i)
        replies.push_back(std::async(std::launch::async, [&] {
            return server.invoke("ping", "{}", 5000ms);
        }));
    SocketClient client(dir.path() + "/auto.sock");
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) seen.insert(client.request("{\"method\":\"ping\"}"));
    for (auto& reply : replies) seen.insert(reply.get());
    EXPECT_EQ(seen.size(), 16u);
    polling = false;
    main_loop.join();
}

// Drives the queue by hand: each call of poll() is one main-loop step.
class FrameWaits : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start(dir.path() + "/auto.sock")); }

    // Queues one request from another thread and waits until the server holds it.
    std::future<std::string> queue(const std::string& method, const std::string& params) {
        const std::size_t before = server.pending_count();
        auto reply = std::async(std::launch::async,
                                [=, this] { return server.invoke(method, params, 30000ms); });
        while (server.pending_count() == before) std::this_thread::yield();
        return reply;
    }
    bool poll() { return server.run_due_requests(answer); }
    // True when the reply is not there after polls - 1 polls and arrives with the next.
    bool answered_by_poll(std::future<std::string>& reply, int polls) {
        for (int n = 1; n < polls; ++n) {
            poll();
            if (reply.wait_for(0ms) == std::future_status::ready) return false;
        }
        poll();
        return reply.wait_for(30s) == std::future_status::ready;
    }

    TempDir dir;
    AutomationServer server;
};

TEST_F(FrameWaits, WaitFramesAnswersAfterItsCount) {
    struct Case {
        const char* params;
        int polls;  // the arming poll included
    };
    const Case cases[] = {
        {R"({"count":3})", 4},   {R"({"count":0})", 2},    {R"({"count":-5})", 2},
        {"{}", 2},               {R"({"count":2.9})", 3},  {R"({"count":"3"})", 4},
        {R"({"count":1000})", 601}, {R"({"count":1e300})", 601},
    };
    for (const Case& c : cases) {
        auto reply = queue("wait_frames", c.params);
        ASSERT_TRUE(answered_by_poll(reply, c.polls)) << c.params;
        EXPECT_NE(reply.get().find(R"("ok":true,"result":{"waited":true})"), std::string::npos);
    }
    // Not a number at all: refused in the poll that reads it.
    for (const char* params : {R"({"count":"NaN"})", R"({"count":"-inf"})"}) {
        auto reply = queue("wait_frames", params);
        ASSERT_TRUE(answered_by_poll(reply, 1)) << params;
        EXPECT_NE(reply.get().find(R"("error":"Invalid count: not a finite number")"),
                  std::string::npos);
    }
    EXPECT_EQ(server.pending_count(), 0u);
}

TEST_F(FrameWaits, PumpFramesAsksForEveryFrameItCounts) {
    struct Case {
        const char* params;
        int frames;
    };
    const Case cases[] = {{R"({"count":3})", 3}, {R"({"count":0})", 1}, {R"({"count":5000})", 600}};
    for (const Case& c : cases) {
        auto reply = queue("pump_frames", c.params);
        int wanted = 0;
        while (poll()) ++wanted;  // the poll that answers wants no frame of its own
        EXPECT_EQ(wanted, c.frames) << c.params;
        ASSERT_EQ(reply.wait_for(30s), std::future_status::ready);
        EXPECT_NE(reply.get().find("\"result\":{\"pumped\":" + std::to_string(c.frames) + "}"),
                  std::string::npos);
    }
}

TEST_F(FrameWaits, RequestsOfOnePollRunInArrivalOrder) {
    auto first = queue("echo", R"({"n":1})");
    auto wait = queue("wait_frames", R"({"count":1})");
    auto second = queue("echo", R"({"n":2})");
    std::vector<std::string> order;
    server.run_due_requests([&](const AutomationRequest& r) {
        order.push_back(r.params);
        return answer(r);
    });
    EXPECT_EQ(order, (std::vector<std::string>{R"({"n":1})", R"({"n":2})"}));
    EXPECT_EQ(wait.wait_for(20ms), std::future_status::timeout);
    poll();
    EXPECT_NE(wait.get().find("waited"), std::string::npos);
    first.get();
    second.get();
}

// Frame waits that arrive while the main loop polls flat out are never answered in the poll
// that first sees them.
TEST(AutomationArrivalRace, FrameWaitIsNeverAnsweredAtOnce) {
    TempDir dir;
    AutomationServer server;
    ASSERT_TRUE(server.start(dir.path() + "/auto.sock"));
    std::atomic<std::uint64_t> polls{0};
    std::atomic<bool> polling{true};
    std::thread main_loop([&] {
        while (polling) {
            polls.fetch_add(1);  // counts polls begun
            server.run_due_requests(answer);
        }
    });
    std::vector<std::thread> clients;
    std::atomic<int> early{0};
    std::atomic<int> answered{0};
    for (int t = 0; t < 4; ++t)
        clients.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                const std::uint64_t before = polls.load();
                const std::string reply = server.invoke("wait_frames", "{\"count\":1}", 10000ms);
                if (reply.find("{\"waited\":true}") == std::string::npos) continue;
                ++answered;
                // Armed in poll `before` at the earliest, answered by a later one.
                if (polls.load() < before + 1) ++early;
            }
        });
    for (auto& c : clients) c.join();
    polling = false;
    main_loop.join();
    EXPECT_EQ(answered.load(), 200);
    EXPECT_EQ(early.load(), 0);
}

}  // namespace
}  // namespace quorvel
