#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "ui/commands/standard/standard_commands.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::test {

// One window's bundle without a GPU or ImGui context, with the standard commands bound to
// its current-figure slots. Figures are added before `open`.
struct StandardWindow {
    FigureRegistry registry;
    WindowUIContext ui;

    Figure& add_figure() {
        auto figure = std::make_unique<Figure>(FigureConfig{800, 600});
        Figure& ref = *figure;
        ids.push_back(registry.register_figure(std::move(figure)));
        return ref;
    }

    // Builds the figure manager (showing the first figure) and registers the commands.
    void open() {
        ui.fig_manager_owned = std::make_unique<FigureManager>(registry);
        ui.fig_manager = ui.fig_manager_owned.get();
        ui.shortcut_mgr.set_command_registry(&ui.cmd_registry);
        ui.input_handler.set_animation_controller(&ui.anim_controller);
        ui.input_handler.set_undo_manager(&ui.undo_mgr);
        show(ids.empty() ? INVALID_FIGURE_ID : ids.front());
        register_standard_commands(CommandBindings{&ui, &registry, &ui.active_figure,
                                                   &ui.active_figure_id, nullptr, nullptr});
    }

    void show(FigureId id) {
        ui.active_figure_id = id;
        ui.active_figure = id == INVALID_FIGURE_ID ? nullptr : registry.get(id);
    }

    bool run(const char* id) { return ui.cmd_registry.execute(id); }

    // What the window's frame update does before any split: the one pane lists the window's
    // figures and shows the active one.
    void show_in_single_pane() {
        const FigureManager& figures = *ui.fig_manager;
        SplitViewManager& split = ui.dock_system.split_view;
        SplitPane& root = *split.root();
        for (const FigureId id : std::vector<FigureId>(root.figure_ids)) root.remove_figure(id);
        for (const FigureId id : figures.ordered_ids) root.add_figure(id);
        const auto& listed = root.figure_ids;
        const auto at = std::find(listed.begin(), listed.end(), figures.active_id);
        root.set_active_local_index(static_cast<std::size_t>(at - listed.begin()));
        split.set_active_figure_index(figures.active_id);
    }

    std::vector<FigureId> ids;
};

}  // namespace quorvel::test
