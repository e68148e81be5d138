// A headless program with one empty 640 x 400 figure that serves the automation socket
// (QUORVEL_AUTO_SOCKET) until SIGTERM or SIGINT: the peer of the Python client test.
#include <csignal>
#include <cstdio>

#include "app/app.hpp"
#include "automation/automation_server.hpp"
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
    quorvel::AutomationServer* server = app.automation_server();
    if (server == nullptr) {
        std::fputs("automation server did not start\n", stderr);
        return 1;
    }
    std::printf("ready %s\n", server->socket_path().c_str());
    std::fflush(stdout);
    // A headless run of a still figure would end after its first frame; this one goes on.
    while (quit == 0) app.step();
    app.shutdown_runtime();
    return 0;
}
