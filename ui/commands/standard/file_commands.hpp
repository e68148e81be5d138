#pragma once

#include <string>

#include "ui/commands/standard/command_scope.hpp"

namespace quorvel {

// What the "File" command bodies run, for the tests and the other bodies.

// Fixed names relative to the working directory; the runtime writes the files later. An SVG
// is asked for under its absolute name, in the window's `svg_exports`.
inline constexpr const char* export_png_file_name = "quorvel_export.png";
inline constexpr const char* export_svg_file_name = "quorvel_export.svg";

// Every window's figures (the main window's first, each with the window it is in), their
// data markers and tab titles, and this window's panels and interaction flags, to the
// default workspace file; the status bar says where. False, with a WARN line and a status
// note saying why, when it cannot be written; `failure` (may be null) receives the same text.
bool save_workspace(const CommandScope& scope, std::string* failure = nullptr);
// Reads the default workspace file and applies it to the figures of every window that take
// its records (see match_workspace_figures): views, tab titles, the series' edits (see
// restore_workspace_edits) and data markers; a figure in another window than the file says
// goes back there between frames, through the window manager, or stays with a note when there
// is none. One undo record ("Load workspace", see workspace_load_step) covers the current
// figure's limits and cameras, the edits it put on or took off and the markers it added. The
// status bar names what could not be put back
// (figures, edits, markers), the series whose edits changed and the figures that move. False,
// changing nothing, when there is no current figure, when the file cannot be read, or when a
// step of the load fails part-way (an exception: all it changed is put back and no undo record
// is made): the last two with a WARN line and a status note saying why, whose text `failure`
// (may be null) receives.
bool load_workspace(const CommandScope& scope, std::string* failure = nullptr);
// The current figure through the file chooser; a save that wrote its file says so in the
// status bar ("Saved figure: " and the path), a failed save or load is reported in the log
// and the status bar; a load marks the 3D series for upload whatever its outcome. A load
// while the current figure is a view's (FigureManager::view_figure_name) leaves that figure
// alone: the file becomes a new figure of the window, made active, and the status bar says so.
void save_figure(const CommandScope& scope);
void load_figure(const CommandScope& scope);

}  // namespace quorvel
