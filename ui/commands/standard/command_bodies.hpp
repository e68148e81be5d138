/*
 * Declares the factories of the standard commands, grouped by the file that defines them. Each
 * factory takes the window's CommandScope and returns a CommandBody that the caller runs later.
 * Some take a second argument that fixes which variant the body performs: a zoom direction, a
 * split direction, a tool mode or a tab position.
 */
#pragma once

#include <cstddef>

#include "ui/commands/standard/command_scope.hpp"
#include "ui/window/split_pane.hpp"
#include "ui/window/tool_mode.hpp"

namespace quorvel {

// The body of every standard command, made from the window's scope at registration. A body
// whose figure, axes, panel or manager is missing returns without effect.

// view_commands.cpp
CommandBody view_reset_command(const CommandScope& scope);
CommandBody view_autofit_command(const CommandScope& scope);
CommandBody view_toggle_grid_command(const CommandScope& scope);
CommandBody view_toggle_crosshair_command(const CommandScope& scope);
CommandBody view_toggle_legend_command(const CommandScope& scope);
CommandBody view_toggle_border_command(const CommandScope& scope);
CommandBody view_fullscreen_command(const CommandScope& scope);
CommandBody view_home_command(const CommandScope& scope);
// zoom_in picks the direction, so one factory serves both zoom commands.
CommandBody view_zoom_command(const CommandScope& scope, bool zoom_in);
CommandBody view_toggle_3d_command(const CommandScope& scope);
// split_commands.cpp
CommandBody view_split_command(const CommandScope& scope, SplitDirection direction);
CommandBody view_close_split_command(const CommandScope& scope);
CommandBody view_reset_splits_command(const CommandScope& scope);
// tool_commands.cpp
CommandBody tool_command(const CommandScope& scope, ToolMode mode);

// app_commands.cpp
CommandBody app_command_palette_command(const CommandScope& scope);
// Closes the command palette only when it is open.
CommandBody app_cancel_command(const CommandScope& scope);
// data_commands.cpp
CommandBody data_copy_to_clipboard_command(const CommandScope& scope);
// file_commands.cpp
CommandBody file_export_png_command(const CommandScope& scope);
// Like the PNG export, it only records the request with the figure's id and absolute path; two
// requests made before the runtime handles them are both kept.
CommandBody file_export_svg_command(const CommandScope& scope);
CommandBody file_save_figure_command(const CommandScope& scope);
// When a view fills the current figure, the file is read into a new figure instead; otherwise the
// current figure's axes are replaced once the file is accepted.
CommandBody file_load_figure_command(const CommandScope& scope);
// workspace_commands.cpp
CommandBody file_save_workspace_command(const CommandScope& scope);
CommandBody file_load_workspace_command(const CommandScope& scope);
// edit_commands.cpp
CommandBody edit_undo_command(const CommandScope& scope);
// Fails with "Nothing to redo" on an empty stack, and with the manager's skipped note when the
// step's target is gone, as the undo body does.
CommandBody edit_redo_command(const CommandScope& scope);
// figure_commands.cpp
CommandBody figure_new_command(const CommandScope& scope);
// Fails when there is no figure or when the window refuses to close it; otherwise it only queues
// the close.
CommandBody figure_close_command(const CommandScope& scope);
// `position` is zero-based in the window's tab order.
CommandBody figure_tab_command(const CommandScope& scope, std::size_t position);
// Both tab-cycling bodies fail when the window has fewer than two figures.
CommandBody figure_next_tab_command(const CommandScope& scope);
CommandBody figure_prev_tab_command(const CommandScope& scope);
// series_commands.cpp
CommandBody series_cycle_selection_command(const CommandScope& scope);
CommandBody series_copy_command(const CommandScope& scope);
CommandBody series_cut_command(const CommandScope& scope);
CommandBody series_paste_command(const CommandScope& scope);
CommandBody series_delete_command(const CommandScope& scope);
CommandBody series_deselect_command(const CommandScope& scope);
// animation_commands.cpp
CommandBody anim_toggle_play_command(const CommandScope& scope);
CommandBody anim_step_back_command(const CommandScope& scope);
CommandBody anim_step_forward_command(const CommandScope& scope);
CommandBody anim_stop_command(const CommandScope& scope);
CommandBody anim_go_to_start_command(const CommandScope& scope);
// Reads the timeline's duration when run, not when built.
CommandBody anim_go_to_end_command(const CommandScope& scope);
// panel_commands.cpp
CommandBody panel_toggle_timeline_command(const CommandScope& scope);
CommandBody panel_toggle_curve_editor_command(const CommandScope& scope);
CommandBody panel_toggle_inspector_command(const CommandScope& scope);
CommandBody panel_toggle_nav_rail_command(const CommandScope& scope);
CommandBody panel_toggle_data_editor_command(const CommandScope& scope);
// theme_commands.cpp
CommandBody theme_night_command(const CommandScope& scope);
CommandBody theme_dark_command(const CommandScope& scope);
CommandBody theme_light_command(const CommandScope& scope);
CommandBody theme_toggle_command(const CommandScope& scope);
// window_commands.cpp
CommandBody app_new_window_command(const CommandScope& scope);
CommandBody figure_move_to_window_command(const CommandScope& scope);

}  // namespace quorvel
