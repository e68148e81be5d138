#include "adapters/px4/px4_program.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/interaction/data_interaction.hpp"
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
    left_title_.clear();
    if (Figure* left = app.registry().get(canvas_id_)) {
        left->on_frame = nullptr;
        closed_canvas_.reset();
        for (const auto& window : windows->windows()) {
            const FigureManager* other = window->ui_ctx ? window->ui_ctx->fig_manager : nullptr;
            if (other != nullptr && other->id_to_pos(canvas_id_) != FigureManager::npos)
                left_title_ = other->get_title(canvas_id_);
        }
    }
    shell.canvas.canvas_figure = nullptr;
    canvas_id_ = figures.create_figure(shell.config.figure);
    if (Figure* canvas = app.registry().get(canvas_id_)) adopt_canvas(*canvas);
    canvas_replaced_ = true;
}

void Px4Program::tell_canvas_replaced() {
    if (!canvas_replaced_) return;
    canvas_replaced_ = false;
    std::optional<CanvasKeepsake> keepsake = std::move(closed_canvas_);
    closed_canvas_.reset();
    WindowManager* windows = app.window_manager();
    WindowContext* main = windows != nullptr ? windows->find_window(windows->main_window_id()) : nullptr;
    Figure* canvas = app.registry().get(canvas_id_);
    if (main == nullptr || !main->ui_ctx || main->ui_ctx->fig_manager == nullptr || canvas == nullptr)
        return;
    WindowUIContext& ui = *main->ui_ctx;
    const std::string what = shell.canvas_figure_name();
    const std::string now = ui.fig_manager->get_title(canvas_id_);
    std::string note;
    if (keepsake && ui.data_interaction) {
        const KeepsakeGiven given = give_canvas_keepsake(*keepsake, *canvas, *ui.data_interaction);
        note = canvas_replaced_note(*keepsake, given, what, now);
    } else if (!left_title_.empty()) {
        note = left_title_ + " went to another window and keeps its picture; " + what +
               " is drawn again as " + now;
    }
    QUORVEL_LOG_INFO("px4", "{}", note);
    if (ui.imgui && !note.empty()) ui.imgui->show_status_note(note, false);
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
            // What the user set on the canvas is taken while it still has its markers: the
            // window forgets them before the figure is destroyed.
            WindowUIContext* ui = main->ui_ctx.get();
            figures.on_figure_closed = [this, ui, previous = figures.on_figure_closed](FigureId id) {
                if (previous) previous(id);
                Figure* closing = app.registry().get(id);
                if (id != canvas_id_ || closing == nullptr || !ui->data_interaction) return;
                closed_canvas_ = take_canvas_keepsake(*closing, ui->data_interaction->markers,
                                                      ui->fig_manager->get_title(id));
            };
            // The shell fills the canvas and would redraw its plots over a figure file
            // loaded into it: such a file opens as a figure of its own.
            figures.view_figure_name = [this](FigureId id) {
                const Figure* canvas = shell.canvas.canvas_figure;
                if (canvas == nullptr || app.registry().get(id) != canvas) return std::string();
                return shell.canvas_figure_name();
            };
        }
        // Auto Plot and a reopen of the log are steps of the window the canvas lives in, and
        // what they take away is said in its status bar; they keep its data markers.
        if (main != nullptr && main->ui_ctx) {
            WindowUIContext& ui = *main->ui_ctx;
            shell.canvas.undo_manager = &ui.undo_mgr;
            if (ui.data_interaction) shell.canvas.data_markers = &ui.data_interaction->markers;
            ImGuiIntegration* imgui = ui.imgui.get();
            shell.canvas.tell_user = [imgui](const std::string& note) {
                if (imgui != nullptr) imgui->show_status_note(note, false);
            };
            shell.canvas.between_frames = [imgui](std::function<void()> work) {
                const ImGuiContext* drawing = ImGui::GetCurrentContext();
                if (imgui != nullptr && drawing != nullptr && drawing->WithinFrameScope) {
                    imgui->defer_between_frames(std::move(work));
                } else {
                    work();
                }
            };
        }
    }
    if (WindowUIContext* ctx = app.ui_context(); ctx != nullptr && ctx->imgui) {
        ImGuiIntegration& ui = *ctx->imgui;
        ui.enable_docking();
        ui.set_extra_draw_callback([this] { shell.draw(); });
        shell.set_layout(&ui.layout_manager());
        shell.set_window_interface(&ui);
    }
    ui::set_file_chooser(&shell.file_chooser);
    shell.set_window_manager(app.window_manager());
    return true;
}

StepResult Px4Program::step() {
    if (running_) {
        keep_canvas_figure();
        shell.poll();
        tell_canvas_replaced();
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
            if (main != nullptr && main->ui_ctx && main->ui_ctx->fig_manager != nullptr) {
                main->ui_ctx->fig_manager->view_figure_name = nullptr;
                main->ui_ctx->fig_manager->on_figure_closed = nullptr;
            }
        }
        shell.set_layout(nullptr);
        shell.set_window_interface(nullptr);
        shell.set_window_manager(nullptr);
        shell.canvas.canvas_figure = nullptr;  // nothing plots after the run
        shell.canvas.undo_manager = nullptr;
        shell.canvas.data_markers = nullptr;
        shell.canvas.tell_user = nullptr;
        shell.canvas.between_frames = nullptr;
        ui::set_file_chooser(nullptr);
        app.shutdown_runtime();
    }
    shell.shutdown();
}

}  // namespace quorvel::adapters::px4
