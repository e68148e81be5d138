// Whole-figure view records: the limits of every axes and the cameras of the 3D ones.
#include <string>
#include <utility>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/undo_manager.hpp"

namespace quorvel {

// Each fitted flag is true when the axes has no stored range on that dimension. No samples are
// attached; `reset_views` adds them itself for a paused view.
Axes2DView Axes2DView::of(AxesRef ref, const Axes& axes) {
    return {ref,
            axes.x_limits(),
            axes.y_limits(),
            axes.follows_stream(),
            !axes.stored_xlim.has_value(),
            !axes.stored_ylim.has_value(),
            axes.presented_buffer_width,
            nullptr};
}

std::string show_view(Axes& axes, const Axes2DView& view) {
    // The window width is restored first, so a resumed follow or the limits set below apply at the
    // recorded width.
    if (view.window_width) axes.zoom_presented_buffer(*view.window_width);
    // A following view on an axes that still has a streaming window just resumes following, and
    // the recorded limits are ignored.
    if (view.following && axes.presented_buffer_width) {
        axes.resume_follow();
        return {};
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
    // Samples are offered back only when the view holds some, the axes can take them, and its
    // stream is paused.
    if (!view.samples || !axes.paused_samples.show_again || !axes.stream_paused()) return {};
    std::string why = axes.paused_samples.show_again(axes, view.samples);
    // Its limits would show what has left the source: an empty plot.
    if (!why.empty()) axes.resume_follow();
    return why;
}

// A missing figure gives an empty snapshot. The bool in each AxesRef marks the entry as 3D, which
// is how `get_2d` and `get_3d` find it again.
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

// Returns how many recorded axes no longer exist. Reasons why a paused view was not shown are
// collected only when `not_shown` is given.
std::size_t restore_view(const ViewSnapshot& view, std::vector<std::string>* not_shown) {
    std::size_t missing = 0;
    for (const Axes2DView& entry : view.axes2d) {
        Axes* axes = entry.axes.get_2d();
        if (axes == nullptr) {
            ++missing;
            continue;
        }
        std::string why = show_view(*axes, entry);
        if (!why.empty() && not_shown != nullptr) not_shown->push_back(std::move(why));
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
        // Axes without a camera get their limits back but keep no camera. The position is
        // recomputed from the restored orbit.
        if (axes->camera) {
            *axes->camera = entry.camera;
            axes->camera->update_position_from_orbit();
        }
    }
    if (missing != 0)
        QUORVEL_LOG_DEBUG("app", "View restore skipped {} axes that no longer exist", missing);
    return missing;
}

// For example, description "Reset view" with reasons a and b gives "\"Reset view\" gave back
// following instead of the paused view: a; b".
std::string paused_view_not_shown(const std::string& description, const std::vector<std::string>& why) {
    std::string text = "\"" + description + "\" gave back following instead of the paused view: ";
    for (std::size_t k = 0; k < why.size(); ++k) text += (k == 0 ? "" : "; ") + why[k];
    return text;
}

void push_view_change(UndoManager& undo, const std::string& description, ViewSnapshot before,
                      ViewSnapshot after) {
    // A view none of whose axes is left is a step that did nothing: it says so, and so does
    // one that could not give a paused view its samples back.
    auto restore = [&undo, description](const ViewSnapshot& view) {
        const std::size_t axes = view.axes2d.size() + view.axes3d.size();
        std::vector<std::string> not_shown;
        // Only a snapshot whose every axes is gone counts as skipped. For example, two 2D and one
        // 3D entry all missing gives 3 == 3. An empty snapshot, at 0 == 0, is not reported.
        if (restore_view(view, &not_shown) == axes && axes != 0)
            return undo.report_skipped("\"" + description + "\" skipped: its target no longer exists");
        if (!not_shown.empty()) undo.report_skipped(paused_view_not_shown(description, not_shown));
    };
    // Each snapshot is moved into its own closure, so undo and redo keep separate copies.
    undo.push(UndoAction{description, [restore, before = std::move(before)] { restore(before); },
                         [restore, after = std::move(after)] { restore(after); }});
}

}  // namespace quorvel
