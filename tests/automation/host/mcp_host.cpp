// A headless program with one 640 x 400 figure whose automation server is offered over MCP
// on a port the system chooses, until SIGTERM or SIGINT: the peer of the MCP SDK client test.
// Prints "ready ENDPOINT" once it serves.
#include <csignal>
#include <cstdio>

#include "app/app.hpp"
#include "automation/automation_server.hpp"
#include "automation/mcp_server.hpp"
#include "core/figure.hpp"

namespace {

volatile std::sig_atomic_t quit = 0;

void on_signal(int) { quit = 1; }

}  // namespace

int main() {
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    quorvel::AppConfig config;
    config.headless = true;
    quorvel::App app(config);
    quorvel::FigureConfig size;
    size.width = 640;
    size.height = 400;
    app.figure(size).subplot(1, 1, 1);
    app.init_runtime();
    quorvel::AutomationServer* automation = app.automation_server();
    if (automation == nullptr) {
        std::fputs("automation server did not start\n", stderr);
        return 1;
    }
    // The runtime's own MCP server listens on the fixed port of the environment, which a
    // test cannot count on being free.
    quorvel::McpServer mcp;
    if (!mcp.start(*automation, "127.0.0.1", 0)) {
        std::fputs("MCP server did not start\n", stderr);
        return 1;
    }
    std::printf("ready %s\n", mcp.endpoint().c_str());
    std::fflush(stdout);
    // A headless run of a still figure would end after its first frame; this one goes on.
    while (quit == 0) app.step();
    mcp.stop();
    app.shutdown_runtime();
    return 0;
}
