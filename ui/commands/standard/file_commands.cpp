// Image export, workspace and figure files.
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
#include "io/workspace.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/commands/standard/file_commands.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/saved_split_layout.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// The window's figures in tab order, with the ids of the ones the registry still holds.
struct WindowFigures {
    std::vector<Figure*> figures;
    std::vector<FigureId> ids;
};

WindowFigures window_figures(const CommandScope& scope) {
    WindowFigures out;
    if (scope.figures == nullptr) return out;
    for (FigureId id : scope.figures->ordered_ids) {
        if (Figure* figure = scope.bindings.registry->get(id)) {
            out.figures.push_back(figure);
            out.ids.push_back(id);
        }
    }
    return out;
}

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

// A workspace file that could not be written or read, with why, for the log, the status bar
// and the command's reply alike. Without a path, the folder's own reason names the place.
std::string report_workspace_failure(WindowUIContext& ui, const char* what,
                                     const std::string& path, const std::string& why) {
    std::string text;
    if (!path.empty()) {
        text = failure_text(what, path, why);
    } else if (!why.empty()) {
        text = std::string(what) + " failed: " + why;
    } else {
        text = failure_text(what, "(no workspace folder)", why);
    }
    QUORVEL_LOG_WARN("app", "{}", text);
    note(ui, text, true);
    return text;
}

// The file's figures from `first` on, by the titles their tabs had.
std::string figures_left_out(const WorkspaceData& data, std::size_t first) {
    std::string names;
    for (std::size_t i = first; i < data.figures.size(); ++i) {
        const WorkspaceData::FigureData& figure = data.figures[i];
        if (!names.empty()) names += ", ";
        if (!figure.custom_tab_title.empty()) {
            names += figure.custom_tab_title;
        } else if (!figure.title.empty()) {
            names += figure.title;
        } else {
            names += "Figure " + std::to_string(i + 1);
        }
    }
    return names;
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

bool save_workspace(const CommandScope& scope, std::string* failure) {
    WindowUIContext& ui = scope.ui();
    bool inspector_visible = true;
    float inspector_width = 320.0f;
    bool nav_rail_expanded = false;
    if (ui.imgui) {
        LayoutManager& layout = ui.imgui->layout_manager();
        inspector_visible = layout.is_inspector_visible();
        inspector_width = layout.inspector_width();
        nav_rail_expanded = layout.is_nav_rail_expanded();
    }

    const WindowFigures window = window_figures(scope);
    // The active figure goes into the file as its tab position, which is what the load
    // reads back (an id would not survive a new session's numbering).
    std::size_t active_position = 0;
    if (scope.figures != nullptr) {
        for (std::size_t i = 0; i < window.ids.size(); ++i)
            if (window.ids[i] == scope.figures->active_id) active_position = i;
    }
    WorkspaceData data = Workspace::capture(window.figures, active_position,
                                            ui::ThemeManager::instance().current_theme_name(),
                                            inspector_visible, inspector_width, nav_rail_expanded);

    if (DataInteraction* interaction = ui.data_interaction.get()) {
        data.crosshair_enabled = interaction->crosshair.enabled;
        data.tooltip_enabled = interaction->tooltip.enabled;
        for (const DataMarker& marker : interaction->markers.markers()) {
            WorkspaceData::MarkerData entry;
            entry.data_x = marker.data_x;
            entry.data_y = marker.data_y;
            entry.series_label = marker.series != nullptr ? marker.series->label_text : marker.label;
            entry.point_index = marker.point_index;
            data.markers.push_back(std::move(entry));
        }
    }
    if (scope.figures != nullptr) {
        for (std::size_t i = 0; i < data.figures.size() && i < window.ids.size(); ++i) {
            data.figures[i].custom_tab_title = scope.figures->get_title(window.ids[i]);
            data.figures[i].is_modified = scope.figures->is_modified(window.ids[i]);
        }
    }
    data.undo_count = ui.undo_mgr.undo_count();
    data.redo_count = ui.undo_mgr.redo_count();
    data.split_layout = capture_split_layout(ui.dock_system.split_view, window.ids);

    std::string why;
    const std::string path = Workspace::default_path(&why);
    if (!path.empty() && Workspace::save(path, data, &why)) return true;
    std::string text = report_workspace_failure(ui, "Workspace save", path, why);
    if (failure != nullptr) *failure = std::move(text);
    return false;
}

bool load_workspace(const CommandScope& scope, std::string* failure) {
    WorkspaceData data;
    std::string why;
    const std::string path = Workspace::default_path(&why);
    if (path.empty() || !Workspace::load(path, data, &why)) {
        std::string text = report_workspace_failure(scope.ui(), "Workspace load", path, why);
        if (failure != nullptr) *failure = std::move(text);
        return false;
    }
    const FigureRef current = scope.current_figure_ref();
    if (current.get() == nullptr) return false;
    WindowUIContext& ui = scope.ui();

    ViewSnapshot before = capture_view(current);
    const WindowFigures window = window_figures(scope);
    Workspace::apply(data, window.figures);
    push_view_change(ui.undo_mgr, "Load workspace", std::move(before), capture_view(current));

    if (DataInteraction* interaction = ui.data_interaction.get()) {
        interaction->crosshair.enabled = data.crosshair_enabled;
        interaction->tooltip.enabled = data.tooltip_enabled;
    }
    if (scope.figures != nullptr) {
        for (std::size_t i = 0; i < data.figures.size() && i < window.ids.size(); ++i) {
            if (!data.figures[i].custom_tab_title.empty())
                scope.figures->set_title(window.ids[i], data.figures[i].custom_tab_title);
        }
        if (data.active_figure_index < window.ids.size())
            scope.figures->queue_switch(window.ids[data.active_figure_index]);
    }
    if (!data.theme_name.empty()) {
        ui::ThemeManager& themes = ui::ThemeManager::instance();
        themes.set_theme(data.theme_name);
        themes.apply_to_imgui();
    }
    if (ui.imgui) {
        LayoutManager& layout = ui.imgui->layout_manager();
        layout.set_inspector_visible(data.inspector_visible);
        layout.set_nav_rail_expanded(data.nav_rail_expanded);
    }
    if (data.split_layout) apply_split_layout(ui.dock_system, *data.split_layout, window.ids);
    // Views of figures the window lacks have nowhere to go; the user hears which.
    if (data.figures.size() > window.ids.size()) {
        const std::string text =
            "Workspace loaded; not in this window: " + figures_left_out(data, window.ids.size());
        QUORVEL_LOG_INFO("app", "{}", text);
        note(ui, text, false);
    }
    return true;
}

void save_figure(const CommandScope& scope) {
    if (scope.current_figure() == nullptr) return;
    FigureSerializer::save_with_dialog(lookup_current(scope), nullptr,
                                       report_failure(scope, "Figure save"));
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

CommandBody file_save_workspace_command(const CommandScope& scope) {
    return [scope] {
        std::string failure;
        if (save_workspace(scope, &failure)) return CommandResult{};
        return CommandResult::failed(std::move(failure));
    };
}

CommandBody file_load_workspace_command(const CommandScope& scope) {
    return [scope] {
        std::string failure;
        if (load_workspace(scope, &failure)) return CommandResult{};
        if (!failure.empty()) return CommandResult::failed(std::move(failure));
        return no_current_figure();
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
