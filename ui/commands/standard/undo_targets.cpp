// Finding the figure and axes of an undo record again.
#include "ui/commands/standard/undoable.hpp"

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"

namespace quorvel {

FigureRef FigureRef::of(FigureRegistry* registry, const Figure* figure) {
    if (registry == nullptr || figure == nullptr) return {};
    return FigureRef{registry, registry->find_id(figure)};
}

Figure* FigureRef::get() const {
    if (registry == nullptr || id == 0) return nullptr;
    return registry->get(id);
}

AxesRef AxesRef::of(FigureRef figure, const AxesBase& axes) {
    AxesRef ref{figure, false, 0, nullptr};
    const Figure* fig = figure.get();
    if (fig == nullptr) return ref;
    for (std::size_t i = 0; i < fig->axes.size(); ++i)
        if (fig->axes[i].get() == &axes) return AxesRef{figure, false, i, &axes};
    for (std::size_t i = 0; i < fig->all_axes.size(); ++i)
        if (fig->all_axes[i].get() == &axes) return AxesRef{figure, true, i, &axes};
    return ref;
}

FigureRef figure_holding(FigureRegistry* registry, const AxesBase& axes) {
    if (registry == nullptr) return {};
    for (const FigureId id : registry->all_ids()) {
        const FigureRef ref{registry, id};
        if (AxesRef::of(ref, axes).identity != nullptr) return ref;
    }
    return {};
}

AxesBase* AxesRef::get() const {
    if (identity == nullptr) return nullptr;
    Figure* fig = figure.get();
    if (fig == nullptr) return nullptr;
    AxesBase* slot = nullptr;
    if (is_3d) {
        if (index < fig->all_axes.size()) slot = fig->all_axes[index].get();
    } else if (index < fig->axes.size()) {
        slot = fig->axes[index].get();
    }
    return slot == identity ? slot : nullptr;
}

Axes* AxesRef::get_2d() const { return is_3d ? nullptr : static_cast<Axes*>(get()); }

Axes3D* AxesRef::get_3d() const { return is_3d ? dynamic_cast<Axes3D*>(get()) : nullptr; }

}  // namespace quorvel
