#include "adapters/px4/px4_program.hpp"

#include "app/window_ui_context.hpp"
#include "core/figure.hpp"
#include "ui/file_chooser.hpp"
#include "ui/imgui_integration.hpp"
#include "ui/layout_manager.hpp"

namespace quorvel::adapters::px4 {

Px4Program::Px4Program(const Px4AppConfig& config, const AppHooks& hooks)
    : app(AppConfig{false, ""}, hooks), figure(app.figure(config.figure)), shell(config) {
    shell.canvas.canvas_figure = &figure;
}

Px4Program::~Px4Program() { stop(); }

bool Px4Program::start() {
    shell.init();
    figure.animate().fps(60.0f).on_frame([this](Frame&) { shell.poll(); }).loop(true).play();
    app.init_runtime();
    running_ = true;
    if (app.window_manager() == nullptr) {
        stop();
        return false;
    }
    if (WindowUIContext* ctx = app.ui_context(); ctx != nullptr && ctx->imgui) {
        ImGuiIntegration& ui = *ctx->imgui;
        ui.enable_docking();
        ui.set_extra_draw_callback([this] { shell.draw(); });
        shell.set_layout(&ui.layout_manager());
    }
    ui::set_file_chooser(&shell.file_chooser);
    shell.set_window_manager(app.window_manager());
    return true;
}

StepResult Px4Program::step() {
    const StepResult result = app.step();
    shell.process_pending_panels();
    return result;
}

void Px4Program::stop() {
    if (running_) {
        running_ = false;
        // Nothing calls into the shell from here on.
        if (WindowUIContext* ctx = app.ui_context(); ctx != nullptr && ctx->imgui) {
            ctx->imgui->set_extra_draw_callback({});
            ctx->imgui->layout_manager().set_host_insets({});
        }
        shell.set_layout(nullptr);
        shell.set_window_manager(nullptr);
        ui::set_file_chooser(nullptr);
        app.shutdown_runtime();
    }
    shell.shutdown();
}

}  // namespace quorvel::adapters::px4
