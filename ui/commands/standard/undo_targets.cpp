// Finding the figure and axes of an undo record again.
#include "ui/commands/standard/undoable.hpp"

#include <algorithm>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"

namespace quorvel {

FigureRef FigureRef::of(FigureRegistry* registry, const Figure* figure) {
    // A null registry or figure gives the empty ref, whose id is 0.
    if (registry == nullptr || figure == nullptr) return {};
    return FigureRef{registry, registry->find_id(figure)};
}

Figure* FigureRef::get() const {
    // Id 0 is never looked up in the registry.
    if (registry == nullptr || id == 0) return nullptr;
    return registry->get(id);
}

namespace {

// The axes of `figure`'s 2D or 3D list whose lifetime id is `id`.
AxesBase* find_axes(const Figure& figure, bool is_3d, std::uint64_t id) {
    // Null slots are skipped before the lifetime id is read.
    const auto matches = [id](const auto& slot) { return slot && slot->lifetime().id() == id; };
    if (is_3d) {
        // The 3D search walks `all_axes`, the 2D search walks `axes`.
        const auto at = std::find_if(figure.all_axes.begin(), figure.all_axes.end(), matches);
        return at != figure.all_axes.end() ? at->get() : nullptr;
    }
    const auto at = std::find_if(figure.axes.begin(), figure.axes.end(), matches);
    return at != figure.axes.end() ? at->get() : nullptr;
}

}  // namespace

AxesRef AxesRef::of(FigureRef figure, const AxesBase& axes) {
    const Figure* fig = figure.get();
    if (fig == nullptr) return AxesRef{figure, false, 0};
    // Tries the 2D list and then the 3D list. A match must be this very object (compared by
    // address). When nothing matches, the result keeps the figure but has axes id 0.
    for (const bool is_3d : {false, true})
        if (find_axes(*fig, is_3d, axes.lifetime().id()) == &axes)
            return AxesRef{figure, is_3d, axes.lifetime().id()};
    return AxesRef{figure, false, 0};
}

FigureRef figure_holding(FigureRegistry* registry, const AxesBase& axes) {
    if (registry == nullptr) return {};
    // The first registered figure, in `all_ids` order, that holds this axes wins.
    for (const FigureId id : registry->all_ids()) {
        const FigureRef ref{registry, id};
        if (AxesRef::of(ref, axes).axes_id != 0) return ref;
    }
    return {};
}

AxesBase* AxesRef::get() const {
    if (axes_id == 0) return nullptr;
    // The recorded figure is searched first, then every registered figure in turn.
    if (const Figure* fig = figure.get())
        if (AxesBase* axes = find_axes(*fig, is_3d, axes_id)) return axes;
    // Moved to another figure since: the id names that one axes, wherever it went.
    if (figure.registry == nullptr) return nullptr;
    // Only the same kind of list (2D or 3D) is searched in each figure, and the first match is
    // returned.
    for (const Figure* fig : figure.registry->all_figures())
        if (AxesBase* axes = find_axes(*fig, is_3d, axes_id)) return axes;
    return nullptr;
}

// get_2d trusts the flag and casts statically; get_3d checks with dynamic_cast and gives null when
// the axes is not an Axes3D.
Axes* AxesRef::get_2d() const { return is_3d ? nullptr : static_cast<Axes*>(get()); }

Axes3D* AxesRef::get_3d() const { return is_3d ? dynamic_cast<Axes3D*>(get()) : nullptr; }

}  // namespace quorvel
