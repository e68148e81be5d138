/*
 * Holds what the interface currently has selected. The primary fields name one series and its
 * axes, and `selected_series` holds a possibly multi-figure set. `make_primary` copies one entry
 * into the primary fields. `on_figure` filters the set to the entries whose axes a given figure
 * owns. The `forget_*` methods are called when a series, axes or figure goes away, and they clear
 * the whole selection whenever it refers to that object.
 */
#include "ui/interaction/selection_context.hpp"

#include <algorithm>

#include "core/axes.hpp"
#include "core/figure.hpp"

namespace quorvel::ui {

// Indices of −1 mean nothing is selected. `kind` is reset together with the pointers, so no stale
// kind remains.
void SelectionContext::clear() {
    kind = SelectionKind::None;
    figure = nullptr;
    axes = nullptr;
    axes_base = nullptr;
    series = nullptr;
    axes_index = -1;
    series_index = -1;
    selected_series.clear();
}

// Only the primary fields change; `selected_series` and `figure` stay as they are.
void SelectionContext::make_primary(const SelectedSeries& entry) {
    series = entry.series;
    axes_base = entry.axes_base;
    axes = entry.axes;
    axes_index = entry.axes_index;
    series_index = entry.series_index;
}

bool SelectionContext::contains(const Series* candidate) const {
    return std::any_of(selected_series.begin(), selected_series.end(),
                       [&](const SelectedSeries& e) { return e.series == candidate; });
}

std::vector<SelectedSeries> SelectionContext::on_figure(const Figure& target) const {
    // Both axes lists of the figure are searched, so an axes counts as held if it appears in
    // either.
    const auto held = [&](const AxesBase* axes) {
        if (axes == nullptr) return false;
        for (const auto& owned : target.axes)
            if (owned.get() == axes) return true;
        for (const auto& owned : target.all_axes)
            if (owned.get() == axes) return true;
        return false;
    };
    std::vector<SelectedSeries> entries;
    for (const SelectedSeries& e : selected_series)
        if (e.series != nullptr && held(e.axes_base != nullptr ? e.axes_base : e.axes))
            entries.push_back(e);
    return entries;
}

// A selection naming something that goes is cleared whole: a half-kept multi-selection
// would surprise more than it helps, and the browser clears after its own removals too.
bool SelectionContext::forget_series(const Series* gone) {
    // Returns false, with nothing changed, when the gone series is neither primary nor in the
    // multi-selection.
    if (gone == nullptr || (series != gone && !contains(gone))) return false;
    clear();
    return true;
}

bool SelectionContext::forget_axes(const AxesBase* gone) {
    if (gone == nullptr) return false;
    // The primary fields and every entry are checked through both axes pointers, since either may
    // name the gone axes.
    const bool named = axes_base == gone || static_cast<const AxesBase*>(axes) == gone ||
                       std::any_of(selected_series.begin(), selected_series.end(),
                                   [&](const SelectedSeries& e) {
                                       return e.axes_base == gone ||
                                              static_cast<const AxesBase*>(e.axes) == gone;
                                   });
    if (!named) return false;
    clear();
    return true;
}

bool SelectionContext::forget_figure(const Figure* gone) {
    if (gone == nullptr) return false;
    // A selection on the gone figure itself is cleared whatever its entries are.
    if (figure == gone) {
        clear();
        return true;
    }
    // A Shift selection may span figures: one whose axes are in the figure goes too.
    bool changed = false;
    // `forget_axes` comes before `||`, so it is never short-circuited. Once one call clears the
    // selection, later calls return false, but `changed` stays true.
    for (const auto& owned : gone->axes) changed = forget_axes(owned.get()) || changed;
    for (const auto& owned : gone->all_axes) changed = forget_axes(owned.get()) || changed;
    return changed;
}

}  // namespace quorvel::ui
