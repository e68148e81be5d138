#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/types.hpp"
#include "io/workspace_data.hpp"

namespace quorvel {
class DataInteraction;
class DataMarkerManager;
class Figure;
}  // namespace quorvel

namespace quorvel::adapters::px4 {

// What the user set on the viewer's canvas figure that its plots do not hold (lines hidden,
// data markers, a plot zoomed or a live plot paused), taken as the figure closes, so that the
// figure the viewer draws its plots into next shows them the same.
struct CanvasKeepsake {
    // A plot's view that the user set (stored limits), known by the plot's title.
    struct View {
        std::string title;
        std::optional<AxisLimits> x;
        std::optional<AxisLimits> y;
    };

    std::string title;  // the closed figure's tab title
    // Per axes, per series: its label and whether it showed.
    std::vector<std::vector<std::pair<std::string, bool>>> lines;
    // The markers on its series, each with the place of its series.
    std::vector<WorkspaceData::MarkerData> markers;
    std::vector<View> views;
};

CanvasKeepsake take_canvas_keepsake(Figure& figure, const DataMarkerManager& markers,
                                    std::string title);

// What giving it back did.
struct KeepsakeGiven {
    std::size_t hidden = 0;          // lines hidden again
    std::size_t markers = 0;         // markers put back
    std::size_t markers_missed = 0;  // markers whose series or point the new figure lacks
    std::size_t views = 0;           // plots zoomed or paused again
};

// Hides the lines that were hidden at the same place under the same label, pins the markers
// on the series of the same place and label (else the first of that label), and gives the
// plots of the same title the view the user set.
KeepsakeGiven give_canvas_keepsake(const CanvasKeepsake& keepsake, Figure& figure,
                                   DataInteraction& interaction);

// The status bar's note: `what` ("the log's figure") is drawn again as `new_title` after
// the figure `keepsake.title` closed, and what of the user's came along.
std::string canvas_replaced_note(const CanvasKeepsake& keepsake, const KeepsakeGiven& given,
                                 const std::string& what, const std::string& new_title);

}  // namespace quorvel::adapters::px4
