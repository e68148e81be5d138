#pragma once

#include <cstdint>
#include <vector>

#include "core/figure_registry.hpp"
#include "core/types.hpp"
#include "ui/interaction/data_markers.hpp"
#include "ui/window/figure_manager.hpp"

namespace quorvel {

class DockSystem;
class Figure;
struct WindowContext;
struct WindowUIContext;

// The steps shared by every way a figure changes window (a tab dropped on another window, a
// tab dragged out, the move command): the figure leaves one window's panes and figure list and
// joins another's, taking its tab state along.

// Takes the figure out of the window's panes: only from its leaf when that leaf lists other
// figures too; a leaf left without figures is closed. When it was the active figure, the
// figure shown in its place becomes the split view's active one and is returned: the one its
// pane now shows, or, when the pane closed, the active pane's. Otherwise none.
FigureId remove_figure_from_panes(DockSystem& dock, FigureId figure);

// After the active figure left the panes: the figure list makes `shown` (what
// remove_figure_from_panes returned) active too, not the list's neighbour of the one that
// left, which may lie in another pane or behind another tab. Nothing for none.
void activate_shown_figure(FigureManager& figures, FigureId shown);

// Removes the figure from the window's figure list; the first remaining figure becomes active
// when it was, and the assigned figure follows the active one (none when the list is empty).
// False when the window did not list the figure.
bool remove_from_window_list(WindowContext& window, FigureId figure);

// Appends the figure to the window's list and makes it the window's active figure.
void add_to_window_list(WindowContext& window, FigureId figure);

// The figure's data markers leave `from`'s data interaction and join `to`'s, before the
// figure leaves `from` (which then forgets what it held of it). A window without a data
// interaction has none to give and keeps none.
void move_figure_markers(WindowUIContext& from, WindowUIContext& to, const Figure& figure);
// The two halves, for a move whose target window does not exist yet when the figure leaves:
// the markers taken out of the window (none without a data interaction), then given to the
// window that takes the figure, or back to the first one when none could be made.
std::vector<DataMarker> take_figure_markers(WindowUIContext& from, const Figure& figure);
void give_figure_markers(WindowUIContext& to, std::vector<DataMarker> markers);

// Without split panes the root leaf lists the figure manager's figures, as the window's next
// frame would make it; a move that splits the target starts from that.
void sync_root_pane(WindowUIContext& ui);

// The target window's pane for a figure that joined without a split of its own: the anchor's
// leaf, else the first pane when no pane holds the anchor; then it becomes the active figure.
void add_to_target_panes(DockSystem& dock, FigureId figure, FigureId anchor);

// Splits the anchor's pane so that the figure fills the half named by the zone (1 left,
// 2 right, 3 top, 4 bottom); false when the zone is no edge or the pane cannot be split.
bool split_for_drop(DockSystem& dock, FigureId figure, FigureId anchor, int zone);

}  // namespace quorvel
