// Whole-figure view records: the limits of every axes and the cameras of the 3D ones.
#include <utility>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel {

Axes2DView Axes2DView::of(AxesRef ref, const Axes& axes) {
    return {ref,
            axes.x_limits(),
            axes.y_limits(),
            axes.follows_stream(),
            !axes.stored_xlim.has_value(),
            !axes.stored_ylim.has_value(),
            axes.presented_buffer_width};
}

void show_view(Axes& axes, const Axes2DView& view) {
    if (view.window_width) axes.zoom_presented_buffer(*view.window_width);
    if (view.following && axes.presented_buffer_width) {
        axes.resume_follow();
        return;
    }
    if (view.x_fitted) {
        axes.stored_xlim.reset();
        axes.follow = false;  // as a stored range would
    } else {
        axes.xlim(view.x.min, view.x.max);
    }
    if (view.y_fitted)
        axes.clear_ylim();
    else
        axes.ylim(view.y.min, view.y.max);
}

ViewSnapshot capture_view(FigureRef ref) {
    ViewSnapshot view;
    const Figure* figure = ref.get();
    if (figure == nullptr) return view;
    for (const auto& axes : figure->axes) {
        if (axes == nullptr) continue;
        view.axes2d.push_back(Axes2DView::of(AxesRef{ref, false, axes->lifetime().id()}, *axes));
    }
    for (const auto& base : figure->all_axes) {
        const auto* axes = dynamic_cast<const Axes3D*>(base.get());
        if (axes == nullptr) continue;
        view.axes3d.push_back({AxesRef{ref, true, axes->lifetime().id()}, axes->x_limits(),
                               axes->y_limits(), axes->z_limits(),
                               axes->camera ? *axes->camera : Camera{}});
    }
    return view;
}

std::size_t restore_view(const ViewSnapshot& view) {
    std::size_t missing = 0;
    for (const Axes2DView& entry : view.axes2d) {
        Axes* axes = entry.axes.get_2d();
        if (axes == nullptr) {
            ++missing;
            continue;
        }
        show_view(*axes, entry);
    }
    for (const Axes3DView& entry : view.axes3d) {
        Axes3D* axes = entry.axes.get_3d();
        if (axes == nullptr) {
            ++missing;
            continue;
        }
        axes->xlim(entry.x.min, entry.x.max);
        axes->ylim(entry.y.min, entry.y.max);
        axes->zlim(entry.z.min, entry.z.max);
        if (axes->camera) {
            *axes->camera = entry.camera;
            axes->camera->update_position_from_orbit();
        }
    }
    if (missing != 0)
        QUORVEL_LOG_DEBUG("app", "View restore skipped {} axes that no longer exist", missing);
    return missing;
}

void push_view_change(UndoManager& undo, const std::string& description, ViewSnapshot before,
                      ViewSnapshot after) {
    // A view none of whose axes is left is a step that did nothing: it says so.
    auto restore = [&undo, description](const ViewSnapshot& view) {
        const std::size_t axes = view.axes2d.size() + view.axes3d.size();
        if (restore_view(view) == axes && axes != 0)
            undo.report_skipped("\"" + description + "\" skipped: its target no longer exists");
    };
    undo.push(UndoAction{description, [restore, before = std::move(before)] { restore(before); },
                         [restore, after = std::move(after)] { restore(after); }});
}

}  // namespace quorvel
