#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "io/workspace_data.hpp"

namespace quorvel {

// Deepest pane nesting a split layout may have; a window of 8 panes needs 8 levels.
inline constexpr int max_split_layout_depth = 16;

// Why `layout` is not a sound pane tree over the `figure_count` figures of `holder` ("the
// file", "this window"), or empty: every inner pane has two parts and a ratio between 0
// and 1, every leaf lists figures below `figure_count` and shows one of them, no figure is
// in two places, the active pane is one of its leaves and nothing nests deeper than
// max_split_layout_depth.
std::string split_layout_problem(const WorkspaceData::SplitLayoutData& layout,
                                 std::size_t figure_count, std::string_view holder);

// Leaves of a tree that passed the check above.
std::size_t split_layout_pane_count(const WorkspaceData::PaneData& root);

}  // namespace quorvel
