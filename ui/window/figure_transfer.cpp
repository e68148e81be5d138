/*
 * Helpers for moving a figure from one window to another, each doing one step of that move. A move
 * takes the figure's data markers out of the source window before the figure leaves it, then gives
 * them to the target window. remove_figure_from_panes returns the figure now shown in the source
 * window, and activate_shown_figure hands it to that window's figure manager. On the target side,
 * sync_root_pane first makes an unsplit root leaf match the figure manager. Then either
 * add_to_target_panes places the figure or split_for_drop opens a new pane for it.
 */
#include "ui/window/figure_transfer.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "render/window_context.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {

void move_figure_markers(WindowUIContext& from, WindowUIContext& to, const Figure& figure) {
    give_figure_markers(to, take_figure_markers(from, figure));
}

std::vector<DataMarker> take_figure_markers(WindowUIContext& from, const Figure& figure) {
    if (!from.data_interaction) return {};
    return from.data_interaction->markers.take_figure(figure);
}

void give_figure_markers(WindowUIContext& to, std::vector<DataMarker> markers) {
    if (to.data_interaction) to.data_interaction->markers.adopt(std::move(markers));
}

FigureId remove_figure_from_panes(DockSystem& dock, FigureId figure) {
    SplitViewManager& view = dock.split_view;
    if (!view.is_split()) return INVALID_FIGURE_ID;
    SplitPane* pane = view.pane_for_figure(figure);
    if (pane == nullptr) return INVALID_FIGURE_ID;
    // The test is taken before any removal, because removing the figure changes what the split
    // view reports as active.
    const bool was_active = view.active_figure_index() == figure;
    // Closing the pane would take its other figures off the layout with it.
    if (pane->figure_ids.size() > 1) {
        pane->remove_figure(figure);
        if (!was_active) return INVALID_FIGURE_ID;
        // remove_figure has already picked the pane's next figure, and the split view follows that
        // choice.
        view.set_active_figure_index(pane->active_figure);
        return pane->active_figure;
    }
    // A closed pane that was active hands the active figure to its neighbour.
    if (!dock.close_split(figure) || !was_active) return INVALID_FIGURE_ID;
    // After close_split, the split view's active figure is the one in whichever pane took over.
    return view.active_figure_index();
}

void activate_shown_figure(FigureManager& figures, FigureId shown) {
    // A figure that is not in this manager's list (npos) is not switched to, so no switch_to is
    // issued for an id the manager does not know.
    if (shown != INVALID_FIGURE_ID && figures.id_to_pos(shown) != FigureManager::npos)
        figures.switch_to(shown);
}

bool remove_from_window_list(WindowContext& window, FigureId figure) {
    auto& ids = window.assigned_figures;
    const auto it = std::find(ids.begin(), ids.end(), figure);
    if (it == ids.end()) return false;
    ids.erase(it);
    if (window.active_figure_id == figure)
        window.active_figure_id = ids.empty() ? INVALID_FIGURE_ID : ids.front();
    // The assigned figure always follows the active one. For example, with a list of {3, 5},
    // removing 3 while it is active makes 5 both active and assigned.
    window.assigned_figure = ids.empty() ? INVALID_FIGURE_ID : window.active_figure_id;
    return true;
}

void add_to_window_list(WindowContext& window, FigureId figure) {
    auto& ids = window.assigned_figures;
    // A figure that is already listed is not added twice, but it still becomes active.
    if (std::find(ids.begin(), ids.end(), figure) == ids.end()) ids.push_back(figure);
    window.active_figure_id = figure;
    window.assigned_figure = figure;
}

void sync_root_pane(WindowUIContext& ui) {
    SplitViewManager& view = ui.dock_system.split_view;
    SplitPane* root = view.root();
    // The root is only rebuilt when it is a single unsplit leaf; split layouts keep their own
    // panes.
    if (ui.fig_manager == nullptr || root == nullptr || view.is_split() || !root->is_leaf()) return;
    const std::vector<FigureId>& ids = ui.fig_manager->ordered_ids;
    // When the lists already match, the root's current active choice is kept.
    if (root->figure_ids == ids) return;
    root->figure_ids.clear();
    root->active_local = 0;
    root->active_figure = INVALID_FIGURE_ID;
    for (const FigureId id : ids) root->add_figure(id);
    const auto active = std::find(ids.begin(), ids.end(), ui.fig_manager->active_id);
    // The active position is set only when the manager's active id appears in its list.
    if (active != ids.end()) root->set_active_local_index(static_cast<std::size_t>(active - ids.begin()));
}

void add_to_target_panes(DockSystem& dock, FigureId figure, FigureId anchor) {
    SplitViewManager& view = dock.split_view;
    if (!view.is_split()) return;
    // With no anchor, or no pane holding it, the first pane from all_panes is used instead.
    SplitPane* pane = anchor != INVALID_FIGURE_ID ? view.pane_for_figure(anchor) : nullptr;
    if (pane == nullptr) {
        const std::vector<SplitPane*> panes = view.all_panes();
        if (!panes.empty()) pane = panes.front();
    }
    if (pane != nullptr && pane->is_leaf()) pane->add_figure(figure);
    // The figure becomes active even when the chosen pane is not a leaf and so did not take it.
    view.set_active_figure_index(figure);
}

bool split_for_drop(DockSystem& dock, FigureId figure, FigureId anchor, int zone) {
    // Without an anchor there is no pane to split. Any zone outside 1 to 4, such as 0, means no
    // edge.
    if (anchor == INVALID_FIGURE_ID || zone < 1 || zone > 4) return false;
    // Zones 1 and 2 split side by side; zones 3 and 4 split one above the other.
    const bool across = zone == 1 || zone == 2;
    SplitPane* added = across ? dock.split_figure_right(anchor, figure, 0.5f)
                              : dock.split_figure_down(anchor, figure, 0.5f);
    if (added == nullptr) return false;
    // The new pane is the second half; left and top drops want the figure first.
    if ((zone == 1 || zone == 3) && added->parent != nullptr && added->parent->first)
        added->parent->first->swap_contents(*added);
    dock.split_view.set_active_figure_index(figure);
    return true;
}

}  // namespace quorvel
