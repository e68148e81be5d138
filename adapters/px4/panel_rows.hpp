#pragma once

#include <string_view>

namespace quorvel::adapters::px4 {

// Rows of the PX4 panels' lists, drawn with ImGui inside the current window.
//
// ImGui knows an item by the hash of its label, so a row labelled with a changing value or
// count would become a new item every frame: an open node would close and a click under way
// would be lost whenever telemetry arrives. These rows are known by `id` alone and show
// `text` verbatim (a "##" or "%" in a name read from a file is just text).

// A tree node showing `text`; true while open, and then end_tree_node_row is due. The rows
// under an open node start where its text does, whatever the style's indent.
bool tree_node_row(std::string_view id, std::string_view text);
void end_tree_node_row();

// A full-width selectable line showing `text`; true when it was double-clicked with the
// left button (a single click does nothing).
bool double_clicked_row(std::string_view id, std::string_view text);

}  // namespace quorvel::adapters::px4
