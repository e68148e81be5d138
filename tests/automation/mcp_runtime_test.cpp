// The MCP server in the running App: started from the environment after the automation
// server, tool calls carried out by the real methods on the main thread, stopped before the
// automation server at shutdown.
#include <gtest/gtest.h>

#include <future>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "automation/automation_server.hpp"
#include "automation/mcp_server.hpp"
#include "automation_test_support.hpp"
#include "core/figure.hpp"
#include "mcp_test_client.hpp"
#include "ui/commands/log_capture.hpp"
#include "tests/scoped_env.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

using quorvel::test::ScopedEnv;

// A loopback port that was free a moment ago.
std::uint16_t free_port() {
    // Binding to port 0 of loopback makes the kernel choose the port, and getsockname reads the
    // chosen one back into address; its port stays in network order until ntohs.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs the App with headless set, so init_runtime and step are driven here with no window.
AppConfig headless() {
    AppConfig config;
    config.headless = true;
    return config;
}

// Keeps the test's log capture in place.
AppHooks quiet_hooks() {
    AppHooks hooks;
    hooks.setup_logging = [] {};
    return hooks;
}

// Size of the one figure each test creates; it is the figure that the later tool calls reach as
// figure_id 1.
FigureConfig small() {
    FigureConfig size;
    size.width = 320;
    size.height = 200;
    return size;
}

TEST(McpRuntime, ServesToolCallsThroughTheMainThreadAndStopsAtShutdown) {
    test::TempDir dir;
    const std::uint16_t port = free_port();
    ScopedEnv socket("QUORVEL_AUTO_SOCKET", dir.path() + "/auto.sock");
    ScopedEnv mcp_port("QUORVEL_MCP_PORT", std::to_string(port));
    ScopedEnv mcp_bind("QUORVEL_MCP_BIND", "");
    // Installed before the App is built, so its start-up lines are counted; quiet_hooks keeps the
    // App from replacing this capture with its own logging.
    test::LogCapture log;
    App app(headless(), quiet_hooks());
    app.figure(small()).subplot(1, 1, 1);
    // Starts the automation server and then the MCP server from the environment set above.
    app.init_runtime();
    ASSERT_NE(app.mcp_server(), nullptr);
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
    EXPECT_EQ(app.mcp_server()->endpoint(), endpoint);
    // Each start-up line appears exactly once, one from the MCP server and one from the App.
    EXPECT_EQ(log.count("mcp: Listening on " + endpoint), 1u);
    EXPECT_EQ(log.count("app: MCP server started: " + endpoint), 1u);

    // Each call posts one tools/call request from another thread while this thread pumps
    // app.step(), because the tool runs only when the main loop steps; without the stepping the
    // request would not be answered.
    const auto call = [&](const std::string& tool, const std::string& arguments) {
        auto reply = std::async(std::launch::async, [&] {
            test::HttpClient client(port);
            client.send(test::post("localhost:" + std::to_string(port),
                                   R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" +
                                       tool + R"(","arguments":)" + arguments + "}}"));
            return test::split_answer(client.read_all());
        });
        while (reply.wait_for(1ms) != std::future_status::ready) app.step();
        const test::Answer answer = reply.get();
        EXPECT_EQ(answer.status, 200) << answer.body;
        // Returns only the JSON-RPC result, where a tool's own failure shows as isError rather
        // than as an HTTP or JSON-RPC error.
        return Json::parse(answer.body)["result"];
    };
    // The advertised defaults reach the method: a 100-point line.
    const Json added = call("add_series", R"({"figure_id":1})");
    EXPECT_FALSE(added.contains("isError")) << added;
    EXPECT_EQ(added["structuredContent"]["series_count"], 1);
    const Json info = call("get_figure_info", R"({"figure_id":1})")["structuredContent"];
    ASSERT_EQ(info["axes"][0]["series"].size(), 1u) << info;
    EXPECT_EQ(info["axes"][0]["series"][0]["point_count"], 100);
    // The method's own refusals come back as tool errors.
    const Json missing = call("get_figure_info", R"({"figure_id":9})");
    EXPECT_EQ(missing["isError"], true);
    EXPECT_EQ(missing["content"][0]["text"], "Figure not found");

    // Stops the MCP server as part of the runtime shutdown; afterwards mcp_server() is null and a
    // new client cannot connect to the port.
    app.shutdown_runtime();
    EXPECT_EQ(app.mcp_server(), nullptr);
    test::HttpClient after(port);
    EXPECT_FALSE(after.connected()) << "the port is closed at shutdown";
}

// A bind address that is not a dotted IPv4 address makes only the MCP start fail, logged once; the
// automation server still runs, and a step and a shutdown with no MCP server still work.
TEST(McpRuntime, BadBindAddressLeavesTheRunWithoutMcp) {
    test::TempDir dir;
    ScopedEnv socket("QUORVEL_AUTO_SOCKET", dir.path() + "/auto.sock");
    ScopedEnv mcp_bind("QUORVEL_MCP_BIND", "not-an-address");
    test::LogCapture log;
    App app(headless(), quiet_hooks());
    app.figure(small()).subplot(1, 1, 1);
    app.init_runtime();
    EXPECT_EQ(app.mcp_server(), nullptr);
    EXPECT_NE(app.automation_server(), nullptr);
    EXPECT_EQ(log.count("mcp: Invalid bind address: not-an-address"), 1u);
    app.step();
    app.shutdown_runtime();
}

}  // namespace
}  // namespace quorvel
