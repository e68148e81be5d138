// The MCP server over real loopback connections, with a thread standing in for the main
// loop: a table of raw HTTP requests, split and oversize requests, host and origin refusals,
// slow clients, the connection cap, and stopping while a tool call waits. Also built alone
// with ThreadSanitizer (tests/automation/tsan).
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <thread>

#include "automation/automation_server.hpp"
#include "automation/mcp_http.hpp"
#include "automation/mcp_server.hpp"
#include "automation/tcp_peer_owner.hpp"
#include "automation_test_support.hpp"
#include "mcp_test_client.hpp"
#include "tests/ui/commands/log_capture.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::HttpClient;
using test::post;
using test::split_answer;
using test::TempDir;

// A plain MCP ping is answered by the server itself with an empty result, unlike a tools/call of
// ping, which reaches answer() and comes back with its pong as structuredContent.
const std::string ping_body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const std::string ping_answer = R"({"jsonrpc":"2.0","id":1,"result":{}})";

// Counts every request answer() carries out on the polling thread; atomic because the test thread
// reads it.
std::atomic<int> requests_carried_out{0};

// Answers ping like the automation method does.
std::string answer(const AutomationRequest& r) {
    ++requests_carried_out;
    if (r.method == "ping") return AutomationServer::json_ok(r.id, "{\"pong\":true}");
    return AutomationServer::json_error(r.id, "Unknown method: " + r.method);
}

// Each test gets an automation server on a socket in its own temporary directory, an MCP server on
// a loopback port with a cap of four connections, and a thread that runs due automation requests
// every millisecond, as the App's main loop would.
class ServedMcp : public ::testing::Test {
protected:
    void SetUp() override {
        // The automation server starts first because the MCP server is handed it at start; port 0
        // lets the kernel pick a free port.
        ASSERT_TRUE(automation.start(dir.path() + "/auto.sock"));
        ASSERT_TRUE(server.start(automation, "127.0.0.1", 0));
        // The Host value that requests must carry: the server's own address and port, or localhost
        // with that port, as the request table shows.
        host = "127.0.0.1:" + std::to_string(server.port());
        // Set before the thread starts, so its loop does not end at once.
        polling = true;
        main_loop = std::thread([this] {
            while (polling) {
                automation.run_due_requests(answer);
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    // The polling loop ends and is joined first; then the MCP server stops before the automation
    // server it was started with, the reverse of SetUp.
    void TearDown() override {
        polling = false;
        // joinable() covers tests that have already joined the thread themselves.
        if (main_loop.joinable()) main_loop.join();
        server.stop();
        automation.stop();
    }
    // One request on a fresh connection; the server sends Connection: close with every answer, so
    // read_all returns the whole answer.
    Answer exchange(const std::string& request) {
        HttpClient client(server.port());
        EXPECT_TRUE(client.connected());
        client.send(request);
        return split_answer(client.read_all());
    }

    // Four is the cap that the cap tests fill; the read time-out bounds how long a slow or silent
    // client holds a connection before it gets its 408.
    static McpLimits limits() {
        McpLimits l;
        l.read_timeout = 5000ms;  // long enough for a loaded machine; the slow-client cases wait it out
        l.max_connections = 4;
        return l;
    }

    // Members are built in declaration order, so the directory exists before the automation server
    // and the automation server before the MCP server, and they are destroyed in reverse.
    TempDir dir;
    AutomationServer automation{5000ms};
    McpServer server{limits()};
    std::string host;
    std::atomic<bool> polling{false};
    std::thread main_loop;
};

// Each case is a raw request sent on its own connection, with the status it must get, a fragment
// its body must contain (or an empty body), and optionally a line its head must contain.
TEST_F(ServedMcp, RawRequestTable) {
    const std::string port = std::to_string(server.port());
    const std::string init = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";
    const std::string note = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
    struct Case {
        std::string request;
        int status;
        std::string in_body;  // a part of the body; "" for an empty body
        std::string in_head = {};
    };
    // A notification has no id, so it gets 202 and an empty body; text that is not JSON gets 400
    // with a null id; a Content-Length that is repeated, negative or followed by text counts as
    // missing. The oversize case declares 16 << 20 plus one, 16777217 bytes, and sends no body, so
    // its 413 comes from the declared length alone. A loopback Origin passes even with another
    // port, as localhost:3000 shows.
    const Case cases[] = {
        {post(host, init), 200, R"("protocolVersion":"2025-06-18")", "MCP-Protocol-Version: 2025-06-18\r\n"},
        {post(host, ping_body), 200, ping_answer, "Content-Type: application/json\r\n"},
        {post(host, note), 202, "", "Content-Length: 0\r\n"},
        {post(host, R"({"jsonrpc":"2.0","id":2,"method":"nope"})"), 200, R"("code":-32601)"},
        {post(host, "not json"), 400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {post(host, R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"ping"}})"), 200,
         R"("structuredContent":{"pong":true})"},
        // There is no event stream: every method but POST is refused, naming POST.
        {"GET /mcp HTTP/1.1\r\nHost: " + host + "\r\nAccept: text/event-stream\r\n\r\n", 405,
         "Unsupported HTTP method", "Allow: POST\r\n"},
        {"GET / HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n", 405, "Unsupported",
         "Allow: POST\r\n"},
        {"PUT /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n", 405, R"("code":-32600)"},
        {"OPTIONS /mcp HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://evil.example\r\n\r\n", 403, "Origin"},
        {"DELETE /mcp HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 405, "Unsupported"},
        {"POST /mcp?x=1 HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
         404, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32601,"message":"Unknown endpoint"}})"},
        {"POST / HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string(ping_body.size()) + "\r\n\r\n" + ping_body,
         200, ping_answer},
        // Header names match whole, in any case; values keep their own rules.
        {"POST /mcp HTTP/1.1\r\nhost: LOCALHOST:" + port + "\r\nCONTENT-TYPE: Application/JSON; charset=utf-8\r\n"
             "CONTENT-LENGTH:   " + std::to_string(ping_body.size()) + "\r\n\r\n" + ping_body,
         200, ping_answer},
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length : 2\r\n\r\n{}",
         400, "Invalid HTTP request"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nX-Content-Length: 2\r\n\r\n{}",
         400, "Missing Content-Length"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\n\r\n{}", 400,
         "Missing Content-Length"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length: -2\r\n\r\n{}",
         400, "Missing Content-Length"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length: 2x\r\n\r\n{}",
         400, "Missing Content-Length"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host +
             "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
         400, "Missing Content-Length"},
        // A Content-Length shorter than what follows: the rest is not read as part of it.
        {post(host, ping_body) + "GARBAGE", 200, ping_answer},
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string(ping_body.size() - 1) + "\r\n\r\n" + ping_body,
         400, R"("code":-32700)"},
        // Bodies that a web page can send across sites without asking first.
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: text/plain\r\nContent-Length: " +
             std::to_string(ping_body.size()) + "\r\n\r\n" + ping_body,
         415, "application/json"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host +
             "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1",
         415, "application/json"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: multipart/form-data; boundary=x\r\n"
             "Content-Length: 0\r\n\r\n",
         415, "application/json"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " + std::to_string(ping_body.size()) +
             "\r\n\r\n" + ping_body,
         415, "application/json"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host +
             "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         501, "Transfer-Encoding"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string((std::size_t{16} << 20) + 1) + "\r\n\r\n",
         413, "too large"},
        {"POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nX-Pad: " + std::string(70000, 'a') + "\r\n\r\n", 431,
         "too large"},
        {"POST\r\nHost: " + host + "\r\n\r\n", 400, "Invalid HTTP request"},
        {"\r\n\r\n", 400, "Invalid HTTP request"},
        // DNS rebinding and cross-site requests.
        {post("evil.example:" + port, ping_body), 403, "Host not allowed"},
        {post("127.0.0.1:1", ping_body), 403, "Host not allowed"},
        {post("127.0.0.1", ping_body), 403, "Host not allowed"},
        {"POST /mcp HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}", 403,
         "Host not allowed"},
        {post(host, ping_body, "Host: evil.example\r\n"), 403, "Host not allowed"},
        {post(host, ping_body, "Origin: http://evil.example\r\n"), 403, "Origin not allowed"},
        {post(host, ping_body, "Origin: null\r\n"), 403, "Origin not allowed"},
        {post(host, ping_body, "Origin: http://localhost.evil.example\r\n"), 403, "Origin not allowed"},
        {post(host, ping_body, "Origin: http://localhost:3000\r\n"), 200, ping_answer},
        {post(host, ping_body, "Origin: http://" + host + "\r\n"), 200, ping_answer},
        {post("localhost:" + port, ping_body), 200, ping_answer},
    };
    // Every answer, whatever its status, must carry Connection: close and a Content-Length equal
    // to the body actually received; shown keeps failure messages to the first 120 characters of
    // the request.
    for (const Case& c : cases) {
        const std::string shown = c.request.substr(0, 120);
        const Answer a = exchange(c.request);
        EXPECT_EQ(a.status, c.status) << shown;
        if (c.in_body.empty()) {
            EXPECT_EQ(a.body, "") << shown;
        } else {
            EXPECT_NE(a.body.find(c.in_body), std::string::npos) << shown << "\n-> " << a.body;
        }
        EXPECT_NE(a.head.find("Connection: close\r\n"), std::string::npos) << shown;
        EXPECT_NE(a.head.find("Content-Length: " + std::to_string(a.body.size()) + "\r\n"), std::string::npos);
        if (!c.in_head.empty()) {
            EXPECT_NE(a.head.find(c.in_head), std::string::npos) << shown;
        }
    }
}

TEST_F(ServedMcp, RequestsSplitAcrossReads) {
    const std::string request = post(host, ping_body);
    const std::size_t head_end = request.find("\r\n\r\n");
    // Cut inside the empty line that ends the head, and inside the body.
    const std::size_t cuts[] = {5, head_end + 1, head_end + 3, head_end + 10, request.size()};
    HttpClient client(server.port());
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        client.send(request.substr(from, cut - from));
        from = cut;
        // The pause makes each piece likely to arrive as its own read instead of being joined with
        // the next.
        std::this_thread::sleep_for(20ms);
    }
    const Answer a = split_answer(client.read_all());
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, ping_answer);

    // A body that ends before its length: the client gave up.
    HttpClient short_body(server.port());
    // The request is five bytes short of its declared body and the write side is then shut, so it
    // gets a 400 parse error rather than the 408 of a client that only stalls.
    short_body.send(post(host, ping_body).substr(0, request.size() - 5));
    short_body.finish_sending();
    const Answer b = split_answer(short_body.read_all());
    EXPECT_EQ(b.status, 400);
    EXPECT_EQ(b.body, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Failed to parse request"}})");
}

// A client stalled in the middle of its head must not hold up others: three full exchanges succeed
// first, and it then gets 408 once the 5000 ms read time-out passes.
TEST_F(ServedMcp, SlowClientIsDroppedWhileOthersAreServed) {
    HttpClient slow(server.port());
    slow.send("POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Ty");
    // Others are served meanwhile, before the slow one's time is up.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(exchange(post(host, ping_body)).body, ping_answer);
    const Answer dropped = split_answer(slow.read_all());
    EXPECT_EQ(dropped.status, 408);
    EXPECT_NE(dropped.body.find("timed out"), std::string::npos);

    // So is one that sends its head and never its body.
    HttpClient no_body(server.port());
    // Content-Length promises 50 bytes and only one is sent, so the body never completes and the
    // read time-out ends it.
    no_body.send("POST /mcp HTTP/1.1\r\nHost: " + host +
                 "\r\nContent-Type: application/json\r\nContent-Length: 50\r\n\r\n{");
    EXPECT_EQ(split_answer(no_body.read_all()).status, 408);
}

// Fills the cap of four with idle connections, checks that a fifth is refused with 503, then
// closes them and checks that a request is served again.
TEST_F(ServedMcp, ConnectionsBeyondTheCapAreTurnedAwayAndRoomComesBack) {
    std::vector<std::unique_ptr<HttpClient>> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<HttpClient>(server.port()));
    // A connection is counted only once the server has taken it up, which can lag the client's
    // connect; 30 s bounds the wait.
    const auto filled_by = std::chrono::steady_clock::now() + 30s;
    while (server.connection_count() < 4 && std::chrono::steady_clock::now() < filled_by)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(server.connection_count(), 4u);
    const Answer refused = exchange(post(host, ping_body));
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("Too many connections"), std::string::npos);

    idle.clear();  // they leave; their threads end and make room
    const auto emptied_by = std::chrono::steady_clock::now() + 30s;
    while (server.connection_count() > 0 && std::chrono::steady_clock::now() < emptied_by)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(exchange(post(host, ping_body)).body, ping_answer);
}

// Whatever the refusal, the client gets the whole answer and then the server's orderly
// close, never a reset: a reset can make the client lose the answer it has not read yet.
TEST_F(ServedMcp, RefusedConnectionsCloseWithoutAReset) {
    // 503: the connection cap is reached; this client sends a whole request with a body.
    std::vector<std::unique_ptr<HttpClient>> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<HttpClient>(server.port()));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (server.connection_count() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(server.connection_count(), 4u);
    HttpClient over_cap(server.port());
    // A 60000-character pad makes the request large, so request data can still be unread on the
    // server's side when it sends the 503, and the close must still be orderly.
    over_cap.send(post(host, R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")" + std::string(60000, 'x') + "\"}"));
    const Answer turned_away = split_answer(over_cap.read_all());
    EXPECT_EQ(turned_away.status, 503);
    EXPECT_FALSE(over_cap.reset()) << "503 ended by a reset";

    // 503 to a client that writes its head, and its body only a second after the answer has
    // come (a loaded or retransmitting client): its writes and its read still succeed.
    HttpClient late_body(server.port());
    const std::string request = post(host, ping_body);
    const std::size_t head_end = request.find("\r\n\r\n") + 4;
    late_body.send(request.substr(0, head_end));
    // Waits until the 503 is readable before sending the body, so the body arrives only after the
    // answer has been written.
    ASSERT_TRUE(late_body.readable_within(30000ms));
    std::this_thread::sleep_for(1000ms);  // stands for the slow client; within its read time
    late_body.send(request.substr(head_end));
    EXPECT_EQ(split_answer(late_body.read_all()).status, 503);
    EXPECT_FALSE(late_body.reset()) << "503 to a slow client ended by a reset";
    idle.clear();
    const auto emptied_by = std::chrono::steady_clock::now() + 30s;
    while (server.connection_count() > 0 && std::chrono::steady_clock::now() < emptied_by)
        std::this_thread::sleep_for(5ms);

    // 408: the client sends part of a head and stops; after the answer it sends the rest.
    HttpClient slow(server.port());
    slow.send("POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Ty");
    EXPECT_EQ(split_answer(slow.read_all()).status, 408);
    // The partial head is ended by the read time-out; what is checked is that the 408 is followed
    // by an orderly close.
    EXPECT_FALSE(slow.reset()) << "408 ended by a reset";
}

// Many clients at once, most of them over the cap of 4: each reads its whole answer (200 or
// 503) and then the server's orderly close, never a reset. Bounded in count and time.
TEST_F(ServedMcp, ManyConcurrentClientsAreAnsweredWithoutAReset) {
    // 32 clients make up to 100 one-shot exchanges each, so up to 3200 connections compete for 4
    // places; the 120 s deadline ends each loop early on a slow machine.
    constexpr int clients = 32;
    constexpr int exchanges_each = 100;
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    std::atomic<int> resets{0}, wrong{0}, refused{0}, served{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            for (int i = 0; i < exchanges_each && std::chrono::steady_clock::now() < give_up; ++i) {
                HttpClient client(server.port());
                client.send(post(host, ping_body));
                const Answer a = split_answer(client.read_all());
                // reset() tells whether the connection ended in a reset rather than an orderly
                // close, and is counted apart from what the answer said.
                if (client.reset()) ++resets;
                // Only the exact 503 refusal or the exact ping answer counts; anything else,
                // including a cut-short or empty answer, is counted as wrong.
                if (a.status == 503 && a.body.find("Too many connections") != std::string::npos) {
                    ++refused;
                } else if (a.status == 200 && a.body == ping_answer) {
                    ++served;
                } else {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(resets.load(), 0) << "of " << refused.load() << " turned away and " << served.load() << " served";
    EXPECT_EQ(wrong.load(), 0) << "answers cut short or missing";
    // At least one exchange must get through, so the run cannot pass by refusing everything.
    EXPECT_GT(served.load(), 0);
}

// The rows of the kernel's socket tables: IPv4 rows, IPv4-mapped rows of IPv6 sockets, and a
// socket that no process holds any more (listed with uid 0), which has no owner.
TEST(TcpPeerOwner, FindsTheOwnerOfTheSocketWithBothEnds) {
    // Rows in the layout of the kernel's IPv4 TCP table, with hex address:port pairs and the uid
    // as the eighth field; one connection appears once from each end with different uids, and the
    // last row has uid 0.
    const std::string tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:223D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 4001 1 0 100 0 0 10 0\n"
        "   1: 0100007F:9C40 0100007F:223D 01 00000000:00000000 00:00000000 00000000  1001        0 4002 1 0 20 4 30 10 -1\n"
        "   2: 0100007F:223D 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 4003 1 0 20 4 30 10 -1\n"
        "   3: 0100007F:9C41 0100007F:223D 06 00000000:00000000 03:00001772 00000000     0        0 0 3 0\n";
    // One row of the IPv6 table whose addresses are IPv4-mapped, so the same endpoints must also
    // match there.
    const std::string tcp6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000100007F:9C42 0000000000000000FFFF00000100007F:223D 01 00000000:00000000 00:00000000 00000000    65534        0 4004 1 0 20 4 30 10 -1\n";
    auto end = [](std::uint16_t port) {
        mcp::TcpEndpoint e;
        e.address[10] = e.address[11] = 0xff;
        e.address[12] = 127;
        e.address[15] = 1;
        e.port = port;
        return e;
    };
    const mcp::TcpEndpoint server_end = end(0x223D);
    // The lookup takes (local, remote): port 0x9C40 facing the server end finds the row owned by
    // 1001, and swapping the two ends finds the server's own row, owned by 1000.
    EXPECT_EQ(mcp::find_socket_owner(tcp, end(0x9C40), server_end), std::optional<uid_t>(1001));
    EXPECT_EQ(mcp::find_socket_owner(tcp, server_end, end(0x9C40)), std::optional<uid_t>(1000))
        << "the server's own side of the same connection";
    EXPECT_EQ(mcp::find_socket_owner(tcp, end(0x9C41), server_end), std::nullopt) << "closed, no owner";
    EXPECT_EQ(mcp::find_socket_owner(tcp, end(0x9C42), server_end), std::nullopt) << "not in this table";
    EXPECT_EQ(mcp::find_socket_owner(tcp6, end(0x9C42), server_end), std::optional<uid_t>(65534));
    // Empty input and a row cut off before its uid both give nullopt rather than a misread uid.
    EXPECT_EQ(mcp::find_socket_owner("", end(0x9C40), server_end), std::nullopt);
    EXPECT_EQ(mcp::find_socket_owner("   1: 0100007F:9C40 0100007F:223D 01 00000000", end(0x9C40), server_end),
              std::nullopt)
        << "a line cut short";
}

// A program of another user on this machine is refused before its request is read; the
// user's own programs are served. The child drops to uid 65534 for good before connecting.
TEST_F(ServedMcp, ConnectionsOfAnotherUserAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    const std::string request =
        post(host, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"ping"}})");
    const std::uint16_t port = server.port();
    // Snapshot of the counter: a refused connection must never reach answer().
    const int before = requests_carried_out.load();
    // The child connects as another user while the server in this process handles it; the parent
    // only waits and reads the exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Supplementary groups and the gid are dropped before the uid, because once the uid is no
    // longer root they can no longer be changed; exit codes 2 to 5 name the step that failed.
    if (child == 0) {
        // Only system calls and the stack from here: other threads may hold allocator locks.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            ::_exit(3);
        char reply[4096];
        std::size_t got = 0;
        ssize_t n = 0;
        // Reads until the server closes (n == 0), an error or reset (n < 0), or the buffer fills;
        // only a clean close leads to status 0.
        while (got < sizeof reply && (n = ::recv(fd, reply + got, sizeof reply - got, 0)) > 0)
            got += static_cast<std::size_t>(n);
        const char expected[] = "HTTP/1.1 403 ";
        // The answer must begin with a 403 status line; sizeof expected counts the terminating
        // zero, hence the minus one.
        if (got < sizeof expected - 1 || std::memcmp(reply, expected, sizeof expected - 1) != 0) ::_exit(4);
        ::_exit(n == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2/3: could not connect as another user; 4: not refused with 403; "
                                         "5: refused with a reset";
    EXPECT_EQ(requests_carried_out.load(), before) << "the other user's tool call was carried out";
    // The user's own connection is still served afterwards.
    EXPECT_EQ(exchange(post(host, ping_body)).body, ping_answer);
}

// With the polling thread stopped, the tool call sits queued in the automation server and is never
// answered; stop must withdraw it and close the connection without waiting out the call.
TEST_F(ServedMcp, ToolCallWaitingForTheMainThreadIsWithdrawnAtStop) {
    polling = false;  // the main thread is busy stopping the server
    main_loop.join();
    HttpClient client(server.port());
    client.send(post(host, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"ping"}})"));
    const auto queued_by = std::chrono::steady_clock::now() + 30s;
    // Waits until the MCP server's connection has queued the call with the automation server.
    while (automation.pending_count() == 0 && std::chrono::steady_clock::now() < queued_by)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(automation.pending_count(), 1u);
    // The call's own time-out is 30 s; stop must not wait for it.
    auto stopped = std::async(std::launch::async, [&] { server.stop(); });
    // 20 s is shorter than the call's 30 s time-out, so it tells a stop that withdrew the call
    // from one that waited for it.
    EXPECT_EQ(stopped.wait_for(20s), std::future_status::ready);
    stopped.get();
    EXPECT_EQ(automation.pending_count(), 0u) << "a withdrawn call is never carried out later";
    EXPECT_TRUE(client.closed_within(30000ms));
    EXPECT_FALSE(server.running());
    EXPECT_EQ(server.connection_count(), 0u);
}

// Once the automation server is stopped, the MCP server still answers with HTTP 200 and reports
// the failure as a tool error with isError set.
TEST_F(ServedMcp, ToolCallsAfterTheAutomationServerStoppedAreToolErrors) {
    automation.stop();
    const Answer a = exchange(post(host, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"ping"}})"));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":)"
                      R"("Quorvel automation server is not running"}],"isError":true}})");
}

// Before it starts, a default McpServer reports an endpoint with an empty host and port 0; an
// empty bind address starts it on 127.0.0.1.
TEST(McpServerLifecycle, StartStopAndFailures) {
    TempDir dir;
    AutomationServer automation;
    ASSERT_TRUE(automation.start(dir.path() + "/auto.sock"));
    McpServer server;
    EXPECT_EQ(server.endpoint(), "http://:0/mcp");
    ASSERT_TRUE(server.start(automation, "", 0));
    const std::uint16_t port = server.port();
    EXPECT_NE(port, 0);
    EXPECT_EQ(server.endpoint(), "http://127.0.0.1:" + std::to_string(port) + "/mcp");
    EXPECT_FALSE(server.start(automation, "127.0.0.1", 0)) << "running already";

    McpServer second;
    {
        test::LogCapture log;
        // A second server asking for the port the first one holds fails at bind, and the log line
        // gives the errno text and the address:port.
        EXPECT_FALSE(second.start(automation, "127.0.0.1", port)) << "port taken";
        // The failure names the address and port and says why.
        EXPECT_EQ(log.count("mcp: bind(): " + std::string(std::strerror(EADDRINUSE)) + " (127.0.0.1:" +
                            std::to_string(port) + ")"),
                  1u);
    }
    // Only dotted IPv4 addresses are accepted: a host name and an IPv6 address both fail, and the
    // failed starts leave second not running.
    EXPECT_FALSE(second.start(automation, "localhost", 0)) << "not a dotted address";
    EXPECT_FALSE(second.start(automation, "::1", 0));
    EXPECT_FALSE(second.running());

    // A second stop is accepted; after stopping, port() is back to 0, and the same object can
    // start and serve again.
    server.stop();
    server.stop();
    EXPECT_FALSE(server.running());
    EXPECT_EQ(server.port(), 0);
    // Started again, served again.
    ASSERT_TRUE(server.start(automation, "127.0.0.1", 0));
    HttpClient client(server.port());
    client.send(post("127.0.0.1:" + std::to_string(server.port()), R"({"jsonrpc":"2.0","id":1,"method":"ping"})"));
    EXPECT_EQ(split_answer(client.read_all()).status, 200);
}

// An http or https origin passes when its host is localhost in any case, an address beginning 127.
// or [::1], with or without a port; null, other hosts, other schemes, a path, an empty port and
// other IPv6 addresses do not.
TEST(McpAccess, LoopbackOriginsAndHosts) {
    struct OriginCase {
        const char* origin;
        bool allowed;
    };
    for (const OriginCase& c : {OriginCase{"http://localhost", true}, OriginCase{"http://LOCALHOST:8080", true},
                                OriginCase{"https://127.0.0.1:3000", true}, OriginCase{"http://127.1.2.3", true},
                                OriginCase{"http://[::1]:5173", true}, OriginCase{"null", false},
                                OriginCase{"http://localhost.evil.example", false},
                                OriginCase{"http://evil.example", false}, OriginCase{"file://", false},
                                OriginCase{"http://localhost:80/path", false},
                                OriginCase{"http://localhost:", false},
                                OriginCase{"http://128.0.0.1", false}, OriginCase{"ftp://localhost", false},
                                OriginCase{"http://[::2]", false}, OriginCase{"", false}})
        EXPECT_EQ(mcp::is_loopback_origin(c.origin), c.allowed) << c.origin;

    const mcp::AccessPolicy policy{"127.0.0.1", 8765};
    EXPECT_TRUE(mcp::is_allowed_host("127.0.0.1:8765", policy));
    EXPECT_TRUE(mcp::is_allowed_host("Localhost:8765", policy));
    EXPECT_FALSE(mcp::is_allowed_host("localhost", policy));
    EXPECT_FALSE(mcp::is_allowed_host("127.0.0.2:8765", policy));
    EXPECT_FALSE(mcp::is_allowed_host("attacker.example:8765", policy));
    EXPECT_TRUE(mcp::is_allowed_host("localhost", mcp::AccessPolicy{"127.0.0.1", 80}));

    // Bound to another address, the server cannot know the names it is reached by: the Host
    // is not checked (and start says so in a WARN line); origins still are.
    mcp::RequestReader open(mcp::AccessPolicy{"192.0.2.1", 8765}, {65536, 1 << 20});
    EXPECT_EQ(open.feed("POST /mcp HTTP/1.1\r\nHost: anything\r\nContent-Type: application/json\r\n"
                        "Content-Length: 2\r\n\r\n{}"),
              mcp::RequestReader::State::complete);
    EXPECT_EQ(open.body(), "{}");
    mcp::RequestReader cross(mcp::AccessPolicy{"192.0.2.1", 8765}, {65536, 1 << 20});
    EXPECT_EQ(cross.feed("POST /mcp HTTP/1.1\r\nHost: anything\r\nOrigin: https://evil.example\r\n\r\n"),
              mcp::RequestReader::State::refused);
}

}  // namespace
}  // namespace quorvel
