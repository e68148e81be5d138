// The hooks that tie a window's figure manager, tab bar, split view, ImGui layer and tab
// drag controller together. They hold raw pointers into the bundle and to the manager, which
// outlive them; the drop hooks keep copies of the manager's hooks as they were at set-up.
#include <cmath>
#include <string>

#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/tab_bar.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_builder.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// Splits the pane holding `id` (when it holds at least one other figure) and moves `id` into
// the new pane.
template <typename Split>
void split_off(WindowUIContext& ui, FigureId id, Split split) {
    SplitViewManager& view = ui.dock_system.split_view;
    SplitPane* root = view.root();
    SplitPane* pane = root != nullptr ? root->find_by_figure(id) : nullptr;
    if (pane == nullptr || pane->figure_ids.size() < 2) return;
    SplitPane* made = split(id);
    if (made != nullptr && made->parent != nullptr && made->parent->first)
        made->parent->first->remove_figure(id);
    view.set_active_figure_index(id);
}

}  // namespace

void WindowUiBuilder::connect_hooks(WindowManager& manager, WindowContext& window,
                                    WindowUIContext& ui) {
    FigureManager* fm = ui.fig_manager;
    TabBar* tabs = ui.tab_bar.get();
    WindowUIContext* bundle = &ui;
    WindowManager* wm = &manager;
    FigureRegistry* registry = manager.registry();
    const std::uint32_t window_id = window.id;
    const auto id_at = [fm](std::size_t index) {
        return index < fm->count() ? fm->ordered_ids[index] : INVALID_FIGURE_ID;
    };

    // Closing the only figure of another window closes that window; the figure goes with
    // it. The main window outlives its figures: it shows its welcome screen instead.
    if (window_id != manager.main_window_id())
        fm->on_close_last_figure = [wm, window_id] { wm->request_close(window_id); };
    // A closed figure goes through the window manager, which tells every window and the
    // renderer before it is freed.
    fm->destroy_figure = [wm](FigureId id) { wm->destroy_figure(id); };
    // A new figure's title is one that no tab of any window has.
    fm->title_taken_elsewhere = [wm, fm](const std::string& title) {
        for (const auto& other : wm->windows()) {
            const FigureManager* figures =
                other->ui_ctx != nullptr ? other->ui_ctx->fig_manager : nullptr;
            if (figures == nullptr || figures == fm) continue;
            for (const FigureId id : figures->ordered_ids)
                if (figures->get_title(id) == title) return true;
        }
        return false;
    };

    tabs->on_tab_activate = [bundle, fm, id_at](std::size_t index) {
        if (bundle->tab_sync_guard) return;
        bundle->tab_sync_guard = true;
        if (const FigureId id = id_at(index); id != INVALID_FIGURE_ID) {
            fm->queue_switch(id);
            bundle->dock_system.split_view.set_active_figure_index(id);
        }
        bundle->tab_sync_guard = false;
    };
    tabs->on_tab_close = [fm, id_at](std::size_t index) {
        if (const FigureId id = id_at(index); id != INVALID_FIGURE_ID) fm->queue_close(id);
    };
    tabs->on_tab_add = [fm] { fm->queue_create(); };
    tabs->on_tab_duplicate = [fm, id_at](std::size_t index) {
        if (const FigureId id = id_at(index); id != INVALID_FIGURE_ID) fm->duplicate_figure(id);
    };
    tabs->on_tab_close_others = [fm, id_at](std::size_t index) {
        if (const FigureId id = id_at(index); id != INVALID_FIGURE_ID) fm->close_all_except(id);
    };
    tabs->on_tab_close_to_right = [fm, id_at](std::size_t index) {
        if (const FigureId id = id_at(index); id != INVALID_FIGURE_ID) fm->close_to_right(id);
    };
    tabs->on_tab_rename = [fm, id_at](std::size_t index, const std::string& title) {
        if (const FigureId id = id_at(index); id != INVALID_FIGURE_ID) fm->set_title(id, title);
    };
    // The dock drag is of the figure at that tab, not of the figure whose id is the index.
    tabs->on_tab_drag_out = [bundle, id_at](std::size_t index, float x, float y) {
        if (const FigureId id = id_at(index); id != INVALID_FIGURE_ID)
            bundle->dock_system.begin_drag(id, x, y);
    };
    tabs->on_tab_drag_update = [bundle, id_at](std::size_t index, float x, float y) {
        if (id_at(index) != INVALID_FIGURE_ID) bundle->dock_system.update_drag(x, y);
    };
    tabs->on_tab_drag_end = [bundle, id_at](std::size_t index, float x, float y) {
        if (id_at(index) != INVALID_FIGURE_ID) bundle->dock_system.end_drag(x, y);
    };
    tabs->on_tab_drag_cancel = [bundle, id_at](std::size_t index) {
        if (id_at(index) != INVALID_FIGURE_ID) bundle->dock_system.cancel_drag();
    };

    if (const WindowManager::FigureDetachHook detach = manager.on_figure_detach()) {
        // A tab dropped outside every window and the tab menu's "Detach to Window" both queue
        // the same detach, at the cursor's screen position.
        auto detach_at = [detach, registry, fm](FigureId id, float sx, float sy) {
            Figure* figure = registry->get(id);
            if (figure == nullptr) return;
            const std::uint32_t w = figure->width != 0 ? figure->width : 800;
            const std::uint32_t h = figure->height != 0 ? figure->height : 600;
            detach(id, w, h, fm->get_title(id), static_cast<std::int32_t>(sx),
                   static_cast<std::int32_t>(sy));
        };
        ui.tab_drag_controller.set_on_drop_outside(detach_at);
        if (ui.imgui) ui.imgui->set_tab_detach_callback(detach_at);
        // The tab strip's "Detach to Window" never takes a window's last figure.
        tabs->on_tab_detach = [detach_at, fm, id_at](std::size_t index, float sx, float sy) {
            const FigureId id = id_at(index);
            if (id != INVALID_FIGURE_ID && fm->count() > 1) detach_at(id, sx, sy);
        };
    }
    if (const WindowManager::FigureMoveHook move = manager.on_figure_move()) {
        // The zone, rectangle and pane figure are those the drag last computed over the
        // target window; the screen position is not needed.
        ui.tab_drag_controller.set_on_drop_on_window(
            [move, wm](FigureId id, std::uint32_t target, float, float) {
                const CrossWindowDrop& drop = wm->cross_window_drop();
                move(id, target, static_cast<std::int32_t>(drop.zone), drop.highlight.x,
                     drop.highlight.y, drop.target_figure_id);
            });
    }

    ImGuiIntegration& imgui = *ui.imgui;
    // A tab released inside the window lands where its header showed the opening: in
    // another pane or at a new place among its own pane's tabs.
    ui.tab_drag_controller.set_on_drop_inside([layer = &imgui](FigureId id, float x, float y) {
        layer->drop_pane_tab_inside(id, x, y);
    });
    // Clicks and rectangles on the plot select through the interface layer, which keeps the
    // window's selection and the inspector in step.
    if (DataInteraction* di = ui.data_interaction.get()) {
        ImGuiIntegration* layer = &imgui;
        di->on_series_selected = [layer](Figure* f, Axes* a, std::int32_t ai, const Series* s,
                                         std::int32_t si) {
            layer->select_series(f, a, ai, const_cast<Series*>(s), si);
        };
        di->on_series_selected_no_toggle = [layer](Figure* f, Axes* a, std::int32_t ai,
                                                   const Series* s, std::int32_t si) {
            layer->select_series_no_toggle(f, a, ai, const_cast<Series*>(s), si);
        };
        di->on_deselect = [layer] { layer->deselect_series(); };
        di->on_rect_selected = [layer](const std::vector<DataInteraction::RectSelectedEntry>& e) {
            layer->select_series_in_rect(e);
        };
    }
    imgui.set_tab_duplicate_callback([fm](std::uint64_t id) { fm->duplicate_figure(id); });
    imgui.set_tab_close_callback([fm](std::uint64_t id) { fm->queue_close(id); });
    imgui.set_tab_closable_callback([fm](std::uint64_t id) { return fm->closable(id); });
    // A close that is refused (Ctrl+W, "q", the command palette) says why, as a failure.
    fm->on_close_refused = [layer = &imgui](FigureId, const std::string& reason) {
        layer->show_status_note(reason, true);
    };
    const auto split_right = [bundle](FigureId id) {
        split_off(*bundle, id, [bundle](FigureId f) {
            return bundle->dock_system.split_figure_right(f, f, 0.5f);
        });
    };
    const auto split_down = [bundle](FigureId id) {
        split_off(*bundle, id, [bundle](FigureId f) {
            return bundle->dock_system.split_figure_down(f, f, 0.5f);
        });
    };
    imgui.set_tab_split_right_callback(split_right);
    imgui.set_tab_split_down_callback(split_down);
    // The tab strip's menu names its tab by position; the pane headers' by figure.
    tabs->on_tab_split_right = [split_right, id_at](std::size_t index) {
        if (const FigureId id = id_at(index); id != INVALID_FIGURE_ID) split_right(id);
    };
    tabs->on_tab_split_down = [split_down, id_at](std::size_t index) {
        if (const FigureId id = id_at(index); id != INVALID_FIGURE_ID) split_down(id);
    };
    imgui.set_tab_rename_callback(
        [fm](std::uint64_t id, const std::string& title) { fm->set_title(id, title); });
    imgui.set_tab_title_callback([fm](std::uint64_t id) { return fm->get_title(id); });
    imgui.set_figure_lookup_callback([fm](std::uint64_t id) { return fm->get_figure(id); });

    // Runs while the split view holds its lock; the guard keeps the tab bar from calling
    // back into it.
    ui.dock_system.split_view.on_active_figure_changed = [bundle, fm, tabs](FigureId id) {
        if (bundle->tab_sync_guard) return;
        bundle->tab_sync_guard = true;
        const std::size_t index = fm->id_to_pos(id);
        if (index != FigureManager::npos && index < tabs->tab_count()) tabs->set_active_tab(index);
        fm->queue_switch(id);
        bundle->tab_sync_guard = false;
    };
}

}  // namespace quorvel
