// Image export and figure files (the workspace: workspace_commands.cpp).
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/axes_base.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "core/series.hpp"
#include "io/figure_serializer.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/commands/standard/file_commands.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

std::string absolute_location(const std::string& relative) {
    std::error_code error;
    const std::filesystem::path where = std::filesystem::absolute(relative, error);
    return error ? relative : where.string();
}

// A message for whoever looks at this window; the status bar of a window without an
// interface has nobody to show it to, so the log line is the report then.
void note(WindowUIContext& ui, std::string text, bool is_error) {
    if (ui.imgui) ui.imgui->show_status_note(std::move(text), is_error);
}

// What the status bar and a command's reply say of a file that could not be written or read.
std::string failure_text(const char* what, const std::string& path, const std::string& why) {
    return std::string(what) + " failed: " + path +
           (why.empty() ? std::string() : " (" + why + ")");
}

// The same, for an answer that arrives after the window may have gone.
FigureFileFailed report_failure(const CommandScope& scope, const char* what) {
    std::weak_ptr<void> alive;
    ImGuiIntegration* imgui = scope.ui().imgui.get();
    if (imgui != nullptr) alive = imgui->lifetime();
    return [what, imgui, alive](const std::string& path, const std::string& why) {
        QUORVEL_LOG_WARN("figure_file", "{} failed: {}", what, path);
        // The log has the reason already, from where it arose; the status bar needs it too.
        if (imgui != nullptr && !alive.expired())
            imgui->show_status_note(failure_text(what, path, why), true);
    };
}

// A figure file written completely, said where the save was asked for, as an export says it.
FigureFileSaved report_saved(const CommandScope& scope) {
    std::weak_ptr<void> alive;
    ImGuiIntegration* imgui = scope.ui().imgui.get();
    if (imgui != nullptr) alive = imgui->lifetime();
    return [imgui, alive](const std::string& path) {
        const std::string text = "Saved figure: " + path;
        QUORVEL_LOG_INFO("figure_file", "{}", text);
        if (imgui != nullptr && !alive.expired()) imgui->show_status_note(text, false);
    };
}

void request_export(const CommandScope& scope, bool png) {
    Figure* figure = scope.current_figure();
    if (figure == nullptr) return;
    const char* name = png ? export_png_file_name : export_svg_file_name;
    const std::string where = absolute_location(name);
    if (png) {
        // Written where the status bar says, even if the working folder changes meanwhile.
        figure->save_png(where);
        ++scope.ui().png_exports_asked;
        scope.ui().last_png_export = where;
    } else {
        // Each request is its own: a second one before the runtime gets to the first keeps both.
        scope.ui().svg_exports.push_back({scope.bindings.registry->find_id(figure), where});
    }
    QUORVEL_LOG_INFO("app", "Exporting {} to {}", png ? "PNG" : "SVG", where);
    note(scope.ui(), std::string("Exporting ") + (png ? "PNG" : "SVG") + " to " + where, false);
}

// Looks the figure up by id when the dialog answers: it may have been closed meanwhile.
FigureLookup lookup_current(const CommandScope& scope) {
    const FigureRef ref = scope.current_figure_ref();
    return [ref] { return ref.get(); };
}

// A figure that a view fills is the view's: the file is read into a figure of its own, which
// joins the window (in the active pane, made active) once it has been read completely.
// Nothing of the view's figure changes, and a file that cannot be read adds nothing.
void load_figure_as_new(const CommandScope& scope, std::string view_figure) {
    const Figure* current = scope.current_figure();
    auto staged = std::make_shared<std::unique_ptr<Figure>>(
        std::make_unique<Figure>(FigureConfig{current->width, current->height}));
    WindowUIContext* ui = &scope.ui();
    const std::weak_ptr<WindowUIContext*> alive = ui->alive_token;
    FigureManager* figures = scope.figures;
    // The window's figures change between frames, never while one is drawn.
    FigureFileDone adopt = [staged, ui, alive, figures, view_figure](bool ok) {
        if (!ok || alive.expired() || !*staged) return;
        auto join = [staged, ui, figures, view_figure] {
            const FigureId id = figures->adopt_figure(std::move(*staged));
            if (id == INVALID_FIGURE_ID) return;
            const std::string text = "Figure file loaded as " + figures->get_title(id) + ": " +
                                     view_figure + " stays with its view";
            QUORVEL_LOG_INFO("figure_file", "{}", text);
            note(*ui, text, false);
        };
        if (ui->imgui) {
            ui->imgui->defer_between_frames(std::move(join));
        } else {
            join();
        }
    };
    FigureSerializer::load_with_dialog([staged] { return staged->get(); }, std::move(adopt),
                                       report_failure(scope, "Figure load"));
}

}  // namespace

void save_figure(const CommandScope& scope) {
    if (scope.current_figure() == nullptr) return;
    FigureSerializer::save_with_dialog(lookup_current(scope), nullptr,
                                       report_failure(scope, "Figure save"), report_saved(scope));
}

void load_figure(const CommandScope& scope) {
    const Figure* current = scope.current_figure();
    if (current == nullptr) return;
    if (scope.figures != nullptr && scope.figures->view_figure_name) {
        const FigureId id = scope.bindings.registry->find_id(current);
        std::string view_figure = scope.figures->view_figure_name(id);
        if (!view_figure.empty()) {
            load_figure_as_new(scope, std::move(view_figure));
            return;
        }
    }
    const FigureRef ref = scope.current_figure_ref();
    WindowManager* windows = scope.bindings.window_manager;
    // Only a file that was read and accepted replaces the figure's axes; every window then
    // forgets what it held of the old ones (selection, hover, markers, home limits) while
    // they still exist. A refused file leaves all of it alone.
    FigureAccepted forget_old_axes = [windows](Figure& figure) {
        if (windows != nullptr) windows->clear_figure_caches(&figure);
    };
    FigureSerializer::load_with_dialog(
        lookup_current(scope),
        [ref](bool) {
            Figure* figure = ref.get();
            if (figure == nullptr) return;
            for (const auto& axes : figure->all_axes) {
                if (!axes) continue;
                for (const auto& series : axes->series())
                    if (series) series->dirty = true;
            }
        },
        report_failure(scope, "Figure load"), std::move(forget_old_axes));
}

// The export bodies only record the request; the runtime writes the file after the frame
// and says in this window's status bar what became of it.
CommandBody file_export_png_command(const CommandScope& scope) {
    return [scope] {
        if (scope.current_figure() == nullptr) return no_current_figure();
        request_export(scope, true);
        return CommandResult{};
    };
}

CommandBody file_export_svg_command(const CommandScope& scope) {
    return [scope] {
        if (scope.current_figure() == nullptr) return no_current_figure();
        request_export(scope, false);
        return CommandResult{};
    };
}

// The figure file bodies open the file chooser; the file is written or read when the user
// answers it, and a failure then is reported in the log and the status bar.
CommandBody file_save_figure_command(const CommandScope& scope) {
    return [scope] {
        if (scope.current_figure() == nullptr) return no_current_figure();
        save_figure(scope);
        return CommandResult{};
    };
}

CommandBody file_load_figure_command(const CommandScope& scope) {
    return [scope] {
        if (scope.current_figure() == nullptr) return no_current_figure();
        load_figure(scope);
        return CommandResult{};
    };
}

}  // namespace quorvel
