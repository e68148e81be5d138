#include "adapters/px4/px4_program.hpp"

#include "core/figure.hpp"
#include "io/file_chooser.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::adapters::px4 {

Px4Program::Px4Program(const Px4AppConfig& config, const AppHooks& hooks)
    : app(AppConfig{false, ""}, hooks), figure(app.figure(config.figure)), shell(config) {
    shell.canvas.canvas_figure = &figure;
    canvas_id_ = app.registry().find_id(&figure);
}

Px4Program::~Px4Program() { stop(); }

void Px4Program::adopt_canvas(Figure& canvas) {
    // Animated so that its window draws every frame: live data and queued work show at once.
    // The work itself runs in step(), not in this callback, so it goes on whatever is shown.
    canvas.animate().fps(60.0f).on_frame([](Frame&) {}).loop(true).play();
    shell.canvas.canvas_figure = &canvas;
    shell.canvas.synced_revision = -1;  // the next poll draws the shell's plots into it
}

void Px4Program::keep_canvas_figure() {
    WindowManager* windows = app.window_manager();
    WindowContext* main = windows != nullptr ? windows->find_window(windows->main_window_id()) : nullptr;
    if (main == nullptr || main->should_close || !main->ui_ctx || main->ui_ctx->fig_manager == nullptr)
        return;
    FigureManager& figures = *main->ui_ctx->fig_manager;
    if (figures.id_to_pos(canvas_id_) != FigureManager::npos) return;

    // The canvas left the main window. A figure that lives on elsewhere keeps its picture
    // but no longer animates; it is no longer the shell's.
    if (Figure* left = app.registry().get(canvas_id_)) left->on_frame = nullptr;
    shell.canvas.canvas_figure = nullptr;
    canvas_id_ = figures.create_figure(shell.config.figure);
    if (Figure* canvas = app.registry().get(canvas_id_)) adopt_canvas(*canvas);
}

bool Px4Program::start() {
    shell.init();
    if (shell.quit_requested.load()) {
        stop();
        return false;
    }
    adopt_canvas(figure);
    app.init_runtime();
    running_ = true;
    if (app.window_manager() == nullptr || shell.quit_requested.load()) {
        stop();
        return false;
    }
    // The shell plots into the main window's figure: closing the last one would only bring
    // an identical canvas back, so it is refused (the status bar says why).
    if (WindowManager* windows = app.window_manager()) {
        WindowContext* main = windows->find_window(windows->main_window_id());
        if (main != nullptr && main->ui_ctx && main->ui_ctx->fig_manager != nullptr) {
            FigureManager& figures = *main->ui_ctx->fig_manager;
            figures.keep_last_figure = true;
            // The shell fills the canvas and would redraw its plots over a figure file
            // loaded into it: such a file opens as a figure of its own.
            figures.view_figure_name = [this](FigureId id) {
                const Figure* canvas = shell.canvas.canvas_figure;
                if (canvas == nullptr || app.registry().get(id) != canvas) return std::string();
                return shell.canvas_figure_name();
            };
        }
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
    if (running_) {
        keep_canvas_figure();
        shell.poll();
    }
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
        if (WindowManager* windows = app.window_manager()) {
            WindowContext* main = windows->find_window(windows->main_window_id());
            if (main != nullptr && main->ui_ctx && main->ui_ctx->fig_manager != nullptr)
                main->ui_ctx->fig_manager->view_figure_name = nullptr;
        }
        shell.set_layout(nullptr);
        shell.set_window_manager(nullptr);
        shell.canvas.canvas_figure = nullptr;  // nothing plots after the run
        ui::set_file_chooser(nullptr);
        app.shutdown_runtime();
    }
    shell.shutdown();
}

}  // namespace quorvel::adapters::px4
