// Undoable limit changes and switches of axes and figures.
#include <functional>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel {
namespace {

// Reports to `undo` that the step named `what` did nothing because its target lookup came back
// empty. Each undo and redo in this file calls it when the figure or axes it names has been
// removed, so such a step changes nothing.
void log_gone(UndoManager& undo, const std::string& what) {
    undo.report_skipped("\"" + what + "\" skipped: its target no longer exists");
}

// A record that writes `value` through `write` into the axes found by `ref`.
template <typename Target, typename Value>
UndoAction flag_record(UndoManager& undo, std::string description, AxesRef ref,
                       Target* (AxesRef::*find)() const, void (*write)(Target&, Value), Value before,
                       Value after) {
    // Each time it runs, the step looks its axes up again through `ref` and `find` instead of
    // keeping a pointer, so it still works safely after the axes are deleted. `undo` is captured
    // by reference, so the UndoManager must outlive the action.
    auto apply = [&undo, ref, find, write, description](Value value) {
        Target* target = (ref.*find)();
        if (target == nullptr) return log_gone(undo, description);
        write(*target, value);
    };
    // Undo writes `before` and redo writes `after`. Each closure holds its own copy of `apply`.
    return UndoAction{description, [apply, before] { apply(before); },
                      [apply, after] { apply(after); }};
}

// These are plain functions because `flag_record` takes a function pointer, not a capturing
// lambda.
void write_grid(Axes& a, bool v) { a.grid_visible = v; }
void write_border(Axes& a, bool v) { a.border_visible = v; }
void write_grid_planes(Axes3D& a, int v) { a.grid_planes = v; }
void write_bounding_box(Axes3D& a, bool v) { a.show_bounding_box = v; }

// Flips the flag that `flag` points to right away, even with no undo manager. The label describes
// the new state: a visible grid becomes hidden, so `after` is false and the record is named "Hide
// grid".
void toggle_flag(UndoManager* undo, FigureRef figure, Axes& axes, bool Axes::*flag,
                 void (*write)(Axes&, bool), const char* shown, const char* hidden) {
    const bool before = axes.*flag;
    const bool after = !before;
    axes.*flag = after;
    if (undo == nullptr) return;
    // The record finds its axes through `get_2d`, so it only ever writes back into a 2D axes.
    undo->push(flag_record<Axes, bool>(*undo, after ? shown : hidden, AxesRef::of(figure, axes),
                                       &AxesRef::get_2d, write, before, after));
}

// Toggles every non-null 2D axes of the figure inside one undo group, so a single undo reverts all
// of them. Each axes flips its own value, so axes that start out mixed stay mixed, only inverted.
// A missing figure returns before any group is opened.
void toggle_all_2d(UndoManager* undo, FigureRef ref, const char* group,
                   void (*toggle)(UndoManager*, FigureRef, Axes&)) {
    Figure* figure = ref.get();
    if (figure == nullptr) return;
    if (undo != nullptr) undo->begin_group(group);
    for (const auto& axes : figure->axes)
        if (axes) toggle(undo, ref, *axes);
    if (undo != nullptr) undo->end_group();
}

}  // namespace

// The record restores whole views through `show_view`. If `show_view` gives a non-empty reason,
// the paused samples could not be shown, and the step is reported as skipped instead of failing.
void push_limits_change(UndoManager& undo, const std::string& description, Axes2DView before,
                        Axes2DView after) {
    auto apply = [&undo, description](const Axes2DView& view) {
        Axes* target = view.axes.get_2d();
        if (target == nullptr) return log_gone(undo, description);
        if (std::string why = show_view(*target, view); !why.empty())
            undo.report_skipped(paused_view_not_shown(description, {why}));
    };
    undo.push(UndoAction{description, [apply, before] { apply(before); },
                         [apply, after] { apply(after); }});
}

// `before` is read before `xlim` and `ylim` run, and the after view is read once both have run.
// The record therefore holds the limits the axes actually took.
void undoable_set_limits(UndoManager* undo, FigureRef figure, Axes& axes, AxisLimits x,
                         AxisLimits y) {
    const AxesRef ref = AxesRef::of(figure, axes);
    const Axes2DView before = Axes2DView::of(ref, axes);
    axes.xlim(x.min, x.max);
    axes.ylim(y.min, y.max);
    if (undo != nullptr)
        push_limits_change(*undo, "Change axis limits", before, Axes2DView::of(ref, axes));
}

void undoable_toggle_grid(UndoManager* undo, FigureRef figure, Axes& axes) {
    toggle_flag(undo, figure, axes, &Axes::grid_visible, write_grid, "Show grid", "Hide grid");
}

void undoable_toggle_border(UndoManager* undo, FigureRef figure, Axes& axes) {
    toggle_flag(undo, figure, axes, &Axes::border_visible, write_border, "Show border",
                "Hide border");
}

// The legend flag belongs to the figure, not to an axes. `undo` is known to be non-null by the
// time `apply` captures it. Each step looks the figure up again through `ref`.
void undoable_toggle_legend(UndoManager* undo, FigureRef ref) {
    Figure* figure = ref.get();
    if (figure == nullptr) return;
    const bool before = figure->legend_visible;
    const bool after = !before;
    figure->legend_visible = after;
    if (undo == nullptr) return;
    const std::string description = after ? "Show legend" : "Hide legend";
    auto apply = [undo, ref, description](bool value) {
        Figure* target = ref.get();
        if (target == nullptr) return log_gone(*undo, description);
        target->legend_visible = value;
    };
    undo->push(UndoAction{description, [apply, before] { apply(before); },
                          [apply, after] { apply(after); }});
}

void undoable_toggle_grid_all(UndoManager* undo, FigureRef figure) {
    toggle_all_2d(undo, figure, "Toggle grid", undoable_toggle_grid);
}

void undoable_toggle_border_all(UndoManager* undo, FigureRef figure) {
    toggle_all_2d(undo, figure, "Toggle border", undoable_toggle_border);
}

// Groups one record per 3D axes in `all_axes`, skipping entries that are not `Axes3D`. Each axes
// switches on its own value: 0 becomes 7 and any other value becomes 0. For example, an axes with
// `grid_planes` 3 is set to 0 and labelled "Hide 3D grid", and undo puts back 3, not 7.
void undoable_toggle_3d_grid_all(UndoManager* undo, FigureRef ref) {
    Figure* figure = ref.get();
    if (figure == nullptr) return;
    if (undo != nullptr) undo->begin_group("Toggle 3D grid");
    for (const auto& base : figure->all_axes) {
        auto* axes = dynamic_cast<Axes3D*>(base.get());
        if (axes == nullptr) continue;
        const int before = axes->grid_planes;
        const int after = before == 0 ? 7 : 0;
        axes->grid_planes = after;
        if (undo != nullptr)
            undo->push(flag_record<Axes3D, int>(*undo, before == 0 ? "Show 3D grid" : "Hide 3D grid",
                                                AxesRef::of(ref, *axes), &AxesRef::get_3d,
                                                write_grid_planes, before, after));
    }
    if (undo != nullptr) undo->end_group();
}

// Works like the 3D grid toggle, but on the bool `show_bounding_box`, so each axes simply inverts
// its own value.
void undoable_toggle_3d_border_all(UndoManager* undo, FigureRef ref) {
    Figure* figure = ref.get();
    if (figure == nullptr) return;
    if (undo != nullptr) undo->begin_group("Toggle 3D border");
    for (const auto& base : figure->all_axes) {
        auto* axes = dynamic_cast<Axes3D*>(base.get());
        if (axes == nullptr) continue;
        const bool before = axes->show_bounding_box;
        const bool after = !before;
        axes->show_bounding_box = after;
        if (undo != nullptr)
            undo->push(flag_record<Axes3D, bool>(
                *undo, after ? "Show 3D bounding box" : "Hide 3D bounding box",
                AxesRef::of(ref, *axes), &AxesRef::get_3d, write_bounding_box, before, after));
    }
    if (undo != nullptr) undo->end_group();
}

}  // namespace quorvel
