/*
 * Carries what the user changed on a closing canvas figure over to the figure that replaces it.
 * take_canvas_keepsake records each line's label and visibility per axes, the view of any axes
 * whose stored limits differ from an auto-fit, and the data markers. give_canvas_keepsake applies
 * these to the new figure by position, label and plot title, and counts what it restored.
 * canvas_replaced_note turns those counts into one status sentence. Taking needs the old figure's
 * axes and series, and giving needs the new figure's.
 */
#include "adapters/px4/canvas_keepsake.hpp"

#include <optional>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/series.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/interaction/data_markers.hpp"
#include "ui/interaction/workspace_markers.hpp"

namespace quorvel::adapters::px4 {
namespace {

// Counts with the right noun: counted(1, "marker", "markers") gives "1 marker", and counted(3,
// ...) gives "3 markers".
std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Whether the axes shows a view the user set (a zoom, a pan, a live plot's pause): limits
// stored that differ from those its data give. A tab switch stores what a plot shows, which
// is no view of the user's.
bool holds_a_view(Axes& axes) {
    // Without stored limits the axes follows its data, so there is nothing to keep.
    if (!axes.stored_xlim && !axes.stored_ylim) return false;
    const std::optional<AxisLimits> x = axes.stored_xlim, y = axes.stored_ylim;
    const AxisLimits shown_x = axes.x_limits(), shown_y = axes.y_limits();
    // The stored limits were copied first and are put back after this trial fit, so the check
    // leaves the axes' stored view as it found it.
    axes.auto_fit();
    const bool fitted = axes.x_limits() == shown_x && axes.y_limits() == shown_y;
    axes.stored_xlim = x;
    axes.stored_ylim = y;
    return !fitted;
}

}  // namespace

CanvasKeepsake take_canvas_keepsake(Figure& figure, const DataMarkerManager& markers,
                                    std::string title) {
    CanvasKeepsake keepsake;
    keepsake.title = std::move(title);
    for (const auto& axes : figure.axes) {
        // A row is added even for a null axes, so row a of lines always pairs with figure.axes[a]
        // when the keepsake is given back.
        auto& row = keepsake.lines.emplace_back();
        if (!axes) continue;
        for (const auto& series : axes->series())
            if (series) row.emplace_back(series->label_text, series->visible);
        if (holds_a_view(*axes))
            keepsake.views.push_back({axes->title(), axes->stored_xlim, axes->stored_ylim});
    }
    capture_markers(markers, {&figure}, keepsake.markers);
    return keepsake;
}

KeepsakeGiven give_canvas_keepsake(const CanvasKeepsake& keepsake, Figure& figure,
                                   DataInteraction& interaction) {
    KeepsakeGiven given;
    for (std::size_t a = 0; a < keepsake.lines.size() && a < figure.axes.size(); ++a) {
        if (!figure.axes[a]) continue;
        const auto& now = figure.axes[a]->series();
        const auto& was = keepsake.lines[a];
        for (std::size_t s = 0; s < was.size() && s < now.size(); ++s) {
            // Only lines that were hidden before are touched. A line that was shown stays as the
            // new figure has it, and a different label at that position means a different line.
            if (!now[s] || was[s].second || now[s]->label_text != was[s].first) continue;
            now[s]->visible = false;
            ++given.hidden;
        }
    }
    for (const CanvasKeepsake::View& view : keepsake.views) {
        for (const auto& axes : figure.axes) {
            // The first axes with that title takes the view; a title the new figure lacks is
            // dropped without being counted.
            if (!axes || axes->title() != view.title) continue;
            if (view.x) axes->xlim(view.x->min, view.x->max);
            if (view.y) axes->ylim(view.y->min, view.y->max);
            ++given.views;
            break;
        }
    }
    for (const WorkspaceData::MarkerData& marker : keepsake.markers) {
        const MarkerTarget target = find_marker_target(marker, {&figure});
        // A marker counts as missed when no series matches or the interaction does not take the
        // point back.
        if (target.series != nullptr &&
            interaction.put_back_marker(target.series, marker.point_index, target.axes, marker.on_point,
                                        marker.data_x, marker.data_y)) {
            ++given.markers;
        } else {
            ++given.markers_missed;
        }
    }
    return given;
}

std::string canvas_replaced_note(const CanvasKeepsake& keepsake, const KeepsakeGiven& given,
                                 const std::string& what, const std::string& new_title) {
    std::string note = keepsake.title + " closed; " + what + " is drawn again as " + new_title;
    std::vector<std::string> kept;
    if (given.hidden > 0) kept.push_back(counted(given.hidden, "hidden line", "hidden lines"));
    if (given.markers > 0) kept.push_back(counted(given.markers, "marker", "markers"));
    if (given.views > 0) kept.push_back(counted(given.views, "plot's view", "plots' views"));
    for (std::size_t k = 0; k < kept.size(); ++k)
        note += (k == 0 ? ", with its " : k + 1 == kept.size() ? " and " : ", ") + kept[k];
    if (given.markers_missed > 0)
        note += "; " + counted(given.markers_missed, "marker", "markers") +
                " found no point there and went";
    return note;
}

}  // namespace quorvel::adapters::px4
