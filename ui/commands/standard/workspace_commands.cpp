// Saving and loading the workspace: the figures of every window, their views, tab titles and
// data markers, the window's panels and the theme.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "core/series.hpp"
#include "io/workspace.hpp"
#include "io/workspace_apply_backup.hpp"
#include "render/window_context.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/commands/standard/file_commands.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/standard/workspace_edits.hpp"
#include "ui/commands/standard/workspace_load_step.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/interaction/workspace_markers.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/saved_split_layout.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"
#include "ui/window/workspace_figures.hpp"

namespace quorvel {
namespace {

void note(WindowUIContext& ui, const std::string& text, bool is_error) {
    if (ui.imgui) ui.imgui->show_status_note(text, is_error);
}

// A workspace file that could not be written or read, with why, for the log, the status bar
// and the command's reply alike. Without a path, the folder's own reason names the place.
std::string report_workspace_failure(WindowUIContext& ui, const char* what,
                                     const std::string& path, const std::string& why) {
    std::string text;
    if (!path.empty()) {
        text = std::string(what) + " failed: " + path + (why.empty() ? "" : " (" + why + ")");
    } else if (!why.empty()) {
        text = std::string(what) + " failed: " + why;
    } else {
        text = std::string(what) + " failed: (no workspace folder)";
    }
    QUORVEL_LOG_WARN("app", "{}", text);
    note(ui, text, true);
    return text;
}

// What an exception says, in words, with what it was thrown for ("putting back the edits of
// amps: not enough memory").
std::string exception_text(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    } catch (const std::exception& e) {
        try {
            std::rethrow_if_nested(e);
        } catch (...) {
            return std::string(e.what()) + ": " + exception_text(std::current_exception());
        }
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

// The name a figure record goes by: the title its tab had.
std::string record_name(const WorkspaceData& data, std::size_t record) {
    const WorkspaceData::FigureData& figure = data.figures[record];
    if (!figure.custom_tab_title.empty()) return figure.custom_tab_title;
    if (!figure.title.empty()) return figure.title;
    return "Figure " + std::to_string(record + 1);
}

void add_name(std::string& list, const std::string& name) {
    if (!list.empty()) list += ", ";
    list += name;
}

// Every window's figures in file order, with the window each is in.
struct AllFigures {
    std::vector<Figure*> figures;
    std::vector<FigureId> ids;
    std::vector<std::size_t> window;  // position in the window list
};

AllFigures all_figures(const std::vector<WorkspaceWindow>& windows, FigureRegistry& registry) {
    AllFigures all;
    for (std::size_t k = 0; k < windows.size(); ++k) {
        for (const FigureId id : windows[k].figures) {
            all.figures.push_back(registry.get(id));
            all.ids.push_back(id);
            all.window.push_back(k);
        }
    }
    return all;
}

// Where the n-th window a load opens goes: down and right of the main window, each a step
// further, so that none hides the main window or another.
void new_window_place(WindowManager& manager, const WorkspaceWindow& main, std::size_t n,
                      std::int32_t& x, std::int32_t& y) {
    constexpr int step = 48;
    int left = 0, top = 0;
    if (const WindowContext* window = manager.find_window(main.id);
        window != nullptr && window->glfw_window != nullptr)
        glfwGetWindowPos(window->glfw_window, &left, &top);
    x = left + step * static_cast<int>(n + 1);
    y = top + step * static_cast<int>(n + 1);
}

// The figures a load sends to other windows, and those it cannot.
struct Placement {
    std::vector<bool> moving;  // per record
    std::string moved;
    std::string kept_here;
    std::vector<std::function<void()>> requests;  // to the runtime, once the load holds
};

// Plans to send the figures the file placed in other windows than the one they are in now
// back there: into that window when it is open, else into a new one (the first such figure
// opens it and the others join it). The runtime moves them between frames once `requests`
// are made. Without the runtime's hooks they stay where they are; either way their names are
// collected.
Placement place_figures(const WorkspaceData& data, const std::vector<FigureId>& match,
                        const std::vector<WorkspaceWindow>& windows, WindowManager* manager,
                        FigureRegistry& registry) {
    Placement out;
    out.moving.assign(match.size(), false);
    const WindowManager::FigureDetachHook detach =
        manager != nullptr ? manager->on_figure_detach() : nullptr;
    const WindowManager::FigureMoveHook move =
        manager != nullptr ? manager->on_figure_move() : nullptr;
    std::map<std::size_t, FigureId> opened;  // a file window with no window open: its lead
    for (std::size_t r = 0; r < match.size(); ++r) {
        const FigureId id = match[r];
        if (id == INVALID_FIGURE_ID) continue;
        const std::size_t now = window_showing(windows, id);
        const std::size_t wanted = data.figures[r].window;
        if (now == wanted || now >= windows.size()) continue;
        const std::string name = windows[now].ui->fig_manager->get_title(id);
        const bool open = wanted < windows.size();
        if (!move || (!open && !opened.contains(wanted) && !detach)) {
            add_name(out.kept_here, name);
            continue;
        }
        if (open) {
            out.requests.push_back([move, id, to = windows[wanted].id] {
                move(id, to, 0, 0.0f, 0.0f, INVALID_FIGURE_ID);
            });
        } else if (const auto lead = opened.find(wanted); lead != opened.end()) {
            out.requests.push_back(
                [move, id, lead = lead->second] { move(id, 0, 0, 0.0f, 0.0f, lead); });
        } else {
            const Figure* figure = registry.get(id);
            const std::uint32_t width = figure != nullptr && figure->width != 0 ? figure->width : 800;
            const std::uint32_t height =
                figure != nullptr && figure->height != 0 ? figure->height : 600;
            std::int32_t x = 0, y = 0;
            new_window_place(*manager, windows.front(), opened.size(), x, y);
            out.requests.push_back(
                [detach, id, width, height, name, x, y] { detach(id, width, height, name, x, y); });
            opened[wanted] = id;
        }
        out.moving[r] = true;
        add_name(out.moved, name);
    }
    return out;
}

// The main window's panes as the file laid them out. Record p is the figure that took it
// while that figure stays in the main window; the main window's other figures join the
// active pane. A layout naming a record the main window will not show is not applied (the
// log says why).
void lay_out_main_window(const WorkspaceData& data, const std::vector<FigureId>& match,
                         const Placement& placement, const WorkspaceWindow& main) {
    if (!data.split_layout) return;
    std::vector<FigureId> ids;
    for (std::size_t p = 0; p < match.size(); ++p) {
        const FigureId id = match[p];
        const bool in_main = std::find(main.figures.begin(), main.figures.end(), id) !=
                             main.figures.end();
        if (!in_main || placement.moving[p]) break;
        ids.push_back(id);
    }
    std::size_t highest = 0;
    std::vector<const WorkspaceData::PaneData*> stack{&data.split_layout->root};
    while (!stack.empty()) {
        const WorkspaceData::PaneData* pane = stack.back();
        stack.pop_back();
        for (const std::size_t p : pane->figures) highest = std::max(highest, p);
        for (const auto& child : pane->children) stack.push_back(&child);
    }
    // Only a layout within the records named so far may take the main window's others along.
    if (highest < ids.size()) {
        for (const FigureId id : main.figures)
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    apply_split_layout(main.ui->dock_system, *data.split_layout, ids);
}

// Puts the file's data markers back, each in the window that shows its figure; one already
// there is not doubled. Returns the series of the markers that found no point to go on.
std::string restore_markers(const WorkspaceData& data, const std::vector<Figure*>& by_record,
                            const std::vector<FigureId>& match,
                            const std::vector<WorkspaceWindow>& windows, std::size_t& missed) {
    std::vector<std::string> names;
    missed = 0;
    for (const WorkspaceData::MarkerData& marker : data.markers) {
        const MarkerTarget target = find_marker_target(marker, by_record);
        bool placed = false;
        if (target.series != nullptr) {
            const auto record = std::find(by_record.begin(), by_record.end(), target.figure);
            const std::size_t k = window_showing(
                windows, match[static_cast<std::size_t>(record - by_record.begin())]);
            DataInteraction* interaction =
                k < windows.size() ? windows[k].ui->data_interaction.get() : nullptr;
            placed = interaction != nullptr &&
                     interaction->put_back_marker(target.series, marker.point_index, target.axes,
                                                  marker.on_point, marker.data_x, marker.data_y);
        }
        if (placed) continue;
        ++missed;
        const std::string name =
            marker.series_label.empty() ? std::string("an unnamed series") : marker.series_label;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::string list;
    for (const std::string& name : names) add_name(list, name);
    return list;
}

// How many markers each window has.
std::vector<std::size_t> marker_counts(const std::vector<WorkspaceWindow>& windows) {
    std::vector<std::size_t> counts;
    for (const WorkspaceWindow& window : windows)
        counts.push_back(window.ui->data_interaction ? window.ui->data_interaction->markers.size() : 0);
    return counts;
}

// The markers pinned since `counts` were taken (a pin adds at the end), with the data of their
// series, for the load's undo.
std::vector<LoadedMarker> markers_added(const std::vector<WorkspaceWindow>& windows,
                                        const std::vector<std::size_t>& counts) {
    std::vector<LoadedMarker> added;
    for (std::size_t k = 0; k < windows.size() && k < counts.size(); ++k) {
        const DataInteraction* interaction = windows[k].ui->data_interaction.get();
        if (interaction == nullptr) continue;
        const auto& list = interaction->markers.markers();
        for (std::size_t m = counts[k]; m < list.size(); ++m) {
            const Series* series = list[m].series;
            if (series == nullptr) continue;
            const DataMarker pinned = DataMarkerManager::on_point_now(list[m]);
            added.push_back({series, series->data_source, list[m].point_index, false, pinned.on_point,
                             pinned.data_x, pinned.data_y});
        }
    }
    return added;
}

// What a load changes in the windows besides the figures' settings and the series' edits, as
// it was: the data markers, tab titles and the tab each window switches to next, the main
// window's panes (laid out alike again, as new panes), the theme, panels and pointer aids of
// the window that loads.
class WindowsBeforeLoad {
public:
    WindowsBeforeLoad(const std::vector<WorkspaceWindow>& windows, WindowUIContext& ui)
        : ui_(ui), theme_(ui::ThemeManager::instance().current_theme_name()) {
        for (const WorkspaceWindow& window : windows) {
            Window& kept = windows_.emplace_back();
            kept.ui = window.ui;
            if (const DataInteraction* interaction = window.ui->data_interaction.get())
                kept.markers = interaction->markers;
            if (const FigureManager* figures = window.ui->fig_manager) {
                kept.pending_switch = figures->pending_switch;
                for (const FigureId id : window.figures)
                    kept.titles.push_back(
                        {id, figures->get_title(id), figures->state(id).custom_title});
            }
        }
        panes_ = windows.front().ui->dock_system.serialize();
        if (ui.imgui) {
            const LayoutManager& layout = ui.imgui->layout_manager();
            panels_ = {layout.is_inspector_visible(), layout.is_nav_rail_expanded()};
        }
        if (const DataInteraction* interaction = ui.data_interaction.get()) {
            crosshair_ = interaction->crosshair.enabled;
            tooltip_ = interaction->tooltip.enabled;
        }
    }

    void put_back() const {
        for (const Window& kept : windows_) {
            if (DataInteraction* interaction = kept.ui->data_interaction.get();
                interaction != nullptr && kept.markers)
                interaction->markers = *kept.markers;
            if (FigureManager* figures = kept.ui->fig_manager) {
                figures->pending_switch = kept.pending_switch;
                for (const Title& title : kept.titles) {
                    figures->set_title(title.figure, title.shown);
                    figures->state(title.figure).custom_title = title.custom;
                }
            }
        }
        if (DockSystem& dock = windows_.front().ui->dock_system; dock.serialize() != panes_)
            dock.deserialize(panes_);
        ui::ThemeManager& themes = ui::ThemeManager::instance();
        if (themes.current_theme_name() != theme_) {
            themes.set_theme(theme_);
            themes.apply_to_imgui();
        }
        apply_layout_flags(ui_, panels_);
        if (DataInteraction* interaction = ui_.data_interaction.get()) {
            interaction->crosshair.enabled = crosshair_;
            interaction->tooltip.enabled = tooltip_;
        }
    }

private:
    struct Title {
        FigureId figure;
        std::string shown;
        std::string custom;
    };
    struct Window {
        WindowUIContext* ui = nullptr;
        std::optional<DataMarkerManager> markers;
        FigureId pending_switch = INVALID_FIGURE_ID;
        std::vector<Title> titles;
    };

    WindowUIContext& ui_;
    std::vector<Window> windows_;
    std::string panes_;
    std::string theme_;
    LayoutFlags panels_;
    bool crosshair_ = false;
    bool tooltip_ = false;
};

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

    // Every window's figures, the main window's first.
    FigureRegistry& registry = *scope.bindings.registry;
    const std::vector<WorkspaceWindow> windows =
        workspace_windows(scope.bindings.window_manager, registry, ui);
    const AllFigures all = all_figures(windows, registry);
    // The active figure goes into the file as its position, which is what the load reads
    // back (an id would not survive a new session's numbering).
    std::size_t active_position = 0;
    if (scope.figures != nullptr) {
        for (std::size_t i = 0; i < all.ids.size(); ++i)
            if (all.ids[i] == scope.figures->active_id && windows[all.window[i]].ui == &ui)
                active_position = i;
    }
    WorkspaceData data = Workspace::capture(all.figures, active_position,
                                            ui::ThemeManager::instance().current_theme_name(),
                                            inspector_visible, inspector_width, nav_rail_expanded);
    for (std::size_t i = 0; i < data.figures.size() && i < all.ids.size(); ++i) {
        WorkspaceData::FigureData& record = data.figures[i];
        record.window = all.window[i];
        if (const FigureManager* figures = windows[all.window[i]].ui->fig_manager) {
            record.custom_tab_title = figures->get_title(all.ids[i]);
            record.is_modified = figures->is_modified(all.ids[i]);
        }
    }

    if (DataInteraction* interaction = ui.data_interaction.get()) {
        data.crosshair_enabled = interaction->crosshair.enabled;
        data.tooltip_enabled = interaction->tooltip.enabled;
    }
    for (const WorkspaceWindow& window : windows)
        if (const DataInteraction* interaction = window.ui->data_interaction.get())
            capture_markers(interaction->markers, all.figures, data.markers);
    data.undo_count = ui.undo_mgr.undo_count();
    data.redo_count = ui.undo_mgr.redo_count();
    // Positions in the file are those of the main window's figures, which come first.
    data.split_layout =
        capture_split_layout(windows.front().ui->dock_system.split_view, windows.front().figures);

    std::string why;
    const std::string path = Workspace::default_path(&why);
    if (!path.empty() && Workspace::save(path, data, &why)) {
        const std::string text = "Saved workspace: " + path;
        QUORVEL_LOG_INFO("app", "{}", text);
        note(ui, text, false);
        return true;
    }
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
    FigureRegistry& registry = *scope.bindings.registry;
    WindowManager* manager = scope.bindings.window_manager;

    // Each record goes to the live figure that takes it, in whichever window that is.
    const std::vector<WorkspaceWindow> windows = workspace_windows(manager, registry, ui);
    const std::vector<FigureId> match = match_workspace_figures(data, windows);
    std::vector<Figure*> by_record(match.size(), nullptr);
    for (std::size_t r = 0; r < match.size(); ++r)
        if (match[r] != INVALID_FIGURE_ID) by_record[r] = registry.get(match[r]);

    // All or nothing: what the load changed is put back when any step of it fails.
    std::optional<WindowsBeforeLoad> windows_before;
    std::optional<WorkspaceApplyBackup> figures_before;
    RestoredEdits edits;
    Placement placement;
    std::string marker_series;
    std::size_t markers_missed = 0;
    try {
        windows_before.emplace(windows, ui);
        figures_before.emplace(by_record);
        ViewSnapshot before = capture_view(current);
        Workspace::apply(data, by_record);
        if (DataInteraction* interaction = ui.data_interaction.get()) {
            interaction->crosshair.enabled = data.crosshair_enabled;
            interaction->tooltip.enabled = data.tooltip_enabled;
        }
        for (std::size_t r = 0; r < match.size(); ++r) {
            const std::size_t k = window_showing(windows, match[r]);
            if (k < windows.size() && !data.figures[r].custom_tab_title.empty())
                windows[k].ui->fig_manager->set_title(match[r], data.figures[r].custom_tab_title);
        }
        placement = place_figures(data, match, windows, manager, registry);
        if (const std::size_t r = data.active_figure_index;
            r < match.size() && !placement.moving[r]) {
            const std::size_t k = window_showing(windows, match[r]);
            if (k < windows.size()) windows[k].ui->fig_manager->queue_switch(match[r]);
        }
        if (!data.theme_name.empty()) {
            ui::ThemeManager& themes = ui::ThemeManager::instance();
            themes.set_theme(data.theme_name);
            themes.apply_to_imgui();
        }
        apply_layout_flags(ui, {data.inspector_visible, data.nav_rail_expanded});
        const ReachableFigures reach = [&registry] { return registry.all_figures(); };
        edits = restore_workspace_edits(data, by_record, reach);
        // Markers go on the points as the edits left them.
        const std::vector<std::size_t> markers_before = marker_counts(windows);
        marker_series = restore_markers(data, by_record, match, windows, markers_missed);
        std::vector<LoadedMarker> pinned = markers_added(windows, markers_before);
        // Panes put back are new panes: they are laid out once nothing else can fail.
        lay_out_main_window(data, match, placement, windows.front());

        // One undo step takes back the view, the edits the load put on the series and the
        // markers it added. It is recorded last: once it is, the load holds.
        ui.undo_mgr.push(workspace_load_step(
            {std::move(before), capture_view(current), std::move(edits.swap), std::move(pinned)}, ui,
            manager, registry));
    } catch (...) {
        edits.take_back();
        if (figures_before) figures_before->put_back();
        if (windows_before) windows_before->put_back();
        const std::string why_not = exception_text(std::current_exception()) + "; nothing changed";
        std::string text = report_workspace_failure(ui, "Workspace load", path, why_not);
        if (failure != nullptr) *failure = std::move(text);
        return false;
    }
    for (const std::function<void()>& request : placement.requests) request();

    // What the load could not do, or did beyond the views, the user hears of.
    std::vector<std::string> parts;
    std::string missing;
    for (std::size_t r = 0; r < match.size(); ++r)
        if (match[r] == INVALID_FIGURE_ID) add_name(missing, record_name(data, r));
    if (!missing.empty())
        parts.push_back((windows.size() > 1 ? "not in any window: " : "not in this window: ") +
                        missing);
    if (!placement.moved.empty()) parts.push_back("back to their windows: " + placement.moved);
    if (!placement.kept_here.empty())
        parts.push_back("saved in another window, kept here: " + placement.kept_here);
    for (const std::string& failed : edits.not_put_back)
        parts.push_back("edits not put back on " + failed);
    if (!edits.put_back.empty()) parts.push_back("edits put back on " + edits.put_back);
    if (!edits.taken_off.empty()) parts.push_back("edits taken off " + edits.taken_off);
    if (markers_missed > 0)
        parts.push_back(std::to_string(markers_missed) +
                        (markers_missed == 1 ? " data marker" : " data markers") +
                        " not put back, no such point of " + marker_series);
    for (const std::string& failed : data.unreadable_markers)
        parts.push_back("data marker not put back on " + failed);
    if (!parts.empty()) {
        std::string text = "Workspace loaded";
        for (const std::string& part : parts) text += "; " + part;
        QUORVEL_LOG_INFO("app", "{}", text);
        note(ui, text, false);
    }
    return true;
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

}  // namespace quorvel
