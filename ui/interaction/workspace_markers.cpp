/*
 * Saves a window's data markers into workspace records and finds where a loaded record belongs.
 * place_of finds a marker's series as a (figure, axes, series) index triple within `figures`, and
 * capture_markers uses it to skip markers whose series it cannot find and to store each remaining
 * marker's values, label and place. find_marker_target works the other way: it trusts the stored
 * place only while the series there still has the saved label, and otherwise falls back on the
 * first series carrying that label. Both sides depend on `figures` being in the same order.
 */
#include "ui/interaction/workspace_markers.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/series.hpp"
#include "ui/interaction/data_markers.hpp"

namespace quorvel {
namespace {

std::optional<WorkspaceData::MarkerPlace> place_of(const DataMarker& marker,
                                                   const std::vector<Figure*>& figures) {
    const Axes* axes = marker.axes;
    const Series* series = marker.series;
    if (series == nullptr) return std::nullopt;
    for (std::size_t f = 0; f < figures.size(); ++f) {
        if (figures[f] == nullptr) continue;
        const auto& list = figures[f]->axes;
        for (std::size_t a = 0; a < list.size(); ++a) {
            // A marker with null axes matches its series under any axes of any figure; with axes
            // set, only that axes is searched, so a series reached only through another axes is
            // not found.
            if (!list[a] || (axes != nullptr && list[a].get() != axes)) continue;
            const auto& all = list[a]->series();
            for (std::size_t s = 0; s < all.size(); ++s)
                if (all[s].get() == series) return WorkspaceData::MarkerPlace{f, a, s};
        }
    }
    return std::nullopt;
}

MarkerTarget first_labelled(Figure& figure, const std::string& label) {
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        for (const auto& series : axes->series())
            if (series && series->label_text == label) return {&figure, axes.get(), series.get()};
    }
    return {};
}

}  // namespace

void capture_markers(const DataMarkerManager& markers, const std::vector<Figure*>& figures,
                     std::vector<WorkspaceData::MarkerData>& out) {
    for (const DataMarker& pinned : markers.markers()) {
        const auto place = place_of(pinned, figures);
        if (!place) continue;
        // The saved values come from the result of on_point_now, not from the pinned marker
        // itself; the place was found from the pinned marker.
        const DataMarker marker = DataMarkerManager::on_point_now(pinned);
        WorkspaceData::MarkerData entry;
        entry.data_x = marker.data_x;
        entry.data_y = marker.data_y;
        entry.series_label = marker.series->label_text;
        entry.point_index = marker.point_index;
        entry.place = place;
        // Where its sample went, the point at its place is another sample's.
        entry.on_point = marker.on_point;
        out.push_back(std::move(entry));
    }
}

MarkerTarget find_marker_target(const WorkspaceData::MarkerData& marker,
                                const std::vector<Figure*>& figures) {
    if (const auto& place = marker.place) {
        // A place past the end of the list, or on a figure that is now null, gives no target, and
        // no other figure is tried.
        if (place->figure >= figures.size() || figures[place->figure] == nullptr) return {};
        Figure& figure = *figures[place->figure];
        if (place->axes < figure.axes.size() && figure.axes[place->axes]) {
            const Axes& axes = *figure.axes[place->axes];
            const auto& all = axes.series();
            if (place->series < all.size() && all[place->series] &&
                all[place->series]->label_text == marker.series_label)
                return {&figure, &axes, all[place->series].get()};
        }
        // The series moved within its figure (another was added or removed before it).
        if (marker.series_label.empty()) return {};
        return first_labelled(figure, marker.series_label);
    }
    if (marker.series_label.empty()) return {};
    // A record without a place tries figures in list order, and the first figure holding a series
    // with that label wins.
    for (Figure* figure : figures) {
        if (figure == nullptr) continue;
        if (MarkerTarget found = first_labelled(*figure, marker.series_label); found.series)
            return found;
    }
    return {};
}

}  // namespace quorvel
