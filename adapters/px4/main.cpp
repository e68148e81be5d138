// quorvel-px4: a desktop viewer of PX4 flight logs and live MAVLink telemetry.
#include <csignal>
#include <cstdio>
#include <string>

#include "adapters/px4/px4_app_config.hpp"
#include "adapters/px4/px4_app_shell.hpp"
#include "app/app.hpp"
#include "app/window_ui_context.hpp"
#include "core/figure.hpp"
#include "ui/file_chooser.hpp"
#include "ui/imgui_integration.hpp"
#include "ui/layout_manager.hpp"

namespace {

using quorvel::adapters::px4::Px4AppShell;

// The running shell, for the signal handler; set only while the shell is alive.
Px4AppShell* g_shell = nullptr;

extern "C" void request_quit(int) {
    if (g_shell != nullptr) g_shell->quit_requested.store(true);
}

}  // namespace

int main(int argc, char** argv) {
    namespace px4 = quorvel::adapters::px4;
    static_assert(std::atomic<bool>::is_always_lock_free);

    std::string message;
    const px4::Px4AppConfig config = px4::parse_px4_args(argc, argv, message);
    if (!message.empty()) {
        if (message.rfind("Usage:", 0) == 0) {
            std::fputs(message.c_str(), stdout);
            std::fputs("\n", stdout);
            return 0;
        }
        std::fprintf(stderr, "%s\n\n", message.c_str());
        std::fputs(px4::kPx4Usage, stderr);
        return 2;
    }

    std::printf("quorvel-px4 %s\n", px4::adapter_version());
    std::fflush(stdout);

    quorvel::App app(quorvel::AppConfig{false, ""});
    quorvel::Figure& figure = app.figure(config.figure);

    Px4AppShell shell(config);
    shell.canvas.canvas_figure = &figure;
    g_shell = &shell;
    std::signal(SIGINT, request_quit);
    std::signal(SIGTERM, request_quit);

    if (!shell.init()) {
        std::fputs("quorvel-px4: failed to initialise\n", stderr);
        g_shell = nullptr;
        return 1;
    }

    figure.animate().fps(60.0f).on_frame([&shell](quorvel::Frame&) { shell.poll(); }).loop(true).play();
    app.init_runtime();

    // The viewer exists to be looked at: without a window there is nothing to run.
    if (app.window_manager() == nullptr) {
        std::fputs("quorvel-px4: cannot open a window (no display, or no Vulkan surface on it); "
                   "quorvel-px4 needs a display\n",
                   stderr);
        app.shutdown_runtime();
        shell.shutdown();
        g_shell = nullptr;
        return 1;
    }

    quorvel::ImGuiIntegration* ui = nullptr;
    if (quorvel::WindowUIContext* ctx = app.ui_context(); ctx != nullptr) {
        ui = ctx->imgui.get();
    }
    if (ui != nullptr) {
        ui->enable_docking();
        ui->set_extra_draw_callback([&shell] { shell.draw(); });
        shell.set_layout(&ui->layout_manager());
    }
    quorvel::ui::set_file_chooser(&shell.file_chooser);
    shell.set_window_manager(app.window_manager());

    std::printf("quorvel-px4: ready.  Ctrl+C to exit.\n");
    std::fflush(stdout);
    while (!shell.quit_requested.load()) {
        const quorvel::StepResult result = app.step();
        shell.process_pending_panels();
        if (result.done) break;
    }

    std::printf("quorvel-px4: shutting down.\n");
    std::fflush(stdout);
    if (quorvel::WindowUIContext* ctx = app.ui_context(); ctx != nullptr && ctx->imgui) {
        ctx->imgui->set_extra_draw_callback({});
        ctx->imgui->layout_manager().set_host_insets({});
    }
    shell.set_layout(nullptr);
    quorvel::ui::set_file_chooser(nullptr);
    app.shutdown_runtime();
    shell.shutdown();
    g_shell = nullptr;
    return 0;
}
